/*
 * Tests that put cells, formulas, merged areas and texts of a workbook through the XML book
 * format. Input comes from setting cells on a loaded demo book, or from hand-written elements that
 * WithSheet1 splices into the demo text. Save turns a book into text, which is searched for exact
 * attributes or loaded again with LoadText and compared with the first book. Failing loads and
 * saves are checked through their false result and the single entry left in app->messages, so that
 * list is cleared before such an attempt. Rows and columns count from zero in model calls and
 * saved attributes, while formulas and merged areas use A1 names.
 */
#include "storage/xml/book/tests/XmlBookTestSupport.h"

#include "storage/xml/lib/ScrambleFormula.h"

#include "foundation/SerializationError.h"
#include "model/Datasheet.h"
#include "model/Factory.h"
#include "model/NumberFormats.h"
#include "model/RichText.h"
#include "foundation/Utf.h"
#include "model/Sheets.h"
#include "model/Style.h"
#include "workbook/Cell.h"
#include "workbook/FormulaOwners.h"


#include <functional>

namespace XmlBookTest {

using Spreadsheet::Book;
using Spreadsheet::SharedPtr;

class XmlBookCells : public CXmlBookFixture {
protected:
    // The index must name a datasheet that exists, because the cast result is dereferenced at
    // once. A test that expects the sheet to be gone does its own cast and compares the pointer
    // with nullptr.
    static Spreadsheet::Datasheet& SheetOf(Book& book, uint16_t index = 1)
    {
        return *dynamic_cast<Spreadsheet::Datasheet*>(book.GetSheets().Item(index));
    }
    // Passing true makes the cell when the sheet does not hold it yet, so a bare call is enough to
    // create one, and a test about which cells exist has to use FindCell instead. The row comes
    // first: At(book, 0, 1) is B1 and At(book, 2, 0) is A3.
    static Spreadsheet::Cell& At(Book& book, int32_t row, int32_t column)
    {
        return *SheetOf(book).GetCell(row, column, true);
    }
    // Writes to memory, without a file. With dataFile set, the sheets in the text hold just the
    // cells changed since loading.
    static std::string Save(Book& book, bool dataFile = false)
    {
        const std::vector<uint8_t> bytes = XmlStorage::CStorage::Write(book, dataFile);
        return std::string(bytes.begin(), bytes.end());
    }
    // The text between the first start tag of the element and its end.
    static std::string Element(const std::string& text, const std::string& name)
    {
        const size_t begin = text.find("<" + name);
        if (begin == std::string::npos)
            return "<none>";
        size_t end = text.find("</" + name + ">", begin);
        // With an end tag, the 3 stands for its "</" and ">": for Cells that is 5 + 3 = 8
        // characters past the start of the end tag. Without one, the element is taken as
        // self-closing and the cut falls after "/>".
        end = end == std::string::npos ? text.find("/>", begin) + 2 : end + name.size() + 3;
        return text.substr(begin, end - begin);
    }
    // The demo book with cells spliced into Sheet1's element.
    static std::string WithSheet1(const std::string& children)
    {
        std::string text = DemoBook;
        // This is the tail of Sheet1's self-closing tag in DemoBook. The text has to match
        // exactly, because replace throws when find returns npos; a change to the demo book's
        // attributes must be repeated here.
        const std::string tag = "visibility=\"521061C061D563\" />";
        text.replace(text.find(tag), tag.size(), "visibility=\"521061C061D563\">" + children + "</Datasheet>");
        return text;
    }
    // A loaded book with every kind of cell content.
    SharedPtr<Book> RichBook()
    {
        auto book = LoadText(DemoBook);
        // Column A mixes a number, a text, an error, a boolean and a cell with a style but no
        // value. The formulas in columns B to D take their input from it, so their results depend
        // on these kinds.
        At(*book, 0, 0).SetValue(_st_variant(2.5));
        At(*book, 1, 0).SetValue(_st_variant(u"007"));
        At(*book, 2, 0).SetValue(_st_variant(Spreadsheet::ErrorNA));
        At(*book, 3, 0).SetValue(_st_variant(true));
        At(*book, 4, 0).SetStyle(0, false);
        At(*book, 0, 1).SetFormula(u"=A1*2");
        // A shared block over C1:C3 computing its row's A cell times 2.
        auto* first = WbLib::CCell::Of(&At(*book, 0, 2));
        // Entering the formula in C1 compiles it there, and its packed bytes are then reused for
        // the shared formula. They hold the reference relative to the cell, which is why C3 later
        // reads =A3*2.
        first->SetFormula(u"=A1*2");
        const Packed::CArray items = first->PackedFormula();
        const std::vector<uint8_t> bytes(items.data, items.data + items.length);
        auto shared = SharedPtr<Spreadsheet::SharedFormula>::Adopt(app->GetFactory().CreateSharedFormula());
        // As the sheet's first shared formula it gets index 0, the number passed to
        // SetSharedFormula below. Its range and packed bytes are set before the cells point at it.
        SheetOf(*book).GetSharedFormulas().Add(shared);
        for (int32_t row = 0; row < 3; ++row)
            At(*book, row, 2);
        shared->SetRange(_st_range({0, 2}, {2, 2}));
        dynamic_cast<WbLib::CSharedFormula<Spreadsheet::SharedFormula>*>(shared.Get())
            ->SetPackedFormula(bytes.data(), static_cast<uint32_t>(bytes.size()));
        for (int32_t row = 0; row < 3; ++row)
            At(*book, row, 2).SetSharedFormula(0);
        // An array formula over D1:D3.
        for (int32_t row = 0; row < 3; ++row)
            At(*book, row, 3);
        // Add returns the index through which the formula text is then set. Ranges are given as
        // first and last corner, row before column: {0, 3} to {2, 3} is D1:D3, and {5, 1} to {7,
        // 3} below is B6:D8.
        const uint16_t array = SheetOf(*book).GetArrayFormulas().Add(_st_range({0, 3}, {2, 3}));
        SheetOf(*book).GetArrayFormulas().Item(array)->SetFormula(u"=A1:A3*2");
        SheetOf(*book).Merge(_st_range({5, 1}, {7, 3}));
        // Rich text in E1, one run bound to A1.
        At(*book, 0, 4).SetValue(_st_variant(u"AB"));
        auto text = Spreadsheet::MakeShared<Spreadsheet::RichText::Text>();
        auto block = Spreadsheet::MakeShared<Spreadsheet::RichText::Block>();
        auto bold = Spreadsheet::MakeShared<Spreadsheet::RichText::Div>(u"A");
        bold->GetStyle().SetFontColor(Spreadsheet::Color::FromTheme(4, -0.25));
        block->Insert(bold);
        block->Insert(Spreadsheet::MakeShared<Spreadsheet::RichText::StrRef>(book.Get(), _st_ref(SheetOf(*book).SheetIndex(), 0, 0)));
        text->Insert(block);
        // The rich text is attached after SetValue and beside the plain value AB, not in place of
        // it.
        At(*book, 0, 4).Extra().richText = text;
        return book;
    }
};

// The attribute carries the kind: v for numbers and booleans, s for texts, e for an error code.
// Text 007 therefore cannot come back as the number 7. A cell with a style and no value is still
// written, with xfi alone, and must read back empty.
TEST_F(XmlBookCells, ValuesAreWrittenByKindAndReadBackAsTheSameKind)
{
    auto book = LoadText(DemoBook);
    At(*book, 0, 0).SetValue(_st_variant(2.5));
    At(*book, 1, 0).SetValue(_st_variant(u"007"));
    At(*book, 2, 0).SetValue(_st_variant(Spreadsheet::ErrorNA));
    At(*book, 3, 0).SetValue(_st_variant(true));
    // The date kind does not survive: the value is written as a plain v="45000.5" and comes back
    // as a Number of the same size, which the checks on row 4 expect.
    const _st_variant date(45000.5, VariantType::Date);
    At(*book, 4, 0).SetValue(date);
    At(*book, 5, 0).SetStyle(0, false);
    const std::string cells = Element(Save(*book), "Cells");
    EXPECT_EQ(cells, "<Cells><c c=\"0\" r=\"0\" v=\"2.5\" /><c c=\"0\" r=\"1\" s=\"007\" /><c c=\"0\" r=\"2\" e=\"42\" />"
                     "<c c=\"0\" r=\"3\" v=\"true\" /><c c=\"0\" r=\"4\" v=\"45000.5\" /><c c=\"0\" r=\"5\" xfi=\"0\" /></Cells>");
    auto copy = LoadText(Save(*book));
    EXPECT_EQ(At(*copy, 0, 0).Value(), _st_variant(2.5));
    EXPECT_EQ(At(*copy, 1, 0).Value(), _st_variant(u"007"));
    EXPECT_TRUE(At(*copy, 2, 0).Value().IsError());
    EXPECT_EQ(At(*copy, 2, 0).Value().GetError(), 42u);
    EXPECT_EQ(At(*copy, 3, 0).Value(), _st_variant(true));
    EXPECT_EQ(At(*copy, 4, 0).Value().Type(), VariantType::Number);
    EXPECT_EQ(At(*copy, 4, 0).Value().ToDouble(), 45000.5);
    EXPECT_EQ(At(*copy, 5, 0).StyleIndex(), 0);
    EXPECT_TRUE(At(*copy, 5, 0).Value().IsEmpty());
}

// A text under a number format (typed before the format was given) is
// saved with the format first; it must read back as the same text.
TEST_F(XmlBookCells, TextsUnderNumberFormatsStayTexts)
{
    auto book = LoadText(DemoBook);
    Spreadsheet::Style format;
    format.SetNumberFormat(book->GetNumberFormats().Add(u"0"));
    const auto style = static_cast<uint16_t>(book->Styles().FindOrAdd(format));
    At(*book, 0, 0).SetValue(_st_variant(u"00123"));
    // The format is given after the text, so 00123 stays a text in the model instead of becoming
    // the number 123. The assertion below confirms this starting point before the file is
    // examined.
    At(*book, 0, 0).SetStyle(style, false);
    ASSERT_EQ(At(*book, 0, 0).Value(), _st_variant(u"00123"));
    const std::string saved = Save(*book);
    // A hand-made file may hold the text as a plain value.
    std::string plain = saved;
    const size_t text = plain.find("s=\"00123\"");
    ASSERT_NE(text, std::string::npos);
    // The nine characters s="00123" are swapped for v="007", leaving the style attribute in front
    // of them as it was. The loop checks the kind and the style but not the text itself, because
    // the two files hold different ones.
    plain.replace(text, 9, "v=\"007\"");
    for (const std::string& file : {saved, plain}) {
        auto copy = LoadText(file);
        const Spreadsheet::Cell& cell = At(*copy, 0, 0);
        EXPECT_TRUE(cell.Value().IsString()) << file.substr(file.find("<Cells>"), 60);
        EXPECT_EQ(cell.StyleIndex(), style);
    }
}

// Attributes take effect in document order, and a cell exists once both c and r are known. In the
// first element v="5" comes too early and is dropped, leaving B2 empty; the second has no r and
// makes no cell; the capital C is not a cell element. With the cell at row 4, column 4 that leaves
// two cells.
TEST_F(XmlBookCells, AttributesBeforeThePositionTouchNoCell)
{
    auto book = LoadText(WithSheet1("<Cells><c v=\"5\" c=\"1\" r=\"1\" /><c s=\"x\" c=\"2\" /><C c=\"3\" r=\"3\" v=\"1\" />"
                                    "<c c=\"4\" r=\"4\" sf=\"9\" v=\"7\" /></Cells>"));
    Spreadsheet::Datasheet& sheet = SheetOf(*book);
    EXPECT_EQ(sheet.CellCount(), 2u);
    ASSERT_NE(sheet.FindCell(1, 1), nullptr);
    EXPECT_TRUE(sheet.FindCell(1, 1)->Value().IsEmpty());
    // An unknown shared formula leaves the cell without a formula.
    ASSERT_NE(sheet.FindCell(4, 4), nullptr);
    EXPECT_FALSE(sheet.FindCell(4, 4)->HasFormula());
    EXPECT_EQ(sheet.FindCell(4, 4)->Value(), _st_variant(7.0));
}

// A2 holds the text 007, which counts as 7 in a multiplication, so row 1 shows v="14" both in the
// shared column C and in the array column D.
TEST_F(XmlBookCells, RangeFormulasAndMergedAreasAreWrittenAsSpecified)
{
    auto book = RichBook();
    const std::string text = Save(*book);
    EXPECT_NE(Element(text, "MergedCells").find("<Area ref=\"B6:D8\" />"), std::string::npos) << text;
    const std::string arrays = Element(text, "ArrayFormulas");
    // Calling rfind with position 0 tests whether the string starts with the given text. The
    // identifier in o is cut off here because its value is not fixed by the test.
    EXPECT_EQ(arrays.rfind("<ArrayFormulas><Formula c0=\"3\" c1=\"3\" r0=\"0\" r1=\"2\" o=\"", 0), 0u) << arrays;
    // Ranked by the calculation that entering it ran.
    EXPECT_NE(arrays.find("\" r=\"4\" /></ArrayFormulas>"), std::string::npos) << arrays;
    EXPECT_NE(arrays.find(" f=\""), std::string::npos);
    const std::string shared = Element(text, "SharedFormulas");
    EXPECT_EQ(shared.rfind("<SharedFormulas><Formula l=\"2\" t=\"0\" r=\"2\" b=\"2\" ", 0), 0u) << shared;
    // Shared formulas come before the cells so that an sf index already has a formula to name when
    // the cell is read; an index that names none leaves the cell without a formula.
    EXPECT_LT(text.find("<SharedFormulas"), text.find("<Cells"));
    EXPECT_GT(text.find("<ArrayFormulas"), text.find("<Cells"));
    // Array members carry no formula; shared members only sf (and rnk).
    EXPECT_NE(text.find("<c c=\"3\" r=\"1\" v=\"14\" />"), std::string::npos) << text;
    EXPECT_NE(text.find("<c c=\"2\" r=\"1\" v=\"14\" sf=\"0\" rnk=\"2\" />"), std::string::npos) << text;
}

// BookDifferences compares the whole models, and the texts below check that a formula is shown for
// the cell that asks: C3 gives =A3*2 from the shared block, while D2 gives the array's =A1:A3*2
// unchanged. The nine cells of B6:D8 must share merged area 0.
TEST_F(XmlBookCells, FormulasOfTheCompilerRoundTripWithTheirPackedBytes)
{
    auto book = RichBook();
    auto copy = LoadText(Save(*book));
    EXPECT_EQ(BookDifferences(*book, *copy), std::vector<std::string>{});
    EXPECT_EQ(At(*copy, 0, 1).FormulaText(), u"=A1*2");
    EXPECT_EQ(At(*copy, 2, 2).FormulaText(), u"=A3*2");
    EXPECT_EQ(SheetOf(*copy).GetArrayFormulas().Item(0)->FormulaText(), u"=A1:A3*2");
    EXPECT_EQ(At(*copy, 1, 3).FormulaText(), u"=A1:A3*2");
    EXPECT_TRUE(At(*copy, 1, 3).HasFormula());
    for (int32_t row = 5; row <= 7; ++row)
        for (int32_t column = 1; column <= 3; ++column)
            EXPECT_EQ(At(*copy, row, column).MergedIndex(), 0);
    // Two saves of one book give the same bytes.
    auto again = LoadText(Save(*copy));
    EXPECT_EQ(Save(*copy), Save(*again));
}

TEST_F(XmlBookCells, SharedFormulasAreIndexedInDocumentOrder)
{
    auto source = RichBook();
    const std::string first = Element(Save(*source), "SharedFormulas");
    // Strips the wrapper to leave the Formula element alone: <SharedFormulas> is 16 characters
    // long and its end tag 17.
    const std::string formula = first.substr(16, first.size() - 16 - 17);
    std::string second = formula;
    // Moves the block from column C to column F and keeps its rows. The formula refers two columns
    // to the left, so F2 must read =D2*2. Both replacements keep the text's length, so neither
    // shifts the other's position.
    second.replace(second.find("l=\"2\""), 5, "l=\"5\"").replace(second.find("r=\"2\""), 5, "r=\"5\"");
    // A place past the list names none, not the place it comes to modulo
    // 65,536.
    auto book = LoadText(WithSheet1("<SharedFormulas>" + formula + second + "</SharedFormulas>"
                                    "<Cells><c c=\"5\" r=\"1\" sf=\"1\" /><c c=\"6\" r=\"1\" sf=\"65537\" /></Cells>"));
    ASSERT_EQ(SheetOf(*book).GetSharedFormulas().Count(), 2u);
    EXPECT_EQ(SheetOf(*book).GetSharedFormulas().Item(1)->Index(), 1);
    EXPECT_EQ(At(*book, 1, 5).SharedFormulaIndex(), 1);
    // Relative to the shared formula's first cell, C1.
    EXPECT_EQ(At(*book, 1, 5).FormulaText(), u"=D2*2");
    EXPECT_FALSE(At(*book, 1, 6).HasFormula());
}

// A member cell tells a sheet's shared formulas apart by 16 bits: those of
// a document past 65,535 become their cells' own formulas, which the next
// save writes as such.
TEST_F(XmlBookCells, SharedFormulasPastTheSheetsIndexesBecomeTheirCellsOwn)
{
    const std::string first = Element(Save(*RichBook()), "SharedFormulas");
    const std::string formula = first.substr(16, first.size() - 16 - 17);
    // Five more than the 65,535 formulas a sheet can index. Rows 0 to 65534 keep a shared formula
    // whose index equals the row, and rows 65535 to 65539 get formulas of their own.
    constexpr int32_t count = 65540;
    std::string list = "<SharedFormulas>";
    for (int32_t row = 0; row < count; ++row) {
        std::string placed = formula;
        const std::string at = std::to_string(row);
        // Each copy covers one cell, with top and bottom set to the same row. The search for b has
        // to run after t was replaced, since a longer row number moves everything behind it; C++17
        // guarantees that order for chained calls.
        placed.replace(placed.find("t=\"0\""), 5, "t=\"" + at + "\"").replace(placed.find("b=\"2\""), 5, "b=\"" + at + "\"");
        list += placed;
    }
    // No Cells element is given, so the formulas reach their cells through the ranges alone.
    auto book = LoadText(WithSheet1(list + "</SharedFormulas>"));
    EXPECT_EQ(SheetOf(*book).GetSharedFormulas().Count(), 65535u);
    auto copy = LoadText(Save(*book));
    // The sampled rows are the first one, both sides of the limit and the last one. They are
    // checked in the loaded book and again after a save, which has to write both sorts of formula.
    for (const int32_t row : {0, 65534, 65535, 65536, count - 1})
        for (Spreadsheet::Book* loaded : {book.Get(), copy.Get()}) {
            SCOPED_TRACE(row);
            EXPECT_EQ(At(*loaded, row, 2).FormulaText(), u"=A" + Utils::DecodeUtf8(std::to_string(row + 1)) + u"*2");
            EXPECT_EQ(At(*loaded, row, 2).SharedFormulaIndex(),
                      row < 65535 ? row : Spreadsheet::Cell::NoIndex);
        }
}

TEST_F(XmlBookCells, DataFileHoldsExactlyTheCellsChangedSinceLoading)
{
    auto original = RichBook();
    const std::string saved = Save(*original);
    // Loading the saved text gives a book without changes, so the one SetValue that follows is the
    // whole difference the data file may hold.
    auto book = LoadText(saved);
    At(*book, 2, 1).SetValue(_st_variant(300.0));
    const std::string data = Save(*book, true);
    // The Contents element has a Sheets list of its own, so the search starts behind it to reach
    // the list that holds the cells.
    EXPECT_EQ(Element(data.substr(data.find("</Contents>")), "Sheets"), "<Sheets><Datasheet id=\"1\" defColWidth=\"667\" defRowHeight=\"177\">"
                                       "<Cells><c c=\"1\" r=\"2\" v=\"300\" /></Cells></Datasheet></Sheets>");
    const std::u16string path = PathOf("data.xml");
    WriteText(path, data);
    auto fresh = LoadText(saved);
    ASSERT_TRUE(fresh->Import(path));
    EXPECT_EQ(At(*fresh, 2, 1).Value(), _st_variant(300.0));
    // The data file is imported into an unchanged copy, and the result must equal a copy where B3
    // was set directly. An import that altered anything else would show up in the difference list.
    auto reference = LoadText(saved);
    At(*reference, 2, 1).SetValue(_st_variant(300.0));
    EXPECT_EQ(BookDifferences(*reference, *fresh), std::vector<std::string>{});
}

// The last valid column is 16383 and the last valid row 1048575. The first array formula stays
// within both, yet spans 101 columns by 1,000,001 rows, or 101,000,101 cells, so its size is what
// fails. The next case has its columns reversed, and the last one a bottom above its top.
TEST_F(XmlBookCells, CoordinatesErrorCodesAndAreaSizesOutOfBoundsFailTheLoad)
{
    const char* const cases[] = {
        "<Cells><c c=\"16384\" r=\"0\" /></Cells>",
        "<Cells><c c=\"0\" r=\"1048576\" /></Cells>",
        "<Cells><c c=\"-1\" r=\"0\" /></Cells>",
        "<Cells><c c=\"0\" r=\"0\" e=\"5\" /></Cells>",
        "<ArrayFormulas><Formula c0=\"0\" c1=\"100\" r0=\"0\" r1=\"1000000\" r=\"-1\" /></ArrayFormulas>",
        "<ArrayFormulas><Formula c0=\"3\" c1=\"1\" r0=\"0\" r1=\"0\" /></ArrayFormulas>",
        "<SharedFormulas><Formula l=\"0\" t=\"0\" r=\"0\" b=\"-4\" /></SharedFormulas>",
    };
    for (const char* children : cases) {
        auto book = NewBook();
        CTextStream stream(WithSheet1(children));
        app->messages.clear();
        EXPECT_FALSE(book->LoadFromStream(stream, u".xml", u"Packed")) << children;
        ASSERT_EQ(app->messages.size(), 1u) << children;
        EXPECT_NE(app->messages[0].find(u"line 1, column "), std::u16string::npos) << children;
        // A failed load must not leave Sheet1 behind half filled. The cast gives nullptr when
        // there is no datasheet at that index.
        EXPECT_EQ(dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(uint16_t{1})), nullptr) << children;
    }
}

TEST_F(XmlBookCells, DamagedFormulaBytesCalculateAsValueErrorWithAConsoleLine)
{
    auto source = LoadText(DemoBook);
    const std::uint8_t damaged[] = {0xEE, 0x01, 0x02, 0x03};
    // The bytes are damaged first and scrambled afterwards, so the loader recovers exactly these
    // four. The load itself succeeds and keeps the formula; the damage surfaces in Calculate, as
    // an error value in the cell and a line in the console.
    const std::string f = XmlLib::ScrambleFormula(*source, damaged, sizeof damaged);
    auto book = LoadText(WithSheet1("<Cells><c c=\"1\" r=\"0\" f=\"" + f + "\" /></Cells>"));
    ASSERT_TRUE(At(*book, 0, 1).HasFormula());
    book->Calculate(true, Book::NoSheet);
    EXPECT_EQ(At(*book, 0, 1).Value(), _st_variant::Error(Spreadsheet::ErrorValue));
    EXPECT_NE(book->GetConsole().Text().find(u"Damaged formula data at byte "), std::u16string::npos)
        << Utils::ToUtf8(book->GetConsole().Text());
}

TEST_F(XmlBookCells, MutatedBooksLoadOrFailCleanly)
{
    // The rich book is the seed, so that mutations can fall on shared and array formulas, merged
    // areas and rich text as well as on plain values.
    auto source = RichBook();
    LoadMutatedCopies(Save(*source), 26, 300);
}

} // namespace XmlBookTest

namespace XmlBookTest {

// A text of megabytes is decoded in parts while the file's bytes go back:
// characters (and malformed bytes) that a part boundary splits arrive as a
// decode of the whole text gives them, and the cell after it still reads.
TEST_F(XmlBookCells, AMegabyteTextOpensAsAWholeDecodeGivesIt)
{
    // Four-, three- and two-byte characters, a run of stray continuation
    // bytes and cut-off sequences; 20 bytes, so parts end at varying places.
    const std::string pattern = "\xF0\x9F\x98\x80\xE2\x82\xAC\xC3\xA9x\x80\x80\x80\x80\xE2\x82y\xF0\x9Fz";
    std::string text;
    // 5 << 20 is 5,242,880 bytes, which is exactly 262,144 copies of the 20-byte pattern.
    while (text.size() < (5u << 20))
        text += pattern;
    const std::u16string path = PathOf("long-text.xml");
    WriteText(path, WithSheet1("<Cells><c c=\"0\" r=\"0\" s=\"" + text + "\" /><c c=\"1\" r=\"0\" s=\"after\" /></Cells>"));
    auto book = NewBook();
    ASSERT_TRUE(book->LoadFromPath(path));
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both texts, megabytes each, when
    // they differ.
    EXPECT_TRUE(At(*book, 0, 0).Value().GetString() == Utils::DecodeUtf8(text));
    EXPECT_EQ(At(*book, 0, 1).Value(), _st_variant(u"after"));
}

// XML has no form for most control characters: a book holding one is not
// saved (the old file stays), never saved as a file that cannot be opened.
TEST_F(XmlBookCells, ControlCharactersXmlCannotCarryFailTheSave)
{
    const std::u16string path = PathOf("controls.xml");
    // Each case names the change to make and the code point the message must contain. The NUL case
    // passes an explicit length of 3, because a string built from the bare literal would end at
    // the NUL and hold just "a".
    const struct {
        const char* what;
        std::function<void(Book&)> put;
        const char16_t* code;
    } cases[] = {
        {"NUL in a cell", [](Book& b) { At(b, 0, 0).SetValue(_st_variant(std::u16string(u"a\0b", 3))); }, u"U+0000"},
        {"U+0001 in a cell", [](Book& b) { At(b, 0, 0).SetValue(_st_variant(std::u16string(u"a\u0001b"))); }, u"U+0001"},
        {"U+001F in a sheet name", [](Book& b) { SheetOf(b).SetName(u"x\u001F"); }, u"U+001F"},
    };
    for (const auto& c : cases) {
        // The file is put back to the demo text for each case, so the comparison at the end of the
        // loop proves that the failed save left it as it was.
        WriteText(path, DemoBook);
        auto book = NewBook();
        ASSERT_TRUE(book->LoadFromPath(path)) << c.what;
        c.put(*book);
        app->messages.clear();
        EXPECT_FALSE(book->SaveAs(path)) << c.what;
        ASSERT_EQ(app->messages.size(), 1u) << c.what;
        EXPECT_NE(app->messages[0].find(c.code), std::u16string::npos) << Utils::ToUtf8(app->messages[0]);
        EXPECT_EQ(ReadText(path), DemoBook) << c.what;
    }
    // Tab, line feed and carriage return are carried.
    WriteText(path, DemoBook);
    auto book = NewBook();
    ASSERT_TRUE(book->LoadFromPath(path));
    // XML readers turn a raw tab or line break inside an attribute into a space, so these three
    // survive only if the writer escapes them. The round trip through the file checks that.
    const std::u16string text = u"a\tb\nc\rd";
    At(*book, 0, 0).SetValue(_st_variant(text));
    ASSERT_TRUE(book->SaveAs(path));
    auto copy = NewBook();
    ASSERT_TRUE(copy->LoadFromPath(path));
    EXPECT_EQ(At(*copy, 0, 0).Value(), _st_variant(text));
}

} // namespace XmlBookTest
