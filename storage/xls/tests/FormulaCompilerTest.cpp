// Formula text compiled to BIFF8 tokens for the save: the tokens of each
// hook, the jump tokens of IF and CHOOSE, PtgMemFunc, token classes and the
// volatile mark, checked on the bytes written.
#include "storage/xls/tests/XlsLoadSupport.h"

#include "storage/xls/fuzz/CompileFuzzBody.h"

#include "foundation/Assert.h"
#include "foundation/Utf.h"
#include "model/Application.h"
#include "model/Factory.h"
#include "model/Names.h"
#include "model/Book.h"
#include "storage/xls/BookRecords.h"
#include "storage/xls/FormulaCompiler.h"
#include "storage/xls/FormulaReader.h"
#include "storage/xls/FormulaWriter.h"
#include "storage/xls/GlobalsRewrite.h"
#include "storage/xls/LinkRecords.h"

#include <gtest/gtest.h>

namespace {

using namespace XlsTesting;
namespace Tok = Xls::Structures::Ptg;

Bytes CompilerSupBook(std::uint16_t sheets)
{
    return Record(430, Words({sheets, 0x0401}));
}

Bytes CompilerAddinName(const std::string& name)
{
    Bytes body = {0, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(name.size()), 0};
    body.insert(body.end(), name.begin(), name.end());
    body.insert(body.end(), {0x02, 0x00, 0x1C, 0x17});
    return Record(35, body);
}

Bytes CompilerExternSheet()
{
    return Record(23, Words({1, 0, 0, 0}));
}

class XlsFormulaCompile : public CXlsBookFixture {
protected:
    // A book of the sheets One, Two and Three (ids 1-3), an add-in link
    // holding MYFUNC when asked, and the save's XTI table made from it.
    void Open(bool addin = false, const Bytes& links = {})
    {
        CBookParts parts;
        parts.sheets = Join({BoundSheet("One"), BoundSheet("Two"), BoundSheet("Three"), CompilerSupBook(3),
                             addin ? Join({Record(430, Words({0, 0x3A01})), CompilerAddinName("MYFUNC")}) : Bytes{},
                             links, CompilerExternSheet()});
        ASSERT_EQ(Load(parts.Globals(), book), u"");
        context = {};
        context.book = book.Get();
        auto* rrTabId = new Xls::Records::CRRTabId;
        rrTabId->sheetIds = {1, 2, 3};
        context.rrTabId = Xls::Records::Ptr(rrTabId);
        Xls::Save::AppendExternalReferences(context, globals);
    }
    void SetUp() override { Open(); }

    Xls::Structures::ParsedFormula Compile(const std::u16string& text, bool shared = false,
                                           _st_origin origin = {1, 0, 0})
    {
        Xls::Structures::ParsedFormula formula;
        Xls::Save::CompileFormula(text, context, origin, formula, shared, false);
        return formula;
    }
    // The tokens of a defined name's formula (origin: the name 1).
    Bytes NameTokens(const std::u16string& text)
    {
        Xls::Structures::ParsedFormula formula;
        Xls::Save::CompileFormula(text, context, _st_origin(_st_origin::NoSheet, _st_point::None, 1), formula, false,
                                  true);
        CMemoryStream memory;
        Xls::Save::WriteRgce(memory.Wrapper(), formula.rgce);
        return memory.Contents();
    }
    Bytes Tokens(const std::u16string& text, bool shared = false)
    {
        CMemoryStream memory;
        Xls::Save::WriteRgce(memory.Wrapper(), Compile(text, shared).rgce);
        return memory.Contents();
    }

    Spreadsheet::SharedPtr<Spreadsheet::Book> book;
    Xls::Save::CContext context;
    Xls::CSubstream globals{u"Globals"};
};

Bytes Num(double value)
{
    Bytes bytes{0x1F};
    const auto* raw = reinterpret_cast<const std::uint8_t*>(&value);
    bytes.insert(bytes.end(), raw, raw + 8);
    return bytes;
}

TEST_F(XlsFormulaCompile, HooksGiveTheirTokens)
{
    const Bytes a1 = {0x44, 0, 0, 0, 0xC0}, b1 = {0x44, 0, 0, 1, 0xC0}, c1 = {0x44, 0, 0, 2, 0xC0};
    const struct {
        std::u16string text;
        Bytes tokens;
    } cases[] = {
        {u"=", {}},
        {u"", {}},
        {u"=65535", {0x1E, 0xFF, 0xFF}},
        {u"=65536", Num(65536)},
        {u"=2.5", Num(2.5)},
        {u"=-3", {0x1E, 3, 0, 0x13}},
        {u"=SUM(A1:B2)", {0x25, 0, 0, 1, 0, 0, 0xC0, 1, 0xC0, 0x19, 0x10, 0, 0}},
        {u"=SUM(A1,B1)", {0x24, 0, 0, 0, 0xC0, 0x24, 0, 0, 1, 0xC0, 0x42, 2, 4, 0}},
        {u"=A1+B1+C1", Join({a1, b1, c1, {0x03, 0x03}})},
        // Runs of "-" evaluate from the left, as the engine computes them.
        {u"=10-4-3", {0x1E, 10, 0, 0x1E, 4, 0, 0x04, 0x1E, 3, 0, 0x04}},
        {u"=2^3^2", {0x1E, 2, 0, 0x1E, 3, 0, 0x07, 0x1E, 2, 0, 0x07}},
        {u"=\"ab\"&TRUE&#N/A", {0x17, 2, 0, 'a', 'b', 0x1D, 1, 0x08, 0x1C, 0x2A, 0x08}},
        {u"=(A1)%", Join({a1, {0x15, 0x14}})},
        {u"=A1<>1", Join({a1, {0x1E, 1, 0, 0x0E}})},
        {u"=Two!B2", {0x5A, 1, 0, 1, 0, 1, 0xC0}},
        {u"=Three!$A$1:$B$3", {0x5B, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0}},
        {u"=SUM(A:A)", {0x25, 0, 0, 0xFF, 0xFF, 0, 0xC0, 0, 0xC0, 0x19, 0x10, 0, 0}},
        {u"=ABS(A1)", Join({a1, {0x41, 24, 0}})},
        // A union and an intersection take references.
        {u"=SUM((A1,B1))", {0x24, 0, 0, 0, 0xC0, 0x24, 0, 0, 1, 0xC0, 0x10, 0x15, 0x19, 0x10, 0, 0}},
        {u"=SUM(A1:B2 B1:C3)",
         {0x25, 0, 0, 1, 0, 0, 0xC0, 1, 0xC0, 0x25, 0, 0, 2, 0, 1, 0xC0, 2, 0xC0, 0x0F, 0x19, 0x10, 0, 0}},
        // SUM's argument stays a reference; under "+" a reference is a value.
        {u"=A1+1", Join({a1, {0x1E, 1, 0, 0x03}})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Tokens(c.text), c.tokens) << Utils::ToUtf8(c.text);
}

TEST_F(XlsFormulaCompile, SharedFormulasWriteRelativeReferencesAsOffsets)
{
    EXPECT_EQ(Tokens(u"=B2", true), (Bytes{0x4C, 1, 0, 1, 0xC0}));
    EXPECT_EQ(Tokens(u"=$B$2", true), (Bytes{0x44, 1, 0, 1, 0}));
    EXPECT_EQ(Tokens(u"=SUM($A1:B$2)", true), (Bytes{0x2D, 0, 0, 1, 0, 0, 0x80, 1, 0x40, 0x19, 0x10, 0, 0}));
    // Offsets before the origin wrap: row -1 is 0xFFFF, column -1 0xFF.
    CMemoryStream memory;
    Xls::Save::WriteRgce(memory.Wrapper(), Compile(u"=A1", true, {1, 4, 3}).rgce);
    EXPECT_EQ(memory.Contents(), (Bytes{0x4C, 0xFC, 0xFF, 0xFD, 0xC0}));
}

// A whole row names no column in its text and a whole column no row. In a
// name, absolute unless written relative, the part not written is absolute:
// "$2:$3" is all absolute, as other readers take a print area or titles;
// a cell formula keeps that part relative ("=SUM(A:A)" in the test above).
TEST_F(XlsFormulaCompile, WholeLinesOfNamesAreAbsoluteInThePartNotWritten)
{
    const struct {
        std::u16string text;
        Bytes name, cell;
    } cases[] = {
        // PtgArea3d of the sheet Two (XTI 1): rows 1-2, columns A-IV.
        {u"=Two!$2:$3", {0x3B, 1, 0, 1, 0, 2, 0, 0, 0x00, 0xFF, 0x00}, {0x5B, 1, 0, 1, 0, 2, 0, 0, 0x40, 0xFF, 0x40}},
        {u"=Two!2:3", {0x3B, 1, 0, 1, 0, 2, 0, 0, 0x80, 0xFF, 0x80}, {0x5B, 1, 0, 1, 0, 2, 0, 0, 0xC0, 0xFF, 0xC0}},
        // Columns B-C, rows 1-65536.
        {u"=Two!$B:$C", {0x3B, 1, 0, 0, 0, 0xFF, 0xFF, 1, 0x00, 2, 0x00},
         {0x5B, 1, 0, 0, 0, 0xFF, 0xFF, 1, 0x80, 2, 0x80}},
        {u"=Two!B:C", {0x3B, 1, 0, 0, 0, 0xFF, 0xFF, 1, 0x40, 2, 0x40}, {0x5B, 1, 0, 0, 0, 0xFF, 0xFF, 1, 0xC0, 2, 0xC0}},
        // Not a whole line: the flags as written, in both.
        {u"=Two!A$2:$B3", {0x3B, 1, 0, 1, 0, 2, 0, 0, 0x40, 1, 0x80}, {0x5B, 1, 0, 1, 0, 2, 0, 0, 0x40, 1, 0x80}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utils::ToUtf8(c.text));
        EXPECT_EQ(NameTokens(c.text), c.name);
        EXPECT_EQ(Tokens(c.text), c.cell);
    }
}

TEST_F(XlsFormulaCompile, UserFunctionsCallThroughTheirName)
{
    // No link holds the name: PtgNameX 0, 0 before the arguments, in
    // reference class like the names of every call.
    EXPECT_EQ(Tokens(u"=MYFUNC(1)"), (Bytes{0x39, 0, 0, 0, 0, 0, 0, 0x1E, 1, 0, 0x42, 2, 0xFF, 0}));
    Open(true);
    // The add-in link's XTI (after the three sheets) and its first name.
    EXPECT_EQ(Tokens(u"=myfunc(1,2)"),
              (Bytes{0x39, 3, 0, 1, 0, 0, 0, 0x1E, 1, 0, 0x1E, 2, 0, 0x42, 3, 0xFF, 0}));
}

// Prices.xls with the sheet Rates and the names Other (of the book), Local
// (of Rates) and Rate (of the book).
Bytes CompilerPricesLink()
{
    const std::string path = "\x01Prices.xls";
    Bytes supBook = Words({1, static_cast<std::uint16_t>(path.size())});
    supBook.push_back(0);
    supBook.insert(supBook.end(), path.begin(), path.end());
    supBook.insert(supBook.end(), {5, 0, 0, 'R', 'a', 't', 'e', 's'});
    Bytes all = Record(430, supBook);
    for (const auto& [itab, name] : {std::pair<std::uint16_t, std::string>{0, "Other"}, {1, "Local"}, {0, "Rate"}}) {
        Bytes body = Words({0, itab, 0});
        body.push_back(static_cast<std::uint8_t>(name.size()));
        body.push_back(0);
        body.insert(body.end(), name.begin(), name.end());
        body.insert(body.end(), {2, 0, 0x1C, 0x17});
        all = Join({all, Record(35, body)});
    }
    return all;
}

// A name of another workbook is its link's ExternName, counted from 1,
// through the XTI entry of the link's SupBook (the one after the sheets').
TEST_F(XlsFormulaCompile, NamesOfOtherWorkbooksBecomeTheirNameX)
{
    Open(false, CompilerPricesLink());
    EXPECT_EQ(Tokens(u"=[1]!Rate*2"), (Bytes{0x59, 3, 0, 3, 0, 0, 0, 0x1E, 2, 0, 0x05}));
    EXPECT_EQ(Tokens(u"=SUM([1]!rate,1)"), (Bytes{0x39, 3, 0, 3, 0, 0, 0, 0x1E, 1, 0, 0x42, 2, 4, 0}));
    EXPECT_EQ(Tokens(u"=[1]!Other"), (Bytes{0x59, 3, 0, 1, 0, 0, 0}));
}

TEST_F(XlsFormulaCompile, ArrayConstantsKeepTheirElementsInRowOrder)
{
    const auto formula = Compile(u"={1,\"a\";TRUE,#N/A}");
    ASSERT_EQ(formula.rgce.size(), 1u);
    EXPECT_EQ(formula.rgce[0]->ptg, 0x60);
    ASSERT_EQ(formula.rgcb.size(), 1u);
    const auto* array = dynamic_cast<const Tok::Extra::Array*>(formula.rgcb[0].Get());
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->columns, 2);
    EXPECT_EQ(array->rows, 2u);
    ASSERT_EQ(array->elements.size(), 4u);
    std::vector<std::uint8_t> types;
    for (const auto& element : array->elements)
        types.push_back(element.item->type);
    EXPECT_EQ(types, (std::vector<std::uint8_t>{0x01, 0x02, 0x04, 0x10}));
    EXPECT_EQ(dynamic_cast<const Xls::Structures::Ser::Err&>(*array->elements[3].item).value, 0x2A);
    EXPECT_EQ(dynamic_cast<const Xls::Structures::Ser::Str&>(*array->elements[1].item).value.Text(), u"a");
}

TEST_F(XlsFormulaCompile, IfAndChooseGetTheirJumps)
{
    EXPECT_EQ(Tokens(u"=IF(A1>0,1,2)"), (Bytes{0x44, 0, 0, 0, 0xC0, 0x1E, 0, 0, 0x0D, 0x19, 0x02, 7, 0, 0x1E, 1, 0,
                                               0x19, 0x08, 10, 0, 0x1E, 2, 0, 0x19, 0x08, 3, 0, 0x42, 3, 1, 0}));
    // One argument: the IF jump alone, over the IF token.
    EXPECT_EQ(Tokens(u"=IF(A1)"), (Bytes{0x44, 0, 0, 0, 0xC0, 0x19, 0x02, 4, 0, 0x42, 1, 1, 0}));
    // CHOOSE: table entries 6, 6 + (5 + 4), 6 + both; each choice's goto
    // leads past the CHOOSE token.
    EXPECT_EQ(Tokens(u"=CHOOSE(2,A1,B1)"),
              (Bytes{0x1E, 2, 0, 0x19, 0x04, 2, 0, 6, 0, 15, 0, 24, 0, 0x24, 0, 0, 0, 0xC0, 0x19, 0x08, 12, 0,
                     0x24, 0, 0, 1, 0xC0, 0x19, 0x08, 3, 0, 0x42, 3, 100, 0}));
    // A formula without IF or CHOOSE gets no jumps.
    EXPECT_EQ(Tokens(u"=MAX(1,2)"), (Bytes{0x1E, 1, 0, 0x1E, 2, 0, 0x42, 2, 7, 0}));
}

TEST_F(XlsFormulaCompile, RangeExpressionsGetMemFuncAndJumpsStayRight)
{
    const Bytes a1 = {0x24, 0, 0, 0, 0xC0};
    const Bytes offset = {0x1E, 1, 0, 0x1E, 1, 0, 0x22, 3, 78, 0};
    const Bytes semi = {0x19, 0x01, 0, 0}; // OFFSET is volatile
    // MemFunc's cce covers both operands and the range operator.
    EXPECT_EQ(Tokens(u"=SUM(A1:OFFSET(A1,1,1))"), Join({semi, {0x29, 21, 0}, a1, a1, offset, {0x11, 0x19, 0x10, 0, 0}}));
    // In IF's second argument the IF jump grows by the 3 bytes inserted.
    EXPECT_EQ(Tokens(u"=IF(1,A1:OFFSET(A1,1,1),2)"),
              Join({semi, {0x1E, 1, 0, 0x19, 0x02, 28, 0, 0x29, 21, 0}, a1, a1, offset,
                    {0x11, 0x19, 0x08, 10, 0, 0x1E, 2, 0, 0x19, 0x08, 3, 0, 0x42, 3, 1, 0}}));
    // In CHOOSE's first choice every later table entry moves by 3, the
    // first (the choice's start) does not.
    const auto choose = Compile(u"=CHOOSE(1,A1:OFFSET(A1,1,1),2)");
    const auto* table = Tok::Cast<Tok::AttrChoose>(choose.rgce[2].Get());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->offsets, (std::vector<std::uint16_t>{6, 6 + 28, 6 + 28 + 7}));
}

TEST_F(XlsFormulaCompile, VolatileCallsAreMarkedFirst)
{
    const Bytes semi = {0x19, 0x01, 0, 0};
    for (const char16_t* text : {u"=RAND()", u"=OFFSET(A1,1,1)", u"=INDIRECT(B1)", u"=1+RAND()"}) {
        const Bytes tokens = Tokens(text);
        EXPECT_EQ(Bytes(tokens.begin(), tokens.begin() + 4), semi) << Utils::ToUtf8(text);
    }
    for (const char16_t* text : {u"=SUM(A1)", u"=NOW()"})
        EXPECT_NE(Tokens(text).front(), 0x19) << Utils::ToUtf8(text);
}

TEST_F(XlsFormulaCompile, WhatTheFileCannotHoldFailsNamingTheReason)
{
    const std::u16string longText = u"=\"" + std::u16string(256, u'x') + u"\"";
    const struct {
        std::u16string text;
        std::u16string message;
    } cases[] = {
        {longText, u"A text constant of a formula is longer than 255 characters."},
        {u"=IF(1,2,3,4)", u"ControlTokens::Process: IF takes at most 3 arguments"},
        {u"=IV1+IW1", u"A formula refers to a cell past row 65536 or column IV."},
        {u"=A65537", u"A formula refers to a cell past row 65536 or column IV."},
        {u"=SUM(1,", u"The formula '=SUM(1,' cannot be read."},
        // A fixed function's token carries no count: the wrong count would
        // make later tokens the arguments of the wrong call.
        {u"=IF(B1,MID(B1:B3))", u"The function MID is given 1 argument(s); this format holds it only with 3."},
        {u"=ROUND(1,2,3)+1", u"The function ROUND is given 3 argument(s); this format holds it only with 2."},
        {u"=PI(1)", u"The function PI is given 1 argument(s); this format holds it only with 0."},
        // The optional significance and mode this program's CEILING and
        // FLOOR take have no place in the file's two-argument tokens.
        {u"=CEILING(2.5)", u"The function CEILING is given 1 argument(s); this format holds it only with 2."},
        {u"=FLOOR(-2.5,2,1)", u"The function FLOOR is given 3 argument(s); this format holds it only with 2."},
    };
    for (const auto& c : cases) {
        try {
            Compile(c.text);
            ADD_FAILURE() << Utils::ToUtf8(c.text);
        } catch (const CAssertException& failed) {
            EXPECT_EQ(failed.Message(), c.message);
        }
    }
    // The last cell of the file still fits.
    EXPECT_EQ(Tokens(u"=$IV$65536"), (Bytes{0x44, 0xFF, 0xFF, 0xFF, 0}));
}

TEST_F(XlsFormulaCompile, SheetsOutsideTheSaveAndErrorsGiveErrorReferences)
{
    context.xtiBySheet.erase(3); // Three is not saved
    EXPECT_EQ(Tokens(u"=Three!A1"), (Bytes{0x5C, 0xFF, 0xFF, 0, 0, 0, 0}));
    EXPECT_EQ(Tokens(u"=SUM(Three!A1:B2)"), (Bytes{0x3D, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0x19, 0x10, 0, 0}));
    EXPECT_EQ(Tokens(u"=#REF!"), (Bytes{0x1C, 0x17}));
}

// A name the save writes a record for is its record's position; one it
// writes none for (a print area cleared) is #NAME?, never its identifier,
// which would be another record's position. A name that is its own
// formula is a name of the whole book through the book's own XTI entry,
// added once.
TEST_F(XlsFormulaCompile, NamesArePositionsOfTheRecordsWritten)
{
    auto name = Spreadsheet::SharedPtr<Spreadsheet::DefinedName>::Adopt(
        Spreadsheet::Application::Instance().GetFactory().CreateDefinedName(book->NewNameId()));
    name->SetName(u"Rate");
    const std::uint16_t id = name->Identifier();
    book->GetNames().Add(name);
    name->SetFormula(u"=Rate");
    ASSERT_NE(id, 2);
    EXPECT_EQ(Tokens(u"=Rate*2"), (Bytes{0x1C, 0x1D, 0x1E, 2, 0, 0x05}));
    context.lblByName[id] = 2;
    EXPECT_EQ(Tokens(u"=Rate*2"), (Bytes{0x43, 2, 0, 0, 0, 0x1E, 2, 0, 0x05}));

    const std::size_t entries = Xls::Records::Cast<Xls::Records::CExternSheet>(context.externSheet.Get())->rgXTI.size();
    for (int twice = 0; twice < 2; ++twice) {
        Xls::Structures::ParsedFormula formula;
        Xls::Save::CompileFormula(u"=Rate", context, _st_origin(_st_origin::NoSheet, _st_point::None, id), formula,
                                  false, true);
        CMemoryStream memory;
        Xls::Save::WriteRgce(memory.Wrapper(), formula.rgce);
        EXPECT_EQ(memory.Contents(), (Bytes{0x39, static_cast<std::uint8_t>(entries), 0, 2, 0, 0, 0}));
    }
    const auto& table = Xls::Records::Cast<Xls::Records::CExternSheet>(context.externSheet.Get())->rgXTI;
    ASSERT_EQ(table.size(), entries + 1);
    EXPECT_EQ(table.back().iSupBook, 0);
    EXPECT_EQ(table.back().itabFirst, 0xFFFE);
    EXPECT_EQ(table.back().itabLast, 0xFFFE);
}

} // namespace

namespace {

// Texts mutated at random through the fuzz target's body: each compiles or
// fails with CAssertException, and what compiles reads back with its jumps
// on token boundaries (the body aborts otherwise).
TEST_F(XlsFormulaCompile, MutatedTextsCompileOrFailCleanly)
{
    XlsCompileFuzz::CWorld world;
    const std::string seeds[] = {
        "=IF(A1>0,1,2)", "=CHOOSE(2,A1:OFFSET(A1,1,1),IF(B1,SUM(B1:B3)))",
        "=SUM('Data 1'!A1:B2)+{1,\"a\";TRUE,#N/A}", "=MYFUNC(1)-2-3^2%&\"x\"", "=INDEX((A1:B2,C3),1,1) A:A 5:5",
        "=IF(IF(A1,B1:OFFSET(B1,1,1)),CHOOSE(1,2,3),-(4))"};
    const std::string alphabet = "=()(),,;:!$&+-*/^%<>{}\"' AB1209IFCHOOSESUMOFFSET#N/A.E";
    std::uint32_t state = 12345;
    auto next = [&state]() {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    };
    for (const std::string& seed : seeds)
        XlsCompileFuzz::Run(world, reinterpret_cast<const std::uint8_t*>(seed.data()), seed.size());
    for (int round = 0; round < 1500; ++round) {
        std::string text = seeds[next() % std::size(seeds)];
        for (unsigned edits = 1 + next() % 4; edits > 0; --edits) {
            const std::size_t at = next() % (text.size() + 1);
            switch (next() % 3) {
            case 0: text.insert(at, 1, alphabet[next() % alphabet.size()]); break;
            case 1:
                if (at < text.size())
                    text.erase(at, 1);
                break;
            default:
                if (at < text.size())
                    text[at] = alphabet[next() % alphabet.size()];
                break;
            }
        }
        XlsCompileFuzz::Run(world, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    }
}

} // namespace
