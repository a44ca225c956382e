// Record data across CONTINUE records and the BIFF8 string forms.

#include "XlsTestSupport.h"
#include "storage/xls/BiffString.h"
#include "storage/xls/ContinueStream.h"
#include "storage/xls/Exceptions.h"

using namespace XlsTesting;
using namespace Xls;

namespace {

// The sizes of the records of a written stream.
std::vector<std::uint16_t> RecordSizes(const Bytes& bytes)
{
    std::vector<std::uint16_t> sizes;
    for (size_t at = 0; at + 4 <= bytes.size();) {
        const std::uint16_t size = static_cast<std::uint16_t>(bytes[at + 2] | (bytes[at + 3] << 8));
        sizes.push_back(size);
        at += 4 + size;
    }
    return sizes;
}

} // namespace

TEST(XlsContinue, PlainDataSplitsAtTheRecordLimit)
{
    CMemoryStream out;
    out.Wrapper().WriteU16(252);
    out.Wrapper().WriteU16(0);
    out.Wrapper().Write(Bytes(8, 7).data(), 8);
    Save::CContinueWriter writer(out.Wrapper(), 8);
    Bytes data(20000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 31);
    writer.Write(data.data(), static_cast<std::uint32_t>(data.size()));
    writer.Finish();
    const Bytes written = out.Contents();
    EXPECT_EQ(RecordSizes(written), (std::vector<std::uint16_t>{8224, 8224, 3560}));

    // Read back through the continue-aware reader.
    CMemoryStream in(written);
    in.Wrapper().Seek(4 + 8);
    CStreamWithContinueRecord reader(in.Wrapper(), 8224 - 8);
    Bytes back(data.size());
    reader.Read(back.data(), static_cast<std::uint32_t>(back.size()));
    EXPECT_EQ(back, data);
    EXPECT_EQ(reader.Segments().size(), 3u);
}

TEST(XlsContinue, WideCharactersAreNeverSplit)
{
    for (const std::uint16_t already : {8221, 8222}) {
        CMemoryStream out;
        out.Wrapper().WriteU16(252);
        out.Wrapper().WriteU16(0);
        out.Wrapper().Write(Bytes(already).data(), already);
        Save::CContinueWriter writer(out.Wrapper(), already);
        const Bytes units{0x41, 0x00, 0x42, 0x00, 0x43, 0x00, 0x44, 0x00};
        writer.Write(units.data(), 8, Save::CContinueWriter::Data::Wide);
        writer.Finish();
        const Bytes written = out.Contents();
        const std::vector<std::uint16_t> sizes = RecordSizes(written);
        ASSERT_EQ(sizes.size(), 2u);
        EXPECT_EQ((sizes[0] - already) % 2, 0);
        // The continuation starts with its width byte, 1 for 16-bit.
        EXPECT_EQ(written[4 + sizes[0] + 4], 1);
        EXPECT_EQ(sizes[0] - already + sizes[1] - 1, 8);
    }
}

TEST(XlsContinue, WidthByteOfTheContinuationDecidesTheRest)
{
    // "AB" as 16-bit characters, then a CONTINUE whose width byte is 0: "cd"
    // goes on as 8-bit characters.
    const Bytes stream = Join({Record(252, {'A', 0, 'B', 0}), Record(60, {0, 'c', 'd'})});
    CMemoryStream in(stream);
    in.Wrapper().Seek(4);
    CStreamWithContinueRecord reader(in.Wrapper(), 4);
    std::uint8_t flags = CXlString::WideFlag;
    CXlString string;
    string.count = 4;
    string.characters = reader.ReadCharacters(4, flags);
    string.flags = flags;
    EXPECT_EQ(string.Text(), u"ABcd");
    EXPECT_EQ(reader.Consumed(), 7u);

    // 8-bit characters joining 16-bit ones keep their code points.
    CMemoryStream high(Join({Record(252, {'A', 0}), Record(60, {0, 0x80, 0xE9})}));
    high.Wrapper().Seek(4);
    CStreamWithContinueRecord joined(high.Wrapper(), 2);
    CXlString mixed;
    mixed.count = 3;
    mixed.flags = CXlString::WideFlag;
    mixed.characters = joined.ReadCharacters(3, mixed.flags);
    EXPECT_EQ(mixed.Text(), u"A\u0080\u00e9");

    // Another record where a continuation should be.
    CMemoryStream missing(Join({Record(252, {'A', 0}), Record(61, {0, 'c'})}));
    missing.Wrapper().Seek(4);
    CStreamWithContinueRecord broken(missing.Wrapper(), 2);
    EXPECT_THROW(broken.ReadCharacters(2, flags), Exceptions::CMissedContinueRecord);
}

TEST(XlsStrings, EncodeAndDecode)
{
    struct Case {
        std::u16string text;
        bool wide;
        Bytes characters;
    };
    const Case cases[] = {
        {u"\u00e9", false, {0xE9}},
        {u"A\u0152", true, {'A', 0, 0x52, 0x01}},      // above 255
        {u"x\u0080", true, {'x', 0, 0x80, 0}},         // lacks a code-page byte
        {u"", false, {}},
    };
    for (const Case& c : cases) {
        const CXlString string = CXlString::FromText(c.text, 0xFFFF);
        EXPECT_EQ(string.IsWide(), c.wide);
        EXPECT_EQ(string.characters, c.characters);
        EXPECT_EQ(string.count, c.text.size());
        EXPECT_EQ(string.Text(), c.text);
    }
    // 8-bit characters are the low bytes of 16-bit ones: 0x80-0x9F are the
    // C1 controls other readers give, not a code page's letters.
    EXPECT_EQ((CXlString{4, 0, {0x80, 0x9F, 0xE9, 'a'}}.Text()), u"\u0080\u009f\u00e9a");
    // Decoded text ends at the first zero character, in both widths.
    CXlString narrow{3, 0, {'a', 0, 'b'}};
    EXPECT_EQ(narrow.Text(), u"a");
    CXlString wide{2, 1, {'a', 0, 0, 0}};
    EXPECT_EQ(wide.Text(), u"a");
    // An empty text keeps the flags the caller gave.
    EXPECT_EQ(CXlString::FromText(u"", 0xFF, false, 0x01).flags, 0x01);
}

TEST(XlsStrings, ThreeFormsReadBack)
{
    const CXlString name = CXlString::FromText(u"Feuille \u00e9t\u00e9", 0xFF);
    const CXlString wide = CXlString::FromText(u"\u03a9mega", 0xFFFF);
    CMemoryStream out;
    WriteShortXlString(out.Wrapper(), name);
    WriteXlString(out.Wrapper(), wide);
    out.Wrapper().WriteU8(wide.flags); // the form without a count
    out.Wrapper().Write(wide.characters.data(), static_cast<std::uint32_t>(wide.characters.size()));
    CMemoryStream in(out.Contents());
    EXPECT_EQ(ReadShortXlString(in.Wrapper()), name);
    EXPECT_EQ(ReadXlString(in.Wrapper()), wide);
    const std::uint8_t flags = in.Wrapper().ReadU8();
    CXlString noCount{wide.count, flags, ReadCharacters(in.Wrapper(), wide.count, flags)};
    EXPECT_EQ(noCount.Text(), u"\u03a9mega");
}
