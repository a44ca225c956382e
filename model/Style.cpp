/*
 * Changes, copies and compares cell format records. The setters store a value and raise its mask
 * bit, which marks the property as set even where the value is the default. CopyFields and
 * operator== cover the same fields and leave `usage` out; a new field belongs in both, or copies
 * lose it and differing records compare equal.
 */
#include "model/Style.h"

namespace Spreadsheet {

namespace Alignment {

std::uint32_t FromXlsHorizontal(unsigned code) noexcept
{
    switch (code) {
    case 1: return Left;
    case 2: return Center;
    case 3: return Right;
    case 5: return Justify;
    // Codes without a case, such as 0 and 4, become General.
    default: return General;
    }
}

std::uint32_t FromXlsVertical(unsigned code) noexcept
{
    switch (code) {
    case 0: return Top;
    case 1: return Middle;
    default: return Bottom;
    }
}

} // namespace Alignment

Style::Style(const Style& other) : Object(other) { CopyFields(other); }

Style& Style::operator=(const Style& other)
{
    // The target keeps its own `usage`, since its users stay the same.
    if (this != &other)
        CopyFields(other);
    return *this;
}

void Style::CopyFields(const Style& o)
{
    indent = o.indent;
    border = o.border;
    fill = o.fill;
    protection = o.protection;
    font = o.font;
    numFmt = o.numFmt;
    mask = o.mask;
    xfId = o.xfId;
    align = o.align;
    rot = o.rot;
    wrap = o.wrap;
    xfAttributes = o.xfAttributes;
}

void Style::SetHorizontalAlignment(std::uint32_t h)
{
    // The mask keeps `h` out of the vertical bits: 0x242 is cut to 0x202. Passing General clears
    // an explicit code, so 0x242 becomes 0x240.
    align = Alignment::WithHorizontal(align, h & Alignment::HorizontalMask);
    mask |= MaskAlign;
}

void Style::SetVerticalAlignment(std::uint32_t v)
{
    align = Alignment::WithVertical(align, v & Alignment::VerticalMask);
    mask |= MaskAlign;
}

void Style::SetWrap(bool on)
{
    wrap = on;
    mask |= MaskWrap;
}

void Style::SetLocked(bool on)
{
    // Changes one bit and leaves the other: unlocking 0x03 gives 0x02.
    protection = on ? (protection | ProtectLocked) : (protection & ~ProtectLocked);
    mask |= MaskLocked;
}

void Style::SetHidden(bool on)
{
    protection = on ? (protection | ProtectHidden) : (protection & ~ProtectHidden);
    mask |= MaskHidden;
}

void Style::SetRotation(std::int32_t degrees)
{
    // Rotating a new record by 0 leaves its mask alone, so it still equals a default record.
    if (rot == degrees)
        return;
    rot = degrees;
    mask |= MaskRotation;
}

bool operator==(const Style& a, const Style& b)
{
    return a.indent == b.indent && a.border == b.border && a.fill == b.fill && a.protection == b.protection &&
           a.font == b.font && a.numFmt == b.numFmt && a.mask == b.mask && a.xfId == b.xfId && a.align == b.align &&
           a.rot == b.rot && a.wrap == b.wrap &&
           a.xfAttributes == b.xfAttributes;
}

} // namespace Spreadsheet
