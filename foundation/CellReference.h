#pragma once
// Sheet-qualified addresses, general references (areas, defined names, table
// references, possibly in another book) and formula origins.

#include "foundation/CellRange.h"

struct _st_address {
    static constexpr uint16_t NoSheet = 0xFFFF;

    uint16_t sheet = NoSheet;
    _st_point point;

    constexpr _st_address() = default;
    constexpr _st_address(uint16_t sheet_, _st_point point_) : sheet(sheet_), point(point_) {}

    friend constexpr bool operator==(const _st_address&, const _st_address&) = default;
};

struct _st_origin;

struct _st_ref {
    // Low byte of the flags word: the kind in bits 0-3, then the absolute bits.
    enum : uint8_t {
        KindNone = 0,
        KindArea = 1,
        KindName = 2,
        KindTable = 4,
        KindMask = 0x0F,
        FirstColumnAbsolute = 0x10,
        LastColumnAbsolute = 0x20,
        FirstRowAbsolute = 0x40,
        LastRowAbsolute = 0x80,
        AllAbsolute = 0xF0,
    };
    static constexpr uint8_t ThisBook = 0xFF;
    static constexpr uint16_t NoSheet = 0xFFFF;

    uint8_t flags = KindNone;
    uint8_t book = ThisBook;   // else the index of an external link of the book
    uint16_t sheet = NoSheet;  // sheet index, name index or table identifier
    _st_range range;           // for tables: first.row column index, last.row special-item bits

    // The default reference is the #REF! reference, the result of every
    // failed resolution.
    constexpr _st_ref() = default;
    // One-cell and rectangular areas, all four parts absolute.
    constexpr _st_ref(uint16_t sheet_, int32_t row, int32_t column)
        : flags(KindArea | AllAbsolute), sheet(sheet_), range(_st_point(row, column))
    {
    }
    constexpr _st_ref(uint16_t sheet_, int32_t firstRow, int32_t lastRow, int32_t firstColumn, int32_t lastColumn)
        : flags(KindArea | AllAbsolute), sheet(sheet_), range({firstRow, firstColumn}, {lastRow, lastColumn})
    {
    }
    constexpr _st_ref(uint16_t sheet_, const _st_range& range_)
        : flags(KindArea | AllAbsolute), sheet(sheet_), range(range_)
    {
    }
    constexpr explicit _st_ref(const _st_address& a) : _st_ref(a.sheet, a.point.row, a.point.column) {}
    // A cell origin gives a one-cell area; a defined-name origin a name reference.
    explicit _st_ref(const _st_origin& origin);

    static constexpr _st_ref EntireRows(uint16_t sheet, int32_t firstRow, int32_t lastRow = _st_point::None)
    {
        return {sheet, _st_range::EntireRows(firstRow, lastRow)};
    }
    static constexpr _st_ref EntireColumns(uint16_t sheet, int32_t firstColumn, int32_t lastColumn = _st_point::None)
    {
        return {sheet, _st_range::EntireColumns(firstColumn, lastColumn)};
    }
    static constexpr _st_ref MakeName(uint16_t nameIndex)
    {
        _st_ref r;
        r.flags = KindName;
        r.sheet = nameIndex;
        return r;
    }
    static constexpr _st_ref MakeTable(uint16_t tableId, int32_t columnIndex, uint8_t specialItems)
    {
        _st_ref r;
        r.flags = KindTable;
        r.sheet = tableId;
        r.range.first.row = columnIndex;
        r.range.last.row = specialItems;
        return r;
    }

    // Flags in the low byte, book in the high byte: 0xFF00 for #REF!,
    // 0xFF02 for a name, 0xFFF1 for an all-absolute area of this book.
    constexpr uint16_t Word() const { return static_cast<uint16_t>(flags | (book << 8)); }
    constexpr uint8_t Kind() const { return flags & KindMask; }
    constexpr bool IsArea() const { return Kind() == KindArea; }
    constexpr bool IsName() const { return Kind() == KindName; }
    constexpr bool IsTable() const { return Kind() == KindTable; }
    constexpr bool IsRefError() const { return *this == _st_ref(); }
    constexpr bool IsFirstColumnAbsolute() const { return flags & FirstColumnAbsolute; }
    constexpr bool IsLastColumnAbsolute() const { return flags & LastColumnAbsolute; }
    constexpr bool IsFirstRowAbsolute() const { return flags & FirstRowAbsolute; }
    constexpr bool IsLastRowAbsolute() const { return flags & LastRowAbsolute; }

    void SetFirstColumnAbsolute(bool on) { SetFlag(FirstColumnAbsolute, on); }
    void SetLastColumnAbsolute(bool on) { SetFlag(LastColumnAbsolute, on); }
    void SetFirstRowAbsolute(bool on) { SetFlag(FirstRowAbsolute, on); }
    void SetLastRowAbsolute(bool on) { SetFlag(LastRowAbsolute, on); }

    // Each makes the reference an area (absolute bits and book kept).
    void SetRange(const _st_range& r)
    {
        MakeArea();
        range = r;
    }
    void SetFirstRow(int32_t v)
    {
        MakeArea();
        range.first.row = v;
    }
    void SetLastRow(int32_t v)
    {
        MakeArea();
        range.last.row = v;
    }
    void SetFirstColumn(int32_t v)
    {
        MakeArea();
        range.first.column = v;
    }
    void SetLastColumn(int32_t v)
    {
        MakeArea();
        range.last.column = v;
    }

    friend constexpr bool operator==(const _st_ref&, const _st_ref&) = default;
    // The flags word first; then the sheet field and the range.
    friend bool operator<(const _st_ref& a, const _st_ref& b);

    // Areas of one sheet of one book only: replace the range by the overlap
    // or the bounding box and return true; otherwise change nothing.
    bool Intersect(const _st_ref& other);
    bool Extend(const _st_ref& other);
    bool Contains(const _st_ref& other) const { return sheet == other.sheet && range.Contains(other.range); }
    bool Overlaps(const _st_ref& other) const;

    constexpr _st_address GetFirstCell() const { return {sheet, range.first}; }
    constexpr bool IsSingleCell() const { return IsArea() && range.IsSingleCell(); }
    // A single cell whose corners are fixed alike, which reads and is
    // written as one cell; "B$9:B9" (the first row of a running total) is
    // a range whose corners move apart when the formula is copied.
    constexpr bool NamesOneCell() const
    {
        return IsSingleCell() && IsFirstRowAbsolute() == IsLastRowAbsolute() &&
               IsFirstColumnAbsolute() == IsLastColumnAbsolute();
    }
    bool IsValid() const;

    // Text without sheet: $B$3:C5, B:$D, 3:5 or R3C[-1]:R[2]C4; "#REF!" for
    // the #REF! reference, "NAME[i]" for a name reference.
    std::u16string ToString(bool r1c1 = false) const;
    void AppendTo(std::u16string& out, bool r1c1 = false) const;

    // A reference stored relative to a formula's origin made absolute, and
    // back. The origin is a cell; other origins leave the reference as it is.
    _st_ref Resolve(const _st_origin& origin) const;
    _st_ref Resolve(const _st_ref& origin) const;
    // The area with its first corner above and left of its last: parts
    // trade places with their absolute marks.
    _st_ref WithCornersInOrder() const;
    // As Resolve, but a relative part moved past an edge of the sheet comes
    // back from the other edge, as a defined name's relative parts do: a
    // name one row above its user reads the last row from the first.
    _st_ref ResolveAround(const _st_ref& origin) const;
    _st_ref MakeRelative(const _st_origin& origin) const;
    _st_ref MakeRelative(const _st_ref& origin) const;

    // Two references of which one contains the other are equivalent; others
    // order by first row, then first column. For the sorted range lists of
    // conditional formats and validation.
    struct ContainmentLess {
        bool operator()(const _st_ref& a, const _st_ref& b) const;
    };

private:
    constexpr void SetFlag(uint8_t bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); }
    constexpr void MakeArea() { flags = (flags & ~KindMask) | KindArea; }
};

// The place a compiled formula belongs to: a cell, or for the formula of a
// defined name the name index with row and sheet none.
struct _st_origin {
    static constexpr uint16_t NoSheet = 0xFFFF;

    int32_t column = _st_point::None;  // or the name index
    int32_t row = _st_point::None;
    uint16_t sheet = NoSheet;

    constexpr _st_origin() = default;
    constexpr _st_origin(uint16_t sheet_, int32_t row_, int32_t column_) : column(column_), row(row_), sheet(sheet_) {}
    explicit _st_origin(const _st_ref& ref);

    constexpr bool IsValid() const { return sheet != NoSheet; }
    friend constexpr bool operator==(const _st_origin&, const _st_origin&) = default;
    friend constexpr bool operator==(const _st_origin& o, const _st_address& a)
    {
        return o.sheet == a.sheet && o.row == a.point.row && o.column == a.point.column;
    }
};
