#pragma once
// The record scheme shared by the user-form records: a version, a size, a
// property mask, a data block of fixed-size values in mask-bit order (each
// aligned to its size from the start of the mask), an extra data block of
// sizes, positions and strings, then stream data (pictures, fonts) that the
// owner of the record reads and writes itself.
//
// Records are read from a block of bytes held whole in memory: a count or
// size beyond the end ends the record there, never a read outside it.

#include "storage/vbaproject/RecordBytes.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace VbStg::Forms {

using Impl::ByteWriter;

enum class FieldKind : std::uint8_t {
    Flag,        // a mask bit without data
    U8,
    U16,
    U32,
    Text,        // a 32-bit count here, the string in the extra data block
    Placeholder, // 16-bit 0xFFFF here, a picture or font in the stream data
    Pair,        // two 32-bit values in the extra data block
    Guid,        // 16 bytes in the extra data block
};

struct FieldSpec {
    std::uint8_t bit;
    FieldKind kind;
};

// The properties of one record as read or to be written; a property is
// present when its mask bit is set.
struct Record {
    std::uint64_t mask = 0;
    std::map<std::uint8_t, std::uint32_t> values;
    std::map<std::uint8_t, std::u16string> texts;
    std::map<std::uint8_t, std::pair<std::int32_t, std::int32_t>> pairs;
    std::map<std::uint8_t, std::array<std::uint8_t, 16>> guids;

    bool Has(std::uint8_t bit) const { return (mask >> bit) & 1u; }
    std::uint32_t Value(std::uint8_t bit, std::uint32_t fallback = 0) const;
    std::u16string Text(std::uint8_t bit) const;
    std::pair<std::int32_t, std::int32_t> Pair(std::uint8_t bit) const;
    void SetValue(std::uint8_t bit, std::uint32_t value);
    void SetText(std::uint8_t bit, std::u16string text);
    void SetPair(std::uint8_t bit, std::int32_t first, std::int32_t second);
    void SetFlag(std::uint8_t bit, bool on);
    // Enters the value only when it differs from the default.
    void SetIfNot(std::uint8_t bit, std::uint32_t value, std::uint32_t fallback);
};

// Reads records one after the other from a block of bytes.
class RecordReader {
public:
    explicit RecordReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    // Reads the frame, data block and extra data block of a record into
    // properties; false when the bytes ended inside it (what was read
    // stays).
    bool ReadRecord(std::span<const FieldSpec> fields, Record& record, bool wideMask = false);
    // The same, with a reader for what the extra data block holds after its
    // fields (given the record's origin for alignment).
    bool ReadRecord(std::span<const FieldSpec> fields, Record& record, bool wideMask,
                    const std::function<void(RecordReader&, std::size_t)>& extra);

    std::uint8_t U8();
    std::uint16_t U16();
    std::uint32_t U32();
    std::span<const std::uint8_t> Bytes(std::size_t count);
    void Skip(std::size_t count);
    // Skips to a multiple of the alignment counted from the origin.
    void Align(std::size_t alignment, std::size_t origin);

    std::size_t Position() const { return m_position; }
    void Seek(std::size_t position) { m_position = std::min(position, m_bytes.size()); }
    std::size_t Remaining() const { return m_bytes.size() - m_position; }
    bool Exhausted() const { return m_exhausted; }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_position = 0;
    bool m_exhausted = false;
};

// Writes records into a growing buffer.
class RecordWriter {
public:
    void WriteRecord(std::span<const FieldSpec> fields, const Record& record, std::uint8_t minor,
                     std::uint8_t major, bool wideMask = false,
                     const std::function<void(RecordWriter&, std::size_t)>& extra = {});

    ByteWriter& Out() { return m_out; }
    std::size_t Size() const { return m_out.Buffer().size(); }
    // Zero bytes up to a multiple of the alignment counted from the origin.
    void Align(std::size_t alignment, std::size_t origin);
    void PatchU32(std::size_t at, std::uint32_t value);

private:
    ByteWriter m_out;
};

// Strings: a count whose bit 31 marks 8-bit ("compressed") text, which is
// Latin-1 both ways; the writer compresses text without characters above
// U+00FF.
std::uint32_t TextCount(std::u16string_view text);
std::u16string DecodeFormText(std::span<const std::uint8_t> bytes, bool compressed);
void EncodeFormText(ByteWriter& out, std::u16string_view text);

// Lengths: HIMETRIC (0.01 mm) in records, thousandths of an inch in the
// model, rounded to nearest.
std::int32_t HiMetricToModel(std::int32_t value);
std::int32_t ModelToHiMetric(std::int32_t value);

// OLE colours: 0x80 system colour index, 0x00 and 0x02 RGB, 0x01 index
// into a fixed palette; anything else black.
std::uint32_t OleToRgb(std::uint32_t ole);
// A system colour's index when the RGB value is one of those the control
// kind uses, else 0x02000000 with the RGB value.
std::uint32_t RgbToOle(std::uint32_t rgb, std::int32_t kind);

// Text alignment between the model (1 left, 2 centre, 4 right) and the
// paragraph alignment of a font record (1 left, 2 right, 3 centre).
std::uint8_t TextAlignFromParagraph(std::uint32_t paragraph);
std::uint8_t ParagraphFromTextAlign(std::uint8_t textAlign);

} // namespace VbStg::Forms
