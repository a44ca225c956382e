#pragma once
// What a person sees of a book, one line each, for comparing a book with
// the same book saved and loaded again: each sheet's cells (value, formula
// text, font, fill and border colours), its merged areas, and the defined
// names with their formula texts. Identifiers the file formats do not keep
// (of names, formats, compiled formulas) take no part.

#include "foundation/Utf.h"
#include "model/Book.h"
#include "model/Border.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/Fill.h"
#include "model/Font.h"
#include "model/Names.h"
#include "model/Sheets.h"
#include "model/Style.h"

#include <algorithm>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

namespace BookDigest {

inline std::string ColorText(const Spreadsheet::Color& color)
{
    std::ostringstream out;
    out << int(color.Type) << ':' << color.Val << ':' << color.Clr << ':' << color.Tint;
    return out.str();
}

inline std::string ValueText(const _st_variant& value)
{
    std::ostringstream out;
    out << int(value.Type()) << ':';
    if (value.IsNumber())
        out << std::setprecision(17) << value.ToDouble();
    else
        out << Utils::ToUtf8(value.ToString());
    return out.str();
}

inline std::string StyleColors(Spreadsheet::Book& book, std::uint16_t index)
{
    const Spreadsheet::Style* style = index < book.Styles().Count() ? book.Styles().Item(index) : nullptr;
    if (!style)
        return {};
    std::string text;
    if (style->font < book.Fonts().Count())
        text += " font " + ColorText(book.Fonts().Item(style->font)->clr);
    if (style->fill < book.Fills().Count()) {
        const Spreadsheet::Fill& fill = *book.Fills().Item(style->fill);
        text += " fill " + std::to_string(fill.GetPattern()) + " " + ColorText(fill.Foreground()) + " " +
                ColorText(fill.Background());
    }
    if (style->border < book.Borders().Count()) {
        const Spreadsheet::Border& border = *book.Borders().Item(style->border);
        for (const auto* edge : {&border.Left(), &border.Right(), &border.Top(), &border.Bottom()})
            text += " edge " + (*edge ? ColorText((*edge)->GetColor()) : std::string("-"));
    }
    return text;
}

inline void AddNames(Spreadsheet::Book& book, const Spreadsheet::Names& names, const std::string& scope,
                     std::vector<std::string>& lines)
{
    for (const auto& [id, name] : names.Items())
        lines.push_back("name " + scope + " " + Utils::ToUtf8(name->Name()) + " " +
                        Utils::ToUtf8(book.NameFormulaText(*name)));
}

inline std::vector<std::string> Lines(Spreadsheet::Book& book)
{
    std::vector<std::string> lines;
    AddNames(book, book.GetNames(), "book", lines);
    const Spreadsheet::Sheets& sheets = book.GetSheets();
    for (std::uint32_t i = 0; i < sheets.Count(); ++i) {
        Spreadsheet::Sheet* sheet = sheets.Item(i);
        const std::string prefix = std::to_string(i) + " ";
        lines.push_back(prefix + "sheet " + Utils::ToUtf8(sheet->Name()) + " " + std::to_string(sheet->Visibility()));
        AddNames(book, sheet->GetNames(), std::to_string(i), lines);
        auto* data = dynamic_cast<Spreadsheet::Datasheet*>(sheet);
        if (!data)
            continue;
        data->ForEachCell([&](const Spreadsheet::Cell& cell) {
            const std::string formula = Utils::ToUtf8(cell.FormulaText());
            const std::string colors = StyleColors(book, cell.StyleIndex());
            // A cell without value, formula or colours is no content.
            if (cell.Value().IsEmpty() && formula.empty() && colors.empty())
                return;
            lines.push_back(prefix + Utils::ToUtf8(_st_range(_st_point(cell.RowIndex(), cell.ColumnIndex())).ToString()) +
                            " " + ValueText(cell.Value()) + " " + formula + colors);
        });
        for (const auto& [slot, range] : data->MergedRanges())
            lines.push_back(prefix + "merged " + Utils::ToUtf8(range.ToString()));
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The lines of one side that the other lacks, marked "-" (first) and "+"
// (second); empty when the books agree.
inline std::vector<std::string> Differences(Spreadsheet::Book& first, Spreadsheet::Book& second)
{
    const std::vector<std::string> a = Lines(first), b = Lines(second);
    std::vector<std::string> out;
    for (const std::string& line : a)
        if (!std::binary_search(b.begin(), b.end(), line))
            out.push_back("- " + line);
    for (const std::string& line : b)
        if (!std::binary_search(a.begin(), a.end(), line))
            out.push_back("+ " + line);
    return out;
}

} // namespace BookDigest
