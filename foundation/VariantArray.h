#pragma once
// The array payload of a variant: bounds and row-major elements.

#include "foundation/Variant.h"

#include <vector>

struct _st_variant::Array {
    int32_t firstRow = 0;
    int32_t lastRow = -1;
    int32_t firstColumn = 0;
    int32_t lastColumn = -1;
    std::vector<_st_variant> elements;  // row by row

    // An array of a whole column over a short table: only the rows before
    // storedRows are in elements, and every element of the rows after them
    // is tail. GetArray stores such an array in full before handing it out,
    // so only readers that ask for it with GetShortArray meet the short form.
    bool hasTail = false;
    uint32_t storedRows = 0;
    _st_variant tail;
    // Stores the tail rows as elements (no-op for a full array); when they
    // do not fit, the array becomes the one element #NUM!.
    void StoreTail() noexcept;
    // The element at (row, column) from the origin, a tail row too.
    const _st_variant& Element(uint32_t row, uint32_t column) const
    {
        return hasTail && row >= storedRows ? tail : elements[size_t{row} * Columns() + column];
    }
    // Rows held in elements.
    uint32_t StoredRows() const { return hasTail ? storedRows : Rows(); }

    // Links made to its elements for calls that run (an element passed by
    // reference): while any is out, a value that lets go of the array
    // leaves it to the last GiveBack instead of freeing the elements under
    // the links. A copy of the array starts with none.
    void Lend() noexcept { ++m_lending.count; }
    bool Lent() const noexcept { return m_lending.count != 0; }
    // Ends one lending: frees the array when its value let go of it meanwhile.
    static void GiveBack(Array* array) noexcept;

    uint32_t Rows() const { return static_cast<uint32_t>(lastRow - firstRow + 1); }
    uint32_t Columns() const { return static_cast<uint32_t>(lastColumn - firstColumn + 1); }

    // The element at (row, column) within the bounds; throws CAssertException
    // outside them.
    _st_variant& At(int32_t row, int32_t column);
    const _st_variant& At(int32_t row, int32_t column) const;

private:
    friend class _st_variant;
    struct Lending {
        Lending() = default;
        Lending(const Lending&) noexcept {}
        Lending& operator=(const Lending&) noexcept { return *this; }
        uint32_t count = 0;
        bool dropped = false;  // no value holds the array any more
    };
    Lending m_lending;
};
