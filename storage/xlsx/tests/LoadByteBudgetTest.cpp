// Everything a load makes spends one budget in bytes, by what it weighs:
// small packages that each make much of one kind are refused under a low
// budget with a message naming that kind, and load under a budget a few
// times larger.

#include "storage/xlsx/tests/XlsxTestSupport.h"

#include "foundation/SerializationError.h"
#include "foundation/Utf.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/Sheets.h"
#include "platform/tests/TestBound.h"
#include "storage/xlsx/Loader.h"
#include "workbook/BookImpl.h"
#include "workbook/LoadBudget.h"

#include <chrono>

namespace XlsxTest {

namespace {

// Builds small packages in memory, loads them under a limit in bytes and compares the failure text
// with the exact message expected. Load does the work for the tests: it puts the limit on the
// book, runs the loader and turns a failure into text, so an empty string stands for success. The
// packages are put together from XML fragments, and their weight comes either from many small
// items or from one long text. A book is used for a single load, so what one load spends can't
// count against the next. The last test looks at the book after a load, to see how much of the
// limit is left.
class XlsxLoadByteBudget : public CXlsxFixture {
protected:
    // The load's failure text, empty when it loaded.
    std::u16string Load(Spreadsheet::Book& book, const Entries& entries, std::uint64_t bytes)
    {
        // The bound lives until the function returns, so it spans making the package as well as
        // loading it, on the failing path too.
        const TestBound::CBound bound("loading under a byte budget", std::chrono::seconds(60), size_t{1} << 30);
        // The limit belongs to the book and is set before the loader is made from it. Naming just
        // the bytes field leaves the other limits at their defaults, so a refusal in these tests
        // comes from the byte budget.
        WbLib::SetLoadLimits(book, {.bytes = bytes});
        CXlsmStgLoader loader(book);
        try {
            loader.Load(MakePackage(entries), u"budget.xlsx");
        } catch (const Serialization::CException& error) {
            // Other exception types are not caught here. They leave the function and fail the test
            // instead of passing for a refusal.
            return error.Message();
        }
        return {};
    }
};

// Joins count elements, putting a cell address of its own between head and tail of each: a count
// of 2 gives F1 and F2. Column F keeps the items away from the one filled cell, A1, and distinct
// addresses keep them from being duplicates of one another. A count of zero gives an empty string.
std::string Repeated(int count, const std::string& head, const std::string& tail)
{
    std::string text;
    for (int row = 1; row <= count; ++row)
        text += head + "F" + std::to_string(row) + tail;
    return text;
}

// The least a sheet needs here: one number in A1. It weighs next to nothing, so what a case adds
// after it decides which kind runs out.
const std::string kCells = "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>";

} // namespace

// Each kind alone passes a budget of 64 KB and fits one of 256 KB: many
// cheap items, a few heavy ones, or one long text.
TEST_F(XlsxLoadByteBudget, EachKindIsRefusedByWhatItWeighsWithItsName)
{
    // 65,536 bytes, the figure spelled out in the expected message below; changing one means
    // changing the other. The long text's 80,000 bytes pass it alone, yet fit in four times as
    // much, 262,144.
    constexpr std::uint64_t kBudget = 64 << 10;
    const std::string longText(40000, 'x');  // 80,000 bytes as the book holds it
    // Left open on purpose: the case that uses it closes ext and extLst after its validations.
    const std::string extension = "<extLst><ext uri=\"{CCE6A557-97BC-4b89-ADB6-D9C93CAAB3DF}\" "
                                  "xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\" "
                                  "xmlns:xm=\"http://schemas.microsoft.com/office/excel/2006/main\">";
    // A thousand rows with one short number each, so it is the count of cells that weighs and not
    // their content.
    std::string rows;
    for (int row = 1; row <= 1000; ++row)
        rows += "<row r=\"" + std::to_string(row) + "\"><c r=\"A" + std::to_string(row) + "\"><v>1</v></c></row>";
    // Starts at 2 characters and grows by 3, so 2,666 additions end at exactly 8,000 characters
    // with 2,667 references. The references go to A1, outside column B where the formulas stand,
    // so none refers to itself.
    std::string formula = "A1";
    while (formula.size() < 8000)
        formula += "+A1";
    std::string formulas;
    for (int row = 1; row <= 6; ++row)
        formulas += "<c r=\"B" + std::to_string(row) + "\"><f>" + formula + "</f></c>";
    // A comments part is reached through the sheet's relationships. The target is relative to the
    // sheet's folder, so "../" climbs to xl/ and must match the name of the part added here. The
    // list has one author, which is why the comments passed in use authorId 0.
    const auto comments = [&](const std::string& list) {
        Entries entries = OneSheetBook(
            kCells, "<Relationship Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                    "relationships/comments\" Target=\"../comments1.xml\"/>");
        entries.push_back({"xl/comments1.xml", "<comments" + kSheetNs +
                                                   "><authors><author>A</author></authors><commentList>" + list +
                                                   "</commentList></comments>"});
        return entries;
    };
    // The names differ but refer to the same cell, so the weight lies in the number of names and
    // not in what they refer to.
    std::string names = "<definedNames>";
    for (int n = 1; n <= 200; ++n)
        names += "<definedName name=\"Rate" + std::to_string(n) + "\">Sheet1!$A$1</definedName>";
    names += "</definedNames>";
    // Three pieces must agree for the shape to be found: the drawing element's id in the sheet,
    // the relationship with that id, and the part at its target, added next.
    Entries shapeText = OneSheetBook(
        kCells + "<drawing r:id=\"rId8\"/>",
        "<Relationship Id=\"rId8\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "drawing\" Target=\"../drawings/drawing1.xml\"/>");
    // One text box with one paragraph and one run, which holds the whole long text. The case with
    // many runs below starts from this same part and swaps its paragraph.
    shapeText.push_back(
        {"xl/drawings/drawing1.xml",
         "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
         "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><xdr:oneCellAnchor><xdr:from><xdr:col>1"
         "</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>1</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:ext "
         "cx=\"914400\" cy=\"457200\"/><xdr:sp><xdr:nvSpPr><xdr:cNvPr id=\"2\" name=\"Box\"/><xdr:cNvSpPr/>"
         "</xdr:nvSpPr><xdr:spPr><a:prstGeom prst=\"rect\"/></xdr:spPr><xdr:txBody><a:bodyPr/><a:p><a:r><a:t>" +
             longText + "</a:t></a:r></a:p></xdr:txBody></xdr:sp><xdr:clientData/></xdr:oneCellAnchor></xdr:wsDr>"});
    // Five hundred runs of one character each: their texts are nothing,
    // the runs themselves are objects.
    std::string runs;
    // Odd runs are bold and even ones plain, so neighbours differ in format and can't be taken for
    // one run. The characters come to 500, or 1,000 bytes, far below the budget.
    for (int run = 0; run < 500; ++run)
        runs += std::string("<r>") + (run % 2 ? "<rPr><b/></rPr>" : "") + "<t>x</t></r>";
    // The item is put in front of the closing tag, after whatever the table holds already. The
    // cell in kCells is a number and does not refer to it, so the string costs its runs just by
    // being in the table. Were the closing tag absent, insert would throw instead of quietly
    // leaving the case without its load.
    Entries richShared = OneSheetBook(kCells);
    for (auto& [name, text] : richShared)
        if (name == "xl/sharedStrings.xml")
            text.insert(text.find("</sst>"), "<si>" + runs + "</si>");
    // The same runs in a comment and, in the drawing vocabulary, in a
    // shape's text: made by the one reader of runs, spent there.
    std::string drawingRuns;
    // Bold is an attribute of a:rPr here, where the sheet vocabulary above has a child element.
    for (int run = 0; run < 500; ++run)
        drawingRuns += std::string("<a:r>") + (run % 2 ? "<a:rPr b=\"1\"/>" : "") + "<a:t>x</a:t></a:r>";
    // A copy, so the long text case keeps its own. The replaced span runs from the opening tag
    // through the closing one, whose 6 characters are added to its position; the long text goes
    // with it and the runs alone are left to weigh.
    Entries shapeRuns = shapeText;
    for (auto& [name, text] : shapeRuns)
        if (name == "xl/drawings/drawing1.xml")
            text.replace(text.find("<a:p>"), text.find("</a:p>") + 6 - text.find("<a:p>"),
                         "<a:p>" + drawingRuns + "</a:p>");
    // A legacy note's text box: its items are made by a reader of their own.
    const auto note = [&](const std::string& box) {
        // No comments part is added, so the note's text comes from the VML drawing alone.
        Entries entries = OneSheetBook(
            kCells + "<legacyDrawing r:id=\"rIdV\"/>",
            "<Relationship Id=\"rIdV\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
            "relationships/vmlDrawing\" Target=\"../drawings/vmlDrawing1.vml\"/>");
        // The box goes into the div unescaped, so a caller may pass markup, as with the fonts, or
        // plain text, as with the long text.
        entries.push_back(
            {"xl/drawings/vmlDrawing1.vml",
             "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
             "xmlns:x=\"urn:schemas-microsoft-com:office:excel\"><v:shape id=\"_x0000_s1025\" "
             "style=\"position:absolute\"><v:textbox><div>" + box + "</div></v:textbox><x:ClientData "
             "ObjectType=\"Note\"><x:Anchor>1, 15, 2, 10, 3, 15, 5, 0</x:Anchor><x:Row>3</x:Row><x:Column>1"
             "</x:Column></x:ClientData></v:shape></xml>"});
        return entries;
    };
    // Five hundred font elements of one character with the same face throughout; here the number
    // of elements makes the weight, not a change of format.
    std::string fonts;
    for (int run = 0; run < 500; ++run)
        fonts += "<font face=\"Tahoma\">x</font>";
    std::string sharedText = "<si><t>" + longText + "</t></si>";
    Entries sharedString = OneSheetBook(kCells);
    for (auto& [name, text] : sharedString)
        if (name == "xl/sharedStrings.xml")
            text.insert(text.find("</sst>"), sharedText);

    // The kind must be the loader's exact wording, since it is placed in the full message. It
    // follows what is stored, not the element it came from: a validation's list and a conditional
    // format's condition count as formulas, and a legacy note's long text as texts of shapes.
    const struct {
        const char* shape;
        Entries entries;
        std::u16string_view kind;
    } cases[] = {
        {"a thousand cells", OneSheetBook("<sheetData>" + rows + "</sheetData>"), u"cells and shared strings"},
        {"six formulas of 8,000 characters", OneSheetBook("<sheetData><row r=\"1\">" + formulas + "</row></sheetData>"),
         u"formulas"},
        {"two hundred hyperlinks",
         OneSheetBook(kCells + "<hyperlinks>" + Repeated(200, "<hyperlink ref=\"", "\" location=\"A1\"/>") +
                      "</hyperlinks>"),
         u"hyperlinks"},
        {"a hyperlink's long text",
         OneSheetBook(kCells + "<hyperlinks><hyperlink ref=\"F1\" location=\"A1\" display=\"" + longText +
                      "\"/></hyperlinks>"),
         u"addresses and tooltips of hyperlinks"},
        {"sixty comments", comments(Repeated(60, "<comment ref=\"", "\" authorId=\"0\"/>")), u"comments"},
        {"a comment's long text",
         comments("<comment ref=\"F1\" authorId=\"0\"><text><r><t>" + longText + "</t></r></text></comment>"),
         u"texts of comments"},
        {"sixty validations",
         OneSheetBook(kCells + "<dataValidations>" +
                      Repeated(60, "<dataValidation type=\"whole\" sqref=\"", "\"><formula1>1</formula1></dataValidation>") +
                      "</dataValidations>"),
         u"data validations"},
        {"a validation's long prompt",
         OneSheetBook(kCells + "<dataValidations><dataValidation type=\"whole\" showInputMessage=\"1\" prompt=\"" +
                      longText + "\" sqref=\"F1\"><formula1>1</formula1></dataValidation></dataValidations>"),
         u"titles, prompts and error texts of data validations"},
        {"an extension validation's long error text",
         OneSheetBook(kCells + extension + "<x14:dataValidations><x14:dataValidation type=\"whole\" error=\"" +
                      longText + "\"><xm:sqref>F1</xm:sqref></x14:dataValidation></x14:dataValidations></ext></extLst>"),
         u"titles, prompts and error texts of data validations"},
        {"a validation's long list",
         OneSheetBook(kCells + "<dataValidations><dataValidation type=\"list\" sqref=\"F1\"><formula1>\"" +
                      longText + "\"</formula1></dataValidation></dataValidations>"),
         u"formulas"},
        {"a conditional format's long formula",
         OneSheetBook(kCells + "<conditionalFormatting sqref=\"F1\"><cfRule type=\"expression\" priority=\"1\">"
                               "<formula>\"" + longText + "\"=F1</formula></cfRule></conditionalFormatting>"),
         u"formulas"},
        {"sixty conditional formats",
         OneSheetBook(kCells + Repeated(60, "<conditionalFormatting sqref=\"",
                                        "\"><cfRule type=\"expression\" priority=\"1\"><formula>A1&gt;1</formula>"
                                        "</cfRule></conditionalFormatting>")),
         u"conditional formats and their rules"},
        {"a long page header",
         OneSheetBook(kCells + "<headerFooter><oddHeader>" + longText + "</oddHeader></headerFooter>"),
         u"texts of headers and footers"},
        {"a long shared string", sharedString, u"texts of shared strings and cells"},
        {"two hundred defined names", OneSheetBook(kCells, "", "<sheetData/>", names), u"defined names"},
        {"a shape's long text", shapeText, u"texts of shapes"},
        {"a shared string of five hundred runs", richShared, u"runs of rich texts"},
        {"an inline string of five hundred runs",
         OneSheetBook("<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is>" + runs + "</is></c></row></sheetData>"),
         u"runs of rich texts"},
        {"a comment of five hundred runs",
         comments("<comment ref=\"F1\" authorId=\"0\"><text>" + runs + "</text></comment>"), u"runs of rich texts"},
        {"a shape's text of five hundred runs", shapeRuns, u"runs of rich texts"},
        {"a legacy note of five hundred fonts", note(fonts), u"runs of rich texts"},
        {"a legacy note's long text", note(longText), u"texts of shapes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        // A fresh book for the low budget and another for the high one, from the same entries. The
        // second load shows that the package itself is sound and that size was the reason for the
        // refusal.
        auto refused = NewBook();
        const std::u16string message = Load(*refused, c.entries, kBudget);
        EXPECT_EQ(message, u"The book needs more than 65536 bytes of memory to load: its " + std::u16string(c.kind) +
                               u" take too much; it was not loaded.");
        auto loaded = NewBook();
        EXPECT_EQ(Load(*loaded, c.entries, 4 * kBudget), u"");
    }
}

// The copies of a shared formula the book compiles share its compiled items
// and spend nothing of their own; those of one it cannot compile (past the
// items a formula may hold) each keep the text moved to their cell, which
// each spends: 8,000 characters over a thousand cells pass a megabyte.
TEST_F(XlsxLoadByteBudget, SharedFormulaCopiesSpendWhatTheyKeep)
{
    // B1 carries the formula and the range B1:B1000; the 999 cells below it name the group by si 0
    // and hold no text. Column A has a number in each row for the moved references to read.
    const auto sharedOverAThousand = [](const std::string& formula) {
        std::string rows = "<row r=\"1\"><c r=\"A1\"><v>2</v></c><c r=\"B1\"><f t=\"shared\" ref=\"B1:B1000\" "
                           "si=\"0\">" + formula + "</f></c></row>";
        for (int row = 2; row <= 1000; ++row)
            rows += "<row r=\"" + std::to_string(row) + "\"><c r=\"A" + std::to_string(row) + "\"><v>2</v></c><c r=\"B" +
                    std::to_string(row) + "\"><f t=\"shared\" si=\"0\"/></c></row>";
        return OneSheetBook("<sheetData>" + rows + "</sheetData>");
    };
    // 2,667 references and 2,666 plus signs. At two bytes a character a kept text takes at least
    // 16,000 bytes, so 66 of them already pass 1,048,576.
    std::string uncompiled = "A1";
    while (uncompiled.size() < 8000)
        uncompiled += "+A1";
    auto compiled = NewBook();
    ASSERT_EQ(Load(*compiled, sharedOverAThousand("A1*2"), 1 << 20), u"");
    // The argument's type chooses the lookup: a 32-bit value is a position in the list, a 16-bit
    // one a sheet's own index.
    auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(compiled->GetSheets().Item(std::uint32_t{0}));
    ASSERT_NE(sheet, nullptr);
    // Row and column count from zero, so this is B1000, the last copy. It must exist and hold a
    // formula, or the load could have stayed cheap by dropping copies.
    ASSERT_NE(sheet->FindCell(999, 1), nullptr);
    EXPECT_TRUE(sheet->FindCell(999, 1)->HasFormula());

    auto refused = NewBook();
    EXPECT_EQ(Load(*refused, sharedOverAThousand(uncompiled), 1 << 20),
              u"The book needs more than 1048576 bytes of memory to load: its formulas take too much; it was not "
              u"loaded.");
}

// What the load leaves of its budget is what lists the book fills from
// ranges later may take.
TEST_F(XlsxLoadByteBudget, TheLoadLeavesTheRestOfItsBudgetToTheBooksLists)
{
    constexpr std::uint64_t kBudget = 1 << 20;
    auto book = NewBook();
    ASSERT_EQ(Load(*book, OneSheetBook(kCells), kBudget), u"");
    const WbLib::CBookImpl* impl = WbLib::CBookImpl::Of(book.Get());
    ASSERT_NE(impl, nullptr);
    // The two checks enclose what the load spent: more than nothing, and less than 4,096 bytes for
    // a sheet of one cell. The first fails if the lists are given the whole budget again, the
    // second if the load takes far more than it keeps.
    EXPECT_LT(impl->ListBytesLeft(), kBudget);
    EXPECT_GT(impl->ListBytesLeft(), kBudget - 4096);
}

} // namespace XlsxTest
