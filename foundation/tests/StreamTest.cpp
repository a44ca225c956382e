/*
 * Checks that the read part of a stream is reached through Cast by type id. An in-memory class
 * derives from both the stream base and the read interface, answers for the read interface itself
 * and hands other ids to the base. The test drains it through the pointer Cast returned, then
 * tries a stream that has no read part.
 */
#include "foundation/Stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

using namespace Spreadsheet;

namespace {

// A stream over bytes in memory, answering for its read part as a concrete
// stream must.
class MemoryStream : public Spreadsheet::Stream, public ReadableStream {
public:
    MemoryStream(std::u16string name, std::string bytes) : Spreadsheet::Stream(std::move(name)), m_bytes(std::move(bytes)) {}
    const void* Cast(unsigned id) const override
    {
        // The cast to ReadableStream has to come before the conversion to a void pointer, since
        // the two bases lie at different places in the object.
        return id == ReadableStream::TypeId() ? static_cast<const ReadableStream*>(this) : Spreadsheet::Stream::Cast(id);
    }
    void* Cast(unsigned id) override
    {
        return id == ReadableStream::TypeId() ? static_cast<ReadableStream*>(this) : Spreadsheet::Stream::Cast(id);
    }
    std::size_t Read(std::size_t size, void* buffer) override
    {
        // m_position never passes the size, so the subtraction cannot wrap. Seven bytes read by
        // fours give 4, 3 and then 0, which ends the caller's loop.
        const std::size_t n = std::min(size, m_bytes.size() - m_position);
        std::memcpy(buffer, m_bytes.data() + m_position, n);
        m_position += n;
        return n;
    }

private:
    std::string m_bytes;
    std::size_t m_position = 0;
};

} // namespace

TEST(Stream, ReadPartIsFoundThroughCast)
{
    MemoryStream memory(u"PackedData", "abcdefg");
    Spreadsheet::Stream* stream = &memory;
    EXPECT_EQ(stream->Name(), u"PackedData");
    EXPECT_EQ(Cast::To<Spreadsheet::Stream>(stream), stream);

    ReadableStream* reader = Cast::To<ReadableStream>(stream);
    ASSERT_EQ(reader, static_cast<ReadableStream*>(&memory));
    char buffer[4];
    std::string read;
    while (const std::size_t n = reader->Read(sizeof buffer, buffer))
        read.append(buffer, n);
    EXPECT_EQ(read, "abcdefg");

    // A stream without a read part reads as nothing; the base reads nothing.
    Spreadsheet::Stream bare(u"bare");
    EXPECT_EQ(Cast::To<ReadableStream>(&bare), nullptr);
    ReadableStream base;
    EXPECT_EQ(base.Read(sizeof buffer, buffer), 0u);
}
