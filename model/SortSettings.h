#pragma once
// A worksheet's sort settings. Sorting itself belongs to the extraction layer.

#include "foundation/CellRange.h"
#include "foundation/CellReference.h"
#include "foundation/Object.h"
#include "foundation/ObjectCollection.h"
#include "foundation/SharedPtr.h"

#include <cstdint>

namespace Spreadsheet {
class Datasheet;
}

namespace Spreadsheet::Sort {

// One sort key.
class Field : public Spreadsheet::Object {
public:
    // Ascending and descending order.
    static constexpr std::uint8_t Ascending = 1;
    static constexpr std::uint8_t Descending = 2;

    // The cells whose first column orders the rows; the none reference
    // when unset.
    _st_ref key;
    std::uint8_t order = Ascending;
    // What is compared: 0 the values.
    std::uint8_t sortOn = 0;
};

class Fields : public ObjectCollection<Field>, public Spreadsheet::Object {};

class Sort : public Spreadsheet::Object {
public:
    // Header: the range has no header row.
    static constexpr std::uint8_t NoHeader = 2;

    explicit Sort(Datasheet* owner) : m_owner(owner), m_fields(MakeShared<Fields>()) {}

    virtual void Apply() {}

    Datasheet* Owner() const noexcept { return m_owner; }
    Fields& GetFields() const noexcept { return *m_fields; }
    bool HasHeader() const noexcept { return Header != NoHeader; }
    // The rows the sort moves: without the first row when it is a header.
    _st_range SortedRange() const;

    std::uint8_t Header = NoHeader;
    std::uint8_t MatchCase = 0;
    std::uint8_t Orientation = 1;
    _st_range range;
    std::uint8_t SortMethod = 1;

private:
    Datasheet* m_owner;
    SharedPtr<Fields> m_fields;
};

inline _st_range Sort::SortedRange() const
{
    _st_range sorted = range;
    if (HasHeader() && sorted.IsValid())
        ++sorted.first.row;
    return sorted;
}

} // namespace Spreadsheet::Sort
