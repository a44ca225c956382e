/*
 * Turns formatting runs into a tree of styled text pieces, and such a tree back into runs. Loading
 * cuts the text at each accepted run and copies that run's font into the style of the piece.
 * Saving walks the tree, lays each level's style over the font of the level above, and notes a run
 * wherever the resulting font changes. Both directions go through the book's font table, which
 * loading only reads and saving may extend.
 */
#include "storage/xls/RichRuns.h"

#include "storage/xls/StyleRecords.h"

#include "foundation/DynamicArray.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/Font.h"
#include "model/RichText.h"
#include "workbook/extractors/Styles.h"

#include <string>

namespace Xls {

namespace {

namespace RT = Spreadsheet::RichText;
using Spreadsheet::Font;
using Run = Records::CSharedString::Run;

constexpr unsigned kAutomaticFontColour = 0x7FFF;

// A run's font record gives every look: each one is set, so that a plain
// run in a bold cell stays plain.
void XlsRunStyle(const Font& font, RT::Style& style)
{
    style.fontBold = font.b;
    style.fontItalic = font.i;
    style.fontStrike = font.s;
    style.fontUnderline = font.u || font.us != 0;
    style.fontDoubleUnderline =
        font.us == Font::UnderlineDouble || font.us == Font::UnderlineDoubleAccounting;
    // XlsApplyRunStyle reads a flag only when its mask bit is set. Without these bits a false flag
    // would count as not stated, and the run would take the bold or italic of the level above.
    style.mask |= RT::Style::MaskBold | RT::Style::MaskItalic | RT::Style::MaskStrike | RT::Style::MaskUnderline;
    style.SetFontName(font.name);
    style.SetFontSize(font.size);
    // The file's automatic colour (0x7FFF) is the cell's text colour too.
    if (font.clr.Type != Spreadsheet::Color::Automatic &&
        !(font.clr.Type == Spreadsheet::Color::Indexed && font.clr.Val == kAutomaticFontColour))
        style.SetFontColor(font.clr);
    // 1 is subscript and 2 is superscript, the same values XlsApplyRunStyle tests for.
    style.vertAlign = font.sc == Font::Subscript ? 1 : font.sc == Font::Superscript ? 2 : 0;
}

// The looks a level of rich text sets, over the font of the levels above.
void XlsApplyRunStyle(const RT::Style& style, Font& font)
{
    if (style.mask & RT::Style::MaskBold)
        font.b = style.fontBold;
    if (style.mask & RT::Style::MaskItalic)
        font.i = style.fontItalic;
    if (style.mask & RT::Style::MaskStrike)
        font.s = style.fontStrike;
    if (style.mask & RT::Style::MaskUnderline) {
        font.u = style.fontUnderline;
        // Without an underline the double flag does not count and us goes to 0; with one it
        // chooses between double and single.
        font.us = !style.fontUnderline      ? 0
                  : style.fontDoubleUnderline ? Font::UnderlineDouble
                                              : Font::UnderlineSingle;
    }
    if (style.mask & RT::Style::MaskName)
        font.name = style.fontName;
    if (style.mask & RT::Style::MaskSize)
        font.size = style.fontSize;
    if (style.mask & RT::Style::MaskColor)
        font.clr = style.color;
    if (style.vertAlign == 1)
        font.sc = Font::Subscript;
    else if (style.vertAlign == 2)
        font.sc = Font::Superscript;
}

// The runs of items in the order they are laid out: each item's children
// first, then its own text.
class CRunCollector {
public:
    // Keeps references to both arguments, so the font table and the cell's font must outlive the
    // collector.
    CRunCollector(Spreadsheet::DynamicArray<Font>& fonts, const Font& cellFont) : m_fonts(fonts), m_cellFont(cellFont)
    {
    }

    // False once the font table is full.
    bool Items(const RT::Item::Children& items, const Font& outer)
    {
        for (unsigned i = 0; i < items.Count(); ++i) {
            const RT::Item& item = *items.Item(i);
            // A copy for each item, so that its changes reach its children and its own text but
            // not its siblings.
            Font font = outer;
            XlsApplyRunStyle(item.GetStyle(), font);
            if (item.GetKind() == RT::Item::KindBold)
                font.b = true;
            if (const auto* change = dynamic_cast<const RT::Font*>(&item)) {
                // An empty name or a size of 0 leaves what the outer level and the item's style
                // gave.
                if (!change->name.empty())
                    font.name = change->name;
                if (change->size > 0)
                    font.size = change->size;
            }
            // The item is itself the list of its children, hence the recursion. The first failure
            // stops the whole walk.
            if (!Items(item, font) || !Text(item.StoredText(), font))
                return false;
        }
        return true;
    }

    std::u16string text;
    std::vector<Run> runs;

private:
    bool Text(const std::u16string& piece, const Font& font)
    {
        if (piece.empty())
            return true;
        // Text before the first run is in the cell's font.
        if (runs.empty() && font == m_cellFont) {
            // Only leading text goes without a run. With a plain cell and the pieces "ab" plain,
            // "cd" bold, "ef" plain, the runs start at 2 and 4: the last piece needs one to end
            // the bold.
            text += piece;
            return true;
        }
        // Checked before the lookup, so a nearly full table refuses even a font it already holds.
        if (m_fonts.Count() + 1 >= Spreadsheet::DynamicArray<Font>::MaxCount)
            return false;
        const auto number = static_cast<std::uint16_t>(Records::CFont::Number(m_fonts.FindOrAdd(font)));
        // A run of the looks of the one before adds nothing.
        if ((runs.empty() || runs.back().font != number) && text.size() <= 0xFFFF)
            runs.push_back({static_cast<std::uint16_t>(text.size()), number});
        text += piece;
        return true;
    }

    Spreadsheet::DynamicArray<Font>& m_fonts;
    const Font& m_cellFont;
};

} // namespace

Spreadsheet::SharedPtr<RT::Text> RichTextOfRuns(Spreadsheet::Book& book, std::u16string_view text,
                                                const std::vector<Run>& runs)
{
    auto block = Spreadsheet::MakeShared<RT::Block>();
    // Start of the piece still open; the font below is the one that piece will get, null until a
    // run is accepted.
    std::size_t at = 0;
    const Font* font = nullptr;
    const auto close = [&](std::size_t end) {
        // Nothing to cut when a run starts at 0 or where the one before it did; in the latter case
        // the later run's font wins.
        if (end <= at)
            return;
        auto piece = Spreadsheet::MakeShared<RT::Div>(text.substr(at, end - at));
        if (font)
            XlsRunStyle(*font, piece->GetStyle());
        block->Insert(piece);
        at = end;
    };
    for (const Run& run : runs) {
        // No record has number 4: Position would take the next one's.
        const Font* next = run.font == 4 ? nullptr : book.Fonts().Item(Records::CFont::Position(run.font));
        if (!next || run.firstChar >= text.size() || run.firstChar < at)
            continue;
        // Closes the piece under the old font before switching. For "abcdef" with runs at 2 and 4,
        // this gives "ab" without a style, "cd" in the first run's font and, after the loop, "ef"
        // in the second's.
        close(run.firstChar);
        font = next;
    }
    if (!font)
        return {};
    close(text.size());
    auto rich = Spreadsheet::MakeShared<RT::Text>();
    rich->Insert(block);
    return rich;
}

// Also empty when all the text is in the cell's font. Fonts added before a failure stay in the
// table.
std::vector<Run> RunsOfRichText(Spreadsheet::Book& book, const Spreadsheet::Cell& cell, const RT::Text& rich)
{
    Font cellFont;
    SpreadsheetExtractors::BuildFont(&cell, cellFont);
    Font font = cellFont;
    // The style of the whole text goes over a copy; cellFont stays bare, since the collector
    // compares against it to tell which text needs no run.
    XlsApplyRunStyle(rich.GetStyle(), font);
    CRunCollector collector(book.Fonts(), cellFont);
    for (unsigned i = 0; i < rich.Count(); ++i)
        if (!collector.Items(*rich.Item(i), font))
            return {};
    // Run positions count characters of the collected text, so they hold for the cell only if both
    // strings are equal.
    const _st_variant& value = cell.Value();
    if (!value.IsString() || value.GetString() != std::u16string_view(collector.text))
        return {};
    // A member is not moved by a plain return, so the move avoids copying the runs.
    return std::move(collector.runs);
}

} // namespace Xls
