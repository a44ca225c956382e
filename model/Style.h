#pragma once
// A cell format record: indexes into the book's border, fill, font and
// number-format tables plus alignment, protection and rotation, with a mask
// of the properties the record sets. Records are shared by index and never
// edited in place once cells use them.

#include "foundation/Invalid.h"
#include "foundation/Object.h"
#include "foundation/ReferenceCounter.h"

#include <cstdint>
#include <initializer_list>

namespace Spreadsheet {

// The 32-bit alignment word of cell formats, rich text and shape text.
namespace Alignment {
constexpr std::uint32_t HorizontalMask = 0xF0F;
constexpr std::uint32_t Left = 0x001;
constexpr std::uint32_t Center = 0x002;
constexpr std::uint32_t Right = 0x004;
constexpr std::uint32_t Justify = 0x100;
constexpr std::uint32_t General = 0x200;

constexpr std::uint32_t VerticalMask = 0x0F0;
constexpr std::uint32_t Top = 0x010;
constexpr std::uint32_t Middle = 0x020;
constexpr std::uint32_t Bottom = 0x040;

// General and bottom: what a record without the alignment bit means.
constexpr std::uint32_t Default = General | Bottom; // 576

// The explicit horizontal codes. General (0x200) is the fallback: setting an
// explicit code keeps it (centring 576 gives 0x242), and readers take an
// explicit code before it.
constexpr std::uint32_t ExplicitHorizontalMask = Left | Center | Right | Justify;

constexpr std::uint32_t WithHorizontal(std::uint32_t word, std::uint32_t h)
{
    return (word & ~ExplicitHorizontalMask) | h;
}
// The one horizontal value the word stands for.
constexpr std::uint32_t Horizontal(std::uint32_t word)
{
    for (std::uint32_t code : {Left, Center, Right, Justify})
        if (word & code)
            return code;
    return General;
}
constexpr std::uint32_t Vertical(std::uint32_t word)
{
    const std::uint32_t v = word & VerticalMask;
    return v == Top || v == Middle ? v : Bottom;
}
constexpr std::uint32_t WithVertical(std::uint32_t word, std::uint32_t v) { return (word & ~VerticalMask) | v; }

// Codes of .xls format records.
std::uint32_t FromXlsHorizontal(unsigned code) noexcept;
std::uint32_t FromXlsVertical(unsigned code) noexcept;
} // namespace Alignment

class Style : public Object {
public:
    static constexpr std::uint16_t None = Utils::Invalid<std::uint16_t>;

    enum MaskBit : std::uint32_t {
        MaskBorder = 0x001,
        MaskFill = 0x002,
        MaskFont = 0x004,
        MaskNumFmt = 0x008,
        MaskAlign = 0x020,
        MaskWrap = 0x040,
        MaskHidden = 0x080,
        MaskLocked = 0x100,
        MaskRotation = 0x200,
    };
    enum ProtectionBit : std::uint8_t { ProtectLocked = 0x01, ProtectHidden = 0x02 };

    Style() = default;
    // Copies every field; the usage count is the copy's own.
    Style(const Style& other);
    Style& operator=(const Style& other);

    static unsigned TypeId() noexcept { return Cast::TypeIdOf<Style>(); }
    const void* Cast(unsigned typeId) const override { return typeId == TypeId() ? this : nullptr; }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : nullptr; }

    void SetBorder(std::uint16_t index) { Set(border, index, MaskBorder); }
    void SetFill(std::uint16_t index) { Set(fill, index, MaskFill); }
    void SetFont(std::uint16_t index) { Set(font, index, MaskFont); }
    void SetNumberFormat(std::uint16_t id) { Set(numFmt, id, MaskNumFmt); }
    void SetHorizontalAlignment(std::uint32_t h);
    void SetVerticalAlignment(std::uint32_t v);
    void SetWrap(bool on);
    void SetLocked(bool on);
    void SetHidden(bool on);
    // Raises the rotation bit only when the value changes.
    void SetRotation(std::int32_t degrees);

    bool Locked() const noexcept { return (protection & ProtectLocked) != 0; }
    bool Hidden() const noexcept { return (protection & ProtectHidden) != 0; }
    // 576 where the record does not set its alignment.
    std::uint32_t EffectiveAlignment() const noexcept { return (mask & MaskAlign) ? align : Alignment::Default; }

    // Every field takes part, the protection byte included, so that
    // find-or-add never merges a locked record with an unlocked one.
    friend bool operator==(const Style& a, const Style& b);

    // How many cells, rows and columns use the record; not copied, and apart
    // from the reference word.
    ReferenceCounter usage;
    // As the .xls format's byte: the indent level in bits 0-3, shrink to
    // fit in bit 4.
    static constexpr std::uint8_t IndentLevelMask = 0x0F;
    static constexpr std::uint8_t ShrinkToFitBit = 0x10;
    unsigned IndentLevel() const noexcept { return indent & IndentLevelMask; }
    bool ShrinksToFit() const noexcept { return (indent & ShrinkToFitBit) != 0; }
    std::uint8_t indent = 0;
    std::uint16_t border = None;
    std::uint16_t fill = None;
    std::uint8_t protection = ProtectLocked;
    std::uint16_t font = None;
    std::uint16_t numFmt = None;
    std::uint32_t mask = MaskLocked;
    std::uint16_t xfId = None;
    std::uint32_t align = Alignment::Default;
    std::int32_t rot = 0;
    bool wrap = false;
    // The attribute byte of the .xls format record the style came from
    // (which parts it sets or takes from its parent), written back on save.
    std::uint8_t xfAttributes = 0;

private:
    void Set(std::uint16_t& field, std::uint16_t value, std::uint32_t bit)
    {
        field = value;
        mask |= bit;
    }
    void CopyFields(const Style& other);
};

} // namespace Spreadsheet
