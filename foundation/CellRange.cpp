#include "foundation/CellRange.h"

#include <algorithm>

bool operator<(const _st_range& a, const _st_range& b)
{
    if (a.first.row != b.first.row)
        return a.first.row < b.first.row;
    if (a.first.column != b.first.column)
        return a.first.column < b.first.column;
    if (a.last.row != b.last.row)
        return a.last.row < b.last.row;
    return a.last.column < b.last.column;
}

_st_range _st_range::Intersection(const _st_range& other) const
{
    if (IsNone())
        return other;
    return {{std::max(first.row, other.first.row), std::max(first.column, other.first.column)},
            {std::min(last.row, other.last.row), std::min(last.column, other.last.column)}};
}

namespace {

bool IsRangeDigit(char c) { return c >= '0' && c <= '9'; }
bool IsRangeLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// One side of an A1 range text: [$]letters[$]digits, either part optional.
// Anything else, or a coordinate beyond the sheet, makes the text unreadable.
bool ReadCellPart(std::string_view part, _st_point& cell)
{
    size_t i = 0;
    if (i < part.size() && part[i] == '$')
        ++i;
    int32_t column = 0;
    size_t letters = 0;
    for (; i < part.size() && IsRangeLetter(part[i]); ++i, ++letters) {
        column = column * 26 + ((part[i] & ~0x20) - 'A' + 1);
        if (column > _st_range::LastColumn + 1)
            return false;
    }
    cell.column = letters ? column - 1 : _st_point::None;
    if (letters && i < part.size() && part[i] == '$')
        ++i;
    if (i == part.size()) {
        cell.row = _st_point::None;
        return letters > 0;
    }
    if (!IsRangeDigit(part[i]))
        return false;
    int32_t row = 0;
    for (; i < part.size() && IsRangeDigit(part[i]); ++i) {
        row = row * 10 + (part[i] - '0');
        if (row > _st_range::LastRow + 1)
            return false;
    }
    // Anything after the number ("A1%") makes the text no reference.
    if (row == 0 || i != part.size())
        return false;
    cell.row = row - 1;
    return true;
}

} // namespace

_st_range _st_range::FromText(std::string_view text)
{
    text = text.substr(0, text.find('\0'));
    // Trailing blanks, as attribute values may carry, are no part of it.
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        // Alone, a part must name a cell: "50" or "A" is no range.
        _st_point cell;
        if (!ReadCellPart(text, cell) || cell.row == _st_point::None || cell.column == _st_point::None)
            return {};
        return _st_range(cell);
    }
    _st_point a, b;
    // "B:" names column B: an empty second part stands for the first.
    const std::string_view second = text.substr(colon + 1);
    if (!ReadCellPart(text.substr(0, colon), a) || (!second.empty() && !ReadCellPart(second, b)))
        return {};
    if (a.row == _st_point::None)
        return EntireColumns(a.column, b.column);
    if (b.column == _st_point::None)
        return EntireRows(a.row, b.row);
    if (a.column == _st_point::None || b.row == _st_point::None)
        return {};
    return {a, b};
}
