// The methods of a range: navigation, editing, selection, printing,
// filtering and goal seeking, called by name with arguments.

#include "vba/objects/GoalSeek.h"
#include "vba/objects/Names.h"
#include "vba/objects/Range.h"
#include "vba/objects/RangeCells.h"
#include "vba/objects/RangeReaders.h"

#include "vba/ValueReaders.h"

#include "foundation/CharCase.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/ClipboardModel.h"
#include "model/Columns.h"
#include "model/Hyperlink.h"
#include "model/PrintSettings.h"
#include "model/PrintSources.h"
#include "model/Rows.h"
#include "model/Sheets.h"
#include "workbook/Clipboard.h"
#include "workbook/extractors/Editing.h"
#include "workbook/extractors/Filter.h"
#include "workbook/extractors/Navigation.h"
#include "workbook/extractors/Selection.h"

#include <algorithm>

namespace VBE {

namespace range_methods_detail {

bool IsMethod(const std::u16string& name, std::u16string_view expected) { return Utils::EqualsNoCase(name, expected); }

std::int32_t Whole(const _st_variant* value, std::int32_t fallback)
{
    return ArgumentAs<std::int32_t>(value, fallback, VariantType::Number);
}

// A row or column number or offset given as a number or a date.
std::int64_t Position(const _st_variant* value)
{
    if (!value)
        return 0;
    const _st_variant& read = ResolveValue(value, true);
    if (!read.IsNumber())
        return 0;
    const double number = read.ToDouble();
    return number > -1e15 && number < 1e15 ? static_cast<std::int64_t>(number) : 0;
}

std::vector<_st_variant*> Map(const CArguments& arguments, const std::vector<std::u16string>& names)
{
    std::vector<_st_variant*> slots;
    arguments.MapByName(names, slots);
    return slots;
}

bool Inside(std::int64_t row, std::int64_t column)
{
    return row >= 0 && row <= _st_range::LastRow && column >= 0 && column <= _st_range::LastColumn;
}

// Rectangles over the marked cells of one area, found row by row: runs of
// a row, joined with the run above when they cover the same columns.
class CAreaBuilder {
public:
    void AddRun(std::int32_t row, std::int32_t first, std::int32_t last)
    {
        for (std::size_t i : m_open)
            if (m_done[i].last.row == row - 1 && m_done[i].first.column == first && m_done[i].last.column == last) {
                m_done[i].last.row = row;
                m_next.push_back(i);
                return;
            }
        m_next.push_back(m_done.size());
        m_done.push_back({{row, first}, {row, last}});
    }
    void EndRow()
    {
        m_open.swap(m_next);
        m_next.clear();
    }
    std::vector<_st_range>& Ranges() { return m_done; }

private:
    std::vector<_st_range> m_done;
    std::vector<std::size_t> m_open;
    std::vector<std::size_t> m_next;
};

enum SpecialKind : std::int32_t {
    SpecialConstants = 2,
    SpecialBlanks = 4,
    SpecialLastCell = 11,
    SpecialVisible = 12,
    SpecialFormulas = -4123,
};

bool IsFormulaCell(const Spreadsheet::Cell& cell)
{
    return cell.HasFormula() || (cell.GetFlags() & Spreadsheet::Cell::ArrayMember);
}

// The blank cells of the area: empty cells of its used part, and every cell
// around that part, which was never written. Only the used part is walked.
void SelectBlanks(const Spreadsheet::Datasheet& sheet, const _st_range& area, const _st_range& part,
                  std::vector<_st_range>& found)
{
    CAreaBuilder builder;
    for (std::int32_t row = area.first.row; row <= area.last.row; ++row) {
        if (row < part.first.row || row > part.last.row) {
            builder.AddRun(row, area.first.column, area.last.column);
            builder.EndRow();
            continue;
        }
        // A run of blanks may start left of the used part.
        std::int32_t start = part.first.column > area.first.column ? area.first.column : -1;
        for (std::int32_t column = part.first.column; column <= part.last.column; ++column) {
            const Spreadsheet::Cell* cell = sheet.FindCell(row, column);
            const bool blank = !cell || (cell->Value().IsEmpty() && !IsFormulaCell(*cell));
            if (blank && start < 0)
                start = column;
            if (!blank && start >= 0) {
                builder.AddRun(row, start, column - 1);
                start = -1;
            }
        }
        // ... and go on right of it.
        if (part.last.column < area.last.column)
            builder.AddRun(row, start >= 0 ? start : part.last.column + 1, area.last.column);
        else if (start >= 0)
            builder.AddRun(row, start, part.last.column);
        builder.EndRow();
    }
    found.insert(found.end(), builder.Ranges().begin(), builder.Ranges().end());
}

// The cells of the area that the kind selects.
void SelectSpecial(Spreadsheet::Datasheet& sheet, const _st_range& area, std::int32_t kind,
                   std::vector<_st_range>& found)
{
    CAreaBuilder builder;
    if (kind == SpecialVisible) {
        std::vector<std::pair<std::int32_t, std::int32_t>> columns;
        for (std::int32_t column = area.first.column; column <= area.last.column; ++column) {
            if (sheet.GetColumns().IsHidden(column))
                continue;
            if (!columns.empty() && columns.back().second == column - 1)
                columns.back().second = column;
            else
                columns.emplace_back(column, column);
        }
        for (std::int32_t row = area.first.row; row <= area.last.row; ++row) {
            if (!sheet.GetRows().IsHidden(row))
                for (const auto& [first, last] : columns)
                    builder.AddRun(row, first, last);
            builder.EndRow();
        }
        found.insert(found.end(), builder.Ranges().begin(), builder.Ranges().end());
        return;
    }
    const _st_range part = SpreadsheetExtractors::UsedPart(sheet, area);
    if (!part.IsValid()) {
        // Cells never written are blank: an area with none used is all blank.
        if (kind == SpecialBlanks)
            found.push_back(area);
        return;
    }
    if (CellCountOf(part) > MaxWalkedCells) {
        RaiseMemberError(u"Range.SpecialCells: Too many cells");
        return;
    }
    if (kind == SpecialBlanks) {
        SelectBlanks(sheet, area, part, found);
        return;
    }
    for (std::int32_t row = part.first.row; row <= part.last.row; ++row) {
        std::int32_t start = -1;
        for (std::int32_t column = part.first.column; column <= part.last.column + 1; ++column) {
            bool marked = false;
            if (column <= part.last.column) {
                const Spreadsheet::Cell* cell = sheet.FindCell(row, column);
                if (kind == SpecialFormulas)
                    marked = cell && IsFormulaCell(*cell);
                else
                    marked = cell && !cell->Value().IsEmpty() && !IsFormulaCell(*cell);
            }
            if (marked && start < 0)
                start = column;
            if (!marked && start >= 0) {
                builder.AddRun(row, start, column - 1);
                start = -1;
            }
        }
        builder.EndRow();
    }
    found.insert(found.end(), builder.Ranges().begin(), builder.Ranges().end());
}

void ClearComments(Spreadsheet::Datasheet& sheet, const _st_range& area)
{
    std::vector<Spreadsheet::Cell*> cells;
    for (const auto& [cell, comment] : sheet.Comments())
        if (cell && area.Contains(_st_point(cell->RowIndex(), cell->ColumnIndex())))
            cells.push_back(const_cast<Spreadsheet::Cell*>(cell));
    for (Spreadsheet::Cell* cell : cells)
        sheet.DetachComment(*cell);
}

void ClearHyperlinks(Spreadsheet::Datasheet& sheet, const _st_range& area)
{
    std::vector<const Spreadsheet::Cell*> cells;
    for (const auto& [cell, link] : sheet.GetHyperlinks().Items())
        if (cell && area.Contains(_st_point(cell->RowIndex(), cell->ColumnIndex())))
            cells.push_back(cell);
    for (const Spreadsheet::Cell* cell : cells)
        sheet.GetHyperlinks().Remove(cell);
}

} // namespace range_methods_detail

using namespace range_methods_detail;

bool CRange::InvokeMember(const std::u16string& name, const CArguments& arguments, _st_variant& result)
{
    Spreadsheet::Datasheet* sheet = Sheet();
    if (IsMethod(name, u"Hyperlinks")) {
        if (sheet) {
            auto links = Spreadsheet::SharedPtr<CHyperlinks>::Adopt(new CHyperlinks(*sheet, &m_areas));
            if (arguments.Count() == 0)
                result.SetObject(links.Get(), true);
            else
                links->Invoke(u"Item", arguments, result);
        }
        return true;
    }
    const bool hasAreas = !m_areas.ranges.empty();
    const _st_range first = hasAreas ? m_areas.ranges.front() : _st_range();
    const auto single = [&](std::int64_t row, std::int64_t column) {
        Spreadsheet::RangeList list;
        list.sheet = m_areas.sheet;
        list.ranges.push_back(_st_range(_st_point(static_cast<std::int32_t>(row), static_cast<std::int32_t>(column))));
        return NewRange(std::move(list));
    };

    if (IsMethod(name, u"Value")) {
        if (arguments.Count() == 0 || IsSingleCell() || !hasAreas) {
            if (arguments.Count() == 2 && !hasAreas)
                RaiseMemberError(u"Range::Value: Invalid Object");
            else
                result = ReadValue();
            return true;
        }
        if (arguments.Count() != 2) {
            RaiseMemberError(u"Range::Value: Wrong number of arguments");
            return true;
        }
        const std::int64_t row = Position(arguments.Value(0));
        const std::int64_t column = Position(arguments.Value(1));
        if (row < 1 || row > _st_range::LastRow + 1) {
            RaiseMemberError(u"Range::Value: Invalid row");
            return true;
        }
        if (column < 1 || column > _st_range::LastColumn + 1) {
            RaiseMemberError(u"Range::Value: Invalid column");
            return true;
        }
        const std::int64_t r = first.first.row + row - 1;
        const std::int64_t c = first.first.column + column - 1;
        const Spreadsheet::Cell* cell =
            sheet && Inside(r, c) ? sheet->FindCell(static_cast<std::int32_t>(r), static_cast<std::int32_t>(c)) : nullptr;
        if (cell)
            result = cell->Value();
        return true;
    }
    if (IsMethod(name, u"Address")) {
        static const std::vector<std::u16string> names{u"rowabsolute", u"columnabsolute", u"referencestyle",
                                                       u"external", u"relativeto"};
        const std::vector<_st_variant*> slots = Map(arguments, names);
        _st_ref area = FirstArea();
        const bool rows = !slots[0] || slots[0]->ToBool();
        const bool columns = !slots[1] || slots[1]->ToBool();
        area.SetFirstRowAbsolute(rows);
        area.SetLastRowAbsolute(rows);
        area.SetFirstColumnAbsolute(columns);
        area.SetLastColumnAbsolute(columns);
        result = hasAreas ? area.ToString() : std::u16string();
        return true;
    }
    if (IsMethod(name, u"Cells") || IsMethod(name, u"Item")) {
        const bool cells = IsMethod(name, u"Cells");
        // Cells alone is the range itself, Cells(n) its n-th cell.
        if (cells && arguments.Count() == 0) {
            result = NewRange(m_areas);
            return true;
        }
        if (arguments.Count() == 1) {
            _st_point cell;
            if (!CellAt(Whole(arguments.Value(0), 1), cell)) {
                RaiseMemberError(cells ? u"Range.Cells: Invalid arguments" : u"Range.Item: Invalid arguments");
                return true;
            }
            result = single(cell.row, cell.column);
            return true;
        }
        if (!cells || arguments.Count() != 2) {
            RaiseMemberError(cells ? u"Range.Cells: Wrong number of arguments" : u"Range.Item: Wrong number of arguments");
            return true;
        }
        const std::int32_t row = Whole(arguments.Value(0), 0);
        const std::int32_t column = Whole(arguments.Value(1), 0);
        // Counted from the range's first cell, as a cell of the range.
        const std::int64_t r = std::int64_t(hasAreas ? first.first.row : 0) + row - 1;
        const std::int64_t c = std::int64_t(hasAreas ? first.first.column : 0) + column - 1;
        if (row < 1 || column < 1 || !Inside(r, c)) {
            RaiseMemberError(u"Range.Cells: Invalid arguments");
            return true;
        }
        result = single(r, c);
        return true;
    }
    if (IsMethod(name, u"Offset")) {
        static const std::vector<std::u16string> names{u"rowoffset", u"columnoffset"};
        const std::vector<_st_variant*> slots = Map(arguments, names);
        if (!hasAreas)
            return true;
        const std::int64_t rows = Whole(slots[0], 0);
        const std::int64_t columns = Whole(slots[1], 0);
        if (!Inside(first.first.row + rows, first.first.column + columns) ||
            !Inside(first.last.row + rows, first.last.column + columns)) {
            RaiseMemberError(u"Range.Offset: Invalid arguments");
            return true;
        }
        Spreadsheet::RangeList list;
        list.sheet = m_areas.sheet;
        list.ranges.push_back({{first.first.row + static_cast<std::int32_t>(rows),
                                first.first.column + static_cast<std::int32_t>(columns)},
                               {first.last.row + static_cast<std::int32_t>(rows),
                                first.last.column + static_cast<std::int32_t>(columns)}});
        result = NewRange(std::move(list));
        return true;
    }
    if (IsMethod(name, u"End")) {
        if (arguments.Count() == 0 || !arguments.Value(0)) {
            RaiseMemberError(u"End: missed direction");
            return true;
        }
        int direction = 0;
        switch (Whole(arguments.Value(0), 0)) {
        case -4121: direction = SpreadsheetExtractors::DirectionDown; break;
        case -4162: direction = SpreadsheetExtractors::DirectionUp; break;
        case -4159: direction = SpreadsheetExtractors::DirectionLeft; break;
        case -4161: direction = SpreadsheetExtractors::DirectionRight; break;
        default: RaiseMemberError(u"Range::End: invalid direction"); return true;
        }
        if (!hasAreas || !sheet)
            return true;
        const _st_point end = SpreadsheetExtractors::End(*sheet, first.first, direction);
        if (Inside(end.row, end.column))
            result = single(end.row, end.column);
        return true;
    }
    if (IsMethod(name, u"CurrentRegion")) {
        if (hasAreas && Book()) {
            const _st_ref region = SpreadsheetExtractors::CurrentRegion(*Book(), FirstArea());
            Spreadsheet::RangeList list;
            list.sheet = m_areas.sheet;
            if (region.IsArea())
                list.ranges.push_back(region.range);
            result = NewRange(std::move(list));
        }
        return true;
    }
    if (IsMethod(name, u"EntireRow") || IsMethod(name, u"EntireColumn")) {
        if (!hasAreas)
            return true;
        Spreadsheet::Book* book = m_book.Get();
        CRange* lines = IsMethod(name, u"EntireRow")
                            ? static_cast<CRange*>(new CRangeRows(
                                  book, _st_ref::EntireRows(m_areas.sheet, first.first.row, first.last.row)))
                            : static_cast<CRange*>(new CRangeColumns(
                                  book, _st_ref::EntireColumns(m_areas.sheet, first.first.column, first.last.column)));
        result.SetObject(lines, false);
        return true;
    }
    if (IsMethod(name, u"Clear") || IsMethod(name, u"ClearContents") || IsMethod(name, u"ClearFormatting") ||
        IsMethod(name, u"ClearComments") || IsMethod(name, u"ClearHyperlinks")) {
        if (!sheet)
            return true;
        for (const _st_range& area : m_areas.ranges) {
            if (IsMethod(name, u"Clear")) {
                // Values and fills; borders stay.
                ClipboardLib::ClearRange(*sheet, area, 0x3);
            } else if (IsMethod(name, u"ClearContents")) {
                ClipboardLib::ClearRange(*sheet, area, 0x1);
            } else if (IsMethod(name, u"ClearFormatting")) {
                ClipboardLib::ClearFormats(*sheet, area);
            } else if (IsMethod(name, u"ClearHyperlinks")) {
                ClearHyperlinks(*sheet, area);
            } else {
                ClearComments(*sheet, area);
            }
        }
        return true;
    }
    if (IsMethod(name, u"Copy") || IsMethod(name, u"Cut")) {
        if (sheet && hasAreas &&
            !ClipboardLib::CopyRange(*sheet, first, ReferenceOf(arguments.Value(0)), IsMethod(name, u"Cut")))
            RaiseMemberError(u"Range.Cut: The cut cells do not fit on the sheet there");
        return true;
    }
    if (IsMethod(name, u"PasteSpecial")) {
        static const std::vector<std::u16string> names{u"paste", u"operation", u"skipblanks", u"transpose"};
        const std::vector<_st_variant*> slots = Map(arguments, names);
        const auto paste = static_cast<std::int32_t>(ArgumentAs<std::uint32_t>(slots[0], static_cast<std::uint32_t>(-4104),
                                                                               VariantType::Number));
        if (!sheet || !hasAreas)
            return true;
        // The copied block must fit from the target's first cell on.
        const Spreadsheet::Clipboard& clipboard = Spreadsheet::Application::Instance().GetClipboard();
        const _st_ref& source = clipboard.SourceReference();
        if (clipboard.SourceBook() && source.IsArea() && source.range.IsValid()) {
            if (CellCountOf(source.range) > MaxWalkedCells) {
                RaiseMemberError(u"Range.PasteSpecial: Too many cells");
                return true;
            }
            if (!Inside(std::int64_t(first.first.row) + source.range.last.row - source.range.first.row,
                        std::int64_t(first.first.column) + source.range.last.column - source.range.first.column)) {
                RaiseMemberError(u"Range.PasteSpecial: The copied cells do not fit on the sheet there");
                return true;
            }
        }
        ClipboardLib::PasteRange(*sheet, first, paste);
        return true;
    }
    if (IsMethod(name, u"Delete")) {
        if (!sheet)
            return true;
        for (const _st_range& area : m_areas.ranges)
            if (!area.IsEntireRow() && !area.IsEntireColumn()) {
                RaiseMemberError(u"Range.Delete: Only entire rows or columns can be deleted");
                return true;
            }
        // From the last area back, so that earlier areas still name the
        // rows and columns they named.
        std::vector<_st_range> areas = m_areas.ranges;
        std::sort(areas.begin(), areas.end(), [](const _st_range& a, const _st_range& b) {
            return a.first.row != b.first.row ? a.first.row > b.first.row : a.first.column > b.first.column;
        });
        for (const _st_range& area : areas)
            ClipboardLib::DeleteRange(*sheet, area);
        return true;
    }
    if (IsMethod(name, u"Select")) {
        if (hasAreas && Book() && sheet) {
            std::vector<_st_ref> areas;
            for (const _st_range& area : m_areas.ranges)
                areas.emplace_back(m_areas.sheet, area);
            SpreadsheetExtractors::SetSelection(*Book(), areas);
        }
        return true;
    }
    if (IsMethod(name, u"Replace")) {
        static const std::vector<std::u16string> names{u"what",        u"replacement", u"lookat",       u"searchorder",
                                                       u"matchcase",   u"matchbyte",   u"searchformat", u"replaceformat"};
        const std::vector<_st_variant*> slots = Map(arguments, names);
        const std::u16string what = ToString(slots[0]);
        const std::u16string replacement = ToString(slots[1]);
        const bool matchCase = ArgumentAs<bool>(slots[4], false, VariantType::Boolean);
        bool replaced = false;
        if (sheet && !what.empty())
            for (const _st_range& area : m_areas.ranges)
                replaced |= SpreadsheetExtractors::ReplaceInRange(area, *sheet, what, replacement, matchCase, false) > 0;
        result = replaced;
        return true;
    }
    if (IsMethod(name, u"SpecialCells")) {
        static const std::vector<std::u16string> names{u"type", u"value"};
        const std::vector<_st_variant*> slots = Map(arguments, names);
        const std::int32_t kind = Whole(slots[0], 0);
        if (kind != SpecialConstants && kind != SpecialBlanks && kind != SpecialLastCell && kind != SpecialVisible &&
            kind != SpecialFormulas) {
            RaiseMemberError(u"Range.SpecialCells: Invalid type");
            return true;
        }
        Spreadsheet::RangeList list;
        list.sheet = m_areas.sheet;
        if (sheet && kind == SpecialLastCell) {
            const _st_ref& used = sheet->UsedRange();
            if (used.IsArea() && used.range.IsValid())
                list.ranges.push_back(_st_range(used.range.last));
        } else if (sheet) {
            for (const _st_range& area : m_areas.ranges)
                SelectSpecial(*sheet, area, kind, list.ranges);
        }
        if (list.ranges.empty()) {
            RaiseMemberError(u"No cells were found.");
            return true;
        }
        result = NewRange(std::move(list));
        return true;
    }
    if (IsMethod(name, u"PrintOut")) {
        static const std::vector<std::u16string> names{u"from",    u"to",          u"copies",
                                                       u"preview", u"activeprinter", u"printtofile",
                                                       u"collate", u"prtofilename",  u"ignoreprintareas"};
        const std::vector<_st_variant*> slots = Map(arguments, names);
        if (!sheet)
            return true;
        auto options = Spreadsheet::MakeShared<Spreadsheet::Print::Options>(false);
        if (slots[0])
            options->pages = Spreadsheet::Print::Options::PagesText(Whole(slots[0], 0), true, Whole(slots[1], 0),
                                                                    slots[1] != nullptr);
        if (slots[2])
            options->copies = Whole(slots[2], 1);
        if (slots[3])
            options->preview = slots[3]->ToBool();
        if (slots[4])
            options->activePrinter = ToString(slots[4]);
        if (slots[5])
            options->printToFile = slots[5]->ToBool();
        if (slots[6])
            options->collate = slots[6]->ToBool();
        if (slots[7])
            options->fileName = ToString(slots[7]);
        if (slots[8])
            options->ignorePrintAreas = slots[8]->ToBool();
        auto source = Spreadsheet::MakeShared<Spreadsheet::Print::Source::Sheet>(sheet);
        Spreadsheet::Application::Instance().PrintOut(*source, *options);
        return true;
    }
    if (IsMethod(name, u"AdvancedFilter")) {
        static const std::vector<std::u16string> names{u"action", u"criteriarange", u"copytorange", u"unique"};
        const std::vector<_st_variant*> slots = Map(arguments, names);
        // Ranges of this book on its worksheets only.
        const auto here = [&](const _st_variant* value) {
            const CRange* range = RangeOf(value);
            return range && range->Sheet() && range->Book() == Book() ? range->FirstArea() : _st_ref();
        };
        const std::uint8_t action = ArgumentAs<std::uint8_t>(slots[0], 2, VariantType::Number);
        const _st_ref copyTo = here(slots[2]);
        if (action == 2 && !copyTo.IsArea()) {
            RaiseMemberError(u"Range.AdvancedFilter: Invalid CopyToRange");
            return true;
        }
        if (hasAreas && sheet)
            SpreadsheetExtractors::AdvancedFilter(FirstArea(), *Book(), action, here(slots[1]), copyTo);
        return true;
    }
    if (IsMethod(name, u"GoalSeek")) {
        static const std::vector<std::u16string> names{u"goal", u"changingcell"};
        const std::vector<_st_variant*> slots = Map(arguments, names);
        if (!slots[0] || !slots[1]) {
            RaiseMemberError(u"Range::GoalSeek missed argument");
            return true;
        }
        const double goal = ToNumber(slots[0], 0);
        const _st_ref changing = ReferenceOf(slots[1]);
        if (!changing.IsValid()) {
            RaiseMemberError(u"Range::GoalSeek: Invalid changed cell.");
            return true;
        }
        Spreadsheet::Book* book = Book();
        if (!book || !sheet || !hasAreas)
            return true;
        const GoalSeeker& seeker = InstalledGoalSeeker();
        if (!seeker) {
            RaiseMemberError(u"Range::GoalSeek: Goal seeking is not available");
            return true;
        }
        sheet->GetCell(first.first.row, first.first.column, true);
        if (auto* target = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(changing.sheet)))
            target->GetCell(changing.range.first.row, changing.range.first.column, true);
        seeker(*book, _st_address(m_areas.sheet, first.first), goal, changing.GetFirstCell(), 0.0001);
        return true;
    }
    return false;
}

} // namespace VBE
