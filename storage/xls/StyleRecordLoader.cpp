// Reading the formatting records. Every read stays inside the record's body
// (the base visit bounds the stream); counts and item sizes that run past it
// throw CUnexpectedEndOfData.

#include "storage/xls/Exceptions.h"
#include "storage/xls/RecordLoader.h"
#include "storage/xls/StyleRecords.h"

namespace Xls::Load {

namespace {

// Reads an FRT header; the reserved bytes are passed over.
Records::CRecordFrt ReadFrtHeader(CComStreamWrapper& stream)
{
    Records::CRecordFrt header;
    header.frtId = stream.ReadU16();
    header.grbitFrt = stream.ReadU16();
    // The seek reads nothing, so the eight bytes are required first; otherwise a header cut short
    // would be noticed only at a later read, if at all.
    stream.Require(8);
    stream.Seek(stream.Tell() + 8);
    return header;
}

// Takes the 14 bytes of the body: six single bytes, then 2, 4 and 2. The order is the file layout,
// and WriteXfBody and AppendXfBytes repeat it, so the three must change together.
void ReadXfBody(CComStreamWrapper& stream, Records::CXfBody& body)
{
    body.alignment = stream.ReadU8();
    body.trot = stream.ReadU8();
    body.indent = stream.ReadU8();
    body.attributes = stream.ReadU8();
    body.dgLeftRight = stream.ReadU8();
    body.dgTopBottom = stream.ReadU8();
    body.sideColors = stream.ReadU16();
    body.colorsFill = stream.ReadU32();
    body.fillColors = stream.ReadU16();
}

// An item's cb counts its type and cb fields; the data is what follows.
std::uint16_t ReadItemDataSize(CComStreamWrapper& stream)
{
    const std::uint16_t cb = stream.ReadU16();
    // A smaller cb would wrap in the 16-bit subtraction: 3 would give a size of 65535. A cb of 20
    // gives 16 bytes of data, and exactly 4 gives an item with none.
    if (cb < 4)
        throw Exceptions::CUnexpectedEndOfData();
    const std::uint16_t size = static_cast<std::uint16_t>(cb - 4);
    stream.Require(size);
    return size;
}

// Reads one ExtProp item's data after its type; the item's own size is
// honoured, so an item longer than its known fields is passed over whole.
class CExtPropLoader : public Visitors::ExtProps::Item {
public:
    explicit CExtPropLoader(CComStreamWrapper& stream) : m_stream(stream) {}
    using Item::Visit;

    // Accept makes this visit first, and the more specific overloads rely on the m_size and m_end
    // it leaves. One loader serves all items of a record because these are set anew for each.
    void Visit(Structures::ExtProps::Prop&) override
    {
        m_size = ReadItemDataSize(m_stream);
        m_end = m_stream.Tell() + m_size;
    }
    // The fields take 8 bytes. The seek to m_end passes over whatever the item has left, such as
    // the 8 reserved bytes of a 20-byte item, so that the next item starts at its own type.
    void Visit(Structures::ExtProps::ColorBased& item) override
    {
        CReadLimit limit(m_stream, m_end);
        item.xclrType = m_stream.ReadU16();
        // The tint is signed: 0xC000 in the file becomes -16384, which ToColor turns into -0.5.
        item.nTintShade = static_cast<std::int16_t>(m_stream.ReadU16());
        item.xclrValue = m_stream.ReadU32();
        m_stream.Seek(m_end);
    }
    void Visit(Structures::ExtProps::FontScheme& item) override
    {
        CReadLimit limit(m_stream, m_end);
        item.scheme = m_stream.ReadU8();
        m_stream.Seek(m_end);
    }
    void Visit(Structures::ExtProps::General& item) override { item.data = m_stream.ReadBytes(m_size); }

private:
    CComStreamWrapper& m_stream;
    std::uint16_t m_size = 0;
    std::uint32_t m_end = 0;
};

// Works as CExtPropLoader does: the base visit sets the size and end, then the visit for the kind
// reads the data. The colour here has one-byte flags and icv, so its fields also come to 8 bytes.
class CXFPropLoader : public Visitors::XFProps::Item {
public:
    explicit CXFPropLoader(CComStreamWrapper& stream) : m_stream(stream) {}
    using Item::Visit;

    void Visit(Structures::XFProps::XFProp&) override
    {
        m_size = ReadItemDataSize(m_stream);
        m_end = m_stream.Tell() + m_size;
    }
    void Visit(Structures::XFProps::ColorBased& item) override
    {
        CReadLimit limit(m_stream, m_end);
        item.flags = m_stream.ReadU8();
        item.icv = m_stream.ReadU8();
        item.nTintShade = static_cast<std::int16_t>(m_stream.ReadU16());
        item.dwRgba = m_stream.ReadU32();
        m_stream.Seek(m_end);
    }
    void Visit(Structures::XFProps::General& item) override { item.data = m_stream.ReadBytes(m_size); }

private:
    CComStreamWrapper& m_stream;
    std::uint16_t m_size = 0;
    std::uint32_t m_end = 0;
};

} // namespace

// Fourteen fixed bytes come before the name. The unused byte is kept too, so that the saver can
// write it back.
void CRecordLoader::Visit(Records::CFont& record)
{
    record.dyHeight = m_stream.ReadU16();
    record.flags[0] = m_stream.ReadU8();
    record.flags[1] = m_stream.ReadU8();
    record.icv = m_stream.ReadU16();
    record.bls = m_stream.ReadU16();
    record.sss = m_stream.ReadU16();
    record.uls = m_stream.ReadU8();
    record.bFamily = m_stream.ReadU8();
    record.bCharSet = m_stream.ReadU8();
    record.unused = m_stream.ReadU8();
    record.fontName = ReadShortXlString(m_stream);
}

void CRecordLoader::Visit(Records::CFormat& record)
{
    record.ifmt = m_stream.ReadU16();
    record.stFormat = ReadXlString(m_stream);
}

void CRecordLoader::Visit(Records::CXF& record)
{
    record.ifnt = m_stream.ReadU16();
    record.ifmt = m_stream.ReadU16();
    // The low four bits are the flags and the upper twelve the parent: 0xFFF5 gives flags 5
    // (locked, style) and parent 0xFFF, which is NoParent.
    const std::uint16_t word = m_stream.ReadU16();
    record.flags = static_cast<std::uint8_t>(word & 0x0F);
    record.ixfParent = static_cast<std::uint16_t>(word >> 4);
    // Body() picks the style or the cell half by StyleBit, so the flags must be set before this
    // call.
    ReadXfBody(m_stream, record.Body());
}

// Of the header only grbitFrt is kept; the saver writes the record's own id in place of frtId, and
// zero for the reserved word.
void CRecordLoader::Visit(Records::CXFCRC& record)
{
    record.grbitFrt = ReadFrtHeader(m_stream).grbitFrt;
    m_stream.ReadU16();
    record.cxfs = m_stream.ReadU16();
    record.crc = m_stream.ReadU32();
}

void CRecordLoader::Visit(Records::CXFExt& record)
{
    record.grbitFrt = ReadFrtHeader(m_stream).grbitFrt;
    m_stream.ReadU16();
    record.ixfe = m_stream.ReadU16();
    m_stream.ReadU16();
    const std::uint16_t count = m_stream.ReadU16();
    CExtPropLoader loader(m_stream);
    for (std::uint16_t i = 0; i < count; ++i) {
        // Each item needs its type and size: a count past the body stops here.
        m_stream.Require(4);
        // The type is read ahead of the visit because it decides the class, and the class decides
        // which overloads of the loader Accept calls.
        auto item = Structures::ExtProps::Create(m_stream.ReadU16());
        item->Accept(loader);
        record.items.push_back(std::move(item));
    }
}

// The top bit of the first word tells which of two layouts follows: two bytes for a built-in
// style, a string for a user's own.
void CRecordLoader::Visit(Records::CStyle& record)
{
    record.ixfeWord = m_stream.ReadU16();
    if (record.BuiltIn()) {
        record.istyBuiltIn = m_stream.ReadU8();
        record.iLevel = m_stream.ReadU8();
    } else {
        record.user = ReadXlString(m_stream);
    }
}

void CRecordLoader::Visit(Records::CStyleExt& record)
{
    record.frt = ReadFrtHeader(m_stream);
    record.flags = m_stream.ReadU8();
    record.category = m_stream.ReadU8();
    record.istyBuiltIn = m_stream.ReadU8();
    record.iLevel = m_stream.ReadU8();
    const std::uint16_t count = m_stream.ReadU16();
    // The count is in UTF-16 units, so 6 reads 12 bytes. They stay undecoded here; Name() turns
    // them into text.
    record.name = m_stream.ReadBytes(static_cast<std::uint32_t>(count) * 2);
    m_stream.ReadU16();
    const std::uint16_t props = m_stream.ReadU16();
    CXFPropLoader loader(m_stream);
    for (std::uint16_t i = 0; i < props; ++i) {
        m_stream.Require(4);
        const std::uint16_t type = m_stream.ReadU16();
        std::unique_ptr<Structures::XFProps::XFProp> item;
        // Only type 1 is interpreted. The others become General with their type and raw data, so
        // the saver can write them back unchanged.
        if (type == Structures::XFProps::FgColor::TypeCode)
            item = std::make_unique<Structures::XFProps::FgColor>();
        else
            item = std::make_unique<Structures::XFProps::General>(type);
        item->Accept(loader);
        record.props.push_back(std::move(item));
    }
}

void CRecordLoader::Visit(Records::CPalette& record)
{
    const std::uint16_t count = m_stream.ReadU16();
    // Four bytes per colour: a count of 56 reads 224 bytes.
    record.colors = m_stream.ReadBytes(static_cast<std::uint32_t>(count) * 4);
}

void CRecordLoader::Visit(Records::CTheme& record)
{
    record.frt = ReadFrtHeader(m_stream);
    record.dwThemeVersion = m_stream.ReadU32();
    // The 16 bytes are the 12-byte header and the 4-byte version; what is left is the package.
    // With nothing left data stays empty, and the test keeps the unsigned subtraction from
    // wrapping.
    if (record.size > 16)
        record.data = m_stream.ReadBytes(record.size - 16u);
}

} // namespace Xls::Load
