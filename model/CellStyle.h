#pragma once
// A named cell style: a built-in or user style pointing at its master format
// record in the book's cell-style master table.

#include "foundation/Invalid.h"
#include "foundation/Object.h"
#include "foundation/ReferenceCounter.h"

#include <cstdint>
#include <string>

namespace Spreadsheet {

class CellStyle : public Object {
public:
    static constexpr std::int32_t UserStyle = -1;

    CellStyle() = default;
    CellStyle(const CellStyle& other) : Object(other) { CopyFields(other); }
    CellStyle& operator=(const CellStyle& other)
    {
        CopyFields(other);
        return *this;
    }

    static unsigned TypeId() noexcept { return Cast::TypeIdOf<CellStyle>(); }
    const void* Cast(unsigned typeId) const override { return typeId == TypeId() ? this : nullptr; }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : nullptr; }

    // The defined flag only says whether a file supplied the style.
    friend bool operator==(const CellStyle& a, const CellStyle& b)
    {
        return a.bid == b.bid && a.cust == b.cust && a.name == b.name && a.xf == b.xf;
    }

    // How many users the style has; not copied, and apart from the reference word.
    ReferenceCounter usage;
    std::int32_t bid = UserStyle; // built-in style number
    bool cust = false;            // a built-in style the user changed
    std::u16string name;
    bool defined = false;         // read from a file; the writer keeps only these
    std::uint16_t xf = Utils::Invalid<std::uint16_t>;

private:
    void CopyFields(const CellStyle& o)
    {
        bid = o.bid;
        cust = o.cust;
        name = o.name;
        defined = o.defined;
        xf = o.xf;
    }
};

} // namespace Spreadsheet
