#pragma once
// The records of a workbook's formatting: fonts, number formats, cell and
// style formats (XF) with their extensions, named styles, the palette and
// the theme. Each keeps its fields as read, so a record read and written
// again gives the same bytes (reserved fields aside).

#include "foundation/SharedPtr.h"
#include "model/Color.h"
#include "storage/xls/BiffString.h"
#include "storage/xls/Record.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Xls::Records::Ids {
inline constexpr std::uint16_t FontRecord = 49;
inline constexpr std::uint16_t FormatRecord = 1054;
inline constexpr std::uint16_t XFRecord = 224;
inline constexpr std::uint16_t XFCRCRecord = 2172;
inline constexpr std::uint16_t XFExtRecord = 2173;
inline constexpr std::uint16_t StyleRecord = 659;
inline constexpr std::uint16_t StyleExtRecord = 2194;
inline constexpr std::uint16_t PaletteRecord = 146;
inline constexpr std::uint16_t ThemeRecord = 2198;
} // namespace Xls::Records::Ids

namespace Xls::Structures::ExtProps {
class Prop;
class ColorBased;
class FgColor;
class BgColor;
class BorderTop;
class BorderBottom;
class BorderLeft;
class BorderRight;
class BorderDiagonal;
class TextColor;
class FontScheme;
class General;
} // namespace Xls::Structures::ExtProps

namespace Xls::Structures::XFProps {
class XFProp;
class ColorBased;
class FgColor;
class General;
} // namespace Xls::Structures::XFProps

namespace Xls::Visitors::ExtProps {

class Item {
public:
    virtual ~Item() = default;
    virtual void Visit(Structures::ExtProps::TextColor&) {}
    virtual void Visit(Structures::ExtProps::General&) {}
    virtual void Visit(Structures::ExtProps::FontScheme&) {}
    virtual void Visit(Structures::ExtProps::FgColor&) {}
    virtual void Visit(Structures::ExtProps::ColorBased&) {}
    virtual void Visit(Structures::ExtProps::BorderTop&) {}
    virtual void Visit(Structures::ExtProps::BorderRight&) {}
    virtual void Visit(Structures::ExtProps::BorderLeft&) {}
    virtual void Visit(Structures::ExtProps::BorderBottom&) {}
    virtual void Visit(Structures::ExtProps::BorderDiagonal&) {}
    virtual void Visit(Structures::ExtProps::BgColor&) {}
    virtual void Visit(Structures::ExtProps::Prop&) {}
    virtual void Visit(const Structures::ExtProps::TextColor&) {}
    virtual void Visit(const Structures::ExtProps::General&) {}
    virtual void Visit(const Structures::ExtProps::FontScheme&) {}
    virtual void Visit(const Structures::ExtProps::FgColor&) {}
    virtual void Visit(const Structures::ExtProps::ColorBased&) {}
    virtual void Visit(const Structures::ExtProps::BorderTop&) {}
    virtual void Visit(const Structures::ExtProps::BorderRight&) {}
    virtual void Visit(const Structures::ExtProps::BorderLeft&) {}
    virtual void Visit(const Structures::ExtProps::BorderBottom&) {}
    virtual void Visit(const Structures::ExtProps::BorderDiagonal&) {}
    virtual void Visit(const Structures::ExtProps::BgColor&) {}
    virtual void Visit(const Structures::ExtProps::Prop&) {}
};

} // namespace Xls::Visitors::ExtProps

namespace Xls::Visitors::XFProps {

class Item {
public:
    virtual ~Item() = default;
    virtual void Visit(Structures::XFProps::General&) {}
    virtual void Visit(Structures::XFProps::FgColor&) {}
    virtual void Visit(Structures::XFProps::ColorBased&) {}
    virtual void Visit(Structures::XFProps::XFProp&) {}
    virtual void Visit(const Structures::XFProps::General&) {}
    virtual void Visit(const Structures::XFProps::FgColor&) {}
    virtual void Visit(const Structures::XFProps::ColorBased&) {}
    virtual void Visit(const Structures::XFProps::XFProp&) {}
};

} // namespace Xls::Visitors::XFProps

namespace Xls::Structures::ExtProps {

namespace Types {
inline constexpr std::uint16_t FgColor = 4;
inline constexpr std::uint16_t BgColor = 5;
inline constexpr std::uint16_t BorderTop = 7;
inline constexpr std::uint16_t BorderBottom = 8;
inline constexpr std::uint16_t BorderLeft = 9;
inline constexpr std::uint16_t BorderRight = 10;
inline constexpr std::uint16_t BorderDiagonal = 11;
inline constexpr std::uint16_t TextColor = 13;
inline constexpr std::uint16_t FontScheme = 14;
} // namespace Types

// One item of an XFExt record: extType, cb (the item's whole size), data.
class Prop {
public:
    virtual ~Prop() = default;
    virtual std::uint16_t Type() const = 0;
    virtual void Accept(Visitors::ExtProps::Item& visitor) = 0;
    virtual void Accept(Visitors::ExtProps::Item& visitor) const = 0;
};

// A FullColorExt: the colour's kind, tint and value.
class ColorBased : public Prop {
public:
    ColorBased() = default;
    // xclrType the colour's kind; the value an RGB colour's alpha and RGB, or
    // the index of any other kind; the tint in 1/32768.
    explicit ColorBased(const Spreadsheet::Color& color);
    // The colour the item stands for.
    Spreadsheet::Color ToColor() const;

    std::uint16_t xclrType = 0;
    std::int16_t nTintShade = 0;
    std::uint32_t xclrValue = 0;
};

template <class Kind, std::uint16_t TypeCode>
class ColorKind : public ColorBased {
public:
    using ColorBased::ColorBased;
    std::uint16_t Type() const override { return TypeCode; }
    void Accept(Visitors::ExtProps::Item& visitor) override
    {
        visitor.Visit(static_cast<Prop&>(*this));
        visitor.Visit(static_cast<ColorBased&>(*this));
        visitor.Visit(static_cast<Kind&>(*this));
    }
    void Accept(Visitors::ExtProps::Item& visitor) const override
    {
        visitor.Visit(static_cast<const Prop&>(*this));
        visitor.Visit(static_cast<const ColorBased&>(*this));
        visitor.Visit(static_cast<const Kind&>(*this));
    }
};

class FgColor : public ColorKind<FgColor, Types::FgColor> {
    using ColorKind::ColorKind;
};
class BgColor : public ColorKind<BgColor, Types::BgColor> {
    using ColorKind::ColorKind;
};
class BorderTop : public ColorKind<BorderTop, Types::BorderTop> {
    using ColorKind::ColorKind;
};
class BorderBottom : public ColorKind<BorderBottom, Types::BorderBottom> {
    using ColorKind::ColorKind;
};
class BorderLeft : public ColorKind<BorderLeft, Types::BorderLeft> {
    using ColorKind::ColorKind;
};
class BorderRight : public ColorKind<BorderRight, Types::BorderRight> {
    using ColorKind::ColorKind;
};
// The one diagonal line's colour, whichever way it is drawn.
class BorderDiagonal : public ColorKind<BorderDiagonal, Types::BorderDiagonal> {
    using ColorKind::ColorKind;
};
class TextColor : public ColorKind<TextColor, Types::TextColor> {
    using ColorKind::ColorKind;
};

class FontScheme : public Prop {
public:
    std::uint16_t Type() const override { return Types::FontScheme; }
    void Accept(Visitors::ExtProps::Item& visitor) override
    {
        visitor.Visit(static_cast<Prop&>(*this));
        visitor.Visit(*this);
    }
    void Accept(Visitors::ExtProps::Item& visitor) const override
    {
        visitor.Visit(static_cast<const Prop&>(*this));
        visitor.Visit(*this);
    }
    std::uint8_t scheme = 0;
};

// An item the program does not interpret, kept as its type and data.
class General : public Prop {
public:
    explicit General(std::uint16_t type = 0) : extType(type) {}
    std::uint16_t Type() const override { return extType; }
    void Accept(Visitors::ExtProps::Item& visitor) override
    {
        visitor.Visit(static_cast<Prop&>(*this));
        visitor.Visit(*this);
    }
    void Accept(Visitors::ExtProps::Item& visitor) const override
    {
        visitor.Visit(static_cast<const Prop&>(*this));
        visitor.Visit(*this);
    }
    std::uint16_t extType = 0;
    std::vector<std::uint8_t> data;
};

// A new item of the kind that stands for the type.
std::unique_ptr<Prop> Create(std::uint16_t extType);

} // namespace Xls::Structures::ExtProps

namespace Xls::Structures::XFProps {

class XFProp {
public:
    virtual ~XFProp() = default;
    virtual void Accept(Visitors::XFProps::Item& visitor) = 0;
    virtual void Accept(Visitors::XFProps::Item& visitor) const = 0;
};

// An XFPropColor.
class ColorBased : public XFProp {
public:
    std::uint8_t flags = 0; // bit 0 fValidRGBA, bits 1-7 xclrType
    std::uint8_t icv = 0;
    std::int16_t nTintShade = 0;
    std::uint32_t dwRgba = 0;
    // The colour the item stands for.
    Spreadsheet::Color ToColor() const;
};

class FgColor : public ColorBased {
public:
    static constexpr std::uint16_t TypeCode = 1;
    void Accept(Visitors::XFProps::Item& visitor) override
    {
        visitor.Visit(static_cast<XFProp&>(*this));
        visitor.Visit(static_cast<ColorBased&>(*this));
        visitor.Visit(*this);
    }
    void Accept(Visitors::XFProps::Item& visitor) const override
    {
        visitor.Visit(static_cast<const XFProp&>(*this));
        visitor.Visit(static_cast<const ColorBased&>(*this));
        visitor.Visit(*this);
    }
};

class General : public XFProp {
public:
    explicit General(std::uint16_t type = 0) : xfPropType(type) {}
    void Accept(Visitors::XFProps::Item& visitor) override
    {
        visitor.Visit(static_cast<XFProp&>(*this));
        visitor.Visit(*this);
    }
    void Accept(Visitors::XFProps::Item& visitor) const override
    {
        visitor.Visit(static_cast<const XFProp&>(*this));
        visitor.Visit(*this);
    }
    std::uint16_t xfPropType = 0;
    std::vector<std::uint8_t> data;
};

} // namespace Xls::Structures::XFProps

namespace Xls::Records {

// The header of the records added after BIFF8's first version: the id
// again, grbitFrt and eight reserved bytes (written as zeros).
class CRecordFrt {
public:
    std::uint16_t frtId = 0;
    std::uint16_t grbitFrt = 0;
};

class CFont : public CRecordOf<CFont> {
public:
    CFont() : CRecordOf(Ids::FontRecord) {}
    // Readers that go by the flags rather than the weight read bold here.
    static constexpr std::uint8_t BoldBit = 0x01;
    static constexpr std::uint8_t ItalicBit = 0x02;
    static constexpr std::uint8_t StrikeBit = 0x08;
    // Font number 4 is never written: the file's fifth font record has
    // number 5. Between a number of the file and a position of the records.
    static constexpr unsigned Position(unsigned number) { return number > 4 ? number - 1 : number; }
    static constexpr unsigned Number(unsigned position) { return position > 3 ? position + 1 : position; }
    std::uint16_t dyHeight = 0;
    std::uint8_t flags[2] = {0, 0};
    std::uint16_t icv = 0;
    std::uint16_t bls = 400;
    std::uint16_t sss = 0;
    std::uint8_t uls = 0;
    std::uint8_t bFamily = 0;
    std::uint8_t bCharSet = 0;
    std::uint8_t unused = 0;
    CXlString fontName;
};

class CFormat : public CRecordOf<CFormat> {
public:
    CFormat() : CRecordOf(Ids::FormatRecord) {}
    std::uint16_t ifmt = 0;
    CXlString stFormat;
};

// The 14 bytes of a CellXF or StyleXF, field by field.
struct CXfBody {
    std::uint8_t alignment = 0;  // alc 0-2, fWrap 3, alcV 4-6, fJustLast 7
    std::uint8_t trot = 0;
    std::uint8_t indent = 0;     // cIndent 0-3, fShrinkToFit 4, iReadOrder 6-7
    std::uint8_t attributes = 0; // fAtrNum 2 ... fAtrProt 7
    std::uint8_t dgLeftRight = 0;
    std::uint8_t dgTopBottom = 0;
    std::uint16_t sideColors = 0; // icvLeft 0-6, icvRight 7-13, grbitDiag 14-15
    std::uint32_t colorsFill = 0; // icvTop, icvBottom, icvDiag, dgDiag, fHasXFExt, fls
    std::uint16_t fillColors = 0; // icvFore 0-6, icvBack 7-13, fsxButton 14

    unsigned Alc() const { return alignment & 0x07; }
    bool Wrap() const { return (alignment & 0x08) != 0; }
    unsigned AlcV() const { return (alignment >> 4) & 0x07; }
    unsigned DgLeft() const { return dgLeftRight & 0x0F; }
    unsigned DgRight() const { return dgLeftRight >> 4; }
    unsigned DgTop() const { return dgTopBottom & 0x0F; }
    unsigned DgBottom() const { return dgTopBottom >> 4; }
    unsigned IcvLeft() const { return sideColors & 0x7F; }
    unsigned IcvRight() const { return (sideColors >> 7) & 0x7F; }
    unsigned IcvTop() const { return colorsFill & 0x7F; }
    unsigned IcvBottom() const { return (colorsFill >> 7) & 0x7F; }
    bool HasXFExt() const { return (colorsFill >> 25) & 1; }
    unsigned Fls() const { return colorsFill >> 26; }
    // grbitDiag: 1 from the top left down, 2 from the bottom left up.
    unsigned GrbitDiag() const { return sideColors >> 14; }
    unsigned IcvDiag() const { return (colorsFill >> 14) & 0x7F; }
    unsigned DgDiag() const { return (colorsFill >> 21) & 0x0F; }
    unsigned IcvFore() const { return fillColors & 0x7F; }
    unsigned IcvBack() const { return (fillColors >> 7) & 0x7F; }

    void SetAlignment(unsigned alc, bool wrap, unsigned alcV)
    {
        alignment = static_cast<std::uint8_t>((alignment & 0x80) | (alc & 7) | (wrap ? 8 : 0) | ((alcV & 7) << 4));
    }
    void SetSides(unsigned dgLeft, unsigned dgRight, unsigned dgTop, unsigned dgBottom)
    {
        dgLeftRight = static_cast<std::uint8_t>((dgLeft & 0x0F) | (dgRight << 4));
        dgTopBottom = static_cast<std::uint8_t>((dgTop & 0x0F) | (dgBottom << 4));
    }
    void SetSideColors(unsigned left, unsigned right, unsigned top, unsigned bottom)
    {
        sideColors = static_cast<std::uint16_t>((sideColors & 0xC000) | (left & 0x7F) | ((right & 0x7F) << 7));
        colorsFill = (colorsFill & ~0x3FFFu) | (top & 0x7F) | ((bottom & 0x7F) << 7);
    }
    void SetDiagonal(unsigned grbit, unsigned icv, unsigned dg)
    {
        sideColors = static_cast<std::uint16_t>((sideColors & 0x3FFF) | ((grbit & 3) << 14));
        colorsFill = (colorsFill & ~(0x7Fu << 14) & ~(0x0Fu << 21)) | ((icv & 0x7F) << 14) | ((dg & 0x0F) << 21);
    }
    void SetHasXFExt(bool on) { colorsFill = (colorsFill & ~(1u << 25)) | (on ? 1u << 25 : 0u); }
    void SetFls(unsigned fls) { colorsFill = (colorsFill & 0x03FFFFFFu) | ((fls & 0x3F) << 26); }
    void SetFillColors(unsigned fore, unsigned back)
    {
        fillColors = static_cast<std::uint16_t>((fillColors & 0xC000) | (fore & 0x7F) | ((back & 0x7F) << 7));
    }
};

class CXF : public CRecordOf<CXF> {
public:
    CXF() : CRecordOf(Ids::XFRecord) {}
    static constexpr std::uint8_t LockedBit = 0x01;
    static constexpr std::uint8_t HiddenBit = 0x02;
    static constexpr std::uint8_t StyleBit = 0x04;
    static constexpr std::uint16_t NoParent = 0xFFF;
    std::uint16_t ifnt = 0;
    std::uint16_t ifmt = 0;
    std::uint8_t flags = 0; // fLocked, fHidden, fStyle, f123Prefix
    std::uint16_t ixfParent = NoParent;
    CXfBody cell;
    CXfBody style;

    bool IsStyle() const { return (flags & StyleBit) != 0; }
    const CXfBody& Body() const { return IsStyle() ? style : cell; }
    CXfBody& Body() { return IsStyle() ? style : cell; }
};

class CXFExt : public CRecordOf<CXFExt>, public CRecordFrt {
public:
    CXFExt() : CRecordOf(Ids::XFExtRecord) {}
    std::uint16_t ixfe = 0;
    std::vector<std::unique_ptr<Structures::ExtProps::Prop>> items;
};

class CXFCRC : public CRecordOf<CXFCRC>, public CRecordFrt {
public:
    CXFCRC() : CRecordOf(Ids::XFCRCRecord) {}
    std::uint16_t cxfs = 0;
    std::uint32_t crc = 0;
};

class CStyle : public CRecordOf<CStyle> {
public:
    CStyle() : CRecordOf(Ids::StyleRecord) {}
    static constexpr std::uint16_t BuiltInBit = 0x8000;
    std::uint16_t ixfeWord = 0; // ixfe 0-11, bits 12-14 as read, fBuiltIn 15
    CXlString user;
    std::uint8_t istyBuiltIn = 0;
    std::uint8_t iLevel = 0xFF;

    bool BuiltIn() const { return (ixfeWord & BuiltInBit) != 0; }
    std::uint16_t Ixfe() const { return ixfeWord & 0x0FFF; }
};

class CStyleExt : public CRecordOf<CStyleExt> {
public:
    CStyleExt() : CRecordOf(Ids::StyleExtRecord) {}
    CRecordFrt frt{Ids::StyleExtRecord, 0};
    std::uint8_t flags = 0; // fBuiltIn, fHidden, fCustom
    std::uint8_t category = 0;
    std::uint8_t istyBuiltIn = 0;
    std::uint8_t iLevel = 0;
    std::vector<std::uint8_t> name; // UTF-16LE
    std::vector<std::unique_ptr<Structures::XFProps::XFProp>> props;

    std::u16string Name() const;
};

class CPalette : public CRecordOf<CPalette> {
public:
    CPalette() : CRecordOf(Ids::PaletteRecord) {}
    // Four bytes per colour: red, green, blue, reserved.
    std::vector<std::uint8_t> colors;
    std::size_t Count() const { return colors.size() / 4; }
};

class CTheme : public CRecordOf<CTheme> {
public:
    CTheme() : CRecordOf(Ids::ThemeRecord) {}
    CRecordFrt frt{Ids::ThemeRecord, 0};
    std::uint32_t dwThemeVersion = 0;
    std::vector<std::uint8_t> data;
};

} // namespace Xls::Records

namespace Xls::Save {
// The XFCRC checksum of the bytes, continuing from value.
std::uint32_t XfCrc(const std::uint8_t* bytes, std::size_t size, std::uint32_t value = 0);
// Appends the body of the XF record the checksum covers.
void AppendXfBytes(const Records::CXF& xf, std::vector<std::uint8_t>& bytes);
} // namespace Xls::Save
