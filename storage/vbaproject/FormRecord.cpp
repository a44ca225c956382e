/*
 * Reads and writes form records whose mask tells which fields are present, and converts the texts,
 * units, colours and alignments found in them. A Record keeps the mask beside maps keyed by bit
 * number. Reader and writer walk the same field table twice: first for the small aligned values,
 * including text lengths, then for pairs, identifiers and the text itself. Both passes count
 * alignment from the mask's position, so the two sides must change together. Running out of input
 * does not stop the reader; it yields zeros or short data and sets a flag.
 */
#include "storage/vbaproject/FormRecord.h"

#include "foundation/Units.h"
#include "platform/SystemColors.h"

#include <algorithm>

namespace VbStg::Forms {

namespace form_record_detail {

// Text has alignment 4 because the first pass handles only its 32-bit count. Flags, pairs and
// identifiers are skipped before this is asked.
std::size_t AlignmentOf(FieldKind kind)
{
    switch (kind) {
    case FieldKind::U16:
    case FieldKind::Placeholder: return 2;
    case FieldKind::U32:
    case FieldKind::Text: return 4;
    default: return 1;
    }
}

// Set in a text count when each character takes one byte; the other bits are the length in bytes.
constexpr std::uint32_t CompressedBit = 0x80000000u;

// A fixed palette for palette-index colours: the sixteen basic colours.
constexpr std::uint32_t BasicPalette[] = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
    0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
};

// The numbers are ControlKind values: user form, frame, command button, check box, option button
// and toggle button.
bool UsesButtonColors(std::int32_t kind)
{
    switch (kind) {
    case 7:
    case 14:
    case 17:
    case 26:
    case 27:
    case 28: return true;
    default: return false;
    }
}

} // namespace form_record_detail

// Needs both the mask bit and a stored value, so a value whose bit was cleared by SetFlag reads as
// the fallback although it is still in the map.
std::uint32_t Record::Value(std::uint8_t bit, std::uint32_t fallback) const
{
    const auto it = values.find(bit);
    return Has(bit) && it != values.end() ? it->second : fallback;
}

std::u16string Record::Text(std::uint8_t bit) const
{
    const auto it = texts.find(bit);
    return Has(bit) && it != texts.end() ? it->second : std::u16string();
}

std::pair<std::int32_t, std::int32_t> Record::Pair(std::uint8_t bit) const
{
    const auto it = pairs.find(bit);
    return Has(bit) && it != pairs.end() ? it->second : std::pair<std::int32_t, std::int32_t>{};
}

// Value and mask bit are set together, since a value without its bit is neither returned nor
// written. The 64-bit shift is needed for bits above 31.
void Record::SetValue(std::uint8_t bit, std::uint32_t value)
{
    values[bit] = value;
    mask |= std::uint64_t{1} << bit;
}

void Record::SetText(std::uint8_t bit, std::u16string text)
{
    texts[bit] = std::move(text);
    mask |= std::uint64_t{1} << bit;
}

void Record::SetPair(std::uint8_t bit, std::int32_t first, std::int32_t second)
{
    pairs[bit] = {first, second};
    mask |= std::uint64_t{1} << bit;
}

void Record::SetFlag(std::uint8_t bit, bool on)
{
    if (on)
        mask |= std::uint64_t{1} << bit;
    else
        mask &= ~(std::uint64_t{1} << bit);
}

// A value equal to the fallback changes nothing: it does not remove one set earlier, so this suits
// a freshly built record.
void Record::SetIfNot(std::uint8_t bit, std::uint32_t value, std::uint32_t fallback)
{
    if (value != fallback)
        SetValue(bit, value);
}

// Past the end this gives 0 and leaves the position alone; the exhausted flag is what tells a
// missing byte from a real zero.
std::uint8_t RecordReader::U8()
{
    if (Remaining() < 1) {
        m_exhausted = true;
        return 0;
    }
    return m_bytes[m_position++];
}

std::uint16_t RecordReader::U16()
{
    // Read in a statement of its own, because C++ does not fix which operand of | is evaluated
    // first and the low byte must come first.
    const std::uint16_t low = U8();
    return static_cast<std::uint16_t>(low | (U8() << 8));
}

std::uint32_t RecordReader::U32()
{
    const std::uint32_t low = U16();
    return low | (static_cast<std::uint32_t>(U16()) << 16);
}

std::span<const std::uint8_t> RecordReader::Bytes(std::size_t count)
{
    // Clamped to what is left, so an oversized count from the data cannot reach past the end. The
    // result is a view into the reader's bytes, not a copy.
    const std::size_t available = std::min(count, Remaining());
    if (available < count)
        m_exhausted = true;
    const auto bytes = m_bytes.subspan(m_position, available);
    m_position += available;
    return bytes;
}

void RecordReader::Skip(std::size_t count) { Bytes(count); }

void RecordReader::Align(std::size_t alignment, std::size_t origin)
{
    // For position 9, origin 4 and alignment 4 the offset is 5 % 4 = 1, so 3 bytes are skipped.
    // The min keeps the unsigned subtraction from wrapping when the origin lies ahead.
    const std::size_t offset = (m_position - std::min(origin, m_position)) % alignment;
    if (offset != 0)
        Skip(alignment - offset);
}

bool RecordReader::ReadRecord(std::span<const FieldSpec> fields, Record& record, bool wideMask)
{
    return ReadRecord(fields, record, wideMask, {});
}

bool RecordReader::ReadRecord(std::span<const FieldSpec> fields, Record& record, bool wideMask,
                              const std::function<void(RecordReader&, std::size_t)>& extra)
{
    using namespace form_record_detail;
    // Cleared for the time of this record so that the result speaks for it alone; the earlier
    // state is merged back at the end.
    const bool wasExhausted = m_exhausted;
    m_exhausted = false;
    Skip(2); // versions, not checked
    // Counts from the mask onward, without the four bytes of versions and size.
    const std::size_t size = U16();
    const std::size_t origin = m_position;
    record.mask = U32();
    if (wideMask)
        record.mask |= static_cast<std::uint64_t>(U32()) << 32;

    // First pass: for a text this stores only its count under the bit, and the second pass takes
    // it from there. A present field missing from the table would not be consumed and would shift
    // those after it.
    for (const FieldSpec& field : fields) {
        if (!record.Has(field.bit) || field.kind == FieldKind::Flag || field.kind == FieldKind::Pair ||
            field.kind == FieldKind::Guid)
            continue;
        Align(AlignmentOf(field.kind), origin);
        switch (field.kind) {
        case FieldKind::U8: record.values[field.bit] = U8(); break;
        case FieldKind::U16:
        case FieldKind::Placeholder: record.values[field.bit] = U16(); break;
        default: record.values[field.bit] = U32(); break;
        }
    }
    Align(4, origin);
    for (const FieldSpec& field : fields) {
        if (!record.Has(field.bit))
            continue;
        if (field.kind == FieldKind::Pair) {
            const auto first = static_cast<std::int32_t>(U32());
            const auto second = static_cast<std::int32_t>(U32());
            record.pairs[field.bit] = {first, second};
        } else if (field.kind == FieldKind::Guid) {
            const auto bytes = Bytes(16);
            auto& guid = record.guids[field.bit];
            // Zeroed first so that a truncated identifier ends in zeros.
            guid.fill(0);
            std::copy(bytes.begin(), bytes.end(), guid.begin());
        } else if (field.kind == FieldKind::Text) {
            const std::uint32_t count = record.values[field.bit];
            // The length is in bytes: 0x80000005 is five characters in 5 bytes, while 0x0000000A
            // is five in 10 bytes.
            const auto bytes = Bytes(count & ~CompressedBit);
            record.texts[field.bit] = DecodeFormText(bytes, (count & CompressedBit) != 0);
            Align(4, origin);
        }
    }
    // Runs before the jump to the record's end, so the callback can read data that the size
    // covers.
    if (extra)
        extra(*this, origin);
    // The size names where the record ends; a smaller one is not trusted.
    if (origin + size > m_position)
        Seek(origin + size);
    const bool complete = !m_exhausted;
    m_exhausted = m_exhausted || wasExhausted;
    return complete;
}

void RecordWriter::Align(std::size_t alignment, std::size_t origin)
{
    while ((Size() - origin) % alignment != 0)
        m_out.U8(0);
}

// The four bytes must already have been written; they are replaced, low byte first.
void RecordWriter::PatchU32(std::size_t at, std::uint32_t value)
{
    auto& buffer = m_out.Buffer();
    for (unsigned i = 0; i < 4; ++i)
        buffer[at + i] = static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF);
}

void RecordWriter::WriteRecord(std::span<const FieldSpec> fields, const Record& record, std::uint8_t minor,
                               std::uint8_t major, bool wideMask,
                               const std::function<void(RecordWriter&, std::size_t)>& extra)
{
    using namespace form_record_detail;
    m_out.U8(minor);
    m_out.U8(major);
    // The size is known only after all fields and the extra data are out, so two bytes are
    // reserved here and filled in at the end.
    const std::size_t sizeAt = Size();
    m_out.U16(0);
    const std::size_t origin = Size();
    m_out.U32(static_cast<std::uint32_t>(record.mask & 0xFFFFFFFFu));
    if (wideMask)
        m_out.U32(static_cast<std::uint32_t>(record.mask >> 32));

    for (const FieldSpec& field : fields) {
        if (!record.Has(field.bit) || field.kind == FieldKind::Flag || field.kind == FieldKind::Pair ||
            field.kind == FieldKind::Guid)
            continue;
        Align(AlignmentOf(field.kind), origin);
        switch (field.kind) {
        case FieldKind::U8: m_out.U8(static_cast<std::uint8_t>(record.Value(field.bit))); break;
        case FieldKind::U16: m_out.U16(static_cast<std::uint16_t>(record.Value(field.bit))); break;
        // Only the presence of this field matters; a stored value is ignored.
        case FieldKind::Placeholder: m_out.U16(0xFFFF); break;
        case FieldKind::Text: m_out.U32(TextCount(record.Text(field.bit))); break;
        default: m_out.U32(record.Value(field.bit)); break;
        }
    }
    Align(4, origin);
    for (const FieldSpec& field : fields) {
        if (!record.Has(field.bit))
            continue;
        if (field.kind == FieldKind::Pair) {
            const auto [first, second] = record.Pair(field.bit);
            m_out.U32(static_cast<std::uint32_t>(first));
            m_out.U32(static_cast<std::uint32_t>(second));
        } else if (field.kind == FieldKind::Guid) {
            const auto it = record.guids.find(field.bit);
            const std::array<std::uint8_t, 16> guid = it != record.guids.end() ? it->second : std::array<std::uint8_t, 16>{};
            m_out.Bytes(guid);
        } else if (field.kind == FieldKind::Text) {
            EncodeFormText(m_out, record.Text(field.bit));
            Align(4, origin);
        }
    }
    // Called before the size is taken, so whatever it appends counts as part of the record.
    if (extra)
        extra(*this, origin);
    // A record with a 32-bit mask and no fields has size 4.
    const std::size_t size = Size() - origin;
    m_out.Buffer()[sizeAt] = static_cast<std::uint8_t>(size & 0xFF);
    m_out.Buffer()[sizeAt + 1] = static_cast<std::uint8_t>((size >> 8) & 0xFF);
}

std::uint32_t TextCount(std::u16string_view text)
{
    // One character above 0xFF makes the whole text two bytes wide. Three narrow characters give
    // 0x80000003, three with a wide one give 6, and an empty text gives plain 0.
    const bool wide = std::any_of(text.begin(), text.end(), [](char16_t c) { return c > 0xFF; });
    return wide ? static_cast<std::uint32_t>(text.size() * 2)
                : (static_cast<std::uint32_t>(text.size()) | (text.empty() ? 0 : form_record_detail::CompressedBit));
}

std::u16string DecodeFormText(std::span<const std::uint8_t> bytes, bool compressed)
{
    if (!compressed)
        return Impl::Utf16FromBytes(bytes);
    // Each byte becomes the character of the same number, with no code page involved.
    return std::u16string(bytes.begin(), bytes.end());
}

void EncodeFormText(ByteWriter& out, std::u16string_view text)
{
    // Asks TextCount again so that the bytes always agree with the count written in the first
    // pass.
    if (TextCount(text) & form_record_detail::CompressedBit) {
        for (const char16_t c : text)
            out.U8(static_cast<std::uint8_t>(c));
    } else {
        out.Utf16(text);
    }
}

// From hundredths of a millimetre: 2540, one inch, becomes 1000.
std::int32_t HiMetricToModel(std::int32_t value) { return Utils::MulDiv(value, 100, 254); }

std::int32_t ModelToHiMetric(std::int32_t value) { return Utils::MulDiv(value, 254, 100); }

std::uint32_t OleToRgb(std::uint32_t ole)
{
    using namespace form_record_detail;
    const std::uint32_t low = ole & 0xFFFFFF;
    // The top byte selects the meaning: 0x80000008 is system colour 8, 0x01000009 is palette entry
    // 9 (0x0000FF), and 0x020000FF is the colour 0x0000FF itself.
    switch (ole >> 24) {
    case 0x80: return Platform::GetSystemColor(static_cast<int>(low));
    case 0x00:
    case 0x02: return low;
    case 0x01: return low < std::size(BasicPalette) ? BasicPalette[low] : 0;
    default: return 0;
    }
}

std::uint32_t RgbToOle(std::uint32_t rgb, std::int32_t kind)
{
    using namespace form_record_detail;
    // Later entries win over earlier ones of the same colour.
    static const int ButtonIndexes[] = {8, 15, 18};
    static const int OtherIndexes[] = {5, 6, 8};
    const std::span<const int> indexes = UsesButtonColors(kind) ? std::span<const int>(ButtonIndexes)
                                                                 : std::span<const int>(OtherIndexes);
    // The loop runs on after a match so that the last one is kept. The outcome depends on the
    // system colours in force at the time.
    int found = -1;
    for (const int index : indexes)
        if (Platform::GetSystemColor(index) == rgb)
            found = index;
    if (found >= 0)
        return 0x80000000u | static_cast<std::uint32_t>(found);
    // No system colour matched, so the colour is stored directly; OleToRgb returns the same lower
    // 24 bits.
    return 0x02000000u | (rgb & 0xFFFFFF);
}

// Undone by ParagraphFromTextAlign for 1, 2 and 3: 3 becomes 2 and then 3 again. Other values end
// up as 1.
std::uint8_t TextAlignFromParagraph(std::uint32_t paragraph)
{
    switch (paragraph) {
    case 3: return 2;
    case 2: return 4;
    default: return 1;
    }
}

std::uint8_t ParagraphFromTextAlign(std::uint8_t textAlign)
{
    switch (textAlign) {
    case 2: return 3;
    case 4: return 2;
    default: return 1;
    }
}

} // namespace VbStg::Forms
