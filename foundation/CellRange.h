#pragma once
// Cell positions and rectangular ranges of a sheet. Rows and columns are
// 0-based; -1 stands for "none". Plain values, copied and compared by field.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

struct _st_point {
    static constexpr int32_t None = -1;

    int32_t row = None;
    int32_t column = None;

    constexpr _st_point() = default;
    constexpr _st_point(int32_t row_, int32_t column_) : row(row_), column(column_) {}

    friend constexpr bool operator==(const _st_point&, const _st_point&) = default;
};

struct _st_range {
    static constexpr int32_t LastRow = 0xFFFFF;    // 1048576 rows
    static constexpr int32_t LastColumn = 0x3FFF;  // 16384 columns

    // The default range, all four coordinates none, is the invalid range:
    // the state of a deleted reference.
    _st_point first;
    _st_point last;

    constexpr _st_range() = default;
    constexpr explicit _st_range(_st_point cell) : first(cell), last(cell) {}
    constexpr _st_range(_st_point first_, _st_point last_) : first(first_), last(last_) {}

    // Columns 0..LastColumn over rows first..last; a last of -1 means first.
    static constexpr _st_range EntireRows(int32_t firstRow, int32_t lastRow = _st_point::None)
    {
        return {{firstRow, 0}, {lastRow == _st_point::None ? firstRow : lastRow, LastColumn}};
    }
    // Rows 0..LastRow over columns first..last; a last of -1 means first.
    static constexpr _st_range EntireColumns(int32_t firstColumn, int32_t lastColumn = _st_point::None)
    {
        return {{0, firstColumn}, {LastRow, lastColumn == _st_point::None ? firstColumn : lastColumn}};
    }

    friend constexpr bool operator==(const _st_range&, const _st_range&) = default;
    // Lexicographic on first row, first column, last row, last column.
    friend bool operator<(const _st_range& a, const _st_range& b);

    constexpr bool IsNone() const { return *this == _st_range(); }
    // Not the invalid range and not inverted.
    constexpr bool IsValid() const
    {
        return !IsNone() && last.row >= first.row && last.column >= first.column;
    }
    constexpr bool IsEntireRow() const { return first.column == 0 && last.column == LastColumn; }
    constexpr bool IsEntireColumn() const { return first.row == 0 && last.row == LastRow; }
    constexpr bool IsSingleCell() const { return first == last; }

    // Inclusive on all sides.
    constexpr bool Contains(_st_point p) const
    {
        return p.row >= first.row && p.row <= last.row && p.column >= first.column && p.column <= last.column;
    }
    constexpr bool Contains(const _st_range& r) const { return Contains(r.first) && Contains(r.last); }
    constexpr bool Intersects(const _st_range& r) const
    {
        return r.first.row <= last.row && r.last.row >= first.row && r.first.column <= last.column &&
               r.last.column >= first.column;
    }

    // Grows to the bounding box of both; the invalid range adds nothing.
    // Inline: a sheet widens its used range with every new row.
    constexpr void Extend(const _st_range& other)
    {
        // The invalid range has no cells; taking its -1 corners would grow
        // the box to row and column -1.
        if (other.IsNone())
            return;
        if (IsNone()) {
            *this = other;
            return;
        }
        first.row = std::min(first.row, other.first.row);
        first.column = std::min(first.column, other.first.column);
        last.row = std::max(last.row, other.last.row);
        last.column = std::max(last.column, other.last.column);
    }
    // The overlap; may come out inverted (check IsValid). The invalid range
    // intersected with another gives the other.
    _st_range Intersection(const _st_range& other) const;

    // Text without sheet and without "$": B3:D5, 4:4, B:D or R3C2:R5C4, R4, C2:C4.
    std::u16string ToString(bool r1c1 = false) const;
    void AppendTo(std::u16string& out, bool r1c1 = false) const;

    // Column letters: 0 is A, 25 Z, 26 AA, 16383 XFD.
    static std::u16string ColumnName(int32_t column);
    static void AppendColumnName(std::u16string& out, int32_t column);

    // The range an A1 text names (B3, $AA$10, B:D, 3:5, B3:D5); the invalid
    // range when the text is not one.
    static _st_range FromText(std::string_view text);
};
