/*
 * Works out where a cursor goes on a datasheet from the used range, the cells' contents and their
 * locking. End tells filled cells from blank ones and hands each gap to SeekValue, one Step at a
 * time, with AtLimit checked first; EndOfRange asks End from one corner of a range. CurrentRegion
 * grows by whole rows and columns instead. NextUnlockedCell scans with IsLocked and starts over
 * once from the top left when nothing turns up.
 */
#include "workbook/extractors/Navigation.h"

#include "workbook/extractors/Lookups.h"
#include "workbook/extractors/Styles.h"

#include "model/Book.h"
#include "model/Datasheet.h"
#include "model/Sheets.h"

namespace SpreadsheetExtractors {

namespace navigation_detail {

// Does not check limits: callers ask AtLimit first. A direction other than down, up or left counts
// as right, so End rejects unknown values beforehand.
_st_point Step(_st_point p, int direction)
{
    switch (direction) {
    case DirectionDown:
        return {p.row + 1, p.column};
    case DirectionUp:
        return {p.row - 1, p.column};
    case DirectionLeft:
        return {p.row, p.column - 1};
    default:
        return {p.row, p.column + 1};
    }
}

// Compares with >= and <= rather than equality, so a position already past the edge stops too:
// with used rows 0 to 9, row 12 going down is at the limit.
bool AtLimit(const _st_range& used, _st_point p, int direction)
{
    switch (direction) {
    case DirectionDown:
        return p.row >= used.last.row;
    case DirectionUp:
        return p.row <= used.first.row;
    case DirectionLeft:
        return p.column <= used.first.column;
    default:
        return p.column >= used.last.column;
    }
}

// IsBlankCell looks at the format as well, so a bordered cell without a value counts as filled
// here.
bool IsFilled(const Spreadsheet::Datasheet& sheet, _st_point p)
{
    return !IsBlankCell(sheet.FindCell(p.row, p.column));
}

// From a blank stretch: the first existing cell with a value, or the limit.
_st_point SeekValue(const Spreadsheet::Datasheet& sheet, const _st_range& used, _st_point p, int direction)
{
    while (!AtLimit(used, p, direction)) {
        const Spreadsheet::Cell* cell = sheet.FindCell(p.row, p.column);
        // Only a value ends the search: a bordered but empty cell, which IsFilled would accept, is
        // passed over.
        if (cell && !cell->Value().IsEmpty())
            return p;
        p = Step(p, direction);
    }
    // The limit is returned without a look at its cell, which may be blank.
    return p;
}

// The whole row counts, not just the region's columns: a value far to the side still joins the
// row.
bool RowHoldsCells(const Spreadsheet::Datasheet& sheet, std::int32_t row)
{
    const Spreadsheet::Row* line = sheet.FindRow(row);
    return line && line->NonEmptyCells() > 0;
}

} // namespace navigation_detail

_st_ref CurrentRegion(Spreadsheet::Datasheet& sheet, const _st_range& range)
{
    using navigation_detail::RowHoldsCells;
    const _st_ref& usedRef = sheet.UsedRange();
    if (!usedRef.IsArea() || !usedRef.range.IsValid() || !range.IsValid())
        return _st_ref(sheet.SheetIndex(), range);
    const _st_range& used = usedRef.range;
    _st_range region = range;
    // Grows one row at a time and stops at the first empty one: from row 4, with rows 2, 3 and 5
    // filled and 1 and 6 empty, the region becomes rows 2 to 5.
    while (region.first.row > used.first.row && RowHoldsCells(sheet, region.first.row - 1))
        --region.first.row;
    while (region.last.row < used.last.row && RowHoldsCells(sheet, region.last.row + 1))
        ++region.last.row;
    while (region.first.column > 0 && !IsColumnBlank(sheet, region.first.column - 1))
        --region.first.column;
    while (region.last.column < used.last.column && !IsColumnBlank(sheet, region.last.column + 1))
        ++region.last.column;
    return _st_ref(sheet.SheetIndex(), region);
}

_st_ref CurrentRegion(Spreadsheet::Book& book, const _st_ref& reference)
{
    auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book.GetSheets().Item(reference.sheet));
    if (!sheet || !reference.IsArea())
        return {};
    return CurrentRegion(*sheet, reference.range);
}

// With rows 2, 3, 4 and 8 filled and the used range ending at row 9, going down leads from 2 to 4,
// from 4 to 8, from 6 to 8 and from 8 to 9.
_st_point End(const Spreadsheet::Datasheet& sheet, _st_point position, int direction)
{
    using namespace navigation_detail;
    const _st_ref& usedRef = sheet.UsedRange();
    if (!usedRef.IsArea() || !usedRef.range.IsValid() || direction < DirectionDown || direction > DirectionRight)
        return position;
    const _st_range& used = usedRef.range;
    if (!IsFilled(sheet, position))
        return SeekValue(sheet, used, position, direction);
    if (AtLimit(used, position, direction))
        return position;
    _st_point p = Step(position, direction);
    if (!IsFilled(sheet, p))
        return SeekValue(sheet, used, p, direction);
    // p is filled on every pass, so looking one cell ahead returns the last filled cell before a
    // gap.
    while (!AtLimit(used, p, direction)) {
        const _st_point next = Step(p, direction);
        if (!IsFilled(sheet, next))
            return p;
        p = next;
    }
    return p;
}

// Only one line of cells is probed, the range's first column or first row, starting at the edge
// that moves. An unknown direction returns the range unchanged.
_st_range EndOfRange(const Spreadsheet::Datasheet& sheet, const _st_range& range, int direction)
{
    _st_range result = range;
    switch (direction) {
    case DirectionDown:
        result.last.row = End(sheet, {range.last.row, range.first.column}, direction).row;
        break;
    case DirectionUp:
        result.first.row = End(sheet, range.first, direction).row;
        break;
    case DirectionLeft:
        result.first.column = End(sheet, range.first, direction).column;
        break;
    case DirectionRight:
        result.last.column = End(sheet, {range.first.row, range.last.column}, direction).column;
        break;
    default:
        break;
    }
    return result;
}

_st_point NextUnlockedCell(Spreadsheet::Datasheet& sheet, _st_point position, int direction)
{
    const _st_ref& usedRef = sheet.UsedRange();
    if (!usedRef.IsArea() || !usedRef.range.IsValid())
        return IsLocked(sheet, position.row, position.column) ? _st_point() : position;
    const _st_range& used = usedRef.range;
    auto unlocked = [&](std::int32_t r, std::int32_t c) { return !IsLocked(sheet, r, c); };
    switch (direction) {
    case DirectionDown:
        // Only the starting column begins below the position; later ones begin at the top of the
        // used range.
        for (std::int32_t c = position.column; c <= used.last.column; ++c)
            for (std::int32_t r = c == position.column ? position.row + 1 : used.first.row; r <= used.last.row; ++r)
                if (unlocked(r, c))
                    return {r, c};
        break;
    case DirectionUp:
        for (std::int32_t c = position.column; c >= used.first.column; --c) {
            // A position on the first used row has nothing above it, so its own column is scanned
            // again from the bottom.
            std::int32_t from = used.last.row;
            if (c == position.column && position.row != used.first.row)
                from = position.row - 1;
            for (std::int32_t r = from; r >= used.first.row; --r)
                if (unlocked(r, c))
                    return {r, c};
        }
        break;
    case DirectionLeft:
        for (std::int32_t r = position.row; r >= used.first.row; --r) {
            std::int32_t from = used.last.column;
            if (r == position.row && position.column != used.first.column)
                from = position.column - 1;
            for (std::int32_t c = from; c >= used.first.column; --c)
                if (unlocked(r, c))
                    return {r, c};
        }
        break;
    case DirectionRight:
        for (std::int32_t r = position.row; r <= used.last.row; ++r)
            for (std::int32_t c = r == position.row ? position.column + 1 : used.first.column; c <= used.last.column; ++c)
                if (unlocked(r, c))
                    return {r, c};
        break;
    default:
        return position;
    }
    // The position itself is the answer only after the scan has found no other cell.
    if (unlocked(position.row, position.column))
        return position;
    // A downward scan from the first used cell has covered the whole used range; without this test
    // the restart below would call itself forever.
    if (direction == DirectionDown && position == used.first)
        return {};
    return NextUnlockedCell(sheet, used.first, DirectionDown);
}

} // namespace SpreadsheetExtractors
