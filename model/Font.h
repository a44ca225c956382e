#pragma once
// A cell font record of the book's font table.

#include "foundation/Object.h"
#include "model/Color.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Spreadsheet {

class Font : public Object {
public:
    enum Script : std::uint16_t { ScriptNormal = 0, Superscript = 1, Subscript = 2 };
    enum UnderlineStyle : std::uint8_t {
        UnderlineSingle = 1,
        UnderlineDouble = 2,
        UnderlineSingleAccounting = 0x21,
        UnderlineDoubleAccounting = 0x22,
    };

    static unsigned TypeId() noexcept { return Cast::TypeIdOf<Font>(); }
    const void* Cast(unsigned typeId) const override { return typeId == TypeId() ? this : nullptr; }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : nullptr; }

    // Face names compare ignoring case, so a change of case alone is not stored.
    void SetName(std::u16string_view name);
    const std::u16string& Name() const noexcept { return name; }

    // Every field takes part, so that find-or-add in the font table never
    // merges two fonts that differ in charset, family, script or underline.
    friend bool operator==(const Font& a, const Font& b);

    bool b = false;           // bold
    std::uint8_t cs = 0;      // character set
    Color clr;                // font colour
    std::u16string name;      // face name
    std::uint8_t fam = 0;     // family
    bool i = false;           // italic
    // Size in points, 0 = not given. Fractional: the .xls format holds
    // twentieths of a point and .xlsx any decimal (10.5 is common).
    double size = 0;
    std::uint8_t sch = 0;     // theme font scheme, 0 = none
    std::uint16_t sc = ScriptNormal;
    bool s = false;           // strike-through
    bool u = false;           // underlined
    std::uint8_t us = 0;      // underline style
};

} // namespace Spreadsheet
