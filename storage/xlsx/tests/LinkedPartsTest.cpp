// Parts that relationships lead to: a worksheet's tables and comments, and
// the external workbooks of the workbook part.

#include "storage/xlsx/tests/XlsxTestSupport.h"

#include "storage/xlsx/PartXml.h"

#include "foundation/ErrorCode.h"
#include "model/Cell.h"
#include "model/Comment.h"
#include "model/Datasheet.h"
#include "model/HyperlinkExternalLinks.h"
#include "model/Names.h"
#include "model/RichText.h"
#include "model/Rows.h"
#include "model/Sheets.h"
#include "model/Table.h"
#include "model/TableStyle.h"
#include "workbook/BookImpl.h"
#include "workbook/Clipboard.h"
#include "workbook/FormulaOwners.h"

namespace XlsxTest {

namespace {

namespace T = Spreadsheet::Tables;
namespace EL = Spreadsheet::ExternalLinks;
namespace RT = Spreadsheet::RichText;

// Prefix shared by the relationship types used here; LinkedRel appends a short word to it, so
// "table" becomes the full type URI that ends in "/relationships/table".
const std::string kRelBase = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// Builds one Relationship element by plain concatenation. Nothing is escaped, so callers pass text
// that is already valid inside a quoted XML attribute. An empty mode writes no TargetMode, which
// in a package means an internal target; "External" marks a path outside the package, as the
// workbook links need.
std::string LinkedRel(const std::string& id, const std::string& type, const std::string& target,
                      const std::string& mode = "")
{
    return "<Relationship Id=\"" + id + "\" Type=\"" + kRelBase + type + "\" Target=\"" + target + "\"" +
           (mode.empty() ? "" : " TargetMode=\"" + mode + "\"") + "/>";
}

// Wraps a body in a root element of the given name, used for both the opening and the closing tag.
// The attributes are pasted straight after the namespace declaration, so a non-empty string has to
// begin with its own space, as in " id=\"3\"".
std::string MainPart(const std::string& root, const std::string& attributes, const std::string& body)
{
    return "<" + root + kSheetNs + attributes + ">" + body + "</" + root + ">";
}

// Gives the first sheet as a Datasheet. The cast is to a reference, so a sheet of another kind
// throws std::bad_cast and fails the test instead of handing back a null to check.
Spreadsheet::Datasheet& LinkedSheet(Spreadsheet::Book& book)
{
    return dynamic_cast<Spreadsheet::Datasheet&>(*book.GetSheets().Item(uint32_t{0}));
}

} // namespace

// Fixture for packages that need parts beyond the basic book. A test writes its sheet XML and
// relationships, adds the linked parts as extra entries, loads the lot from memory and then
// inspects the resulting model.
class XlsxLinkedParts : public CXlsxFixture {
protected:
    // Takes the base entries by value so that the extra ones can be appended without touching the
    // caller's list. A failed load is reported with EXPECT, because gtest's ASSERT macros cannot
    // be used in a function that returns a value; callers therefore still need their own
    // ASSERT_TRUE(book) before dereferencing.
    Spreadsheet::SharedPtr<Spreadsheet::Book> Load(Entries entries, const Entries& extra)
    {
        entries.insert(entries.end(), extra.begin(), extra.end());
        auto book = LoadEntries(entries);
        // The last loader message is added to the failure text. The empty check comes first
        // because back() on an empty container is undefined.
        EXPECT_TRUE(book) << (messages->empty() ? std::string() : Xlsm::Xml::Narrow(messages->back()));
        return book;
    }
};

TEST_F(XlsxLinkedParts, TablesWithColumnsFiltersAndStyles)
{
    // rId2 leads to the same part as rId1 but with the pivotTable type, so only the type can keep
    // it from making a second table. rId3 leads to a part of zero length and rId4 to one that is
    // not in the package.
    const std::string rels = LinkedRel("rId1", "table", "../tables/table1.xml") +
                             LinkedRel("rId2", "pivotTable", "../tables/table1.xml") +
                             LinkedRel("rId3", "table", "../tables/empty.xml") +
                             LinkedRel("rId4", "table", "../tables/missing.xml");
    // In B2:D6 row 2 is the header, rows 3 to 5 the data and row 6 the totals, which is why the
    // filter range stops at row 5. Of the filter columns, colId 99 and -1 lie outside the three
    // table columns and must be passed over without harming the others.
    const std::string table1 = MainPart(
        "table", " id=\"3\" name=\"Prices\" displayName=\"PricesShown\" ref=\"B2:D6\" totalsRowCount=\"1\" dataDxfId=\"2\"",
        "<autoFilter ref=\"B2:D5\"><filterColumn colId=\"1\"><filters><filter val=\"x\"/><filter val=\"y\"/></filters>"
        "</filterColumn><filterColumn colId=\"99\"><filters><filter val=\"z\"/></filters></filterColumn>"
        "<filterColumn colId=\"-1\"/><filterColumn colId=\"2\" hiddenButton=\"1\"><filters/></filterColumn></autoFilter>"
        "<tableColumns count=\"3\"><tableColumn id=\"1\" name=\"Item\"/>"
        "<tableColumn id=\"2\" name=\"Price\" totalsRowFunction=\"sum\" headerRowDxfId=\"4\"/>"
        "<tableColumn id=\"3\" name=\"Tax\" dataCellStyle=\"Comma\" totalsRowLabel=\"T\">"
        "<calculatedColumnFormula>Prices[[#This Row],[Price]]*0.2</calculatedColumnFormula></tableColumn></tableColumns>"
        "<tableStyleInfo name=\"TableStyleMedium2\" showRowStripes=\"1\"/>");
    // C3 and C4 fall in the Price column, the second of B2:D6. The formula in A9 carries a stored
    // 0, so a later 9 can come only from calculation. The sheet lists rId77, for which no
    // relationship exists.
    auto book = Load(OneSheetBook("<sheetData><row r=\"3\"><c r=\"C3\"><v>7</v></c></row><row r=\"4\"><c r=\"C4\"><v>2</v>"
                                  "</c></row><row r=\"9\"><c r=\"A9\"><f>SUM(Prices[Price])</f><v>0</v></c></row></sheetData>"
                                  "<tableParts count=\"4\"><tablePart r:id=\"rId1\"/><tablePart r:id=\"rId2\"/>"
                                  "<tablePart r:id=\"rId3\"/><tablePart r:id=\"rId4\"/><tablePart r:id=\"rId77\"/></tableParts>",
                                  rels),
                     {{"xl/tables/table1.xml", table1}, {"xl/tables/empty.xml", ""}});
    ASSERT_TRUE(book);
    const T::TableObjects& tables = LinkedSheet(*book).GetTables();
    ASSERT_EQ(tables.Count(), 3u) << "the pivot relationship and the unknown id make none; missing and empty parts "
                                     "leave a table with its defaults";
    const T::Table& table = *tables.Item(0);
    EXPECT_EQ(table.id, 3);
    EXPECT_EQ(table.Name(), u"Prices");
    EXPECT_EQ(table.displayName, u"PricesShown");
    EXPECT_EQ(table.Range(), u"B2:D6");
    // The part has no headerRowCount attribute, so this checks the default of one header row.
    EXPECT_EQ(table.headerRowCount, 1);
    EXPECT_EQ(table.totalsRowCount, 1);
    EXPECT_EQ(table.GetStyleSet().data, 2);
    // The table element sets dataDxfId but no header format; 0xFFFF is what a style index holds
    // when the file gives none.
    EXPECT_EQ(table.GetStyleSet().header, 0xFFFF);
    EXPECT_EQ(table.GetStyle().Name(), u"TableStyleMedium2");
    // The style element writes showRowStripes alone. The checks on the first column, last column
    // and column stripes pin what absent attributes give: 1, 1 and 0.
    EXPECT_EQ(table.GetStyle().showFirstColumn, 1);
    EXPECT_EQ(table.GetStyle().showLastColumn, 1);
    EXPECT_EQ(table.GetStyle().showRowStripes, 1);
    EXPECT_EQ(table.GetStyle().showColumnStripes, 0);

    const T::Columns& columns = table.GetColumns();
    ASSERT_EQ(columns.Count(), 3u);
    EXPECT_EQ(columns.Item(0)->name, u"Item");
    // No filterColumn has colId 0, so the first column keeps a filter without a value list, which
    // differs from an empty list.
    EXPECT_FALSE(columns.Item(0)->GetFilter().Values().has_value());
    const T::Column& price = *columns.Item(1);
    EXPECT_EQ(price.id, 2);
    EXPECT_EQ(price.totalRowFunction, u"sum");
    EXPECT_EQ(price.GetStyleSet().header, 4);
    ASSERT_TRUE(price.GetFilter().Values().has_value()) << "colId 1 is the table's second column";
    EXPECT_EQ(*price.GetFilter().Values(), (std::vector<_st_variant>{_st_variant(u"x"), _st_variant(u"y")}));
    // Without a hiddenButton attribute the filter button counts as visible.
    EXPECT_EQ(price.GetFilter().buttonVisible, 1);
    const T::Column& tax = *columns.Item(2);
    EXPECT_EQ(tax.columnFormula, u"Prices[[#This Row],[Price]]*0.2");
    EXPECT_EQ(tax.cellStyle, u"Comma");
    EXPECT_EQ(tax.totalRowLabel, u"T");
    // The file states hiddenButton and the model stores the opposite, so "1" in the XML becomes 0
    // here.
    EXPECT_EQ(tax.GetFilter().buttonVisible, 0);
    EXPECT_FALSE(tax.GetFilter().Values().has_value()) << "filters without children set no list";

    // This is one of the two tables whose part held nothing to read; it takes a place in the
    // collection but has no name.
    EXPECT_TRUE(tables.Item(1)->Name().empty());

    // The table is there before the cells: their formulas name it.
    const WbLib::CBookImpl& impl = *WbLib::CBookImpl::Of(book.Get());
    // FindCell takes zero-based row and column, so (8, 0) is A9.
    EXPECT_EQ(impl.CellFormulaTextOf(*LinkedSheet(*book).FindCell(8, 0)), u"=SUM(Prices[Price])");
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    // Price holds 7 in C3 and 2 in C4, and C5 has no cell, so the sum is 9.
    EXPECT_EQ(LinkedSheet(*book).FindCell(8, 0)->Value(), _st_variant(9.0));
    EXPECT_EQ(tables.Item(1)->headerRowCount, 1);
}

TEST_F(XlsxLinkedParts, FilterColumnsCountFromTheFilterRange)
{
    // The filter range starts at B while the table starts at A. colId 0 therefore means column B,
    // the table's second; counted from the table's own edge it would land on "a". The column ids 7
    // to 9 keep an id from passing for a position.
    const std::string table = MainPart(
        "table", " id=\"1\" name=\"T\" displayName=\"T\" ref=\"A1:C4\" headerRowCount=\"0\"",
        "<autoFilter ref=\"B1:C4\"><filterColumn colId=\"0\"><filters><filter val=\"b\"/></filters></filterColumn>"
        "</autoFilter><tableColumns count=\"3\"><tableColumn id=\"7\" name=\"a\"/><tableColumn id=\"8\" name=\"b\"/>"
        "<tableColumn id=\"9\" name=\"c\"/></tableColumns>");
    // This target starts with a slash and so resolves from the package root, unlike the
    // "../tables/" targets, which resolve from the sheet's folder.
    auto book = Load(OneSheetBook("<sheetData/><tableParts><tablePart r:id=\"rId1\"/></tableParts>",
                                  LinkedRel("rId1", "table", "/xl/tables/t.xml")),
                     {{"xl/tables/t.xml", table}});
    ASSERT_TRUE(book);
    const T::Table& loaded = *LinkedSheet(*book).GetTables().Item(0);
    EXPECT_EQ(loaded.headerRowCount, 0);
    EXPECT_FALSE(loaded.GetColumns().Item(0)->GetFilter().Values().has_value());
    EXPECT_TRUE(loaded.GetColumns().Item(1)->GetFilter().Values().has_value());
}

TEST_F(XlsxLinkedParts, DamagedTablePartFailsWithThePartsName)
{
    // LoadEntries is called directly because Load expects a book, and its own check would fail
    // this test if the damaged part stops the load. The lambda lets the extra part be appended
    // within the expression.
    auto book = LoadEntries([&] {
        Entries entries = OneSheetBook("<sheetData/><tableParts><tablePart r:id=\"rId1\"/></tableParts>",
                                       LinkedRel("rId1", "table", "../tables/table1.xml"));
        // The attribute "name" has no value, which XML does not allow, so the parser has to reject
        // the part even though its tags are balanced.
        entries.push_back({"xl/tables/table1.xml", "<table id=\"1\" name=\"x\"><tableColumns><tableColumn name/></tableColumns></table>"});
        return entries;
    }());
    // Asserting exactly one message both rules out follow-up errors and makes back() valid on the
    // next line.
    ASSERT_EQ(messages->size(), 1u);
    EXPECT_NE(messages->back().find(u"'xl/tables/table1.xml' is not well-formed XML"), std::u16string::npos)
        << Xlsm::Xml::Narrow(messages->back());
}

// Tables' names are looked for before any sheet is read, so that formulas
// naming a later sheet's table wait for it. That look changes nothing the
// sheets' own load reads: a part only a relationship names (no tablePart of
// the sheet lists it) is still left unread, whatever it holds, and the book
// loads as it did.
TEST_F(XlsxLinkedParts, TablePartsNoSheetListsAreLeftUnread)
{
    // Each case gives the target of rId1 and the content of t.xml, where an empty content means
    // that part is not put into the package. In the last case the table is named Rate like the
    // book's defined name, so reading it would make two things compete for the name used in B1.
    const struct {
        const char* what;
        std::string target, part;
    } cases[] = {
        {"damaged XML", "../tables/t.xml", "<table id=\"1\" name=\"x\"><tableColumns><tableColumn name/>"},
        {"a missing part", "../tables/none.xml", ""},
        {"the sheet itself", "sheet1.xml", ""},
        {"a table of the same name as a defined name", "../tables/t.xml",
         MainPart("table", " id=\"1\" name=\"Rate\" ref=\"C1:C2\"", "<tableColumns count=\"1\"><tableColumn id=\"1\" "
                  "name=\"Q\"/></tableColumns>")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Entries extra;
        // rId2 leads to t.xml in every case. When the entry is left out, that relationship dangles
        // as well, which the load has to bear without a failure.
        if (!c.part.empty())
            extra.push_back({"xl/tables/t.xml", c.part});
        // The sheet has no tableParts element; the tables appear in its relationships alone. The
        // stored 0 in B1 is a wrong result on purpose, so that the check below sees whether the
        // formula was really calculated.
        auto book = Load(OneSheetBook("<sheetData><row r=\"1\"><c r=\"A1\"><v>7</v></c><c r=\"B1\"><f>A1*2+Rate</f>"
                                      "<v>0</v></c></row></sheetData>",
                                      LinkedRel("rId1", "table", c.target) +
                                          LinkedRel("rId2", "table", "../tables/t.xml"),
                                      "<sheetData/>", "<definedNames><definedName name=\"Rate\">3</definedName></definedNames>"),
                         extra);
        ASSERT_TRUE(book);
        // The streamed text is evaluated only when the assertion fails, so front() is never called
        // on an empty list.
        ASSERT_TRUE(Failures().empty()) << Xlsm::Xml::Narrow(Failures().front());
        EXPECT_EQ(LinkedSheet(*book).GetTables().Count(), 0u);
        book->Calculate(true, Spreadsheet::Book::NoSheet);
        const Spreadsheet::Cell* cell = LinkedSheet(*book).FindCell(0, 1);
        ASSERT_TRUE(cell && cell->HasFormula());
        // A1 is 7 and the defined name Rate is 3, so A1*2+Rate gives 17. The value shows that Rate
        // still means the defined name in the case where a table part carries the same name.
        EXPECT_EQ(cell->Value().ToString(), u"17");
    }
}

// A formula naming a table of a later sheet, in any case and bare or with
// items, gives the table's cells, not #NAME?: also when both sheets relate
// the table's part (the second sheet lists it).
TEST_F(XlsxLinkedParts, FormulasNamingALaterSheetsTableInAnyCaseGiveItsCells)
{
    // Row 1 of C1:C3 is the header by default, which leaves C2 and C3 as the table's data.
    const std::string table = MainPart("table", " id=\"1\" name=\"Sales\" ref=\"C1:C3\"",
                                       "<tableColumns count=\"1\"><tableColumn id=\"1\" name=\"Qty\"/></tableColumns>");
    // These strings are pasted into XML, hence the escaped ampersand in the last one. That formula
    // also holds "sales" as quoted text, which must stay text while the bare Sales beside it is
    // read as the table.
    const char* const formulas[] = {"ROWS(sales)", "SUM(SALES)*10", "SUM(sAlEs[qty])+100", "\"sales\"&amp;SUM(Sales)"};
    std::string row;
    // Puts the formulas side by side in row 1, the first in A1 and the fourth in D1. Deriving the
    // column letter this way works for up to 26 formulas.
    for (size_t k = 0; k < std::size(formulas); ++k)
        row += "<c r=\"" + std::string(1, char('A' + k)) + "1\"><f>" + formulas[k] + "</f><v>0</v></c>";
    // Both sheets have a relationship to the same part, but only the second lists it in
    // tableParts, so the table belongs there. The first sheet, whose formulas name it, is the
    // earlier one.
    auto book = Load(OneSheetBook("<sheetData><row r=\"1\">" + row + "</row></sheetData>",
                                  LinkedRel("rId1", "table", "../tables/t.xml"),
                                  "<sheetData><row r=\"1\"><c r=\"C1\" t=\"inlineStr\"><is><t>Qty</t></is></c></row>"
                                  "<row r=\"2\"><c r=\"C2\"><v>4</v></c></row><row r=\"3\"><c r=\"C3\"><v>5</v></c>"
                                  "</row></sheetData><tableParts count=\"1\"><tablePart r:id=\"rId1\"/></tableParts>"),
                     {{"xl/tables/t.xml", table},
                      {"xl/worksheets/_rels/sheet2.xml.rels", RelsXml(LinkedRel("rId1", "table", "../tables/t.xml"))}});
    ASSERT_TRUE(book);
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    std::string values;
    for (int column = 0; column < static_cast<int>(std::size(formulas)); ++column) {
        const Spreadsheet::Cell* cell = LinkedSheet(*book).FindCell(0, column);
        ASSERT_TRUE(cell && cell->HasFormula()) << formulas[column];
        values += (column ? " " : "") + Xlsm::Xml::Narrow(cell->Value().ToString());
    }
    // The data cells are 4 and 5. ROWS counts 2 because the header is left out, 9*10 is 90, 9+100
    // is 109, and the joined text is "sales9".
    EXPECT_EQ(values, "2 90 109 sales9");
}

// Two table parts whose names differ in a letter's case outside ASCII are
// two parts of the package: each sheet's table is read from its own part,
// whichever order the sheet lists them in.
TEST_F(XlsxLinkedParts, TablePartsWhoseNamesDifferInCaseOutsideAsciiAreEachRead)
{
    // Makes a one-column table part; the two parts differ in id, name and range, so each loaded
    // table can be traced to its own part.
    const auto table = [](const char* id, const char* name, const char* ref) {
        return MainPart("table", std::string(" id=\"") + id + "\" name=\"" + name + "\" ref=\"" + ref + "\"",
                        "<tableColumns count=\"1\"><tableColumn id=\"1\" name=\"Q\"/></tableColumns>");
    };
    for (const std::string listed : {"<tablePart r:id=\"rId1\"/><tablePart r:id=\"rId2\"/>",
                                     "<tablePart r:id=\"rId2\"/><tablePart r:id=\"rId1\"/>"}) {
        SCOPED_TRACE(listed);
        // The byte escapes are the UTF-8 forms of the small and the capital a with diaeresis. A
        // hex escape in C++ takes in every hex digit that follows, so the character after it must
        // not be one; here it is a dot.
        auto book = Load(OneSheetBook("<sheetData/><tableParts count=\"2\">" + listed + "</tableParts>",
                                      LinkedRel("rId1", "table", "../tables/\xC3\xA4.xml") +
                                          LinkedRel("rId2", "table", "../tables/\xC3\x84.xml")),
                         {{"xl/tables/\xC3\xA4.xml", table("1", "Small", "A1:A2")},
                          {"xl/tables/\xC3\x84.xml", table("2", "Large", "C1:C2")}});
        ASSERT_TRUE(book);
        // A set makes the check independent of the listing order, which the loop swaps. Were one
        // part read twice, the two equal names would collapse into one and the comparison would
        // fail.
        std::set<std::u16string> names;
        for (const auto& loaded : LinkedSheet(*book).GetTables())
            names.insert(loaded->Name());
        EXPECT_EQ(names, (std::set<std::u16string>{u"Large", u"Small"}));
    }
}

TEST_F(XlsxLinkedParts, CommentsWithAuthorsAndRuns)
{
    // The sheet has two relationships of type comments, and both must be followed. The drawing
    // that rId7 leads to is not put into the package, and the load has to succeed all the same.
    const std::string rels = LinkedRel("rId5", "comments", "../comments1.xml") +
                             LinkedRel("rId6", "comments", "../comments2.xml") +
                             LinkedRel("rId7", "vmlDrawing", "../drawings/vmlDrawing1.vml");
    // The author list has three places: 0 is Ann, 1 the child of another name, 2 is Bob. So
    // authorId 2 must give Bob, 3 is just past the end and 1 names a place without an author. XFE1
    // is one column beyond the last, XFD, and A1048577 one row beyond the last; the final two
    // references name no cell of this sheet.
    const std::string first = MainPart(
        "comments", "",
        "<authors><author>Ann</author><junk>x</junk><author>Bob</author></authors><commentList>"
        "<comment ref=\"A1\" authorId=\"2\"><text><r><rPr><b/></rPr><t>Bold</t></r><r><t xml:space=\"preserve\"> plain</t>"
        "</r></text></comment>"
        "<comment ref=\"B2\" authorId=\"3\"><text><t>no author</t></text></comment>"
        "<comment ref=\"B3\" authorId=\"1\"><text><t>empty author</t></text></comment>"
        "<comment ref=\"B4\" authorId=\"-1\"/>"
        "<comment ref=\"XFE1\" authorId=\"0\"><text><t>outside</t></text></comment>"
        "<comment ref=\"A1048577\" authorId=\"0\"/><comment ref=\"\"/><comment ref=\"Nowhere!A1\"/>"
        "</commentList>");
    const std::string second =
        MainPart("comments", "", "<authors><author>Cy</author></authors><commentList><comment ref=\"C3\" authorId=\"0\">"
                                 "<text><t>second part</t></text></comment></commentList>");
    // B2 is the only cell in the sheet data, so the other commented cells exist after loading only
    // if the comments created them.
    auto book = Load(OneSheetBook("<sheetData><row r=\"2\"><c r=\"B2\"><v>5</v></c></row></sheetData>", rels),
                     {{"xl/comments1.xml", first}, {"xl/comments2.xml", second}});
    ASSERT_TRUE(book);
    Spreadsheet::Datasheet& sheet = LinkedSheet(*book);
    // Takes zero-based positions and gives null both for no cell and for a cell without a comment,
    // so one ASSERT_NE covers both cases.
    auto commentAt = [&](int32_t row, int32_t column) -> const Spreadsheet::Comment* {
        const Spreadsheet::Cell* cell = sheet.FindCell(row, column);
        return cell ? sheet.FindComment(*cell) : nullptr;
    };
    const Spreadsheet::Comment* bold = commentAt(0, 0);
    ASSERT_NE(bold, nullptr) << "a comment on an empty cell creates the cell";
    EXPECT_EQ(bold->Author(), u"Bob") << "authors keep their positions past a child of another name";
    // The whole text is one block; the two r elements become runs inside it and not blocks of
    // their own.
    ASSERT_EQ(bold->GetText()->Count(), 1u);
    const RT::Block& runs = *bold->GetText()->Item(0);
    ASSERT_EQ(runs.Count(), 2u);
    EXPECT_EQ(runs.Item(0)->StoredText(), u"Bold");
    EXPECT_TRUE(runs.Item(0)->GetStyle().fontBold);
    // The leading space survives because the t element asks for it with xml:space="preserve".
    EXPECT_EQ(runs.Item(1)->StoredText(), u" plain");

    ASSERT_NE(commentAt(1, 1), nullptr);
    EXPECT_EQ(commentAt(1, 1)->Author(), u"") << "authorId equal to the author count names none";
    // Attaching a comment to a cell that already exists must leave its value alone.
    EXPECT_EQ(sheet.FindCell(1, 1)->Value(), _st_variant(5.0));
    ASSERT_NE(commentAt(2, 1), nullptr);
    // authorId 1 falls on the junk child, which holds a place in the list but gives no name.
    EXPECT_EQ(commentAt(2, 1)->Author(), u"");
    ASSERT_NE(commentAt(3, 1), nullptr);
    // The comment in B4 has no text element; it is still kept, with a text object that holds no
    // blocks.
    EXPECT_EQ(commentAt(3, 1)->GetText()->Count(), 0u);
    ASSERT_NE(commentAt(2, 2), nullptr) << "the second comments part is read too";
    EXPECT_EQ(commentAt(2, 2)->Author(), u"Cy");
    // Column 16383 is XFD, the last one. Finding no cell there shows that the comment at XFE1 was
    // dropped and not moved to the edge.
    EXPECT_EQ(sheet.FindCell(0, 16383), nullptr);
}

TEST_F(XlsxLinkedParts, ExternalWorkbooksKeepTheirPlaces)
{
    // The four relationships lead to a DDE link, two workbooks and a part that is not in the
    // package. rId13 uses a path from the package root, the others one relative to the workbook
    // part.
    const std::string bookRels = LinkedRel("rId11", "externalLink", "externalLinks/externalLink1.xml") +
                                 LinkedRel("rId12", "externalLink", "externalLinks/externalLink2.xml") +
                                 LinkedRel("rId13", "externalLink", "/xl/externalLinks/externalLink3.xml") +
                                 LinkedRel("rId14", "externalLink", "externalLinks/missing.xml");
    const std::string dde = MainPart(
        "externalLink", "", "<ddeLink ddeService=\"Excel\" ddeTopic=\"x\"><ddeItems><ddeItem name=\"a\"/></ddeItems></ddeLink>");
    // Two names, one without a sheetId and one with it, to tell book-wide names from those of a
    // single sheet.
    const std::string prices = MainPart(
        "externalLink", "",
        "<externalBook r:id=\"rId1\"><sheetNames><sheetName val=\"Rates\"/><sheetName val=\"Other Sheet\"/></sheetNames>"
        "<definedNames><definedName name=\"Rate\" refersTo=\"=Rates!$B$2\"/>"
        "<definedName name=\"Local\" refersTo=\"=Other!$A$1\" sheetId=\"1\"/></definedNames>"
        "<sheetDataSet><sheetData sheetId=\"0\"><row r=\"2\"><cell r=\"B2\"><v>4</v></cell></row></sheetData></sheetDataSet>"
        "</externalBook>");
    const std::string windows = MainPart("externalLink", "", "<externalBook r:id=\"rId1\"/>");
    // The number in brackets counts externalReference elements from 1, so [2] is rId12, the Prices
    // book, and [1] is the DDE link. Both workbook links use rId1 without a clash, since each part
    // has its own relationships file.
    auto book = Load(
        OneSheetBook("<sheetData><row r=\"1\"><c r=\"A1\"><f>[2]Rates!B2*2</f><v>8</v></c>"
                     "<c r=\"B1\"><f>[1]Rates!B2</f><v>0</v></c></row></sheetData>",
                     "", "<sheetData/>",
                     "<externalReferences><externalReference r:id=\"rId11\"/><externalReference r:id=\"rId12\"/>"
                     "<externalReference r:id=\"rId13\"/><externalReference r:id=\"rId14\"/></externalReferences>",
                     bookRels),
        {{"xl/externalLinks/externalLink1.xml", dde},
         {"xl/externalLinks/externalLink2.xml", prices},
         {"xl/externalLinks/_rels/externalLink2.xml.rels",
          RelsXml(LinkedRel("rId1", "externalLinkPath", "../data/Prices.xlsx", "External"))},
         {"xl/externalLinks/externalLink3.xml", windows},
         {"xl/externalLinks/_rels/externalLink3.xml.rels",
          RelsXml(LinkedRel("rId1", "externalLinkPath", "file:///C:\\data\\Prices.xlsx", "External"))}});
    ASSERT_TRUE(book);
    const EL::Links& links = book->GetExternalLinks();
    ASSERT_EQ(links.Count(), 4u) << "one place per external reference";
    // The cast gives null whether the place is empty or holds a link of another kind; the count
    // above is what shows that the place exists. Dropping it would shift the numbers that formulas
    // use.
    EXPECT_EQ(dynamic_cast<const EL::Book*>(links.Item(0).Get()), nullptr) << "a DDE link is no workbook";
    EXPECT_EQ(dynamic_cast<const EL::Book*>(links.Item(3).Get()), nullptr);

    const auto* prices2 = dynamic_cast<const EL::Book*>(links.Item(1).Get());
    ASSERT_NE(prices2, nullptr);
    EXPECT_EQ(prices2->path, u"../data/Prices.xlsx");
    // The name is the file name without its folder and extension, while the path keeps the target
    // in full.
    EXPECT_EQ(prices2->name, u"Prices");
    EXPECT_EQ(prices2->sheetNames, (std::vector<std::u16string>{u"Rates", u"Other Sheet"}));
    ASSERT_EQ(prices2->names.size(), 2u);
    EXPECT_EQ(prices2->names[0]->name, u"Rate");
    EXPECT_EQ(prices2->names[0]->refersTo, u"=Rates!$B$2");
    // 0xFFFF means that the file gave no sheetId, so the name belongs to the whole book.
    EXPECT_EQ(prices2->names[0]->sheetId, 0xFFFFu);
    EXPECT_EQ(prices2->names[1]->sheetId, 1u);
    EXPECT_EQ(prices2->Owner(), book.Get());

    const auto* windows3 = dynamic_cast<const EL::Book*>(links.Item(2).Get());
    ASSERT_NE(windows3, nullptr);
    EXPECT_EQ(windows3->path, u"file:///C:\\data\\Prices.xlsx") << "kept as written";
    EXPECT_EQ(windows3->name, u"Prices");
    EXPECT_TRUE(windows3->sheetNames.empty());

    // Formulas name the external books by their places.
    const WbLib::CBookImpl& impl = *WbLib::CBookImpl::Of(book.Get());
    Spreadsheet::Datasheet& sheet = LinkedSheet(*book);
    EXPECT_EQ(impl.CellFormulaTextOf(*sheet.FindCell(0, 0)), u"=[2]Rates!B2*2");
    // A reference through a place that holds no workbook cannot be kept, so the whole formula
    // turns into #REF! at loading, before any calculation.
    EXPECT_EQ(impl.CellFormulaTextOf(*sheet.FindCell(0, 1)), u"=#REF!");
    book->Calculate(true, Spreadsheet::Book::NoSheet);
    EXPECT_EQ(sheet.FindCell(0, 1)->Value().GetError(), uint32_t{Spreadsheet::ErrorRef}) << "[1] is the DDE link";
}

namespace {

// An external book whose one sheet Rates holds 4 in B2, for [1].
Entries PricesLink()
{
    // For the link to be found, the book also needs kPricesReference in its workbook XML and a
    // workbook relationship rId11 that leads to this part.
    return {{"xl/externalLinks/externalLink1.xml",
             MainPart("externalLink", "",
                      "<externalBook r:id=\"rId1\"><sheetNames><sheetName val=\"Rates\"/></sheetNames>"
                      "<sheetDataSet><sheetData sheetId=\"0\"><row r=\"2\"><cell r=\"B2\"><v>4</v></cell></row>"
                      "</sheetData></sheetDataSet></externalBook>")},
            {"xl/externalLinks/_rels/externalLink1.xml.rels",
             RelsXml(LinkedRel("rId1", "externalLinkPath", "Prices.xlsx", "External"))}};
}

// rId11 must match the id of the workbook relationship that the tests pass along with PricesLink.
const std::string kPricesReference = "<externalReferences><externalReference r:id=\"rId11\"/></externalReferences>";

} // namespace

// A cell's formula reading another book is not calculated here, but it
// names this book's names as any formula does: each deletion of a name
// leaves it naming the name's text, as it left the formula beside it, and
// a save writes it whole. Cells of such formulas gone with their row or
// sheet are forgotten by the names they named.
TEST_F(XlsxLinkedParts, FormulasReadingAnotherBookKeepTheNamesTheyNameThroughDeletions)
{
    // With 4 in the other book and Rate at 2, the stored values are the true results, for example
    // 4*2 = 8 in A1. Formulas that read [1] stand in three places: one survives, one goes with its
    // row and one with its sheet.
    auto book = Load(
        OneSheetBook("<sheetData><row r=\"1\"><c r=\"A1\"><f>[1]Rates!B2*Rate</f><v>8</v></c>"
                     "<c r=\"B1\"><f>Rate*3</f><v>6</v></c></row>"
                     "<row r=\"3\"><c r=\"A3\"><f>[1]Rates!B2+Rate</f><v>6</v></c></row></sheetData>",
                     "", "<sheetData><row r=\"1\"><c r=\"A1\"><f>[1]Rates!B2-Rate</f><v>2</v></c></row></sheetData>",
                     kPricesReference + "<definedNames><definedName name=\"Rate\">2</definedName></definedNames>",
                     LinkedRel("rId11", "externalLink", "externalLinks/externalLink1.xml")),
        PricesLink());
    ASSERT_TRUE(book);
    Spreadsheet::Datasheet& sheet = LinkedSheet(*book);
    // Removes one row from zero-based index 2, which is row 3 with A3. This and the sheet removal
    // come before the name is deleted, so that the deletions below run when two of the cells that
    // named Rate no longer exist.
    sheet.GetRows().RemoveRange(2, 1);
    book->GetSheets().Remove(book->GetSheets().Item(uint32_t{1}));
    // Joins the formulas of A1 and B1 with a space, so that one comparison covers the formula
    // reading the other book and the ordinary one. It takes the book as a parameter because the
    // reloaded copy is checked too.
    const auto texts = [](Spreadsheet::Book& of) {
        const WbLib::CBookImpl& impl = *WbLib::CBookImpl::Of(&of);
        const Spreadsheet::Datasheet& first = LinkedSheet(of);
        return Xlsm::Xml::Narrow(impl.CellFormulaTextOf(*first.FindCell(0, 0)) + u" " +
                                 impl.CellFormulaTextOf(*first.FindCell(0, 1)));
    };
    const std::string named = "=[1]Rates!B2*Rate =Rate*3";
    // Deleted, defined again in place (as a macro's Names.Add does) and
    // deleted once more.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // In the second round the name has already been removed, yet Find must still return an
        // entry, because formulas go on naming it.
        Spreadsheet::DefinedName* rate = book->GetNames().Find(u"Rate");
        ASSERT_NE(rate, nullptr);
        if (round == 1) {
            // DefineInPlace belongs to the implementation class, so the cast is needed to reach
            // it. Defining the same entry again, instead of adding a new one, is what lets the
            // existing formulas pick the name up.
            auto* placeholder = dynamic_cast<WbLib::CName<Spreadsheet::DefinedName>*>(rate);
            ASSERT_NE(placeholder, nullptr);
            placeholder->DefineInPlace(u"Rate");
            rate->SetFormula(u"=5");
            book->Calculate(false, Spreadsheet::Book::NoSheet);
            // Rate is now 5, so Rate*3 gives 15, which proves that B1 is bound to the revived name
            // before it is deleted again.
            EXPECT_EQ(sheet.FindCell(0, 1)->Value(), _st_variant(15.0));
        }
        book->GetNames().Remove(rate->Identifier());
        book->Calculate(false, Spreadsheet::Book::NoSheet);
        EXPECT_EQ(texts(*book), named);
        // The stored 8 has to outlive both rounds; calculated with Rate at 5, the formula would
        // have given 20.
        EXPECT_EQ(sheet.FindCell(0, 0)->Value(), _st_variant(8.0)) << "not calculated here";
        EXPECT_EQ(sheet.FindCell(0, 1)->Value().GetError(), uint32_t{Spreadsheet::ErrorName});
    }
    const std::u16string saved = PathOf("saved.xlsx");
    ASSERT_EQ(Save(*book, saved), u"");
    auto again = LoadFile(saved);
    ASSERT_TRUE(again);
    // Loading the saved file shows that the deleted name's text was written in both formulas and
    // is read back unchanged.
    EXPECT_EQ(texts(*again), named);
}

// The references of a cell's formula reading another book follow the rows
// deleted above what it reads, the cell it reads cut and pasted, and the
// sheet it reads deleted, as those of the formula beside it reading the
// same cell do; a save writes them so.
TEST_F(XlsxLinkedParts, FormulasReadingAnotherBookFollowTheCellsTheyRead)
{
    // The formulas come in pairs: A1 and B1 read A5, C1 and D1 read Sheet2!A1. The second of each
    // pair is an ordinary formula and serves as the measure for the one that also reads [1].
    auto book = Load(OneSheetBook("<sheetData><row r=\"1\"><c r=\"A1\"><f>[1]Rates!B2+A5</f><v>5</v></c>"
                                  "<c r=\"B1\"><f>A5*1</f><v>1</v></c><c r=\"C1\"><f>[1]Rates!B2+Sheet2!A1</f><v>6</v></c>"
                                  "<c r=\"D1\"><f>Sheet2!A1*1</f><v>2</v></c></row>"
                                  "<row r=\"5\"><c r=\"A5\"><v>1</v></c></row></sheetData>",
                                  "", "<sheetData><row r=\"1\"><c r=\"A1\"><v>2</v></c></row></sheetData>",
                                  kPricesReference, LinkedRel("rId11", "externalLink", "externalLinks/externalLink1.xml")),
                     PricesLink());
    ASSERT_TRUE(book);
    // Joins the formulas of A1 to D1 with a space after each one, which is why the expected
    // strings end in a space.
    const auto texts = [](Spreadsheet::Book& of) {
        const WbLib::CBookImpl& impl = *WbLib::CBookImpl::Of(&of);
        const Spreadsheet::Datasheet& first = LinkedSheet(of);
        std::u16string out;
        for (int32_t column = 0; column < 4; ++column)
            out += impl.CellFormulaTextOf(*first.FindCell(0, column)) + u" ";
        return Xlsm::Xml::Narrow(out);
    };
    Spreadsheet::Datasheet& sheet = LinkedSheet(*book);
    // Removes two rows from zero-based index 1, so rows 2 and 3 go and the value in A5 moves up to
    // A3.
    sheet.GetRows().RemoveRange(1, 2);
    EXPECT_EQ(texts(*book), "=[1]Rates!B2+A3 =A3*1 =[1]Rates!B2+Sheet2!A1 =Sheet2!A1*1 ");
    // Positions are zero-based row and column pairs: {2, 0} is A3, where the value now stands, and
    // {9, 0} is A10. The final true makes it a cut, so references to the cell follow it;
    // [1]Rates!B2 must not move.
    ASSERT_TRUE(ClipboardLib::CopyRange(sheet, _st_range({2, 0}, {2, 0}), _st_ref(sheet.SheetIndex(), _st_range({9, 0}, {9, 0})), true));
    EXPECT_EQ(texts(*book), "=[1]Rates!B2+A10 =A10*1 =[1]Rates!B2+Sheet2!A1 =Sheet2!A1*1 ");
    book->GetSheets().Remove(book->GetSheets().Item(uint32_t{1}));
    // Only the part that read the deleted sheet becomes #REF!; the reference to the other book and
    // the operators around it stay as they were.
    const std::string last = "=[1]Rates!B2+A10 =A10*1 =[1]Rates!B2+#REF! =#REF!*1 ";
    EXPECT_EQ(texts(*book), last);
    const std::u16string saved = PathOf("saved.xlsx");
    ASSERT_EQ(Save(*book, saved), u"");
    auto again = LoadFile(saved);
    ASSERT_TRUE(again);
    EXPECT_EQ(texts(*again), last);
}

} // namespace XlsxTest
