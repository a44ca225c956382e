// Books read from the XML format recalculate as the user edits them: values
// as stored at first, dependents on change in automatic and manual mode,
// book events only when values change, hidden rows for SUBTOTAL, VBA user
// functions, and formulas rewritten when rows or columns come and go.

#include "storage/xml/book/tests/XmlBookTestSupport.h"

#include "storage/xml/lib/ScrambleFormula.h"

#include "workbook/BookImpl.h"
#include "workbook/Cell.h"
#include "workbook/Engine.h"
#include "workbook/Guards.h"
#include "workbook/FormulaOwners.h"
#include "workbook/PackedFormulaTable.h"
#include "workbook/Tables.h"
#include "workbook/VbaEngine.h"

#include "foundation/EventReceiver.h"
#include "foundation/Utf.h"
#include "model/BookEvents.h"
#include "model/ChartArea.h"
#include "model/ChartDataSet.h"
#include "model/ChartGroup.h"
#include "model/ChartPlot.h"
#include "model/ChartSeries.h"
#include "model/Columns.h"
#include "model/ConditionalFormatItems.h"
#include "model/ConditionalFormatRule.h"
#include "model/Datasheet.h"
#include "model/Expressions.h"
#include "model/Factory.h"
#include "model/Names.h"
#include "model/ModelEventTypes.h"
#include "model/Rows.h"
#include "model/ShapeList.h"
#include "model/Sheets.h"
#include "model/Table.h"
#include "model/ValidationRules.h"

#include <map>

namespace XmlBookTest {

using Spreadsheet::Book;
using Spreadsheet::SharedPtr;

// Counts the book's Calculate and TransactionCompleted events.
class CCalculationLog : public EventService::CReceiver {
public:
    void OnEventFired(const EventService::CEvent& event) override
    {
        if (event.GetId() == Spreadsheet::EventTypes::Book_Calculate)
            ++calculates;
        else if (event.GetId() == Spreadsheet::EventTypes::Book_TransactionCompleted)
            ++transactions;
    }
    // Both totals run from the moment of subscription and are never reset here, so a test compares
    // them with a running total or with a count it noted earlier.
    int calculates = 0;
    int transactions = 0;
};

// A VBA project with the procedure MYFUNC, which answers a text naming what
// it received; a Range object is a text naming its reference.
class CFunctionVba : public WbLib::IVbaEngine, public WbLib::IRangeObjects {
public:
    bool Enabled() const override { return true; }
    bool EventsEnabled() const override { return false; }
    bool HasExecutablePart(const Spreadsheet::Vba::Module&) const override { return false; }
    void CompileModule(const std::u16string&, Spreadsheet::Vba::Module&, Spreadsheet::Book&) override {}
    void InitializeModule(Spreadsheet::Vba::Module&, Spreadsheet::Book&) override {}
    // The one known procedure is MYFUNC. A formula calling another function finds no procedure and
    // ends in a name error, as OTHERFUNC does below.
    bool HasProcedure(const std::u16string& name, const Spreadsheet::Book&) const override { return name == u"MYFUNC"; }
    void RunMacro(const std::u16string&, Spreadsheet::Book&) override {}
    bool CallFunction(const std::u16string& name, Spreadsheet::Book&, const std::vector<_st_variant>& arguments,
                      _st_variant& result) override
    {
        // False tells the caller that no call took place. A number comes back as a labelled text
        // and any other argument unchanged, so the text made by RangeObject reaches the cell as it
        // is.
        if (name != u"MYFUNC" || arguments.size() != 1)
            return false;
        result = arguments[0].IsNumber() ? _st_variant(u"number " + arguments[0].ToString()) : arguments[0];
        return true;
    }
    _st_variant RangeObject(Spreadsheet::Book& book, const _st_ref& reference) override
    {
        return _st_variant(u"Range " + book.ReferenceText(reference, 0));
    }
};

class XmlBookCalculation : public CXmlBookFixture {
protected:
    struct CCellText {
        std::u16string sheet;
        // Row and column count from zero, as the c and r attributes do: row 4, column 0 is A5.
        int32_t row;
        int32_t column;
        std::u16string text;  // "=..." compiles; else a number
        std::string stored;   // the v attribute of a formula cell, when any
    };

    // The book's XML with the cells: formulas compiled with the real
    // compiler at their cells and scrambled with the book's serial, as a
    // save writes them.
    std::string BookText(const std::vector<CCellText>& cells, const std::string& names = "")
    {
        // The scratch book has the same names, sheets and serial as the final document but no
        // cells. Formulas can thus refer to the names, and their scrambled bytes fit the book that
        // later reads them.
        auto scratch = LoadText(Skeleton(names, {}));
        WbLib::CBookImpl& impl = *WbLib::CBookImpl::Of(scratch.Get());
        std::map<std::u16string, std::string> elements;
        for (const CCellText& cell : cells) {
            // Any sheet name other than Sheet1 is compiled for sheet 2, so a case may use just the
            // two sheets that Skeleton writes.
            const uint16_t sheet = cell.sheet == u"Sheet1" ? 1 : 2;
            std::string& out = elements[cell.sheet];
            out += "<c c=\"" + std::to_string(cell.column) + "\" r=\"" + std::to_string(cell.row) + "\"";
            if (!cell.text.empty() && cell.text[0] == u'=') {
                uint16_t flags = 0;
                const uint32_t id = impl.CompileFormula(_st_origin(sheet, cell.row, cell.column), cell.text, true, flags);
                EXPECT_NE(id, WbLib::CPackedFormulaTable::NoFormula) << Utils::ToUtf8(cell.text);
                // The bytes belong to the table's entry, so they are scrambled into the text
                // before Release gives the entry back.
                const Packed::CArray bytes = impl.FormulaTable().Lookup(id);
                out += " f=\"" + std::string(XmlLib::ScrambleFormula(*scratch, bytes.data, bytes.length)) + "\"";
                impl.FormulaTable().Release(id);
                out += " o=\"" + std::to_string(flags) + "\"";
                if (!cell.stored.empty())
                    out += " v=\"" + cell.stored + "\"";
            } else {
                out += " v=\"" + Utils::ToUtf8(cell.text) + "\"";
            }
            out += " />";
        }
        std::string functions;
        // Read after the loop, because compiling can register function names with the scratch
        // book. The document must list them for its formulas to find them again.
        for (const std::u16string& name : scratch->FunctionNames())
            functions += "<Func name=\"" + Utils::ToUtf8(name) + "\" />";
        return Skeleton(names, elements, functions);
    }
    static std::string Skeleton(const std::string& names, std::map<std::u16string, std::string> cells,
                                const std::string& functions = "")
    {
        auto sheet = [&](const char* id, const char* name, const char* visibility) {
            // The map is the function's own copy, so looking up a sheet without cells may add an
            // empty entry; that sheet then gets an empty Cells element.
            const std::string content = cells[Utils::DecodeUtf8(name)];
            return std::string("<Datasheet id=\"") + id + "\" name=\"" + name + "\" visibility=\"" + visibility +
                   "\"><Cells>" + content + "</Cells></Datasheet>";
        };
        // The ids 1 and 2 match the sheet numbers BookText compiles for, and the visibility texts
        // differ because each is tied to its sheet's name. Changing an id, a name or the serial
        // here means changing what depends on it.
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Book docID=\"e2e\" serial=\"5A\" title=\"E2E\">"
               "<Contents><Sheets><Datasheet id=\"1\" name=\"Sheet1\" /><Datasheet id=\"2\" name=\"Data\" />"
               "</Sheets></Contents>" +
               (functions.empty() ? std::string() : "<ExternalFunctions>" + functions + "</ExternalFunctions>") +
               (names.empty() ? std::string() : "<Names>" + names + "</Names>") + "<Sheets>" +
               sheet("1", "Sheet1", "521061C061D563") + sheet("2", "Data", "2380708062D011") + "</Sheets></Book>";
    }
    SharedPtr<Book> Load(const std::vector<CCellText>& cells, const std::string& names = "")
    {
        const std::string text = BookText(cells, names);
        auto book = NewBook();
        CTextStream stream(text);
        EXPECT_TRUE(book->LoadFromStream(stream, u".xml", u"E2E"));
        // Subscribing after the load keeps the load's own events out of the counts, so a check for
        // zero speaks of what follows it.
        log.Subscribe(book.Get());
        return book;
    }
    static Spreadsheet::Datasheet& Sheet(Book& book, uint16_t index = 1)
    {
        return *dynamic_cast<Spreadsheet::Datasheet*>(book.GetSheets().Item(index));
    }
    static Spreadsheet::Cell& At(Book& book, const char* a1, uint16_t sheet = 1)
    {
        const _st_range range = _st_range::FromText(std::string_view(a1));
        // The last argument makes the cell when it does not exist. Even a read through Value or
        // Text can therefore add an empty cell to the sheet.
        return *Sheet(book, sheet).GetCell(range.first.row, range.first.column, true);
    }
    static _st_variant Value(Book& book, const char* a1, uint16_t sheet = 1) { return At(book, a1, sheet).Value(); }
    static std::u16string Text(Book& book, const char* a1, uint16_t sheet = 1)
    {
        return book.CellFormulaText(At(book, a1, sheet));
    }

    // Lives in the fixture, so it outlasts the books that the tests hold in local variables and
    // that send to it.
    CCalculationLog log;
};

TEST_F(XmlBookCalculation, StoredValuesShowAndAChangeRecalculatesItsDependentsOnce)
{
    // The stored results are those a calculation would give: 2*3=6, 6+2=8, 2*0.5=1 and 2+6+8=16.
    // Reading them cannot show whether the load calculated, so the event count of zero has to.
    auto book = Load({{u"Sheet1", 0, 0, u"2", ""},
                      {u"Sheet1", 1, 0, u"=A1*3", "6"},
                      {u"Sheet1", 2, 0, u"=A2+A1", "8"},
                      {u"Sheet1", 3, 0, u"=A1*Rate", "1"},
                      {u"Data", 0, 1, u"=SUM(Sheet1!A1:A3)", "16"}},
                     "<Name i=\"0\" n=\"Rate\">0.5</Name>");
    EXPECT_TRUE(app->messages.empty());
    EXPECT_EQ(Value(*book, "A2"), _st_variant(6.0));
    EXPECT_EQ(Value(*book, "A3"), _st_variant(8.0));
    EXPECT_EQ(Value(*book, "A4"), _st_variant(1.0));
    EXPECT_EQ(Value(*book, "B1", 2), _st_variant(16.0));
    EXPECT_EQ(log.calculates, 0);

    // The change spreads through a chain, a name and another sheet: A2 is 15, A3 is 15+5, A4 is
    // 5*0.5 and the sum is 5+15+20. Four formulas change, yet there is one event of each kind.
    At(*book, "A1").SetValue(_st_variant(5.0));
    EXPECT_EQ(Value(*book, "A2"), _st_variant(15.0));
    EXPECT_EQ(Value(*book, "A3"), _st_variant(20.0));
    EXPECT_EQ(Value(*book, "A4"), _st_variant(2.5));
    EXPECT_EQ(Value(*book, "B1", 2), _st_variant(40.0));
    EXPECT_EQ(log.calculates, 1);
    EXPECT_EQ(log.transactions, 1);

    // No formula reads this cell, so the edit changes no result and neither count moves.
    At(*book, "Z99", 2).SetValue(_st_variant(7.0));
    EXPECT_EQ(log.calculates, 1);
    EXPECT_EQ(log.transactions, 1);
    EXPECT_EQ(Value(*book, "A3"), _st_variant(20.0));
}

TEST_F(XmlBookCalculation, ManualModeWaitsForCalculateOrTheReturnToAutomatic)
{
    auto book = Load({{u"Sheet1", 0, 0, u"2", ""}, {u"Sheet1", 1, 0, u"=A1*3", "6"}});
    WbLib::CBookImpl& impl = *WbLib::CBookImpl::Of(book.Get());
    Spreadsheet::CalculationProperties& calculation = book->GetCalculationProperties();
    calculation.SetCalculation(Spreadsheet::CalculationProperties::Manual);
    At(*book, "A1").SetValue(_st_variant(5.0));
    EXPECT_TRUE(impl.IsCalculationPending());
    // The old result 6 remains readable while the change is pending; reading a cell in manual mode
    // does not calculate it.
    EXPECT_EQ(Value(*book, "A2"), _st_variant(6.0));
    book->Calculate(false, Book::NoSheet);
    EXPECT_FALSE(impl.IsCalculationPending());
    EXPECT_EQ(Value(*book, "A2"), _st_variant(15.0));

    At(*book, "A1").SetValue(_st_variant(1.0));
    EXPECT_EQ(Value(*book, "A2"), _st_variant(15.0));
    // Going back to automatic settles the pending change at once, giving 1*3 without a call to
    // Calculate. Together with the explicit call above, that makes two Calculate events.
    calculation.SetCalculation(Spreadsheet::CalculationProperties::Automatic);
    EXPECT_FALSE(impl.IsCalculationPending());
    EXPECT_EQ(Value(*book, "A2"), _st_variant(3.0));
    EXPECT_EQ(log.calculates, 2);
}

TEST_F(XmlBookCalculation, ChangesMadeWithEventsOffAreCalculatedByTheNextCalculate)
{
    auto book = Load({{u"Sheet1", 0, 0, u"2", ""}, {u"Sheet1", 1, 0, u"=A1*3", "6"}});
    {
        // While the lock lives, an edit does not recalculate its dependents, so A2 keeps 6 until
        // Calculate gives 4*3. The count is still kept under the lock, as the total of two at the
        // end shows.
        const SpreadsheetExtractors::CEnableEventsLock quiet;
        At(*book, "A1").SetValue(_st_variant(4.0));
        EXPECT_EQ(Value(*book, "A2"), _st_variant(6.0));
        book->Calculate(false, Book::NoSheet);
        EXPECT_EQ(Value(*book, "A2"), _st_variant(12.0));
        // Left uncalculated on purpose when the scope ends. A2 must then read 5*3 without another
        // call to Calculate.
        At(*book, "A1").SetValue(_st_variant(5.0));
    }
    EXPECT_EQ(Value(*book, "A2"), _st_variant(15.0));
    EXPECT_EQ(log.calculates, 2);
}

TEST_F(XmlBookCalculation, HiddenRowsLeaveSubtotalAndEditedKeysMoveTheLookup)
{
    auto book = Load({{u"Sheet1", 0, 0, u"1", ""},
                      {u"Sheet1", 1, 0, u"2", ""},
                      {u"Sheet1", 2, 0, u"3", ""},
                      {u"Sheet1", 4, 0, u"=SUBTOTAL(109,A1:A3)", "6"},
                      {u"Sheet1", 0, 2, u"1", ""},
                      {u"Sheet1", 1, 2, u"2", ""},
                      {u"Sheet1", 2, 2, u"3", ""},
                      {u"Sheet1", 0, 3, u"10", ""},
                      {u"Sheet1", 1, 3, u"20", ""},
                      {u"Sheet1", 2, 3, u"30", ""},
                      {u"Sheet1", 4, 4, u"=VLOOKUP(2,C1:D3,2,FALSE)", "20"}});
    Spreadsheet::Datasheet& sheet = Sheet(*book);
    // Rows count from zero, so this hides row 2 and its value. Function 109 sums the visible rows
    // and gives 1+3.
    sheet.GetRows().SetHidden(1, 1, true);
    EXPECT_EQ(Value(*book, "A5"), _st_variant(4.0));
    // Noted after the row was hidden, because that change did calculate. Hiding and showing a
    // column must add nothing, since SUBTOTAL skips hidden rows and not hidden columns.
    const int before = log.calculates;
    sheet.GetColumns().SetHidden(0, 0, true);
    EXPECT_EQ(log.calculates, before);
    EXPECT_EQ(Value(*book, "A5"), _st_variant(4.0));
    sheet.GetColumns().SetHidden(0, 0, false);
    EXPECT_EQ(log.calculates, before);
    sheet.GetRows().SetHidden(1, 1, false);
    EXPECT_EQ(Value(*book, "A5"), _st_variant(6.0));

    // The first search builds the key column's index; edits of the keys
    // must not find it again.
    At(*book, "D2").SetValue(_st_variant(21.0));
    EXPECT_EQ(Value(*book, "E5"), _st_variant(21.0));
    // The keys are now 1, 9 and 3, so an exact search for 2 finds nothing. Putting 2 into C3 next
    // moves the match to the third row, with the value 30.
    At(*book, "C2").SetValue(_st_variant(9.0));
    EXPECT_EQ(Value(*book, "E5"), _st_variant::Error(Spreadsheet::ErrorNA));
    At(*book, "C3").SetValue(_st_variant(2.0));
    EXPECT_EQ(Value(*book, "E5"), _st_variant(30.0));
}

TEST_F(XmlBookCalculation, UserFunctionsReceiveRangesAndNumbers)
{
    CFunctionVba vba;
    auto book = Load({{u"Sheet1", 0, 0, u"1", ""},
                      {u"Sheet1", 1, 0, u"=A1+1", ""},
                      {u"Sheet1", 0, 1, u"=MYFUNC(A1:A2)", ""},
                      {u"Sheet1", 1, 1, u"=MYFUNC(3)", ""},
                      {u"Sheet1", 2, 1, u"=OTHERFUNC(3)", ""}});
    // The engine is installed after the load, so the formulas compile without it. It is taken out
    // again before the checks because vba is a local object and must not be reached once the test
    // ends.
    WbLib::InstallVbaEngine(&vba);
    WbLib::InstallRangeObjects(&vba);
    // The formulas carry no stored values and no cell was edited, so this passes true, while the
    // tests that calculate after editing a cell pass false.
    book->Calculate(true, Book::NoSheet);
    WbLib::InstallRangeObjects(nullptr);
    WbLib::InstallVbaEngine(nullptr);
    // An area argument arrives as a range object, here its text, whereas the literal 3 of the next
    // formula arrives as a number.
    EXPECT_EQ(Value(*book, "B1"), _st_variant(u"Range Sheet1!A1:A2"));
    EXPECT_EQ(Value(*book, "B2"), _st_variant(u"number 3"));
    EXPECT_EQ(Value(*book, "B3"), _st_variant::Error(Spreadsheet::ErrorName));
    EXPECT_EQ(Value(*book, "A2"), _st_variant(2.0));
}

TEST_F(XmlBookCalculation, CellGivesTheSourcePathAndTheSheetOfAnAddress)
{
    const std::u16string path = PathOf("Demo.xml");
    WriteText(path, BookText({{u"Sheet1", 0, 0, u"=CELL(\"filename\",A1)", ""},
                              {u"Sheet1", 1, 0, u"=CELL(\"address\",Data!B2)", ""},
                              {u"Sheet1", 2, 0, u"=CELL(\"ADDRESS\",C3)", ""}}));
    auto book = NewBook();
    // Loaded from a path, not through the fixture's Load, because CELL("filename") has to answer
    // the path the book came from.
    ASSERT_TRUE(book->LoadFromPath(path));
    book->Calculate(true, Book::NoSheet);
    EXPECT_EQ(Value(*book, "A1"), _st_variant(path));
    // The sheet name is given when the address lies on another sheet than the formula and left out
    // for its own. The upper-case ADDRESS in A3 shows that the kind is matched without regard to
    // case.
    EXPECT_EQ(Value(*book, "A2"), _st_variant(u"Data!$B$2"));
    EXPECT_EQ(Value(*book, "A3"), _st_variant(u"$C$3"));
}

TEST_F(XmlBookCalculation, DeletedRowsLeaveTheEngineBeforeTheRestIsAdjusted)
{
    auto book = Load({{u"Sheet1", 0, 0, u"1", ""},
                      {u"Sheet1", 5, 0, u"=A1+1", "2"},
                      {u"Sheet1", 6, 0, u"=A6+1", "3"},
                      {u"Sheet1", 9, 0, u"=A7*10", "30"},
                      {u"Sheet1", 10, 0, u"=SUM(A1:A10)", "36"}});
    WbLib::CEngine& engine = WbLib::CBookImpl::Of(book.Get())->Engine();
    ASSERT_EQ(engine.Formulas().size(), 4u);
    // Removes rows 6 and 7 with their two formulas. The formulas of A10 and A11 move up to A8 and
    // A9, so two of the four remain.
    Sheet(*book).GetRows().RemoveRange(5, 2);
    ASSERT_EQ(engine.Formulas().size(), 2u);
    // Each formula left must find itself at the cell its origin names. One that kept its old
    // position, or belonged to a deleted cell, would fail here.
    for (const CFormula* formula : engine.Formulas()) {
        const _st_origin origin = formula->Origin();
        const CalculationEngine::IBookLogic& cells = engine.Book();
        EXPECT_EQ(cells.CellFormula(*cells.CellAt(origin.sheet, origin.row, origin.column)), formula);
    }
    EXPECT_EQ(Text(*book, "A8"), u"=#REF!*10");
    EXPECT_EQ(Text(*book, "A9"), u"=SUM(A1:A8)");
    EXPECT_EQ(Value(*book, "A8"), _st_variant::Error(Spreadsheet::ErrorRef));
    // The sum takes in A8, which reads a deleted cell, so the error passes on to it. Once A8 is
    // overwritten with 5 the sum is 1+5.
    EXPECT_EQ(Value(*book, "A9"), _st_variant::Error(Spreadsheet::ErrorRef));
    At(*book, "A8").SetFormula(u"=5");
    book->Calculate(false, Book::NoSheet);
    EXPECT_EQ(Value(*book, "A9"), _st_variant(6.0));
}

TEST_F(XmlBookCalculation, InsertedAndRemovedRowsRewriteFormulas)
{
    struct Case {
        bool rows;
        bool inserted;
        // Zero-based, unlike the addresses in the texts: first 5 with count 2 concerns rows 6 and
        // 7.
        int32_t first;
        int32_t count;
        const char* cell;        // where the formula stands before
        const char16_t* before;
        const char* moved;       // where it stands after
        const char16_t* after;
    };
    // References past the change shift, those before it stay, and an area with the change inside
    // it grows or shrinks: without rows 6 and 7, A5:A8 becomes A5:A6. A reference whose cells are
    // all gone turns into #REF!. At the sheet's last row, 1048576, a single cell pushed over the
    // edge is lost, while an area is cut there as long as part of it remains.
    const Case cases[] = {
        {true, true, 5, 2, "B1", u"=A11", "B1", u"=A13"},
        {true, true, 5, 2, "B1", u"=A4", "B1", u"=A4"},
        {true, true, 5, 2, "B1", u"=SUM(A4:A11)", "B1", u"=SUM(A4:A13)"},
        {true, true, 5, 2, "A11", u"=B4", "A13", u"=B4"},
        {true, true, 5, 2, "A11", u"=B$11+$B11", "A13", u"=B$13+$B13"},
        {true, true, 5, 2, "B1", u"=SUM(A:A)", "B1", u"=SUM(A:A)"},
        {true, false, 5, 2, "B1", u"=SUM(A5:A8)", "B1", u"=SUM(A5:A6)"},
        {true, false, 5, 2, "B1", u"=SUM(A6:A7)", "B1", u"=SUM(#REF!)"},
        {true, false, 5, 2, "B1", u"=A11", "B1", u"=A9"},
        {true, false, 0, 1, "A2", u"=A1", "A1", u"=#REF!"},
        {false, true, 1, 1, "A2", u"=C1", "A2", u"=D1"},
        {false, false, 1, 1, "A2", u"=SUM(B1:D1)", "A2", u"=SUM(B1:C1)"},
        {true, true, 0, 1, "B1", u"=A1048576", "B2", u"=#REF!"},
        {true, true, 0, 1, "B1", u"=SUM(A2:A1048576)", "B2", u"=SUM(A3:A1048576)"},
        {true, true, 0, 3, "B1", u"=SUM(A1048574:A1048576)", "B4", u"=SUM(#REF!)"},
        {true, true, 0, 1, "B1", u"=Data!A5", "B2", u"=Data!A5"},
    };
    for (const Case& c : cases) {
        // A fresh book for each case, since every insertion or removal would shift what the next
        // case expects.
        auto book = Load({});
        At(*book, c.cell).SetFormula(c.before);
        At(*book, "C2", 2).SetFormula(u"=Sheet1!A11");
        Spreadsheet::Datasheet& sheet = Sheet(*book);
        // The tests run on Sheet1, and count and first are passed as they stand in the table. Rows
        // and columns go through the same four-way choice, so a new case needs no code of its own.
        if (c.rows && c.inserted)
            sheet.GetRows().InsertRange(static_cast<unsigned>(c.first), static_cast<unsigned>(c.count));
        else if (c.rows)
            sheet.GetRows().RemoveRange(static_cast<unsigned>(c.first), static_cast<unsigned>(c.count));
        else if (c.inserted)
            sheet.GetColumns().InsertRange(static_cast<unsigned>(c.first), static_cast<unsigned>(c.count));
        else
            sheet.GetColumns().RemoveRange(static_cast<unsigned>(c.first), static_cast<unsigned>(c.count));
        // Read at the place the formula has moved to: inserting one row at the top takes B1 to B2,
        // and a formula above the change stays where it was.
        EXPECT_EQ(Text(*book, c.moved), c.after) << Utils::ToUtf8(c.before);
    }
}

TEST_F(XmlBookCalculation, OtherSheetsNamesAndUntouchedFormulasFollowAnInsertion)
{
    auto book = Load({});
    At(*book, "C2", 2).SetFormula(u"=Sheet1!A11");
    At(*book, "B1").SetFormula(u"=A4");
    auto name = SharedPtr<Spreadsheet::DefinedName>::Adopt(app->GetFactory().CreateDefinedName(1));
    name->SetName(u"Far");
    book->GetNames().Add(name);
    name->SetFormula(u"=Sheet1!$A$11");
    // Noted before the insertion to prove that B1, whose cell and reference both lie above row 6,
    // keeps its very entry and is not compiled again into a new one.
    const uint16_t untouched = At(*book, "B1").FormulaIndex();
    Sheet(*book).GetRows().InsertRange(5, 2);
    EXPECT_EQ(Text(*book, "C2", 2), u"=Sheet1!A13");
    // Absolute markers do not hold a reference in place when rows are inserted; $A$11 follows its
    // cell to $A$13.
    EXPECT_EQ(book->NameFormulaText(*name), u"=Sheet1!$A$13");
    EXPECT_EQ(At(*book, "B1").FormulaIndex(), untouched);
}

TEST_F(XmlBookCalculation, RulesAndChartSeriesFollowAnInsertedRow)
{
    namespace CF = Spreadsheet::ConditionalFormatting;
    auto book = Load({});
    Spreadsheet::Datasheet& sheet = Sheet(*book);
    Spreadsheet::Factory& factory = app->GetFactory();
    auto expression = [&](const std::u16string& text) {
        const int32_t index = book->GetExpressions().Add();
        // The book's collection holds the expression, so the raw pointer stays usable after the
        // lambda returns.
        Spreadsheet::Expression* made = book->GetExpressions().Item(static_cast<unsigned>(index)).Get();
        made->SetFormula(text);
        return made;
    };
    auto item = SharedPtr<CF::Item>::Adopt(factory.CreateItem());
    // A range is given as zero-based row and column pairs, so this is B2:B10. The inserted top row
    // makes it B3:B11, or {2, 1} to {10, 1}.
    item->Ranges() = {_st_range({1, 1}, {9, 1})};
    sheet.GetConditionalFormats().Add(item);
    auto rule = SharedPtr<CF::Rules::CellIs>::Adopt(factory.CreateCellIs());
    rule->SetFormula1(expression(u"$D$1"));
    item->GetRules().Add(rule);

    auto validation = SharedPtr<Spreadsheet::Validation::Rule>::Adopt(
        factory.CreateValidationRule(Spreadsheet::Validation::Rule::KindNumber));
    // The formulas belong to the range kind of rule, not to the base class the factory's pointer
    // is held as.
    auto* ranged = dynamic_cast<Spreadsheet::Validation::RuleRange*>(validation.Get());
    ASSERT_NE(ranged, nullptr);
    validation->SetRanges({_st_range({4, 2}, {4, 2})});
    ranged->SetFormula1(expression(u"$E$1"));
    sheet.GetValidationRules().Add(validation);

    auto area = SharedPtr<Spreadsheet::Charts::Area>::Adopt(factory.CreateArea(book.Get()));
    auto group = SharedPtr<Spreadsheet::Charts::Chart>::Adopt(factory.CreateChartBar());
    area->GetPlot().Insert(group);
    auto serie = SharedPtr<Spreadsheet::Charts::Serie>::Adopt(factory.CreateSerie());
    group->GetSeries().Insert(serie);
    // The series keeps its reference as text, so following the insertion means rewriting that
    // text, from $B$2:$B$10 to $B$3:$B$11.
    serie->SetValues(SharedPtr<Spreadsheet::Charts::DataSet>::Adopt(factory.CreateDataSetRef(u"Sheet1!$B$2:$B$10")));
    sheet.GetShapes().Add(area);

    sheet.GetRows().InsertRange(0, 1);
    EXPECT_EQ(item->Ranges(), std::vector<_st_range>{_st_range({2, 1}, {10, 1})});
    EXPECT_EQ(rule->Formula1()->FormulaText(), u"$D$2");
    EXPECT_EQ(validation->Ranges(), std::vector<_st_range>{_st_range({5, 2}, {5, 2})});
    EXPECT_EQ(ranged->Formula1()->FormulaText(), u"$E$2");
    const auto* values = dynamic_cast<const Spreadsheet::Charts::DataSetRef*>(serie->Values().Get());
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values->Reference(), u"Sheet1!$B$3:$B$11");
}

TEST_F(XmlBookCalculation, ChartLabelRangesFollowInsertedAndRemovedRows)
{
    struct Case {
        bool inserted;
        unsigned first;
        unsigned count;
        const char16_t* before;
        const char16_t* after;
    };
    // An insertion inside the range stretches it and one above moves it. A reference to Data
    // stays, although the chart itself stands on Data: the sheet named in the text decides, not
    // the chart's own. When all its rows go, the whole text becomes #REF!, without a sheet name.
    const Case cases[] = {
        {true, 0, 1, u"Sheet1!$C$2:$C$10", u"Sheet1!$C$3:$C$11"},
        {true, 5, 2, u"Sheet1!$C$2:$C$10", u"Sheet1!$C$2:$C$12"},
        {true, 0, 1, u"Data!$C$2:$C$10", u"Data!$C$2:$C$10"},
        {false, 0, 1, u"Sheet1!$C$3:$C$10", u"Sheet1!$C$2:$C$9"},
        {false, 1, 1, u"Sheet1!$C$2", u"#REF!"},
        {false, 1, 2, u"Sheet1!$C$2:$C$3", u"#REF!"},
    };
    for (const Case& c : cases) {
        auto book = Load({});
        Spreadsheet::Factory& factory = app->GetFactory();
        auto area = SharedPtr<Spreadsheet::Charts::Area>::Adopt(factory.CreateArea(book.Get()));
        auto group = SharedPtr<Spreadsheet::Charts::Chart>::Adopt(factory.CreateChartBar());
        area->GetPlot().Insert(group);
        auto serie = SharedPtr<Spreadsheet::Charts::Serie>::Adopt(factory.CreateSerie());
        group->GetSeries().Insert(serie);
        // A new series gets its labels object here before a range can be set on it.
        serie->SetLabels(Spreadsheet::MakeShared<Spreadsheet::Charts::DataLabels::Labels>());
        serie->Labels()->SetRange(c.before);
        Sheet(*book, 2).GetShapes().Add(area); // the chart stands on the other sheet
        if (c.inserted)
            Sheet(*book).GetRows().InsertRange(c.first, c.count);
        else
            Sheet(*book).GetRows().RemoveRange(c.first, c.count);
        EXPECT_EQ(serie->Labels()->range, c.after) << Utils::ToUtf8(c.before);
    }
}

// Counts the rows' hidden-state announcements.
class CHiddenRowsLog : public EventService::CReceiver {
public:
    // Rows announce a hidden change in two ways, as one interval or as a list. Counting them apart
    // lets a test see which way a change took.
    void OnEventFired(const EventService::CEvent& event) override
    {
        if (event.GetId() == Spreadsheet::EventTypes::Rows_HiddenChanged)
            ++intervals;
        else if (event.GetId() == Spreadsheet::EventTypes::Rows_HiddenListChanged)
            ++lists;
    }
    int intervals = 0;
    int lists = 0;
};

TEST_F(XmlBookCalculation, RowsHiddenInOneChangeRecalculateOnce)
{
    // A1 header, A2:A6 1..5, A8 their visible total.
    auto book = Load({{u"Sheet1", 0, 0, u"0", ""},
                      {u"Sheet1", 1, 0, u"1", ""},
                      {u"Sheet1", 2, 0, u"2", ""},
                      {u"Sheet1", 3, 0, u"3", ""},
                      {u"Sheet1", 4, 0, u"4", ""},
                      {u"Sheet1", 5, 0, u"5", ""},
                      {u"Sheet1", 7, 0, u"=SUBTOTAL(109,A2:A6)", "15"}});
    Spreadsheet::Datasheet& sheet = Sheet(*book);
    Spreadsheet::Rows& rows = sheet.GetRows();
    CHiddenRowsLog hiddenLog;
    hiddenLog.Subscribe(&rows.Sender());

    // Unsorted and with a repeat, to show that neither matters: rows 1, 2 and 3 are hidden, and
    // the count below is 3, not 4.
    const int32_t some[] = {3, 1, 2, 2};
    int before = log.calculates;
    EXPECT_TRUE(rows.SetHidden(some, true));
    EXPECT_EQ(Value(*book, "A8"), _st_variant(9.0)); // A2:A4 hidden: 4 + 5
    EXPECT_EQ(log.calculates, before + 1);
    EXPECT_EQ(hiddenLog.lists, 1);
    EXPECT_TRUE(rows.IsHidden(1) && rows.IsHidden(2) && rows.IsHidden(3));
    EXPECT_EQ(sheet.VisibleRows().HiddenCount(), 3);
    // Positions count visible rows from zero. With rows 1 to 3 hidden, row 4 comes right after row
    // 0 and so has position 1.
    EXPECT_EQ(sheet.VisibleRows().Position(4), 1);
    EXPECT_FALSE(rows.SetHidden(some, true)) << "nothing changed, nothing announced";
    EXPECT_EQ(hiddenLog.lists, 1);

    before = log.calculates;
    EXPECT_TRUE(rows.SetHidden(some, false));
    // Showing the same rows again restores 1+2+3+4+5, once more with a single calculation.
    EXPECT_EQ(Value(*book, "A8"), _st_variant(15.0));
    EXPECT_EQ(log.calculates, before + 1);

    // A table filter that keeps 1 and 5 hides the three rows between in one go.
    auto table = SharedPtr<Spreadsheet::Tables::Table>::Adopt(app->GetFactory().CreateTable());
    table->SetOwner(&sheet);
    sheet.GetTables().Insert(table);
    table->GetColumns().Add(SharedPtr<Spreadsheet::Tables::Column>::Adopt(app->GetFactory().CreateTableColumn()));
    auto criteria = Spreadsheet::MakeShared<TablesLib::CSelectedValues>();
    criteria->values = {_st_variant(1.0), _st_variant(5.0)};
    table->GetColumns().Item(0)->GetFilter().SetCriteria(criteria);
    // The first row of the range is the header, so the filter judges A2:A6 and leaves A1 alone.
    table->SetRange(u"A1:A6");
    // Showing the rows above was announced too, so the counters start again from zero before the
    // filter runs.
    hiddenLog.intervals = hiddenLog.lists = 0;
    before = log.calculates;
    TablesLib::RebuildTable(*table, TablesLib::TableRows::Filter);
    // The values 2, 3 and 4 are filtered out, which leaves 1+5.
    EXPECT_EQ(Value(*book, "A8"), _st_variant(6.0));
    EXPECT_EQ(log.calculates, before + 1);
    EXPECT_EQ(hiddenLog.lists, 1);
    EXPECT_EQ(hiddenLog.intervals, 0) << "the rows were all shown already";
}

TEST_F(XmlBookCalculation, SharedFormulaMembersReadWhatIndependentCopiesWould)
{
    auto book = Load({});
    Spreadsheet::Datasheet& sheet = Sheet(*book);
    for (int32_t row = 0; row < 6; ++row)
        sheet.GetCell(row, 0, true)->SetValue(_st_variant(double(row + 1)));
    // B1:B5 share "=A1*2"; the rows at and after row 2 move down by one.
    auto* first = WbLib::CCell::Of(sheet.GetCell(0, 1, true));
    first->SetFormula(u"=A1*2");
    const Packed::CArray items = first->PackedFormula();
    // Copied out of the cell's formula because B1 itself is switched to the shared formula below,
    // and the bytes must not depend on what it held before.
    const std::vector<uint8_t> bytes(items.data, items.data + items.length);
    auto shared = SharedPtr<Spreadsheet::SharedFormula>::Adopt(app->GetFactory().CreateSharedFormula());
    sheet.GetSharedFormulas().Add(shared);
    for (int32_t row = 0; row < 5; ++row)
        sheet.GetCell(row, 1, true);
    shared->SetRange(_st_range({0, 1}, {4, 1}));
    // The packed bytes are set through the implementation's class; the model's SharedFormula
    // pointer has to be cast to reach it.
    dynamic_cast<WbLib::CSharedFormula<Spreadsheet::SharedFormula>*>(shared.Get())
        ->SetPackedFormula(bytes.data(), static_cast<uint32_t>(bytes.size()));
    for (int32_t row = 0; row < 5; ++row)
        sheet.GetCell(row, 1, true)->SetSharedFormula(0);
    // Run before the insertion as well, so the members have already been calculated at their old
    // places when the rows move.
    book->Calculate(true, Book::NoSheet);
    sheet.GetRows().InsertRange(2, 1);
    book->Calculate(true, Book::NoSheet);
    // Row 3 is the new one, so B3 is no member. The three members below it move down with the
    // cells they read: the old B3 is now B4 and reads A4, which holds 3, giving 6.
    const char* const members[] = {"B1", "B2", "B4", "B5", "B6"};
    const char16_t* const texts[] = {u"=A1*2", u"=A2*2", u"=A4*2", u"=A5*2", u"=A6*2"};
    const double values[] = {2, 4, 6, 8, 10};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Text(*book, members[i]), texts[i]) << members[i];
        EXPECT_EQ(Value(*book, members[i]), _st_variant(values[i])) << members[i];
    }
}


// Copies of one formula share their compiled bytes and what the engine
// learns from them; each still reads its own cells, on its own sheet, after
// an edit, an inserted row and an overwritten copy.
TEST_F(XmlBookCalculation, CopiesOfOneFormulaEachFollowTheirOwnCells)
{
    auto book = Load({{u"Sheet1", 0, 0, u"1", ""},
                      {u"Sheet1", 1, 0, u"2", ""},
                      {u"Sheet1", 2, 0, u"3", ""},
                      {u"Sheet1", 0, 1, u"=A1*10", "10"},
                      {u"Sheet1", 1, 1, u"=A2*10", "20"},
                      {u"Sheet1", 2, 1, u"=A3*10", "30"},
                      {u"Data", 0, 0, u"4", ""},
                      {u"Data", 0, 1, u"=A1*10", "40"}});
    // Of the three copies on this sheet, just the one reading A2 may change. The copy on Data has
    // the text of B1 but reads its own A1.
    At(*book, "A2").SetValue(_st_variant(5.0));
    EXPECT_EQ(Value(*book, "B1"), _st_variant(10.0));
    EXPECT_EQ(Value(*book, "B2"), _st_variant(50.0));
    EXPECT_EQ(Value(*book, "B3"), _st_variant(30.0));
    EXPECT_EQ(Value(*book, "B1", 2), _st_variant(40.0));
    At(*book, "A1", 2).SetValue(_st_variant(7.0));
    EXPECT_EQ(Value(*book, "B1", 2), _st_variant(70.0));
    EXPECT_EQ(Value(*book, "B1"), _st_variant(10.0));

    // The old second row becomes the third, so its copy now stands in B3 and reads A3. The old
    // third row moves to B4 and still gives 3*10.
    Sheet(*book).GetRows().InsertRange(1, 1);
    At(*book, "A3").SetValue(_st_variant(6.0));
    EXPECT_EQ(Text(*book, "B3"), u"=A3*10");
    EXPECT_EQ(Value(*book, "B3"), _st_variant(60.0));
    EXPECT_EQ(Value(*book, "B4"), _st_variant(30.0));

    // Takes one copy out of the group. From here on B4 must follow A1, while B1 and B3 keep their
    // shared form.
    At(*book, "B4").SetFormula(u"=A1+1");
    EXPECT_EQ(Value(*book, "B4"), _st_variant(2.0));
    At(*book, "A1").SetValue(_st_variant(9.0));
    EXPECT_EQ(Value(*book, "B1"), _st_variant(90.0));
    EXPECT_EQ(Value(*book, "B3"), _st_variant(60.0));
    EXPECT_EQ(Value(*book, "B4"), _st_variant(10.0));
    // B4 read this cell before it was overwritten. Its value must stay at 9+1, which shows that
    // the old dependency is gone.
    At(*book, "A4").SetValue(_st_variant(8.0));
    EXPECT_EQ(Value(*book, "B4"), _st_variant(10.0));
}

TEST_F(XmlBookCalculation, FormulasMovingWithWhatTheyReadKeepTheirBytes)
{
    auto book = Load({{u"Sheet1", 0, 0, u"1", ""},
                      {u"Sheet1", 1, 0, u"2", ""},
                      {u"Sheet1", 2, 0, u"3", ""},
                      {u"Sheet1", 2, 1, u"=A3*10", "30"},
                      {u"Sheet1", 3, 1, u"=ROW()", "4"},
                      {u"Sheet1", 4, 1, u"=SUM($A$1:A3)", "6"}});
    // The formula index stands for the compiled bytes. B3 and the A3 it reads move down together,
    // so their relative distance is the same and the index must not change.
    const uint16_t shape = At(*book, "B3").FormulaIndex();
    Sheet(*book).GetRows().InsertRange(1, 1);
    EXPECT_EQ(At(*book, "B4").FormulaIndex(), shape);
    EXPECT_EQ(Text(*book, "B4"), u"=A4*10");
    EXPECT_EQ(Value(*book, "B4"), _st_variant(30.0));
    // A position read by ROW changed with the move; the sum's area grew.
    EXPECT_EQ(Value(*book, "B5"), _st_variant(5.0));
    // The fixed start stays in row 1 while the end moves, so this formula cannot keep its old
    // shape: the area gains the new row.
    EXPECT_EQ(Text(*book, "B6"), u"=SUM($A$1:A4)");
    At(*book, "A2").SetValue(_st_variant(10.0));
    // The inserted A2 now counts: 1+10+2+3.
    EXPECT_EQ(Value(*book, "B6"), _st_variant(16.0));
    At(*book, "A4").SetValue(_st_variant(4.0));
    EXPECT_EQ(Value(*book, "B4"), _st_variant(40.0));
}


// A file that repeats a name's identifier in one collection: the first
// name keeps it and the later is left out. A name put later in another's
// place (added under its identifier) takes that one out of every index
// that held it, so text typed afterwards never reaches it.
TEST_F(XmlBookCalculation, ARepeatedNameIdentifierLeavesOneNameAndNoTraceOfTheOther)
{
    auto book = Load({{u"Sheet1", 0, 0, u"2", ""}},
                     "<Name i=\"0\" n=\"Rate\">0.5</Name><Name i=\"0\" n=\"Other\">3</Name>");
    // The later name is dropped without failing the load; asserted because the next line reads the
    // name that remains.
    ASSERT_EQ(book->GetNames().Count(), 1u);
    EXPECT_EQ(book->GetNames().ItemById(0)->Name(), u"Rate");
    At(*book, "B1").SetFormula(u"=A1*Rate");
    EXPECT_EQ(Value(*book, "B1"), _st_variant(1.0));

    auto pay = SharedPtr<Spreadsheet::DefinedName>::Adopt(Spreadsheet::Factory::Current().CreateDefinedName(0));
    pay->SetName(u"Pay");
    pay->SetValue(_st_variant(3.0));
    // Adding a name under the taken identifier 0 puts Pay in the place of Rate.
    book->GetNames().Add(pay);
    // Typed after Rate has gone, so its name must no longer be found and the cell shows an error,
    // while Pay gives 4*3.
    At(*book, "B2").SetFormula(u"=A1*Rate");
    At(*book, "B3").SetFormula(u"=A1*Pay");
    At(*book, "A1").SetValue(_st_variant(4.0));
    EXPECT_EQ(Value(*book, "B3"), _st_variant(12.0));
    EXPECT_TRUE(Value(*book, "B2").IsError()) << Utils::ToUtf8(Value(*book, "B2").ToString());
}

// A file may give one identifier to a name of every sheet: the name the
// identifier means is the book's, then the first sheet's by tab, and the
// next one as each goes.
TEST_F(XmlBookCalculation, AnIdentifierSheetsShareMeansTheBooksThenTheFirstSheetsName)
{
    std::string contents;
    std::string sheets;
    // The name on each sheet has its sheet's number as value, so the value alone tells which
    // sheet's name the identifier led to.
    for (const char* id : {"1", "2", "3"}) {
        contents += std::string("<Datasheet id=\"") + id + "\" name=\"S" + id + "\" />";
        sheets += std::string("<Datasheet id=\"") + id + "\" name=\"S" + id + "\"><Names><Name i=\"4\" n=\"Rate\">" +
                  id + "</Name></Names><Cells /></Datasheet>";
    }
    auto book = LoadText("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Book docID=\"ids\" serial=\"5A\"><Contents><Sheets>" +
                         contents + "</Sheets></Contents><Sheets>" + sheets + "</Sheets></Book>");
    ASSERT_EQ(book->GetSheets().Count(), 3u);
    const WbLib::CBookImpl& impl = *WbLib::CBookImpl::Of(book.Get());
    // Asks the book anew at each step, since a removed name may be gone and no pointer to it
    // should be kept.
    const auto meant = [&] {
        const Spreadsheet::DefinedName* name = impl.NameById(4);
        return name ? Utils::ToUtf8(name->Value().ToString()) : std::string("none");
    };
    EXPECT_EQ(meant(), "1");
    book->GetSheets().Item(1u)->GetNames().Remove(4);  // not the first: no change
    EXPECT_EQ(meant(), "1");
    book->GetSheets().Item(0u)->GetNames().Remove(4);
    // The second sheet's name was removed earlier, so the search goes on past it to the third
    // sheet.
    EXPECT_EQ(meant(), "3");
    auto bookRate = Spreadsheet::SharedPtr<Spreadsheet::DefinedName>::Adopt(
        Spreadsheet::Factory::Current().CreateDefinedName(4));
    bookRate->SetName(u"Rate");
    bookRate->SetValue(_st_variant(9.0));
    book->GetNames().Add(bookRate);
    // A name of the book comes before any sheet's, even when it is added last. Removing it brings
    // back the third sheet's name.
    EXPECT_EQ(meant(), "9");
    book->GetNames().Remove(4);
    EXPECT_EQ(meant(), "3");
    book->GetSheets().Item(2u)->GetNames().Remove(4);
    // With the last holder gone the lookup answers null, which the lambda turns into a text.
    EXPECT_EQ(meant(), "none");
}

} // namespace XmlBookTest
