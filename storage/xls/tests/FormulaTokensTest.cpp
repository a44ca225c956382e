// Parsed formulas: tokens and extra data read from their bytes, sizes,
// writing back, hostile counts, and the function tables.

#include "storage/xls/tests/XlsTestSupport.h"

#include "storage/xls/Exceptions.h"
#include "storage/xls/FormulaReader.h"
#include "storage/xls/FormulaWriter.h"
#include "storage/xls/BookRecords.h"
#include "storage/xls/FunctionTables.h"
#include "storage/xls/GlobalsGrammar.h"
#include "storage/xls/RecordSaver.h"
#include "storage/xls/WorksheetGrammar.h"
#include "storage/xls/WorksheetRecords.h"

#include <memory>

#include <gtest/gtest.h>

namespace {

using namespace XlsTesting;
using namespace Xls::Structures;

// Reads cce token bytes and the extra data after them.
struct CReadFormula {
    // The two reads share one stream position: ReadRgce stops after the tokens and ReadRgcb
    // carries on from there, so they can't be swapped. ReadRgcb also needs the finished token
    // list, since the tokens decide which extras follow. A count too large for the data throws out
    // of this constructor.
    explicit CReadFormula(const Bytes& bytes, std::uint16_t cce) : memory(bytes)
    {
        formula.rgce = Xls::Load::ReadRgce(memory.Wrapper(), cce, &truncated);
        afterTokens = memory.Wrapper().Tell();
        formula.rgcb = Xls::Load::ReadRgcb(memory.Wrapper(), formula.rgce);
        afterExtra = memory.Wrapper().Tell();
    }
    CMemoryStream memory;
    ParsedFormula formula;
    bool truncated = false;
    // Stream positions counted from the start of the bytes, so after a full read afterTokens
    // equals cce.
    std::uint32_t afterTokens = 0;
    std::uint32_t afterExtra = 0;
};

// Writes the tokens and then their extras with no length word in front, so the result compares
// directly with the bytes given to CReadFormula. WriteParsedFormula, used further down, does put
// the length first.
Bytes Written(const ParsedFormula& formula)
{
    CMemoryStream out;
    Xls::Save::WriteRgce(out.Wrapper(), formula.rgce);
    Xls::Save::WriteRgcb(out.Wrapper(), formula.rgcb);
    return out.Contents();
}

TEST(XlsFormulaTokens, TokensReadWithTheirFirstBytesAndSizes)
{
    // Two Int tokens of three bytes and an operator of one byte: 3 + 3 + 1 = 7, the cce passed.
    const CReadFormula sum({0x1E, 0x01, 0x00, 0x1E, 0x02, 0x00, 0x03}, 7);
    ASSERT_EQ(sum.formula.rgce.size(), 3u);
    EXPECT_EQ(Ptg::Cast<Ptg::Int>(sum.formula.rgce[0].Get())->value, 1);
    EXPECT_EQ(Ptg::Cast<Ptg::Int>(sum.formula.rgce[1].Get())->value, 2);
    EXPECT_EQ(Ptg::Cast<Ptg::BinOpr>(sum.formula.rgce[2].Get())->ptg, 0x03);

    // The token keeps the first byte it was read with, 0x44, as a writer needs it to give the same
    // byte back. The column field is the raw word: column 2 with the two relative flags still in
    // its top bits, so 0xC002 and not 2.
    const CReadFormula valueRef({0x44, 0x01, 0x00, 0x02, 0xC0}, 5);
    const auto* ref = Ptg::Cast<Ptg::Ref>(valueRef.formula.rgce.at(0).Get());
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->ptg, 0x44);
    EXPECT_EQ(ref->loc.row, 1);
    EXPECT_EQ(ref->loc.column, 0xC002);

    // The count word is one less than the number of offsets: a count of 2 is followed by three
    // words, which makes 4 + 3 * 2 = 10 bytes.
    const CReadFormula choose({0x19, 0x04, 0x02, 0x00, 0x08, 0x00, 0x0A, 0x00, 0x0C, 0x00}, 10);
    const auto* attr = Ptg::Cast<Ptg::AttrChoose>(choose.formula.rgce.at(0).Get());
    ASSERT_NE(attr, nullptr);
    EXPECT_EQ(attr->offsets, (std::vector<std::uint16_t>{8, 10, 12}));

    // Each token's size is the bytes read for it and written back.
    const std::vector<std::pair<Bytes, std::uint16_t>> sized = {
        {{0x19, 0x04, 0x02, 0x00, 0x08, 0x00, 0x0A, 0x00, 0x0C, 0x00}, 10},
        {{0x17, 0x05, 0x00, 'h', 'e', 'l', 'l', 'o'}, 8},
        {{0x17, 0x05, 0x01, 'h', 0, 'e', 0, 'l', 0, 'l', 0, 'o', 0}, 13},
        {{0x1F, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}, 9},
        {{0x42, 0x03, 0x01, 0x00}, 4},
        {{0x39, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00}, 7},
        {{0x3B, 0x00, 0x00, 1, 0, 2, 0, 3, 0xC0, 4, 0xC0}, 11},
        {{0x27, 0x17, 0, 0, 0, 0x05, 0x00}, 7},
        {{0x19, 0x40, 0x00, 0x02}, 4},
        {{0x18, 0x02, 0x01, 0x00, 0x02, 0x00, 0, 0, 0, 0}, 6}, // with its empty Elf extra
        {{0x01, 0x03, 0x00, 0x04, 0x00}, 5},
    };
    // Three independent measures must agree for an entry: the size computed from the token, the
    // distance the stream moved, and the bytes written back. A token whose reader and Size differ
    // would shift whatever follows it in a longer formula.
    for (const auto& [bytes, size] : sized) {
        const CReadFormula read(bytes, size);
        ASSERT_EQ(read.formula.rgce.size(), 1u) << int(bytes[0]);
        EXPECT_EQ(Ptg::Size(*read.formula.rgce[0]), size) << int(bytes[0]);
        EXPECT_EQ(read.afterTokens, size) << int(bytes[0]);
        // The Elf entry has ten bytes for a size of 6. Its last four are the zero count of its
        // extra, which WriteRgce leaves out, so they are cut off before comparing.
        Bytes tokenOnly(bytes.begin(), bytes.begin() + size);
        CMemoryStream out;
        Xls::Save::WriteRgce(out.Wrapper(), read.formula.rgce);
        EXPECT_EQ(out.Contents(), tokenOnly) << int(bytes[0]);
    }
}

TEST(XlsFormulaTokens, ListEndsAtAByteNoTokenStartsWith)
{
    // With a cce of 0 nothing is read, even though a complete Int token lies in the stream.
    const CReadFormula empty({0x1E, 0x01, 0x00}, 0);
    EXPECT_TRUE(empty.formula.rgce.empty());
    EXPECT_TRUE(empty.formula.rgcb.empty());
    EXPECT_EQ(empty.afterExtra, 0u);

    // 0x2E starts no token, so the list stops there and the valid Int behind it is not picked up:
    // one token remains and truncated is set. Nothing is thrown.
    const CReadFormula cut({0x1E, 0x01, 0x00, 0x2E, 0x1E, 0x02, 0x00}, 7);
    EXPECT_EQ(cut.formula.rgce.size(), 1u);
    EXPECT_TRUE(cut.truncated);
    // For 0x18 and 0x19 the second byte selects the token. The table above reads 0x19 0x04 and
    // 0x18 0x02, while the second bytes used here select nothing and end the list like an unknown
    // first byte.
    for (const Bytes& unknown : {Bytes{0x00}, Bytes{0x19, 0x03, 0, 0}, Bytes{0x18, 0x04, 0, 0, 0, 0}, Bytes{0x90}}) {
        const CReadFormula none(unknown, static_cast<std::uint16_t>(unknown.size()));
        EXPECT_TRUE(none.formula.rgce.empty());
        EXPECT_TRUE(none.truncated);
    }
}

TEST(XlsFormulaTokens, ExtraDataFollowsTheTokensThatOwnIt)
{
    // MemArea, Array, Area: a Mem extra and then an Array extra.
    Bytes bytes = {0x26, 0, 0, 0, 0, 0x09, 0x00, 0x60, 0, 0, 0, 0, 0, 0, 0, 0x25, 0, 0, 1, 0, 0, 0xC0, 1, 0xC0};
    // The count word 1, then one range of four words: 2 + 8 = 10 bytes.
    const Bytes mem = {0x01, 0x00, 0, 0, 1, 0, 0, 0, 1, 0};
    // Two rows, three columns: column byte 2, row word 1, six elements.
    Bytes array = {0x02, 0x01, 0x00};
    // Five numbers, each a type byte and a double written low half first. Adding i << 16 to the
    // high half of 1.0 adds i/16, so the values run from 1.0625 to 1.3125. As they differ,
    // elements read in the wrong order would show in the bytes written back.
    for (int i = 1; i <= 5; ++i) {
        array.push_back(0x01);
        PutU32(array, 0);
        PutU32(array, static_cast<std::uint32_t>(0x3FF00000 + (i << 16)));
    }
    array.insert(array.end(), {0x02, 0x01, 0x00, 0x00, 'x'});
    // Taken before the extras are appended, because cce counts tokens alone: 7 + 8 + 9 = 24. The
    // extras go on in the order of their owners, and the Area token has none, so three tokens give
    // two extras.
    const std::uint16_t cce = static_cast<std::uint16_t>(bytes.size());
    bytes.insert(bytes.end(), mem.begin(), mem.end());
    bytes.insert(bytes.end(), array.begin(), array.end());
    const CReadFormula read(bytes, cce);
    ASSERT_EQ(read.formula.rgce.size(), 3u);
    ASSERT_EQ(read.formula.rgcb.size(), 2u);
    // Finds the kind of an extra by double dispatch: a pointer stays null unless Accept calls the
    // matching overload. The using line keeps the base's other Visit overloads visible, which the
    // two overrides would otherwise hide.
    struct CKinds : Xls::Visitors::Ptg::Extra::Item {
        using Item::Visit;
        void Visit(const Ptg::Extra::Mem& m) override { mem = &m; }
        void Visit(const Ptg::Extra::Array& a) override { array = &a; }
        const Ptg::Extra::Mem* mem = nullptr;
        const Ptg::Extra::Array* array = nullptr;
    } first, second;
    static_cast<const Ptg::Extra::Item&>(*read.formula.rgcb[0]).Accept(first);
    static_cast<const Ptg::Extra::Item&>(*read.formula.rgcb[1]).Accept(second);
    ASSERT_NE(first.mem, nullptr);
    ASSERT_NE(second.array, nullptr);
    // The stored bytes hold each dimension less one, and the reader has already added it back: 2
    // becomes 3 columns and 1 becomes 2 rows, so 3 * 2 = 6 elements.
    EXPECT_EQ(second.array->columns, 3);
    EXPECT_EQ(second.array->rows, 2u);
    ASSERT_EQ(second.array->elements.size(), 6u);
    EXPECT_EQ(second.array->elements[5].item->type, 0x02);
    EXPECT_EQ(read.afterExtra, bytes.size());
    EXPECT_EQ(Written(read.formula), bytes);
}

// Building a CReadFormula runs both reads, so the constructor alone must throw. The first count
// fails among the tokens, the other two in the extra data. Unlike an unknown first byte, which
// just ends the list, a count that the remaining bytes can't hold is an error.
TEST(XlsFormulaTokens, HostileCountsAreRefusedBeforeAnythingIsAllocated)
{
    using Xls::Exceptions::CUnexpectedEndOfData;
    // AttrChoose count 0xFFFF in 10 bytes.
    EXPECT_THROW(CReadFormula({0x19, 0x04, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0}, 10), CUnexpectedEndOfData);
    // An array constant of 256 x 65536 elements in 20 bytes.
    Bytes array = {0x20, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF};
    // Past the eight token bytes and three dimension bytes, 9 bytes are left for 16,777,216
    // elements. An element takes at least its type byte, so even the smallest possible array can't
    // fit.
    array.resize(20);
    EXPECT_THROW(CReadFormula(array, 8), CUnexpectedEndOfData);
    // An Elf count of 2^31 - 1.
    EXPECT_THROW(CReadFormula({0x18, 0x02, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0}, 6), CUnexpectedEndOfData);
}

TEST(XlsFormulaTokens, WritersLayOutUserFunctionsAndExternalNameTokens)
{
    // A user-defined call: tab 0x00FF, bit 15 clear.
    Ptg::Ptr call = Ptg::Create(0x22);
    // Cast gives a pointer to const. The token was created just above and is not yet in a formula,
    // so changing it here affects nothing else.
    auto& funcVar = const_cast<Ptg::FuncVar&>(*Ptg::Cast<Ptg::FuncVar>(call.Get()));
    funcVar.cparams = 3;
    funcVar.tab = 0x00FF;
    ParsedFormula formula;
    formula.rgce.push_back(call);
    CMemoryStream out;
    Xls::Save::WriteParsedFormula(out.Wrapper(), formula);
    // The first word is the length of the tokens, 4, followed by the token byte, the argument
    // count and the tab in low byte first order.
    EXPECT_EQ(out.Contents(), (Bytes{0x04, 0x00, 0x22, 0x03, 0xFF, 0x00}));

    CMemoryStream ext;
    Xls::Save::Ext::CPtgItemWriter writer(ext.Wrapper());
    Ext::PtgErr error;
    error.value = 0x17;
    writer.Write(&error);
    // A null item is not skipped: it writes a length word of 0, where the error item before it
    // wrote length 2 and its two bytes.
    writer.Write(nullptr);
    EXPECT_EQ(ext.Contents(), (Bytes{0x02, 0x00, 0x1C, 0x17, 0x00, 0x00}));
}

TEST(XlsFunctionTables, NamesCountsAndClasses)
{
    using namespace Xls::Functions;
    // An index without a name gives an empty string. In the other direction 255 is the answer for
    // an unknown name, the same 0x00FF that marks a user-defined call. The lookup is
    // case-sensitive, so "sum" is unknown too.
    EXPECT_EQ(NameByIndex(4), u"SUM");
    EXPECT_EQ(NameByIndex(255), u"");
    EXPECT_EQ(NameByIndex(400), u"");
    EXPECT_EQ(IndexByName("SUM"), 4);
    EXPECT_EQ(IndexByName("sum"), 255);
    EXPECT_EQ(IndexByName("MYFUNC"), 255);
    EXPECT_EQ(FixedArgumentCount(65), 3);
    EXPECT_EQ(FixedArgumentCount(221), 0);
    // A result of 0 is ambiguous: TODAY (221) really takes no arguments, while SUM (4) takes a
    // varying number. IsVariable tells the two apart.
    EXPECT_EQ(FixedArgumentCount(4), 0);
    // Completed beyond the short list: CODE, MMULT, DSUM.
    EXPECT_EQ(FixedArgumentCount(121), 1);
    EXPECT_EQ(FixedArgumentCount(165), 2);
    EXPECT_EQ(FixedArgumentCount(41), 3);
    for (const char* name : {"IF", "SUM", "TEXT", "TRUNC", "INDEX", "NPV", "SEARCH", "HYPERLINK"})
        EXPECT_TRUE(IsVariable(name)) << name;
    EXPECT_FALSE(IsVariable("ROUND"));
    // The list has one entry per argument position, up to 30 for functions with a varying count,
    // and positions may differ, as the first of 344 does. An index without a list gives an empty
    // one.
    EXPECT_EQ(ArgumentClasses(1).classes, (std::vector<std::uint8_t>{1, 3, 3}));
    EXPECT_EQ(ArgumentClasses(228).classes, std::vector<std::uint8_t>(30, 2));
    std::vector<std::uint8_t> subtotal(30, 0);
    subtotal[0] = 1;
    EXPECT_EQ(ArgumentClasses(344).classes, subtotal);
    EXPECT_TRUE(ArgumentClasses(10).classes.empty());
    EXPECT_TRUE(ArgumentClasses(148).volatileMark);
    EXPECT_FALSE(ArgumentClasses(4).volatileMark);
    EXPECT_EQ(ReturnClass(148), 1);
    EXPECT_EQ(ReturnClass(4), 2);
    EXPECT_EQ(ReturnClass(83), 3);
}

} // namespace

namespace {

// Every record of every fixture's globals and worksheet substreams, written
// back through the record writers, gives the bytes it was read from.
TEST(XlsRecordWriters, FixtureSubstreamsWriteBackTheBytesRead)
{
    for (const char* name : {"formulas.xls", "simple.xls", "two-sheets.xls", "lo-simple.xls", "lo-two-sheets.xls",
                             "xlwt.xls", "many-strings.xls"}) {
        const Bytes original = FixtureWorkbook(name);
        CMemoryStream in(original);
        std::vector<std::unique_ptr<Xls::CSubstream>> substreams;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> spans;
        const std::uint32_t start = 0;
        substreams.push_back(std::make_unique<Xls::CSubstream>(u"Globals"));
        Xls::Load::ReadGlobals(in.Wrapper(), *substreams.back());
        spans.push_back({start, in.Wrapper().Tell()});
        std::vector<std::uint32_t> worksheets;
        // The positions are gathered before any sheet is read, since reading one moves the stream.
        // Entries with another dt are left out because ReadWorksheet is the reader used for all of
        // them below.
        for (const Xls::Records::Ptr& record : substreams[0]->All())
            if (const auto* sheet = Xls::Records::Cast<Xls::Records::CBoundSheet8>(record.Get()); sheet && sheet->dt == 0)
                worksheets.push_back(sheet->lbPlyPos);
        for (const std::uint32_t position : worksheets) {
            in.Wrapper().Seek(position);
            substreams.push_back(std::make_unique<Xls::CSubstream>(u"Worksheet"));
            Xls::Load::ReadWorksheet(in.Wrapper(), *substreams.back());
            spans.push_back({position, in.Wrapper().Tell()});
        }
        // Without a worksheet the comparison below would cover the globals alone and still pass.
        ASSERT_GT(substreams.size(), 1u) << name;
        std::size_t formulas = 0;
        for (std::size_t i = 0; i < substreams.size(); ++i) {
            CMemoryStream out;
            for (const Xls::Records::Ptr& record : substreams[i]->All()) {
                Xls::Save::WriteRecord(out.Wrapper(), *record);
                // Each comparison counts as 0 or 1, so the sum grows by one for a record with any
                // of the four ids.
                formulas += record->id == 0x0006 || record->id == 0x0221 || record->id == 0x04BC || record->id == 24;
            }
            // Substreams and spans are filled in step, so index i means the same substream in
            // both. The span ends where the reader stopped, which makes a record dropped while
            // reading show up as missing bytes.
            const Bytes expected(original.begin() + spans[i].first, original.begin() + spans[i].second);
            EXPECT_EQ(out.Contents(), expected) << name << " substream " << i;
        }
        if (std::string(name) == "formulas.xls") {
            EXPECT_GT(formulas, 40u);
        }
    }
}

// With DyZero set the hidden height is written: 300 is 0x012C, stored as 0x2C 0x01. The other
// height, 255, does not appear in the record at all.
TEST(XlsRecordWriters, DefaultRowHeightWritesTheHeightItsFlagSelects)
{
    Xls::Records::CDefaultRowHeight record;
    record.flags = Xls::Records::CDefaultRowHeight::DyZero;
    record.miyRw = 255;
    record.miyRwHidden = 300;
    CMemoryStream out;
    Xls::Save::WriteRecord(out.Wrapper(), record);
    EXPECT_EQ(out.Contents(), (Bytes{0x25, 0x02, 4, 0, 0x02, 0, 0x2C, 0x01}));
}

} // namespace
