/*
 * Checks how reference text turns into _st_ref values and back into text, using a book with two
 * sheets. Tests add tables, names, external links or sheet names as needed, parse through the
 * fixture's Parse, and compare with references built by Area, RefError, MakeTable or MakeName. A
 * default _st_ref is the expected result for text that gives no reference, while a missing sheet
 * in the book itself gives an area with an error sheet. The later tests change the book between
 * parses, then feed in generated text without checking what it means.
 */
#include "workbook/BookImpl.h"
#include "workbook/ReferenceParser.h"

#include "workbook/tests/WorkbookTestSupport.h"

#include "foundation/Utf.h"
#include "model/Datasheet.h"
#include "model/Factory.h"
#include "model/HyperlinkExternalLinks.h"
#include "model/Names.h"
#include "model/Table.h"

namespace WorkbookTest {

using Parser = WbLib::CReferenceParser;

class ReferenceParsing : public CWorkbookFixture {
protected:
    ReferenceParsing()
        : sheet1(static_cast<Spreadsheet::Datasheet&>(AddSheet(u"Sheet1")))
        , sheet2(static_cast<Spreadsheet::Datasheet&>(AddSheet(u"Sheet2")))
        , impl(*WbLib::CBookImpl::Of(book.Get()))
    {
    }

    _st_ref Parse(std::u16string_view text, std::uint16_t sheet = 0) const { return impl.ParseReference(text, sheet); }

    // The id, not the name, is what a parsed table reference carries, so tests compare against the
    // number passed here. A1:B5 gives a header row and four data rows, and Col, added second, has
    // column index 1.
    Spreadsheet::Tables::Table& AddTable(Spreadsheet::Datasheet& sheet, const std::u16string& name, std::uint16_t id)
    {
        auto table = Spreadsheet::SharedPtr<Spreadsheet::Tables::Table>::Adopt(app->GetFactory().CreateTable());
        table->SetName(name);
        table->id = id;
        table->SetRange(u"A1:B5");
        table->SetOwner(&sheet);
        for (const char16_t* column : {u"Key", u"Col"}) {
            auto added = Spreadsheet::SharedPtr<Spreadsheet::Tables::Column>::Adopt(app->GetFactory().CreateTableColumn());
            added->SetName(column);
            table->GetColumns().Add(added);
        }
        sheet.GetTables().Insert(table);
        return *table;
    }
    // The name gets no value, so parsing it gives a name reference with this id; once a reference
    // is set as its value, parsing gives that reference instead.
    void AddName(Spreadsheet::Names& names, std::uint16_t id, const std::u16string& text)
    {
        auto name = Spreadsheet::SharedPtr<Spreadsheet::DefinedName>::Adopt(app->GetFactory().CreateDefinedName(id));
        name->SetName(text);
        names.Add(name);
    }
    // Without the last argument the area is fully relative; absolute bits are combined with the
    // area kind in the same flags byte.
    static _st_ref Area(std::uint16_t sheet, _st_range range, std::uint8_t absolute = 0)
    {
        _st_ref ref(sheet, range);
        ref.flags = static_cast<std::uint8_t>(_st_ref::KindArea | absolute);
        return ref;
    }
    // Keeps the area kind and the sheet but leaves the range at its default, so a broken reference
    // to a known sheet stays distinct from text that gives no reference.
    static _st_ref RefError(std::uint16_t sheet)
    {
        _st_ref ref;
        ref.flags = _st_ref::KindArea;
        ref.sheet = sheet;
        return ref;
    }

    // Members are initialised in declaration order, so Sheet1 is added first and has index 0, and
    // Sheet2 has index 1. The expected values rely on this; swapping the two declarations would
    // shift them.
    Spreadsheet::Datasheet& sheet1;
    Spreadsheet::Datasheet& sheet2;
    WbLib::CBookImpl& impl;
};


TEST(ReferenceTokens, QuotesBracketsAndTheErrorLiteral)
{
    // The quotes yield no token of their own, yet the brackets inside them still split: the eight
    // tokens are [, 1, ], My Sheet, !, A1, : and the error literal, which is recognised in lower
    // case too.
    const auto tokens = Parser::Tokenize(u"'[1]My Sheet'!A1:#ref!");
    ASSERT_EQ(tokens.size(), 8u);
    EXPECT_EQ(tokens[0].kind, Parser::Token::Open);
    EXPECT_EQ(tokens[1].text, u"1");
    EXPECT_EQ(tokens[2].kind, Parser::Token::Close);
    EXPECT_EQ(tokens[3].kind, Parser::Token::SheetName);
    EXPECT_EQ(tokens[3].text, u"My Sheet");
    EXPECT_EQ(tokens[4].kind, Parser::Token::Bang);
    EXPECT_EQ(tokens[5].text, u"A1");
    EXPECT_EQ(tokens[6].kind, Parser::Token::Colon);
    EXPECT_EQ(tokens[7].kind, Parser::Token::RefError);
}

TEST_F(ReferenceParsing, AreasSheetsAndFailures)
{
    const std::uint8_t all = _st_ref::AllAbsolute;
    // Points are zero-based with the row first, so B3 is {2, 1}. Reversed ends are put in order:
    // C:A runs from column 0 to 2 over the full height. A lone letter or number is one cell, not a
    // whole column or row: B is B1 and 7 is A7. XFE1 lies one column past the last, XFD, and gives
    // no reference.
    const struct {
        std::u16string_view text;
        _st_ref expected;
    } cases[] = {
        {u"a1:c3", Parse(u"A1:C3")},
        {u"A1:C3", Area(0, _st_range({0, 0}, {2, 2}))},
        {u"$B$2", Area(0, _st_range({1, 1}), all)},
        {u"B2", Area(0, _st_range({1, 1}))},
        {u"C:A", Area(0, _st_range({0, 0}, {_st_range::LastRow, 2}))},
        {u"5:3", Area(0, _st_range({2, 0}, {4, _st_range::LastColumn}))},
        {u"B", Area(0, _st_range({0, 1}))},
        {u"7", Area(0, _st_range({6, 0}))},
        {u"XFD1048576", Area(0, _st_range({_st_range::LastRow, _st_range::LastColumn}))},
        {u"XFE1", _st_ref()},
        {u"Sheet2!B3", Area(1, _st_range({2, 1}))},
        {u"'Sheet2'!B3", Area(1, _st_range({2, 1}))},
        {u"Nope!A1", RefError(_st_ref::NoSheet)},
        {u"Sheet1!", RefError(0)},
        {u"Sheet1!#REF!", RefError(0)},
        {u"A1,B2", _st_ref()},
        {u"A1 B2", _st_ref()},
        {u"Sheet1 A1", _st_ref()},
        {u"Sheet1!A1:'Sheet2'!B2", _st_ref()},
        {u"Sheet1!A1:'Sheet1'!B2", Area(0, _st_range({0, 0}, {1, 1}))},
        {u"", _st_ref()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Parse(c.text), c.expected) << Utils::ToUtf8(c.text);
    // Dollar signs stand on the second corner alone, so the two flags of the last corner are set
    // and those of the first stay clear.
    EXPECT_EQ(Parse(u"A1:$C$3").Word(), _st_ref::KindArea | _st_ref::LastColumnAbsolute | _st_ref::LastRowAbsolute | 0xFF00);

    // Goes to the parser directly because the error text is kept there, while Parse returns just
    // the reference. The two ends name different sheets; the table above shows the same text
    // giving no reference.
    impl.ReferenceParser().Parse(u"Sheet1!A1:'Sheet2'!B2", Area(0, {}));
    EXPECT_EQ(impl.ReferenceParser().LastError(), u"3D references are not supported");
}

TEST_F(ReferenceParsing, QuotedSheetNamesWithSpaces)
{
    sheet2.SetName(u"My Sheet");
    EXPECT_EQ(Parse(u"'My Sheet'!A1"), Area(1, _st_range({0, 0})));
    std::vector<_st_ref> list;
    impl.ParseReferenceList(u"'My Sheet'!A1 B2,", list, 0);
    // The second entry comes from the empty text after the trailing comma: it is kept as an empty
    // reference, not dropped.
    EXPECT_EQ(list.size(), 2u); // the comma splits, so the space stays
    EXPECT_EQ(list[1], _st_ref());
}

TEST_F(ReferenceParsing, TheBooksOwnReferenceTextParsesBack)
{
    // Each name would be misread without quoting or escaping: apostrophes, a space, the look of an
    // R1C1 reference, digits alone, a bracket. The target is sheet 1 while both writing and
    // parsing start from sheet 0, so the round trip works only if the text carries the sheet name.
    for (const char16_t* name : {u"Bob's", u"'Quoted'", u"My Sheet", u"R2C3", u"2024", u"a]b"}) {
        sheet2.SetName(name);
        const _st_ref written = Area(1, _st_range({1, 1}));
        const std::u16string text = book->ReferenceText(written, 0);
        EXPECT_EQ(Parse(text), written) << Utils::ToUtf8(text);
    }
    sheet2.SetName(u"Bob's");
    // Inside quotes a doubled apostrophe stands for one, and the next line shows that letter case
    // in the sheet name is ignored.
    EXPECT_EQ(Parse(u"'Bob''s'!B2"), Area(1, _st_range({1, 1})));
    EXPECT_EQ(Parse(u"'bob''S'!B2:C3"), Area(1, _st_range({1, 1}, {2, 2})));
}

TEST_F(ReferenceParsing, ExternalLinks)
{
    auto link = Spreadsheet::MakeShared<Spreadsheet::ExternalLinks::Book>();
    link->sheetNames = {u"Other", u"Ext"};
    book->GetExternalLinks().Insert(link);
    // The bracketed number counts from 1 but the stored book index from 0, so [1] becomes 0. The
    // sheet index is the position in the link's own sheetNames, where Ext is 1. An unknown link or
    // sheet gives no reference at all, unlike an unknown sheet of the book itself.
    const _st_ref external = Parse(u"[1]Ext!A1");
    EXPECT_EQ(external.book, 0);
    EXPECT_EQ(external.sheet, 1);
    EXPECT_EQ(external.range, _st_range({0, 0}));
    EXPECT_EQ(Parse(u"[2]Ext!A1"), _st_ref());
    EXPECT_EQ(Parse(u"[1]Missing!A1"), _st_ref());
    EXPECT_EQ(impl.ReferenceTextOf(external, 0), u"[1]Ext!A1");
}

TEST_F(ReferenceParsing, StructuredReferences)
{
    AddTable(sheet1, u"Table1", 3);
    // The bare name and Table1[] are the data body, not the whole table.
    EXPECT_EQ(Parse(u"Table1"), _st_ref::MakeTable(3, _st_point::None, 0));
    EXPECT_EQ(Parse(u"Table1[]"), _st_ref::MakeTable(3, _st_point::None, Parser::ItemData));
    EXPECT_EQ(Parse(u"table1[Col]"), _st_ref::MakeTable(3, 1, Parser::ItemColumn));
    EXPECT_EQ(Parse(u"Table1[[#Headers],[Col]]"),
              _st_ref::MakeTable(3, 1, Parser::ItemHeaders | Parser::ItemColumn));
    EXPECT_EQ(Parse(u"Table1[[#All]]"), _st_ref::MakeTable(3, _st_point::None, Parser::ItemAll));
    EXPECT_EQ(Parse(u"Table1[Nope]"), _st_ref());
    EXPECT_EQ(Parse(u"Table1[[#Data]"), _st_ref());
    // The short forms read as the long ones.
    const std::pair<const char16_t*, const char16_t*> shortForms[] = {
        {u"Table1[#Data]", u"Table1[[#Data]]"},
        {u"Table1[#headers]", u"Table1[[#Headers]]"},
        {u"Table1[#Totals]", u"Table1[[#Totals]]"},
        {u"Table1[@Col]", u"Table1[[#This Row],[Col]]"},
        {u"Table1[@[Col]]", u"Table1[[#This Row],[Col]]"},
    };
    for (const auto& [brief, full] : shortForms) {
        // Guards the comparison below: if both forms failed to parse, their empty references would
        // be equal and the test would pass.
        EXPECT_NE(Parse(full), _st_ref()) << Utils::ToUtf8(full);
        EXPECT_EQ(Parse(brief), Parse(full)) << Utils::ToUtf8(brief);
    }
    EXPECT_EQ(Parse(u"Table1[#Nothing]"), _st_ref());
    EXPECT_EQ(Parse(u"Table1[@Nope]"), _st_ref());

    EXPECT_EQ(impl.ReferenceTextOf(Parse(u"Table1[Col]"), 0), u"Table1[Col]");
    EXPECT_EQ(impl.ReferenceTextOf(Parse(u"Table1[[#Headers],[Col]]"), 0), u"Table1[[#Headers],[Col]]");
    // An unknown column or table id is written as a placeholder text instead of failing.
    EXPECT_EQ(impl.ReferenceTextOf(_st_ref::MakeTable(3, 7, Parser::ItemColumn), 0), u"Invalid Column:7");
    EXPECT_EQ(impl.ReferenceTextOf(_st_ref::MakeTable(9, 0, Parser::ItemColumn), 0), u"#Unknown Table(9)");

    // For evaluation the column of the data rows (the header row is row 1).
    EXPECT_EQ(impl.ResolveReference(Parse(u"Table1[Col]"), {}), _st_ref(0, _st_range({1, 1}, {4, 1})));
}

TEST_F(ReferenceParsing, NamesByScope)
{
    AddName(book->GetNames(), 1, u"Rate");
    AddName(sheet1.GetNames(), 2, u"Rate");
    // Both names have the same text. Sheet 0 finds its own, id 2, before the book's; sheet 1 has
    // none and falls back to the book's, id 1.
    EXPECT_EQ(Parse(u"Rate", 0), _st_ref::MakeName(2));
    EXPECT_EQ(Parse(u"Rate", 1), _st_ref::MakeName(1));
    // Here 0 gives the book's name, although Parse with 0 gave Sheet1's, so the two arguments do
    // not mean the same. Likewise, the writer below adds the sheet prefix for 0 and leaves it out
    // for 1.
    EXPECT_EQ(impl.FindName(u"rate", 0), _st_ref::MakeName(1));
    EXPECT_EQ(impl.ReferenceTextOf(_st_ref::MakeName(2), 0), u"Sheet1!Rate");
    EXPECT_EQ(impl.ReferenceTextOf(_st_ref::MakeName(2), 1), u"Rate");
    EXPECT_EQ(impl.ReferenceTextOf(_st_ref::MakeName(5), 0), u"[NAME#5]");
    _st_ref expression;
    expression.flags = 3;
    expression.sheet = 3;
    EXPECT_EQ(impl.ReferenceTextOf(expression, 0), u"[EXPR#3]");

    // A name that holds a reference reads as that reference.
    book->GetNames().ItemById(1)->SetValue(_st_ref(1, 4, 4));
    EXPECT_EQ(Parse(u"Rate", 1), _st_ref(1, 4, 4));
}

// Texts that read as cell references, in either style, or that start like
// an error value never become names: a name brought by other means never
// takes a reference's place, and the compiler makes no name of them.
TEST_F(ReferenceParsing, NamesThatReadAsReferencesAreRefused)
{
    struct Case {
        const char16_t* text;
        bool refused;
    };
    // The limits decide most cases: XFD1048576 is the last cell, so XFE1 and A1048577 are free to
    // be names. ROW1 is refused because ROW is a real column, 18*676 + 15*26 + 23 = 12581, below
    // 16384. There is no row 0, which frees A0.
    const Case cases[] = {
        {u"A1", true},     {u"xfd1048576", true}, {u"R1C1", true},  {u"r", true},       {u"C", true},
        {u"RC", true},     {u"R5", true},         {u"C16384", true}, {u"ROW1", true},   {u"#N/A", true},
        {u"", true},       {u"XFE1", false},      {u"A1048577", false}, {u"R1048577", false}, {u"A0", false},
        {u"Rate", false},  {u"R1C1x", false},     {u"_A1", false},  {u"CR", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(!Spreadsheet::DefinedNameProblem(c.text).empty(), c.refused) << Utils::ToUtf8(c.text);
    EXPECT_EQ(Spreadsheet::DefinedNameProblem(u"B2"), u"The name 'B2' is not valid: it reads as a cell reference");

    AddName(book->GetNames(), 1, u"B2");
    EXPECT_EQ(Parse(u"B2", 0), Area(0, _st_range({1, 1})));
    EXPECT_EQ(Parse(u"Sheet2!B2", 0), Area(1, _st_range({1, 1})));
    EXPECT_EQ(impl.DefineUnknownName(u"R2C3"), Utils::Invalid<std::uint16_t>);
    EXPECT_EQ(impl.DefineUnknownName(u"#Rate"), Utils::Invalid<std::uint16_t>);
    EXPECT_NE(impl.DefineUnknownName(u"Rates"), Utils::Invalid<std::uint16_t>);
}

TEST_F(ReferenceParsing, TheMapsFollowTheBook)
{
    sheet2.SetName(u"Data");
    EXPECT_EQ(Parse(u"Data!A1"), Area(1, _st_range({0, 0})));
    // The old sheet name must stop matching after the rename, giving the missing-sheet error.
    EXPECT_EQ(Parse(u"Sheet2!A1"), RefError(_st_ref::NoSheet));

    AddName(book->GetNames(), 4, u"Later");
    // Parsing before the removal matters: an entry remembered from this lookup would show up in
    // the check after it.
    EXPECT_EQ(Parse(u"Later"), _st_ref::MakeName(4));
    book->GetNames().Remove(4);
    EXPECT_EQ(Parse(u"Later"), _st_ref());

    AddSheet(u"Third");
    EXPECT_EQ(Parse(u"Third!B1"), Area(2, _st_range({0, 1})));

    AddTable(sheet2, u"Sales", 8);
    EXPECT_EQ(Parse(u"Sales"), _st_ref::MakeTable(8, _st_point::None, 0));
}

// Arbitrary text built from the characters the reader cares about gives a
// reference or none, and whatever it gives can be written back.
TEST_F(ReferenceParsing, ArbitraryTextNeverFails)
{
    // The table, name and link give the generated text something to hit, so that more than the
    // failure paths run.
    AddTable(sheet1, u"Table1", 3);
    AddName(book->GetNames(), 1, u"Rate");
    auto link = Spreadsheet::MakeShared<Spreadsheet::ExternalLinks::Book>();
    link->sheetNames = {u"Ext"};
    book->GetExternalLinks().Insert(link);
    const std::u16string_view alphabet = u"[]!,:'#$ @AaBbCcZzXFD0123456789TableColRateExtSheet1#REF!#Headers";
    // A fixed seed and wrapping unsigned arithmetic repeat the same texts on each run, so a
    // failure can be reproduced.
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short cycles, and the remainders taken
        // below would expose them, so they are dropped.
        return seed >> 8;
    };
    for (int round = 0; round < 3000; ++round) {
        std::u16string text;
        // Lengths run from 0 to 23, so empty text is tried as well.
        const std::uint32_t length = next() % 24;
        for (std::uint32_t i = 0; i < length; ++i)
            text += alphabet[next() % alphabet.size()];
        // No result is compared: the round passes when neither the parse nor the calls that follow
        // throw or crash.
        const _st_ref ref = Parse(text);
        impl.ReferenceTextOf(ref, 0);
        impl.ReferenceText(ref, 1);
        std::vector<_st_ref> list;
        impl.ParseReferenceList(text, list, 0);
        const std::string utf8 = Utils::ToUtf8(text);
        impl.ReferenceFromText(Utils::CStringRef(utf8), 0);
    }
}

} // namespace WorkbookTest
