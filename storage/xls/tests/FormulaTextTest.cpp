// Formula text from tokens, against a book of two sheets whose globals hold
// RRTabId, three SupBooks (the book itself, other.xls with sheets S1 and S2,
// and an add-in with MYFUNC) and an ExternSheet.

#include "storage/xls/tests/XlsLoadSupport.h"

#include "foundation/Assert.h"
#include "model/Factory.h"
#include "model/Names.h"
#include "model/Sheet.h"
#include "storage/xls/BookLinksLoad.h"
#include "storage/xls/BookRecords.h"
#include "storage/xls/FormulaBytes.h"
#include "storage/xls/FormulaReader.h"
#include "storage/xls/FormulaText.h"
#include "storage/xls/LinkRecords.h"
#include "storage/xls/LoadContext.h"

#include <gtest/gtest.h>

namespace {

using namespace XlsTesting;
using Xls::Structures::XTI;

class XlsFormulaText : public CXlsBookFixture {
protected:
    XlsFormulaText() : book(NewBook()), context(*book), globals(u"Globals")
    {
        for (const std::uint16_t index : {std::uint16_t{1}, std::uint16_t{2}}) {
            auto sheet = Spreadsheet::SharedPtr<Spreadsheet::Sheet>::Adopt(
                Spreadsheet::Factory::Current().CreateDatasheet(book.Get(), index));
            sheet->SetName(index == 1 ? u"Data" : u"Data 1");
            book->GetSheets().Add(sheet.Get());
        }
        auto total = Spreadsheet::SharedPtr<Spreadsheet::DefinedName>::Adopt(
            Spreadsheet::Factory::Current().CreateDefinedName(1));
        total->SetName(u"Total");
        book->GetNames().Add(total);

        // The file's sheet list, as the open gives it: each entry of the
        // book's own sheet table is read against its length.
        for (const char16_t* name : {u"Data", u"Data 1"}) {
            auto* listed = new Xls::Records::CBoundSheet8;
            listed->stName = Xls::CXlString::FromText(name, 255);
            globals.Append(Xls::Records::Ptr(listed));
            context.boundSheets.push_back(listed);
        }
        auto* rrTabId = new Xls::Records::CRRTabId;
        rrTabId->sheetIds = {1, 2};
        globals.Append(Xls::Records::Ptr(rrTabId));
        auto* self = new Xls::Records::CSupBook;
        self->cch = Xls::Records::CSupBook::Self;
        self->ctab = 2;
        auto* other = new Xls::Records::CSupBook;
        other->virtPath = Xls::CXlString::FromText(u"\x01other.xls", 255);
        other->cch = other->virtPath.count;
        other->ctab = 2;
        other->rgst = {Xls::CXlString::FromText(u"S1", 255), Xls::CXlString::FromText(u"S2", 255)};
        // Names of other.xls: Rate of the whole book, Local of its sheet S2.
        auto* rate = new Xls::Records::CExternName;
        rate->name = Xls::CXlString::FromText(u"Rate", 255);
        auto* local = new Xls::Records::CExternName;
        local->name = Xls::CXlString::FromText(u"Local", 255);
        local->itab = 2;
        other->externNames = {rate, local};
        auto* addin = new Xls::Records::CSupBook;
        addin->cch = Xls::Records::CSupBook::Addin;
        auto* myfunc = new Xls::Records::CExternName;
        myfunc->addin = true;
        myfunc->name = Xls::CXlString::FromText(u"MYFUNC", 255);
        addin->externNames.push_back(myfunc);
        auto* externSheet = new Xls::Records::CExternSheet;
        externSheet->rgXTI = {XTI{0, 0, 0}, XTI{0, 1, 1}, XTI{1, 1, 1}, XTI{0, 0xFFFF, 0xFFFF},
                              XTI{2, 0xFFFE, 0xFFFE}, XTI{1, 0xFFFE, 0xFFFE}};
        for (Xls::Records::CRecord* record :
             std::initializer_list<Xls::Records::CRecord*>{self, other, rate, local, addin, myfunc, externSheet})
            globals.Append(Xls::Records::Ptr(record));
        context.rrTabId = rrTabId;
        context.externSheet = externSheet;
        context.supBooks = {self, other, addin};
        context.path = u"/data/book.xls";
        Xls::Load::ExternalLinks(context, globals);
    }

    std::u16string Text(const Bytes& tokens, const Bytes& extra = {}, _st_ref origin = _st_ref(1, 0, 0))
    {
        Bytes all = tokens;
        all.insert(all.end(), extra.begin(), extra.end());
        CMemoryStream memory(all);
        Xls::Structures::ParsedFormula formula;
        formula.rgce = Xls::Load::ReadRgce(memory.Wrapper(), static_cast<std::uint16_t>(tokens.size()));
        formula.rgcb = Xls::Load::ReadRgcb(memory.Wrapper(), formula.rgce);
        return Xls::Load::Formulas::ToText(formula, origin, context);
    }
    std::u16string Failure(const Bytes& tokens)
    {
        try {
            Text(tokens);
        } catch (const CAssertException& failed) {
            return failed.Message();
        }
        return u"no failure";
    }

    Spreadsheet::SharedPtr<Spreadsheet::Book> book;
    Xls::Load::CContext context;
    Xls::CSubstream globals;
};

const Bytes kA1 = {0x24, 0, 0, 0, 0xC0};
const Bytes kB1 = {0x24, 0, 0, 1, 0xC0};

Bytes NumToken(double value)
{
    Bytes token = {0x1F};
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
    token.insert(token.end(), bytes, bytes + 8);
    return token;
}

Bytes Cat(std::initializer_list<Bytes> parts)
{
    return Join(parts);
}

TEST_F(XlsFormulaText, TokensGiveTheirText)
{
    const Bytes two = {0x1E, 2, 0}, three = {0x1E, 3, 0}, four = {0x1E, 4, 0};
    const struct {
        Bytes tokens;
        std::u16string text;
        _st_ref origin = _st_ref(1, 0, 0);
    } cases[] = {
        {kA1, u"A1"},
        {{0x24, 0, 0, 0, 0}, u"$A$1"},
        {{0x25, 2, 0, 4, 0, 1, 0x80, 3, 0x40}, u"$B3:D$5"},
        {Cat({two, three, {0x05}, four, {0x03}}), u"2*3+4"},
        {Cat({two, three, four, {0x03}, {0x05}}), u"2*3+4"},
        {Cat({two, three, {0x03}, {0x15}, four, {0x05}}), u"(2+3)*4"},
        {Cat({kA1, {0x1E, 1, 0}, {0x16}, {0x42, 3, 1, 0}}), u"IF(A1,1,)"},
        {Cat({two, three, four, {0x41, 65, 0}}), u"DATE(2,3,4)"},
        {{0x41, 221, 0}, u"TODAY()"},
        {{0x2C, 0xFF, 0xFF, 0, 0xC0}, u"A5", _st_ref(1, 5, 0)},
        {{0x2C, 0, 0, 0, 0xC0}, u"A40001", _st_ref(1, 40000, 0)},
        {{0x2C, 0, 0, 0, 0xC0}, u"GS1", _st_ref(1, 0, 200)},
        {{0x3A, 1, 0, 1, 0, 1, 0xC0}, u"'Data 1'!B2"},
        {{0x3A, 0, 0, 1, 0, 1, 0xC0}, u"Data!B2"},
        // S2 reads as a cell reference, so the sheet name is quoted.
        {{0x3A, 2, 0, 0, 0, 0, 0xC0}, u"[1]'S2'!A1"},
        {{0x3A, 3, 0, 0, 0, 0, 0xC0}, u"#REF!"},
        {{0x3C, 0, 0, 0, 0, 0, 0}, u"'Data'!#REF!"},
        {{0x3D, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, u"Data!#REF!"},
        {{0x23, 1, 0, 0, 0}, u"Total"},
        {{0x39, 4, 0, 0xFF, 0xFF, 0xFF, 0xFF}, u"#NAME?"},
        {Cat({{0x39, 4, 0, 1, 0, 0, 0}, kA1, kB1, {0x42, 3, 0xFF, 0}}), u"MYFUNC(A1,B1)"},
        // A name of another workbook reads through its link; one of a sheet
        // of that book, or one called as a function, by the book's path.
        {{0x39, 5, 0, 1, 0, 0, 0}, u"[1]!Rate"},
        {Cat({{0x39, 5, 0, 1, 0, 0, 0}, {0x1E, 2, 0}, {0x05}}), u"[1]!Rate*2"},
        {Cat({{0x39, 5, 0, 1, 0, 0, 0}, {0x1E, 1, 0}, {0x42, 2, 4, 0}}), u"SUM([1]!Rate,1)"},
        {{0x39, 5, 0, 2, 0, 0, 0}, u"'/data/other.xls'!Local"},
        {Cat({{0x39, 5, 0, 1, 0, 0, 0}, kA1, {0x42, 2, 0xFF, 0}}), u"'/data/other.xls'!Rate(A1)"},
        {Cat({{0x39, 5, 0, 1, 0, 0, 0}, {0x39, 5, 0, 1, 0, 0, 0}, {0x42, 2, 0xFF, 0}}),
         u"'/data/other.xls'!Rate([1]!Rate)"},
        {{0x17, 3, 0, '5', '"', 'x'}, u"\"5\"\"x\""},
        {{0x1C, 0x07}, u"#div/0!"},
        {{0x1D, 1}, u"TRUE"},
        {Cat({kA1, kB1, {0x11}, {0x19, 0x10, 0, 0}}), u"SUM(A1:B1)"},
        {Cat({kA1, {0x14}, {0x13}}), u"-A1%"},
        {Cat({kA1, kB1, {0x0E}}), u"A1<>B1"},
        // The intersection operator is a space.
        {Cat({{0x25, 0, 0, 1, 0, 0, 0xC0, 1, 0xC0}, {0x25, 0, 0, 1, 0, 2, 0xC0, 3, 0xC0}, {0x0F}}), u"A1:B2 C1:D2"},
        {{}, u""},
        // The shortest text that reads back as the same number.
        {NumToken(0.1234567), u"0.1234567"},
        {NumToken(1E-7), u"1E-07"},
        {NumToken(0.5), u"0.5"},
        // A token that takes more operands than were pushed: no text.
        {{0x42, 30, 4, 0}, u""},
        {Cat({two, {0x03}}), u""},
        // Bit 7 of a FuncVar count is the prompt flag.
        {Cat({two, three, {0x42, 0x82, 4, 0}}), u"SUM(2,3)"},
        // A command-equivalent function gives an empty piece.
        {{0x42, 0, 0x10, 0x80}, u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(c.tokens, {}, c.origin), c.text) << testing::PrintToString(c.tokens);
}

TEST_F(XlsFormulaText, ArrayConstantsShowTheirElements)
{
    Bytes extra = {0x01, 0x01, 0x00};
    for (const double v : {1.0, 2.5}) {
        extra.push_back(0x01);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&v);
        extra.insert(extra.end(), bytes, bytes + 8);
    }
    extra.insert(extra.end(), {0x02, 2, 0, 0, 'a', '"'});
    extra.insert(extra.end(), {0x10, 0x07, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(Text({0x60, 0, 0, 0, 0, 0, 0, 0}, extra), u"{1,2.5;\"a\"\"\",#div/0!}");
}

// An element of unknown type is its type byte alone, so an array of them
// may end the formula with fewer bytes than typed elements would need. The
// token reader and the load's byte writer must both read it, whether or not
// more bytes follow.
TEST_F(XlsFormulaText, ArraysOfUntypedElementsReadAlikeOnBothPaths)
{
    const Bytes tokens = {0x20, 0, 0, 0, 0, 0, 0, 0};
    const Bytes extra = {0x01, 0x00, 0x00, 0x03, 0x03};
    EXPECT_EQ(Text(tokens, extra), u"{,}");
    for (const Bytes& after : {Bytes{}, Bytes{0, 0, 0, 0, 0, 0}}) {
        Bytes body = Join({{static_cast<std::uint8_t>(tokens.size()), 0}, tokens, extra, after});
        Xls::Load::Formulas::CFormulaBytes bytes;
        ASSERT_TRUE(Xls::Load::Formulas::ScanWithCce(body.data(), body.data() + body.size(), bytes));
        Xls::Load::Formulas::CTextWriter writer;
        const std::u16string* text = writer.Write(bytes, _st_ref(1, 0, 0), context);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(*text, u"{,}") << after.size() << " bytes after";
    }
}

TEST_F(XlsFormulaText, ExternalNameFaultsFailWithTheirMessages)
{
    EXPECT_EQ(Failure({0x39, 5, 0, 3, 0, 0, 0}), u"Ptg::NameX: ExternName record is missed");
    EXPECT_EQ(Failure(Cat({{0x39, 4, 0, 1, 0, 0, 0}, {0x42, 0, 0xFF, 0}})),
              u"FuncVar: Invalid number of parameters in the User Defined item");
    context.externSheet = nullptr;
    EXPECT_EQ(Failure({0x39, 4, 0, 1, 0, 0, 0}), u"Ptg::NameX: ExternSheet record is missed.");
    // Without ExternSheet a 3-D reference names no sheet.
    EXPECT_EQ(Text({0x3A, 1, 0, 1, 0, 1, 0xC0}), u"B2");
}

} // namespace
