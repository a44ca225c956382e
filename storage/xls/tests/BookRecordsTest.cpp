// Book-level records read and written back field by field.

#include "XlsTestSupport.h"
#include "storage/xls/BookRecords.h"
#include "storage/xls/Reader.h"
#include "storage/xls/RecordSaver.h"

using namespace XlsTesting;
using namespace Xls;

namespace {

// Reads the one record of the bytes and writes it back.
Bytes RoundTrip(const Bytes& record, Records::Ptr* read = nullptr)
{
    CMemoryStream in(record);
    CSubstream substream(u"Globals");
    Load::CReader reader(substream, in.Wrapper());
    reader.TakeAny();
    // The reader must consume the whole record, header included, and stop exactly at its end.
    EXPECT_EQ(in.Wrapper().Tell(), record.size());
    CMemoryStream out;
    Save::WriteRecord(out.Wrapper(), *substream.Item(0));
    // The shared pointer keeps the record alive after the local substream is gone.
    if (read)
        *read = substream.Shared(0);
    return out.Contents();
}

} // namespace

TEST(XlsBookRecords, RoundTripByteForByte)
{
    Bytes bof;
    for (const std::uint16_t v : {0x0600, 0x0005, 0x18AF, 0x07CD})
        PutU16(bof, v);
    PutU32(bof, 0x000100C1);
    PutU32(bof, 0x00000406);
    const Bytes sheet{0x34, 0x12, 0, 0, 1, 0, 3, 0, 'O', 'n', 'e'};
    // The character count is 2 although the text takes four bytes, because the flag byte 1 marks
    // 16-bit characters.
    const Bytes wideSheet{0, 0, 0, 0, 0, 2, 2, 1, 0xA9, 0x03, 'x', 0};
    // Here the count takes two bytes, unlike the one-byte count of the sheet names above.
    const Bytes codeName{4, 0, 0, 'B', 'o', 'o', 'k'};
    Bytes window;
    // Nine different words, 0x111 to 0x999, so that a swapped or dropped field changes the bytes.
    for (std::uint16_t v = 1; v <= 9; ++v)
        PutU16(window, static_cast<std::uint16_t>(v * 0x111));
    const Bytes cases[] = {
        Record(2057, bof),   Record(133, sheet), Record(133, wideSheet), Record(317, {1, 0, 3, 0, 2, 0}),
        Record(442, codeName), Record(61, window), Record(134),          Record(211),
        Record(445),
    };
    for (const Bytes& record : cases)
        EXPECT_EQ(RoundTrip(record), record) << "record " << (record[0] | record[1] << 8);
}

TEST(XlsBookRecords, FieldsAreRead)
{
    Records::Ptr read;
    // State 1 and type 2 differ, so reading them in the wrong order would fail.
    RoundTrip(Record(133, {0x34, 0x12, 0, 0, 1, 2, 3, 0, 'O', 'n', 'e'}), &read);
    const auto* sheet = Records::Cast<Records::CBoundSheet8>(read.Get());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->lbPlyPos, 0x1234u);
    EXPECT_EQ(sheet->hsState, 1);
    EXPECT_EQ(sheet->dt, 2);
    EXPECT_EQ(sheet->stName.Text(), u"One");

    // The flags are the fifth 16-bit word, after four zero words: bytes 0x21, 0 give 0x21.
    RoundTrip(Record(61, {0, 0, 0, 0, 0, 0, 0, 0, 0x21, 0, 0, 0, 0, 0, 1, 0, 0x58, 0x02}), &read);
    EXPECT_EQ(Records::Cast<Records::CWindow1>(read.Get())->grbit, 0x21);
}

TEST(XlsBookRecords, ShortRRTabIdIsAnEmptyList)
{
    // A lone byte is half of a 16-bit id, so it must give no entry, yet RoundTrip still expects it
    // to be consumed.
    for (const Bytes& body : {Bytes{}, Bytes{7}}) {
        Records::Ptr read;
        RoundTrip(Record(317, body), &read);
        const auto* tabs = Records::Cast<Records::CRRTabId>(read.Get());
        ASSERT_NE(tabs, nullptr);
        EXPECT_TRUE(tabs->sheetIds.empty());
    }
}
