/*
 * Converts pictures and fonts between the bytes of form records and values in memory, and carries
 * fonts on to and from the model's Font. On reading, a 16-byte identifier selects one of two font
 * layouts, the result travels as a CFormFont, and SetupFont applies it to the model. On writing,
 * BuildStdFont or BuildTextProps makes a record font from the model and the write functions put it
 * out. The two layouts store heights in different units, so each is scaled on its own.
 */
#include "storage/vbaproject/FormFont.h"

#include "model/vba/Font.h"
#include "storage/vbaproject/ProjectText.h"

#include <array>

namespace VbStg::Forms {

namespace form_font_detail {

using Guid = std::array<std::uint8_t, 16>;

// {0BE35204-8F91-11CE-9DE3-00AA004BB851}
constexpr Guid PictureGuid = {0x04, 0x52, 0xE3, 0x0B, 0x91, 0x8F, 0xCE, 0x11,
                              0x9D, 0xE3, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51};
// {0BE35203-8F91-11CE-9DE3-00AA004BB851}
constexpr Guid StdFontGuid = {0x03, 0x52, 0xE3, 0x0B, 0x91, 0x8F, 0xCE, 0x11,
                              0x9D, 0xE3, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51};
// {AFC20920-DA4E-11CE-B943-00AA006887B4}
constexpr Guid TextPropsGuid = {0x20, 0x09, 0xC2, 0xAF, 0x4E, 0xDA, 0xCE, 0x11,
                                0xB9, 0x43, 0x00, 0xAA, 0x00, 0x68, 0x87, 0xB4};
constexpr std::uint32_t PicturePreamble = 0x0000746C;

// Listed in stored order, because the record reader and writer walk the table from the top and a
// swapped entry would shift the fields after it.
constexpr FieldSpec TextPropsSpec[] = {
    {0, FieldKind::Text}, {1, FieldKind::U32}, {2, FieldKind::U32}, {4, FieldKind::U8},
    {5, FieldKind::U8},   {6, FieldKind::U8},  {7, FieldKind::U16},
};

// The size test comes first because a truncated stream gives a short span, and an empty one would
// otherwise match any identifier.
bool SameGuid(std::span<const std::uint8_t> bytes, const Guid& guid)
{
    return bytes.size() == guid.size() && std::equal(bytes.begin(), bytes.end(), guid.begin());
}

} // namespace form_font_detail

std::span<const FieldSpec> TextPropsFields() { return form_font_detail::TextPropsSpec; }

std::vector<std::uint8_t> ReadPicture(RecordReader& in)
{
    in.Skip(16);
    in.U32();
    const std::size_t count = in.U32();
    // A count beyond the end of the data gives only the bytes that are left, so the picture can
    // come out shorter than stated.
    const auto bytes = in.Bytes(count);
    return {bytes.begin(), bytes.end()};
}

void WritePicture(ByteWriter& out, const std::vector<std::uint8_t>& picture)
{
    out.Bytes(form_font_detail::PictureGuid);
    out.U32(form_font_detail::PicturePreamble);
    out.U32(static_cast<std::uint32_t>(picture.size()));
    out.Bytes(picture);
}

CFormFontText ReadTextProps(RecordReader& in)
{
    CFormFontText font;
    in.ReadRecord(TextPropsFields(), font.record);
    return font;
}

void WriteTextProps(ByteWriter& out, const CFormFontText& font)
{
    // Built in a writer of its own and then copied. Padding is counted from the record's own
    // start, so the bytes do not depend on where they land in out.
    RecordWriter writer;
    writer.WriteRecord(TextPropsFields(), font.record, 0, 2);
    out.Bytes(writer.Out().Buffer());
}

CFormFont ReadGuidAndFont(RecordReader& in, unsigned codePage)
{
    using namespace form_font_detail;
    const auto guid = in.Bytes(16);
    if (SameGuid(guid, StdFontGuid)) {
        CFormFontStd font;
        in.U8();
        font.charSet = in.U16();
        font.flags = in.U8();
        font.weight = in.U16();
        font.height = in.U32();
        // Counts encoded bytes, not characters, so the name is decoded only after exactly that
        // many bytes are taken.
        const std::size_t length = in.U8();
        font.name = Impl::DecodeText(in.Bytes(length), codePage);
        return font;
    }
    if (SameGuid(guid, TextPropsGuid))
        return ReadTextProps(in);
    // The length of an unknown font cannot be told, so the reader stays just behind the
    // identifier.
    return std::monostate{};
}

void WriteGuidAndFont(ByteWriter& out, const CFormFont& font, unsigned codePage)
{
    using namespace form_font_detail;
    // An absent font writes nothing, not even an identifier.
    if (const auto* std = std::get_if<CFormFontStd>(&font)) {
        out.Bytes(StdFontGuid);
        out.U8(1);
        out.U16(std->charSet);
        out.U8(std->flags);
        out.U16(std->weight);
        out.U32(std->height);
        std::string name = Impl::EncodeText(std->name, codePage);
        // The length has one byte in the record, so the limit applies to the encoded name, not to
        // its characters.
        if (name.size() > 255)
            name.resize(255);
        out.U8(static_cast<std::uint8_t>(name.size()));
        out.Bytes(name);
    } else if (const auto* text = std::get_if<CFormFontText>(&font)) {
        out.Bytes(TextPropsGuid);
        WriteTextProps(out, *text);
    }
}

void SetupFont(Spreadsheet::Vba::Font& model, const CFormFont& font)
{
    if (const auto* std = std::get_if<CFormFontStd>(&font)) {
        model.SetName(std->name);
        // Fractions of a point are dropped: 82500 (8.25 points) becomes 8.
        model.SetHeight(static_cast<std::int32_t>(std->height / 10000));
        model.SetWeight(std->weight);
        model.SetCharSet(std->charSet);
        model.SetItalic((std->flags & 2) != 0);
        model.SetUnderline((std->flags & 4) != 0);
        model.SetStrikethrough((std->flags & 8) != 0);
    } else if (const auto* text = std::get_if<CFormFontText>(&font)) {
        const Record& record = text->record;
        if (record.Has(0))
            model.SetName(record.Text(0));
        // An absent character set is the default one (1), not ANSI (0).
        model.SetCharSet(record.Has(4) ? static_cast<std::uint16_t>(record.Value(4)) : 1);
        if (record.Has(2)) {
            model.SetHeight(static_cast<std::int32_t>(record.Value(2) / 20));
            model.SetFlags(model.Flags() | 1); // an explicit height
        }
        if (record.Has(7))
            model.SetWeight(static_cast<std::uint16_t>(record.Value(7)));
        if (record.Has(5))
            model.SetPitchAndFamily(static_cast<std::uint8_t>(record.Value(5)));
        // Without this field the model keeps the three styles it had.
        if (record.Has(1)) {
            const std::uint32_t effects = record.Value(1);
            model.SetItalic((effects & 2) != 0);
            model.SetUnderline((effects & 4) != 0);
            model.SetStrikethrough((effects & 8) != 0);
        }
    }
}

CFormFontStd BuildStdFont(const Spreadsheet::Vba::Font& model)
{
    CFormFontStd font;
    font.name = model.Name();
    font.height = static_cast<std::uint32_t>(model.Height()) * 10000;
    font.weight = model.Weight();
    font.charSet = model.CharSet();
    font.flags = static_cast<std::uint8_t>((model.Italic() ? 2 : 0) | (model.Underline() ? 4 : 0) |
                                           (model.Strikethrough() ? 8 : 0));
    return font;
}

CFormFontText BuildTextProps(const Spreadsheet::Vba::Font& model)
{
    CFormFontText font;
    Record& record = font.record;
    if (!model.Name().empty())
        record.SetText(0, model.Name());
    // The default 1 is left out, and SetupFont reads its absence back as 1.
    record.SetIfNot(4, model.CharSet(), 1);
    // Leaving out a zero height keeps SetupFont from marking the height as explicit.
    if (model.Height() != 0)
        record.SetValue(2, static_cast<std::uint32_t>(model.Height()) * 20);
    record.SetIfNot(5, model.PitchAndFamily(), 0);
    record.SetIfNot(7, model.Weight(), 0);
    // Bit 0 is derived from the weight: 700 with underline gives 1 | 4 = 5.
    const std::uint32_t effects = (model.Weight() > 400 ? 1u : 0u) | (model.Italic() ? 2u : 0u) |
                                  (model.Underline() ? 4u : 0u) | (model.Strikethrough() ? 8u : 0u);
    record.SetIfNot(1, effects, 0);
    return font;
}

} // namespace VbStg::Forms
