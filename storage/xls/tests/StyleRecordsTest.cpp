// The formatting records read and written back, and hostile bodies refused
// inside their bounds.

#include "XlsTestSupport.h"
#include "storage/xls/Exceptions.h"
#include "storage/xls/GlobalsGrammar.h"
#include "storage/xls/Reader.h"
#include "storage/xls/RecordSaver.h"
#include "storage/xls/StyleRecords.h"

using namespace XlsTesting;
using namespace Xls;

namespace {

// Reads one record, checks that the reader consumed it to the last byte, and returns what the
// writer makes of it. A caller that passes read shares the record, which then outlives the local
// substream.
Bytes StyleRoundTrip(const Bytes& record, Records::Ptr* read = nullptr)
{
    CMemoryStream in(record);
    CSubstream substream(u"Globals");
    Load::CReader reader(substream, in.Wrapper());
    reader.TakeAny();
    EXPECT_EQ(in.Wrapper().Tell(), record.size());
    CMemoryStream out;
    Save::WriteRecord(out.Wrapper(), *substream.Item(0));
    if (read)
        *read = substream.Shared(0);
    return out.Contents();
}

// The header is 12 bytes: the record's own id again, the flags, and eight zero bytes. The id must
// match the one given to Record by the caller.
Bytes FrtHeader(std::uint16_t id, std::uint16_t grbit = 0)
{
    Bytes bytes;
    PutU16(bytes, id);
    PutU16(bytes, grbit);
    bytes.resize(bytes.size() + 8, 0);
    return bytes;
}

// These are the 14 bytes that follow the font, format and parent words of an XF. The pattern code
// occupies the upper six bits of its byte, hence the shift by 2: fill 1 is stored as 4.
Bytes XfBody(std::uint8_t fill)
{
    return {0x21, 45, 0x13, 0xFC, 0x21, 0x56, 0x88, 0x41, 0x0A, 0x05, 0x10, static_cast<std::uint8_t>(fill << 2),
            0x0A, 0x20};
}

// The fixed part is 12 + 8 = 20 bytes. count is written as given and never compared with items, so
// that a test can claim more items than the body holds.
Bytes XFExtBody(std::uint16_t ixfe, std::uint16_t count, const Bytes& items)
{
    Bytes body = FrtHeader(2173);
    PutU16(body, 0);
    PutU16(body, ixfe);
    PutU16(body, 0);
    PutU16(body, count);
    body.insert(body.end(), items.begin(), items.end());
    return body;
}

} // namespace

TEST(XlsStyleRecords, RoundTripByteForByte)
{
    // Font: 10 pt, italic and strike-out, colour 10, bold, "Arial" 8-bit.
    const Bytes font{0xC8, 0, 0x0A, 0, 10, 0, 0xBC, 2, 0, 0, 1, 2, 0, 0, 5, 0, 'A', 'r', 'i', 'a', 'l'};
    // A wide font name whose flags byte and bytes are kept as they are.
    const Bytes wideFont{0xA0, 0, 0, 0, 0xFF, 0x7F, 0x90, 1, 0, 0, 0, 0, 0, 0, 2, 1, 0x2D, 0x4E, 'x', 0};
    Bytes format{0xA4, 0};
    format.insert(format.end(), {4, 0, 0, '0', '.', '0', '%'});
    // The third word packs the flags in its low four bits and the parent above them: 0x0011 is
    // flags 1 with parent 1, and the 0xFFF5 of the style XF below is flags 5 with parent 0xFFF.
    Bytes cellXf{5, 0, 0xA4, 0, 0x11, 0x00};
    const Bytes cellBody = XfBody(1);
    cellXf.insert(cellXf.end(), cellBody.begin(), cellBody.end());
    Bytes styleXf{0, 0, 0, 0, 0xF5, 0xFF};
    styleXf.insert(styleXf.end(), cellBody.begin(), cellBody.end());
    // XFExt: an FgColor (RGB), a gradient item of type 6 kept whole, a font scheme.
    Bytes items;
    // An item's size includes its own four bytes of type and size: 20 is 4 + 16 here, 9 is 4 + 5
    // for type 6, and 5 is 4 + 1 for type 14.
    PutU16(items, 4);
    PutU16(items, 20);
    PutU16(items, 2);
    PutU16(items, 0x8000);
    PutU32(items, 0xFF0000FF);
    items.resize(items.size() + 8, 0);
    PutU16(items, 6);
    PutU16(items, 9);
    items.insert(items.end(), {1, 2, 3, 4, 5});
    PutU16(items, 14);
    PutU16(items, 5);
    items.push_back(2);
    const Bytes xfExt = XFExtBody(17, 3, items);
    Bytes crc = FrtHeader(2172);
    PutU16(crc, 0);
    PutU16(crc, 21);
    PutU32(crc, 0xDEADBEEF);
    const Bytes builtIn{0x10, 0x80, 3, 0xFF};
    const Bytes user{0x15, 0x00, 4, 0, 0, 'M', 'i', 'n', 'e'};
    Bytes styleExt = FrtHeader(2194);
    // The name length counts characters, not bytes, so 2 stands for the four bytes of "No".
    // Property sizes include their four-byte header, as in XFExt: 12 is 4 + 8 and 6 is 4 + 2.
    styleExt.insert(styleExt.end(), {1, 2, 3, 0xFF, 2, 0, 'N', 0, 'o', 0});
    PutU16(styleExt, 0);
    PutU16(styleExt, 2);
    styleExt.insert(styleExt.end(), {1, 0, 12, 0, 0x07, 4, 0x00, 0x40, 0x11, 0x22, 0x33, 0xFF});
    styleExt.insert(styleExt.end(), {5, 0, 6, 0, 9, 8});
    // An empty name and an empty property list still have to write their zero counts.
    Bytes noProps = FrtHeader(2194);
    noProps.insert(noProps.end(), {0, 0, 0, 0, 0, 0});
    PutU16(noProps, 0);
    PutU16(noProps, 0);
    Bytes palette;
    PutU16(palette, 2);
    palette.insert(palette.end(), {1, 2, 3, 0, 0xFF, 0x80, 0, 0});
    // A theme body may end right after this number, with no package bytes; the two forms must stay
    // distinct when written back.
    Bytes emptyTheme = FrtHeader(2198);
    PutU32(emptyTheme, 124226);
    Bytes theme = emptyTheme;
    theme.insert(theme.end(), {'P', 'K', 3, 4});
    const Bytes cases[] = {
        Record(49, font),       Record(49, wideFont),     Record(1054, format), Record(224, cellXf),
        Record(224, styleXf),   Record(2173, xfExt),      Record(2172, crc),   Record(659, builtIn),
        Record(659, user),      Record(2194, styleExt),   Record(2194, noProps), Record(146, palette),
        Record(2198, emptyTheme), Record(2198, theme),
    };
    for (const Bytes& record : cases)
        EXPECT_EQ(StyleRoundTrip(record), record) << "record " << (record[0] | record[1] << 8);
}

TEST(XlsStyleRecords, FieldsAndSlotsAreRead)
{
    Records::Ptr read;
    Bytes styleXf{3, 0, 0xA4, 0, 0xF5, 0xFF};
    const Bytes body = XfBody(1);
    styleXf.insert(styleXf.end(), body.begin(), body.end());
    StyleRoundTrip(Record(224, styleXf), &read);
    const auto* xf = Records::Cast<Records::CXF>(read.Get());
    ASSERT_NE(xf, nullptr);
    EXPECT_TRUE(xf->IsStyle());
    EXPECT_EQ(xf->flags, 0x5);
    EXPECT_EQ(xf->ixfParent, 0xFFF);
    // Only the slot for the record's own kind is filled, so the cell slot stays at 0. Body() picks
    // the slot by kind, which is why the checks below see the style's values.
    EXPECT_EQ(xf->style.alignment, 0x21);
    EXPECT_EQ(xf->cell.alignment, 0);
    // The alignment byte 0x21 holds Alc in its low bits, giving 1, and AlcV from bit 4 up, giving
    // 2.
    EXPECT_EQ(xf->Body().Alc(), 1u);
    EXPECT_EQ(xf->Body().AlcV(), 2u);
    EXPECT_EQ(xf->Body().Fls(), 1u);
    // Both colours share the word 0x200A: the low seven bits are 10, and 0x200A >> 7 is 64.
    EXPECT_EQ(xf->Body().IcvFore(), 10u);
    EXPECT_EQ(xf->Body().IcvBack(), 64u);

    Bytes general;
    PutU16(general, 6);
    // Size 6 leaves two data bytes after the item's four-byte header, and just those two are kept.
    PutU16(general, 6);
    general.insert(general.end(), {7, 8});
    StyleRoundTrip(Record(2173, XFExtBody(20, 1, general)), &read);
    const auto* ext = Records::Cast<Records::CXFExt>(read.Get());
    ASSERT_NE(ext, nullptr);
    EXPECT_EQ(ext->ixfe, 20);
    ASSERT_EQ(ext->items.size(), 1u);
    const auto* kept = dynamic_cast<const Structures::ExtProps::General*>(ext->items[0].get());
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->Type(), 6);
    EXPECT_EQ(kept->data, (Bytes{7, 8}));

    Bytes userStyle{0x15, 0x00, 4, 0, 0, 'M', 'i', 'n', 'e'};
    StyleRoundTrip(Record(659, userStyle), &read);
    const auto* style = Records::Cast<Records::CStyle>(read.Get());
    ASSERT_NE(style, nullptr);
    // The high bit of 0x0015 is clear, so this is a user style and a name follows in place of the
    // built-in id.
    EXPECT_FALSE(style->BuiltIn());
    EXPECT_EQ(style->Ixfe(), 0x15);
    EXPECT_EQ(style->user.Text(), u"Mine");
}

// The sum starts at 0, and the byte 1 turns it into 0xAF. The zero byte after it still counts: it
// moves the sum up by eight bits to 0xAF00, so lists that differ in trailing zeros get different
// sums.
TEST(XlsStyleRecords, ChecksumOfTheFormatList)
{
    const std::uint8_t one[] = {0x01, 0x00};
    EXPECT_EQ(Save::XfCrc(one, 1), 0xAFu);
    EXPECT_EQ(Save::XfCrc(one, 2), 0xAF00u);
}

TEST(XlsStyleRecords, HostileBodiesStayInsideTheirBounds)
{
    // A size of 3 is less than the item's own four-byte header, so subtracting the header would go
    // below zero.
    Bytes shortItem;
    PutU16(shortItem, 4);
    PutU16(shortItem, 3);
    // This item claims 40 bytes where six are present.
    Bytes pastBody;
    PutU16(pastBody, 6);
    PutU16(pastBody, 40);
    pastBody.insert(pastBody.end(), {1, 2});
    // The count says 1000 colours, but the eight bytes after it hold two.
    Bytes manyColours;
    PutU16(manyColours, 1000);
    manyColours.resize(10, 0);
    // Three bytes follow the header where a four-byte number is expected.
    Bytes shortTheme = FrtHeader(2198);
    shortTheme.insert(shortTheme.end(), {1, 2, 3});
    Bytes manyProps = FrtHeader(2194);
    manyProps.insert(manyProps.end(), {0, 0, 0, 0, 0, 0});
    PutU16(manyProps, 0);
    PutU16(manyProps, 0xFFFF);
    Bytes longName = FrtHeader(2194);
    longName.insert(longName.end(), {0, 0, 0, 0, 0xFF, 0x7F});
    // Ten zero bytes follow the fixed part, so the items read as size 0. A reader that advanced by
    // the item's size would stay in place for 65,535 rounds.
    Bytes xfExtFull = XFExtBody(0, 0xFFFF, {});
    xfExtFull.resize(30, 0);
    const Bytes cases[] = {
        Record(2173, xfExtFull),
        Record(2173, XFExtBody(0, 1, shortItem)),
        Record(2173, XFExtBody(0, 1, pastBody)),
        Record(146, manyColours),
        Record(2198, shortTheme),
        Record(2194, manyProps),
        Record(2194, longName),
        Record(49, {0xC8, 0, 0, 0, 10, 0, 0xBC, 2, 0, 0, 1, 2, 0, 0, 9, 0, 'A'}),
    };
    for (const Bytes& record : cases) {
        // A record after the hostile one must never be read into it: the
        // reader stops at the hostile record's end with what it read.
        const Bytes stream = Join({record, Record(10)});
        CMemoryStream in(stream);
        CSubstream substream(u"Globals");
        Load::CReader reader(substream, in.Wrapper());
        EXPECT_NO_THROW(reader.TakeAny()) << "record " << (record[0] | record[1] << 8);
        // The position must be exactly the record's end: short of it, the rest would be taken for
        // a new record header; beyond it, the next record would be damaged.
        EXPECT_EQ(in.Wrapper().Tell(), record.size()) << "record " << (record[0] | record[1] << 8);
    }
}

TEST(XlsStyleRecords, FuzzSeedReadsWholeAndWritesBackAlike)
{
    // The seed that brings every formatting record to the records fuzzer.
    std::ifstream in(FixturePath("../../../fuzz/corpus/xls_records_fuzz/styles.bin"), std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const Bytes seed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A seed file that cannot be opened also gives empty bytes, so a wrong path fails here instead
    // of in the checks below.
    ASSERT_FALSE(seed.empty());
    CMemoryStream stream(seed);
    CSubstream globals(u"Globals");
    Load::ReadGlobals(stream.Wrapper(), globals);
    // This count, like the item and property counts and the name below, describes the seed's
    // content and has to be updated along with it.
    EXPECT_EQ(globals.Size(), 15u);
    const auto* ext = Records::Cast<Records::CXFExt>(globals.Item(globals.Find(Records::Ids::XFExtRecord)));
    ASSERT_NE(ext, nullptr);
    EXPECT_EQ(ext->items.size(), 5u);
    const auto* styleExt = Records::Cast<Records::CStyleExt>(globals.Item(globals.Find(Records::Ids::StyleExtRecord)));
    ASSERT_NE(styleExt, nullptr);
    EXPECT_EQ(styleExt->props.size(), 2u);
    EXPECT_EQ(styleExt->Name(), u"Mi");
    CMemoryStream out;
    // Writing the records in the order they were read has to give the seed back byte for byte, so
    // no record may be dropped or moved in between.
    for (const Records::Ptr& record : globals.All())
        Save::WriteRecord(out.Wrapper(), *record);
    EXPECT_EQ(out.Contents(), seed);
}
