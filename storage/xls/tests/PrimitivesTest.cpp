// The grammar primitives, the record bound and the record writer.

#include "XlsTestSupport.h"
#include "storage/xls/BookRecords.h"
#include "storage/xls/Exceptions.h"
#include "storage/xls/Reader.h"
#include "storage/xls/RecordSaver.h"

using namespace XlsTesting;
using namespace Xls;

namespace {

// The reader is built over the substream and the stream's wrapper, so both must be declared before
// it: members are initialised in declaration order, whatever the initialiser list says. Records
// the reader takes are collected in the substream, where the tests look for them.
struct CPrimitivesFixture {
    explicit CPrimitivesFixture(const Bytes& bytes) : stream(bytes), reader(substream, stream.Wrapper()) {}
    CMemoryStream stream;
    CSubstream substream{u"Globals"};
    Load::CReader reader;
};

// The first record takes 7 bytes, 4 of header and 3 of body, so position 7 below means the start
// of record 66.
const Bytes kTwoRecords = Join({Record(92, {1, 2, 3}), Record(66, {0xE4, 0x04})});

} // namespace

TEST(XlsPrimitives, PeekAtTheEndThrows)
{
    // Once its only record is taken the stream is exhausted, and Peek then throws instead of
    // answering false.
    CPrimitivesFixture f(Record(92, {1}));
    EXPECT_TRUE(f.reader.Take(92));
    EXPECT_THROW(f.reader.Peek(92), Exceptions::CUnexpectedEndOfData);
}

TEST(XlsPrimitives, OptionalTakeOfAbsentRecordLeavesThePosition)
{
    CPrimitivesFixture f(kTwoRecords);
    // With true as the second argument a mismatch returns false instead of throwing, and neither
    // moves the stream nor adds to the substream.
    EXPECT_FALSE(f.reader.Take(66, true));
    EXPECT_EQ(f.stream.Wrapper().Tell(), 0u);
    EXPECT_EQ(f.substream.Size(), 0u);
    EXPECT_TRUE(f.reader.Take(92));
    EXPECT_EQ(f.stream.Wrapper().Tell(), 7u);
    const auto* unknown = Records::Cast<Records::CUnknown>(f.substream.Item(0));
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->body, (Bytes{1, 2, 3}));
}

TEST(XlsPrimitives, MandatoryTakeReportsLastExpectedAndPosition)
{
    struct Case {
        bool takeFirst;
        std::uint16_t expected;
        std::uint16_t lastId;
        std::uint32_t position;
    };
    // Before anything is taken the last id reads 0xFFFF. In the second case 92 was taken and
    // another 92 is asked for while 66 comes next, so the error carries 92 and position 7.
    for (const Case& c : {Case{false, 66, 0xFFFF, 0}, Case{true, 92, 92, 7}}) {
        CPrimitivesFixture f(kTwoRecords);
        if (c.takeFirst)
            f.reader.Take(92);
        try {
            f.reader.Take(c.expected);
            ADD_FAILURE() << "no exception";
        } catch (const Exceptions::CInvalidRecord& error) {
            EXPECT_EQ(error.LastId(), c.lastId);
            EXPECT_EQ(error.ExpectedId(), c.expected);
            EXPECT_EQ(error.Position(), c.position);
        }
        // A refused mandatory Take also leaves the stream at the start of the record it did not
        // accept.
        EXPECT_EQ(f.stream.Wrapper().Tell(), c.position);
    }
}

TEST(XlsPrimitives, RepeatChecksItsBounds)
{
    CPrimitivesFixture none(kTwoRecords);
    EXPECT_THROW(none.reader.Repeat(61, {1, Load::CBounds::Unbounded}), Exceptions::CInvalidRepetition);
    EXPECT_EQ(none.reader.Repeat(61, {0, Load::CBounds::Unbounded}), 0u);

    const Bytes three = Join({Record(441), Record(441), Record(441), Record(10)});
    CPrimitivesFixture tooMany(three);
    // A third match over a maximum of two is an error; Repeat does not stop at two and leave the
    // third for the next rule.
    EXPECT_THROW(tooMany.reader.Repeat(441, {0, 2}), Exceptions::CInvalidRepetition);
    CPrimitivesFixture enough(three);
    EXPECT_EQ(enough.reader.Repeat(441, {1, 3}), 3u);
    EXPECT_TRUE(enough.reader.Peek(10));
}

TEST(XlsPrimitives, SkipUntilTakesOthersAndStopsAtEof)
{
    CPrimitivesFixture found(Join({Record(352), Record(146, Bytes(4)), Record(133, Bytes(8))}));
    // Records 352 and 146 are taken into the substream on the way, while 133 itself stays unread.
    found.reader.SkipUntil(133);
    EXPECT_EQ(found.substream.Size(), 2u);
    EXPECT_TRUE(found.reader.Peek(133));

    CPrimitivesFixture eof(Join({Record(352), Record(10), Record(133, Bytes(8))}));
    try {
        // Record 10 ends the search although a 133 follows it, and it is left in place for the
        // caller to take.
        eof.reader.SkipUntil(133);
        ADD_FAILURE() << "no exception";
    } catch (const Exceptions::CRecordNotFound& error) {
        EXPECT_EQ(error.Id(), 133);
    }
    ASSERT_EQ(eof.substream.Size(), 1u);
    EXPECT_EQ(eof.substream.Item(0)->id, 352);
    EXPECT_TRUE(eof.reader.Peek(10));
}

TEST(XlsPrimitives, RecordsStayInsideTheirBodies)
{
    // A Window1 of 4 bytes has too few for its nine fields: the reader stops
    // at its end with the fields it read. A body running past the stream's
    // end is refused before it is read.
    CPrimitivesFixture shortBody(Join({Record(61, {7, 0, 9, 0}), Record(10)}));
    // The four bytes fill two little-endian 16-bit fields, 7 and then yWn as 9; dxWn, past the
    // end, stays 0.
    const auto* window = shortBody.reader.TakeTyped<Records::CWindow1>(61);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->yWn, 9);
    EXPECT_EQ(window->dxWn, 0);
    EXPECT_TRUE(shortBody.reader.Peek(10));
    // The header still announces 20 bytes, but after the cut only 6 of them follow it.
    Bytes truncated = Record(92, Bytes(20));
    truncated.resize(10);
    CPrimitivesFixture pastEnd(truncated);
    EXPECT_THROW(pastEnd.reader.Take(92), Exceptions::CUnexpectedEndOfData);
    // A BoundSheet8 whose name count runs past the body.
    Bytes sheet{0, 0, 0, 0, 0, 0, 200, 0, 'A'};
    // The count says 200 characters and the body holds one. The 300 bytes of the next record mean
    // an overrun would still find data to read, so the Peek below checks that the reader stopped
    // at the right place.
    CPrimitivesFixture longName(Join({Record(133, sheet), Record(10, Bytes(300))}));
    EXPECT_NO_THROW(longName.reader.TakeTyped(133));
    EXPECT_TRUE(longName.reader.Peek(10));
}

TEST(XlsPrimitives, TypedRecordDropsBytesAfterItsFields)
{
    // Nine 2-byte fields make 18 bytes; the 3 extra are skipped on reading and absent from the
    // written record, whose size is 18 again.
    Bytes body(18 + 3, 0);
    body[0] = 0xFF;
    CPrimitivesFixture f(Join({Record(61, body), Record(10)}));
    const auto* window = f.reader.TakeTyped<Records::CWindow1>(61);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->xWn, 0xFF);
    EXPECT_TRUE(f.reader.Peek(10));

    CMemoryStream out;
    Save::WriteRecord(out.Wrapper(), *window);
    EXPECT_EQ(out.Contents(), Record(61, Bytes(body.begin(), body.begin() + 18)));
}

TEST(XlsPrimitives, EmptyUnknownWritesItsHeaderOnly)
{
    CMemoryStream out;
    Save::WriteRecord(out.Wrapper(), Records::CUnknown(193));
    EXPECT_EQ(out.Contents(), (Bytes{193, 0, 0, 0}));
}

TEST(XlsPrimitives, HeldWritesReadAndLandAsWritesThrough)
{
    // The same run of writes, patches, reads, gaps and records through a
    // wrapper that holds its writes and one that does not: every read, size
    // and position agrees, and so do the streams once flushed.
    Platform::CompoundStorage root = Platform::CompoundFile::Create().Root();
    Platform::CompoundStream throughStream = root.CreateStream(u"Through");
    Platform::CompoundStream heldStream = root.CreateStream(u"Held");
    CComStreamWrapper through(throughStream);
    CComStreamWrapper held(heldStream, true);
    // A fixed seed makes each run repeat the same steps. The shift drops the generator's low bits,
    // which cycle quickly, and the result lies in 0 to bound - 1, so bound must not be zero.
    std::uint32_t seed = 12345;
    const auto next = [&seed](std::uint32_t bound) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % bound;
    };
    for (int step = 0; step < 3000; ++step) {
        // Mostly small writes and records; now and then one past the window.
        const std::uint32_t kind = next(16);
        // Of the 16 kinds, 0 to 5 write 1 to 9 bytes and 15 writes 60000 to 79999; 6 and 7 seek, 8
        // and 9 read, 10 moves to or past the end, and 11 to 14 write a record.
        if (kind <= 5 || kind == 15) {
            Bytes bytes(kind <= 5 ? 1 + next(9) : 60000 + next(20000));
            for (std::uint8_t& b : bytes)
                b = static_cast<std::uint8_t>(next(256));
            through.Write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
            held.Write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        } else if (kind <= 7) {
            // The added 1 lets the seek reach the very end and keeps the bound above zero while
            // the stream is empty.
            const std::uint32_t to = next(through.Size() + 1);
            through.Seek(to);
            held.Seek(to);
        } else if (kind <= 9) {
            ASSERT_EQ(through.Available(), held.Available()) << step;
            if (through.Available() >= 2)
                ASSERT_EQ(through.ReadU16(), held.ReadU16()) << step;
        } else if (kind == 10) {
            const std::uint32_t gap = next(3);
            // A gap of 1 or 2 puts the position beyond the end, so a following write starts past
            // the old size.
            through.Seek(through.Size() + gap);
            held.Seek(held.Size() + gap);
        } else {
            Records::CUnknown record(static_cast<std::uint16_t>(next(500)));
            record.body.resize(next(40));
            for (std::uint8_t& b : record.body)
                b = static_cast<std::uint8_t>(next(256));
            ASSERT_EQ(Save::WriteRecord(through, record), Save::WriteRecord(held, record)) << step;
        }
        // Comparing after each step makes a failure name the first step where the two part.
        ASSERT_EQ(through.Tell(), held.Tell()) << step;
        ASSERT_EQ(through.Size(), held.Size()) << step;
    }
    // The flush must come before the sizes are taken, since the streams are read directly below
    // and held writes may not have reached theirs yet.
    held.Flush();
    Bytes a(throughStream.Size()), b(heldStream.Size());
    throughStream.Seek(0);
    heldStream.Seek(0);
    throughStream.Read(a.data(), a.size());
    heldStream.Read(b.data(), b.size());
    EXPECT_EQ(a.size(), b.size());
    EXPECT_TRUE(a == b);
}
