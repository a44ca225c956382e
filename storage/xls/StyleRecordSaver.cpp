// Writing the formatting records, and the parts of the items that both the
// reader and the writer need.

#include "foundation/Checksum.h"
#include "storage/xls/RecordSaver.h"
#include "storage/xls/StyleRecords.h"

#include <cmath>

namespace Xls::Structures::ExtProps {

// The inverse of ToColor. Alpha goes into the top byte of an RGB value: alpha 0xFF with Clr
// 0x123456 gives 0xFF123456. Other kinds store Val as it is.
ColorBased::ColorBased(const Spreadsheet::Color& color) : xclrType(color.Type)
{
    xclrValue = color.Type == Spreadsheet::Color::Rgb ? (std::uint32_t(color.Alpha) << 24) | (color.Clr & 0xFFFFFF)
                                                      : color.Val;
    // Rounds toward zero: a tint of 0.4 is 13107.2 and is stored as 13107, so it reads back
    // slightly smaller. Multiples of 1/32768, such as -0.25 (-8192), come back exactly.
    nTintShade = static_cast<std::int16_t>(std::trunc(color.Tint * 32768.0));
}

Spreadsheet::Color ColorBased::ToColor() const
{
    Spreadsheet::Color color;
    if (xclrType == Spreadsheet::Color::Rgb) {
        // The alpha is masked off here and set on its own from the top byte below.
        color = Spreadsheet::Color::FromRgb(xclrValue & 0xFFFFFF);
        color.Alpha = static_cast<std::uint8_t>(xclrValue >> 24);
    } else {
        color = Spreadsheet::Color(static_cast<std::uint8_t>(xclrType), xclrValue);
    }
    // The divisor is a double, so the fraction survives: -16384 gives -0.5, where integer division
    // would give 0.
    color.Tint = nTintShade / 32768.0;
    return color;
}

// Never returns null: a type without a case becomes General, which remembers the type for writing.
// A new colour kind needs a case here as well as its class, or it is read as raw data.
std::unique_ptr<Prop> Create(std::uint16_t extType)
{
    switch (extType) {
    case Types::FgColor: return std::make_unique<FgColor>();
    case Types::BgColor: return std::make_unique<BgColor>();
    case Types::BorderTop: return std::make_unique<BorderTop>();
    case Types::BorderBottom: return std::make_unique<BorderBottom>();
    case Types::BorderLeft: return std::make_unique<BorderLeft>();
    case Types::BorderRight: return std::make_unique<BorderRight>();
    case Types::BorderDiagonal: return std::make_unique<BorderDiagonal>();
    case Types::TextColor: return std::make_unique<TextColor>();
    case Types::FontScheme: return std::make_unique<FontScheme>();
    default: return std::make_unique<General>(extType);
    }
}

} // namespace Xls::Structures::ExtProps

namespace Xls::Structures::XFProps {

// Starts from the RGB value and replaces it with an index only when bit 0 is set and the kind is
// indexed or theme. With bit 0 clear, the kind, icv and tint are all ignored.
Spreadsheet::Color ColorBased::ToColor() const
{
    Spreadsheet::Color color = Spreadsheet::Color::FromRgb(dwRgba & 0xFFFFFF);
    if (flags & 1) {
        // The kind sits above the valid bit: flags of 7 give kind 3.
        const unsigned kind = flags >> 1;
        if (kind == Spreadsheet::Color::Indexed || kind == Spreadsheet::Color::ThemeColor)
            color = Spreadsheet::Color(static_cast<std::uint8_t>(kind), icv);
        if (nTintShade != 0)
            color.Tint = nTintShade / 32768.0;
    }
    return color;
}

} // namespace Xls::Structures::XFProps

namespace Xls::Records {

std::u16string CStyleExt::Name() const
{
    std::u16string text;
    // Pairs are low byte first, so 0x41 0x00 gives "A". The i + 1 bound ignores an odd last byte
    // and copes with an empty name, where size() - 1 would wrap.
    for (std::size_t i = 0; i + 1 < name.size(); i += 2)
        text.push_back(static_cast<char16_t>(name[i] | (name[i + 1] << 8)));
    return text;
}

} // namespace Xls::Records

namespace Xls::Save {

// Passing the result of one call as the value of the next lets a checksum run over several pieces,
// such as one XF body after another.
std::uint32_t XfCrc(const std::uint8_t* bytes, std::size_t size, std::uint32_t value)
{
    return Utils::Crc(bytes, size, value);
}

// Appends 20 bytes: the two indexes, the packed flags and parent, then the 14-byte body. They have
// to match what the saver's visit of CXF writes, since the checksum stands for those bytes.
// Existing content of the vector is kept, so several records can be gathered in one.
void AppendXfBytes(const Records::CXF& xf, std::vector<std::uint8_t>& bytes)
{
    const auto u16 = [&](std::uint16_t v) {
        bytes.push_back(static_cast<std::uint8_t>(v));
        bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    const Records::CXfBody& body = xf.Body();
    u16(xf.ifnt);
    u16(xf.ifmt);
    u16(static_cast<std::uint16_t>((xf.ixfParent << 4) | (xf.flags & 0x0F)));
    bytes.insert(bytes.end(), {body.alignment, body.trot, body.indent, body.attributes, body.dgLeftRight,
                               body.dgTopBottom});
    u16(body.sideColors);
    // The low half goes first, which gives the same four bytes as one little-endian 32-bit write.
    u16(static_cast<std::uint16_t>(body.colorsFill));
    u16(static_cast<std::uint16_t>(body.colorsFill >> 16));
    u16(body.fillColors);
}

namespace {

// Writes the 12 bytes that ReadFrtHeader takes.
void WriteFrtHeader(CComStreamWrapper& stream, std::uint16_t id, std::uint16_t grbitFrt)
{
    stream.WriteU16(id);
    stream.WriteU16(grbitFrt);
    stream.WriteU32(0);
    stream.WriteU32(0);
}

void WriteXfBody(CComStreamWrapper& stream, const Records::CXfBody& body)
{
    stream.WriteU8(body.alignment);
    stream.WriteU8(body.trot);
    stream.WriteU8(body.indent);
    stream.WriteU8(body.attributes);
    stream.WriteU8(body.dgLeftRight);
    stream.WriteU8(body.dgTopBottom);
    stream.WriteU16(body.sideColors);
    stream.WriteU32(body.colorsFill);
    stream.WriteU16(body.fillColors);
}

// Writes no length, so the caller has to put the count or size in front where the format has one.
void WriteBytes(CComStreamWrapper& stream, const std::vector<std::uint8_t>& bytes)
{
    stream.Write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

// Prop::Accept calls the base visit first, which writes the type; the overload for the kind then
// writes cb and the data. Colours are written in the ColorBased visit, and the later visit for the
// exact kind, such as FgColor, falls to the empty default. Overriding that one too would write the
// item's data twice.
class CExtPropSaver : public Visitors::ExtProps::Item {
public:
    explicit CExtPropSaver(CComStreamWrapper& stream) : m_stream(stream) {}
    using Item::Visit;

    void Visit(const Structures::ExtProps::Prop& item) override { m_stream.WriteU16(item.Type()); }
    void Visit(const Structures::ExtProps::General& item) override
    {
        // The size includes the type and cb fields: 6 bytes of data give 10.
        m_stream.WriteU16(static_cast<std::uint16_t>(item.data.size() + 4));
        WriteBytes(m_stream, item.data);
    }
    void Visit(const Structures::ExtProps::FontScheme& item) override
    {
        // Four bytes of type and size plus the one scheme byte.
        m_stream.WriteU16(5);
        m_stream.WriteU8(item.scheme);
    }
    void Visit(const Structures::ExtProps::ColorBased& item) override
    {
        // Four bytes of type and size, 8 of colour fields and the 8 reserved zeros written last.
        m_stream.WriteU16(20);
        m_stream.WriteU16(item.xclrType);
        m_stream.WriteU16(static_cast<std::uint16_t>(item.nTintShade));
        m_stream.WriteU32(item.xclrValue);
        m_stream.WriteU32(0);
        m_stream.WriteU32(0);
    }

private:
    CComStreamWrapper& m_stream;
};

// XFProp has no Type(), so there is no common first step as in CExtPropSaver: each overload writes
// the type itself. The base and ColorBased visits that Accept also makes keep their empty
// defaults.
class CXFPropSaver : public Visitors::XFProps::Item {
public:
    explicit CXFPropSaver(CComStreamWrapper& stream) : m_stream(stream) {}
    using Item::Visit;

    void Visit(const Structures::XFProps::General& item) override
    {
        m_stream.WriteU16(item.xfPropType);
        m_stream.WriteU16(static_cast<std::uint16_t>(item.data.size() + 4));
        WriteBytes(m_stream, item.data);
    }
    void Visit(const Structures::XFProps::FgColor& item) override
    {
        m_stream.WriteU16(Structures::XFProps::FgColor::TypeCode);
        // Four bytes of type and size and 8 of colour, with no reserved tail.
        m_stream.WriteU16(12);
        m_stream.WriteU8(item.flags);
        m_stream.WriteU8(item.icv);
        m_stream.WriteU16(static_cast<std::uint16_t>(item.nTintShade));
        m_stream.WriteU32(item.dwRgba);
    }

private:
    CComStreamWrapper& m_stream;
};

} // namespace

// The fields must keep the order the loader reads them in, since nothing in the record marks where
// one ends.
void CRecordSaver::Visit(const Records::CFont& record)
{
    m_stream.WriteU16(record.dyHeight);
    m_stream.WriteU8(record.flags[0]);
    m_stream.WriteU8(record.flags[1]);
    m_stream.WriteU16(record.icv);
    m_stream.WriteU16(record.bls);
    m_stream.WriteU16(record.sss);
    m_stream.WriteU8(record.uls);
    m_stream.WriteU8(record.bFamily);
    m_stream.WriteU8(record.bCharSet);
    m_stream.WriteU8(record.unused);
    WriteShortXlString(m_stream, record.fontName);
}

void CRecordSaver::Visit(const Records::CFormat& record)
{
    m_stream.WriteU16(record.ifmt);
    WriteXlString(m_stream, record.stFormat);
}

void CRecordSaver::Visit(const Records::CXF& record)
{
    m_stream.WriteU16(record.ifnt);
    m_stream.WriteU16(record.ifmt);
    // Packs what the loader split: parent 0xFFF with flags 5 gives 0xFFF5. The mask keeps stray
    // high flag bits out of the parent.
    m_stream.WriteU16(static_cast<std::uint16_t>((record.ixfParent << 4) | (record.flags & 0x0F)));
    WriteXfBody(m_stream, record.Body());
}

void CRecordSaver::Visit(const Records::CXFCRC& record)
{
    WriteFrtHeader(m_stream, record.id, record.grbitFrt);
    m_stream.WriteU16(0);
    m_stream.WriteU16(record.cxfs);
    m_stream.WriteU32(record.crc);
}

void CRecordSaver::Visit(const Records::CXFExt& record)
{
    WriteFrtHeader(m_stream, record.id, record.grbitFrt);
    m_stream.WriteU16(0);
    m_stream.WriteU16(record.ixfe);
    m_stream.WriteU16(0);
    m_stream.WriteU16(static_cast<std::uint16_t>(record.items.size()));
    CExtPropSaver saver(m_stream);
    // The pointers are to non-const items, so without the cast the non-const Accept would be
    // chosen. It calls the non-const visits, which the saver leaves empty, and nothing would be
    // written after the count.
    for (const auto& item : record.items)
        static_cast<const Structures::ExtProps::Prop&>(*item).Accept(saver);
}

void CRecordSaver::Visit(const Records::CStyle& record)
{
    m_stream.WriteU16(record.ixfeWord);
    // The same bit of the word just written steers the loader, so the layout chosen here is the
    // one it will expect.
    if (record.BuiltIn()) {
        m_stream.WriteU8(record.istyBuiltIn);
        m_stream.WriteU8(record.iLevel);
    } else {
        WriteXlString(m_stream, record.user);
    }
}

void CRecordSaver::Visit(const Records::CStyleExt& record)
{
    WriteFrtHeader(m_stream, record.frt.frtId, record.frt.grbitFrt);
    m_stream.WriteU8(record.flags);
    m_stream.WriteU8(record.category);
    m_stream.WriteU8(record.istyBuiltIn);
    m_stream.WriteU8(record.iLevel);
    // The count is in UTF-16 units, half the bytes: a 12-byte name is written as 6.
    m_stream.WriteU16(static_cast<std::uint16_t>(record.name.size() / 2));
    WriteBytes(m_stream, record.name);
    m_stream.WriteU16(0);
    m_stream.WriteU16(static_cast<std::uint16_t>(record.props.size()));
    CXFPropSaver saver(m_stream);
    // The cast to const is needed for the same reason as in the XFExt visit.
    for (const auto& item : record.props)
        static_cast<const Structures::XFProps::XFProp&>(*item).Accept(saver);
}

// Count() rounds down to whole colours and the bytes are cut to match: 226 bytes give a count of
// 56 and 224 bytes written, so the count always agrees with the data.
void CRecordSaver::Visit(const Records::CPalette& record)
{
    m_stream.WriteU16(static_cast<std::uint16_t>(record.Count()));
    m_stream.Write(record.colors.data(), static_cast<std::uint32_t>(record.Count() * 4));
}

// No length goes before the data; the loader works it out from the record's size, less the 16
// bytes written first.
void CRecordSaver::Visit(const Records::CTheme& record)
{
    WriteFrtHeader(m_stream, record.frt.frtId, record.frt.grbitFrt);
    m_stream.WriteU32(record.dwThemeVersion);
    WriteBytes(m_stream, record.data);
}

} // namespace Xls::Save
