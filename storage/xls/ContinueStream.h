#pragma once
// Record data that runs on from a record into the CONTINUE records after it:
// the reader that follows the data across record boundaries and the writer
// that splits it there.

#include "storage/xls/Exceptions.h"
#include "storage/xls/StreamWrapper.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace Xls {

inline constexpr std::uint16_t ContinueId = 60;
// The most body bytes a BIFF8 record carries.
inline constexpr std::uint16_t MaxRecordBody = 8224;

class CStreamWithContinueRecord {
public:
    // segment: the body bytes still unread in the current record.
    CStreamWithContinueRecord(CComStreamWrapper& stream, std::uint32_t segment,
                              std::initializer_list<std::uint16_t> accepted = {ContinueId});

    // n bytes of plain data, across boundaries.
    void Read(void* buffer, std::uint32_t n);
    // Inline while the field lies in the current segment and the read
    // window: a shared-string table reads two fields a string.
    std::uint8_t ReadU8()
    {
        if (const std::uint8_t* p = TakeInSegment(1))
            return *p;
        return ReadU8Across();
    }
    std::uint16_t ReadU16()
    {
        if (const std::uint8_t* p = TakeInSegment(2))
            return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
        return ReadU16Across();
    }
    std::uint32_t ReadU32();
    // count characters starting at the width that flags gives. Each boundary
    // inside them starts with a width byte that sets the width of what
    // follows; when the width changes, the characters come back as 16-bit
    // units and flags gets the 16-bit bit.
    std::vector<std::uint8_t> ReadCharacters(std::uint16_t count, std::uint8_t& flags);
    // The bytes of count characters of that width in place, taken, when they
    // lie whole in the current segment and in the stream's read window; null
    // otherwise, with nothing taken (ReadCharacters then reads them).
    const std::uint8_t* TakeCharactersInPlace(std::uint16_t count, bool wide);
    // Passes over n bytes of plain data, across boundaries.
    void Skip(std::uint32_t n);
    // Whether the data ends here: the current record is used up and no
    // accepted record follows it.
    bool AtEnd();
    // Calls read() for up to `most` entries of a list while the data lasts;
    // read() reads one whole entry before it keeps it. A list cut within an
    // entry, with no CONTINUE record after it, keeps the entries read, and
    // the stream stands at the next record, as before the look for one. When
    // the count runs out inside a record, the rest of that record is passed
    // over: the next record starts where the sizes say, whatever the count
    // claimed.
    template <class ReadEntry>
    void ReadEntries(std::uint32_t most, ReadEntry&& read)
    {
        try {
            for (std::uint32_t k = 0; k < most && !AtEnd(); ++k)
                read();
        } catch (const Exceptions::CMissedContinueRecord&) {
            m_stream.Seek(m_stream.Tell() - 2); // the id of the record that was no CONTINUE
            return;
        }
        Skip(m_left);
    }
    // Bytes taken so far, width bytes included.
    std::uint32_t Consumed() const { return m_consumed; }
    // The sizes of the segments met so far, the current one last.
    const std::vector<std::uint32_t>& Segments() const { return m_segments; }

private:
    void NextSegment();
    // The next n bytes, taken, when they lie in the current segment and the
    // stream's read window; null otherwise, with nothing taken.
    const std::uint8_t* TakeInSegment(std::uint32_t n)
    {
        if (n > m_left)
            return nullptr;
        const std::uint8_t* bytes = m_stream.Peek(n);
        if (!bytes)
            return nullptr;
        m_stream.Seek(m_stream.Tell() + n);
        m_left -= n;
        m_consumed += n;
        return bytes;
    }
    // The fields read across a boundary.
    std::uint8_t ReadU8Across();
    std::uint16_t ReadU16Across();

    CComStreamWrapper& m_stream;
    std::uint32_t m_left;
    std::uint32_t m_consumed = 0;
    std::vector<std::uint16_t> m_accepted;
    std::vector<std::uint32_t> m_segments;
};

namespace Save {

class CContinueWriter {
public:
    enum class Data { Plain = 0, Narrow = 1, Wide = 2 };

    // bytesInRecord: the body bytes already written into the current record.
    CContinueWriter(CComStreamWrapper& stream, std::uint16_t bytesInRecord);

    // Writes n bytes, closing the record and opening CONTINUE records where
    // the limit is reached. 16-bit characters are never split, and character
    // data starts every CONTINUE record with its width byte.
    void Write(const void* buffer, std::uint32_t n, Data type = Data::Plain);
    void WriteU8(std::uint8_t value) { Write(&value, 1); }
    void WriteU16(std::uint16_t value);
    void WriteU32(std::uint32_t value);
    // Closes the current record and opens a CONTINUE record.
    void StartContinue();
    // Writes the last record's size when a CONTINUE record was started.
    void Finish();

    std::uint16_t BytesInRecord() const { return m_bytes; }
    std::uint32_t SizeFieldPosition() const { return m_sizeField; }
    bool Continued() const { return m_continued; }

private:
    void PatchSize();

    CComStreamWrapper& m_stream;
    std::uint16_t m_limit = MaxRecordBody;
    std::uint16_t m_bytes;
    std::uint32_t m_sizeField;
    bool m_continued = false;
};

} // namespace Save

} // namespace Xls
