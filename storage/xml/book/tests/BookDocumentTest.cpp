/*
 * Feeds small hand-written book documents to the loader and writes books built in memory, then
 * checks the loaded model, the written text or both. A round trip goes from a book through
 * CStorage::Write to bytes, through LoadText into a second book, and ends in a comparison of the
 * two models. Expected fragments are matched as exact text, so attribute order and the form of
 * empty elements matter. Options belong to the application rather than to a book, so a test that
 * checks them after a load has to clear them first.
 */
#include "storage/xml/book/tests/XmlBookTestSupport.h"

#include "foundation/Utf.h"
#include "model/Chartsheet.h"
#include "model/Datasheet.h"
#include "model/Factory.h"
#include "model/Names.h"
#include "model/NumberFormats.h"
#include "model/Sheets.h"
#include "model/Style.h"
#include "workbook/FormulaOwners.h"

namespace XmlBookTest {

using Spreadsheet::Book;
using Spreadsheet::SharedPtr;

class XmlBookDocument : public CXmlBookFixture {
protected:
    // A document around the Book element's children.
    static std::string Wrap(const std::string& attributes, const std::string& children)
    {
        // The attributes string must bring its own leading space, since it is joined straight onto
        // docID. Both strings go in unescaped, so the caller writes valid XML itself.
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Book docID=\"d\"" + attributes + ">" + children + "</Book>";
    }
    static std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

    Spreadsheet::Sheet& AddSheet(Book& book, const std::u16string& name, bool chart = false)
    {
        // The free index is taken first because the factory needs it to make the sheet. The local
        // pointer gives up its hold on return, so the reference handed back lives by the book's
        // hold on the sheet.
        const uint16_t index = book.GetSheets().NextFreeIndex();
        Spreadsheet::Factory& factory = app->GetFactory();
        auto sheet = SharedPtr<Spreadsheet::Sheet>::Adopt(chart ? static_cast<Spreadsheet::Sheet*>(factory.CreateChartsheet(&book, index))
                                                                : factory.CreateDatasheet(&book, index));
        sheet->SetName(name);
        book.GetSheets().Add(sheet.Get());
        return *sheet;
    }
};

TEST_F(XmlBookDocument, HandWrittenBookLoadsFromMemoryStream)
{
    auto book = LoadText(DemoBook);
    const Spreadsheet::Sheets& sheets = book->GetSheets();
    ASSERT_EQ(sheets.Count(), 2u);
    EXPECT_EQ(sheets.Item(0u)->Name(), u"Sheet1");
    EXPECT_EQ(sheets.Item(1u)->Name(), u"Data");
    EXPECT_EQ(sheets.Item(0u)->SheetIndex(), 1);
    EXPECT_TRUE(sheets.Item(0u)->IsVisible());
    EXPECT_TRUE(sheets.Item(1u)->IsVisible());
    const Spreadsheet::DefinedName* rate = book->GetNames().ItemById(0);
    ASSERT_NE(rate, nullptr);
    EXPECT_EQ(rate->Name(), u"TaxRate");
    EXPECT_EQ(rate->Value(), _st_variant(0.2));
    EXPECT_EQ(book->Name(), u"Demo");
    EXPECT_EQ(book->DocumentId(), u"demo-book-0001");
    EXPECT_EQ(book->Serial(), std::vector<uint8_t>{0x5A});
    EXPECT_TRUE(app->messages.empty());
}

TEST_F(XmlBookDocument, ContentsEntriesThatCannotMakeASheetAreIgnored)
{
    // Two of the six entries make a sheet. Foo is no known kind, id 3 has no name, the second id 1
    // repeats a taken identifier and NoId has no id; these four are passed over without failing
    // the load.
    auto book = LoadText(Wrap("", "<Contents><Sheets><Datasheet id=\"1\" name=\"A\" /><Foo id=\"2\" name=\"F\" />"
                                  "<Datasheet id=\"3\" /><Datasheet id=\"1\" name=\"Again\" />"
                                  "<Datasheet name=\"NoId\" /><Chartsheet id=\"4\" name=\"Chart\" /></Sheets></Contents>"));
    const Spreadsheet::Sheets& sheets = book->GetSheets();
    ASSERT_EQ(sheets.Count(), 2u);
    // A uint16_t argument picks the lookup by sheet identifier, an unsigned one such as 0u the
    // lookup by position. The chart is found under 4 although it stands second.
    EXPECT_EQ(sheets.Item(uint16_t{1})->Name(), u"A");
    EXPECT_NE(dynamic_cast<Spreadsheet::Chartsheet*>(sheets.Item(uint16_t{4})), nullptr);
}

TEST_F(XmlBookDocument, SheetVisibilityCodeNameAndKindsSurviveSaveAndLoad)
{
    auto book = NewBook();
    book->SetTitle(u"Three");
    AddSheet(*book, u"One");
    AddSheet(*book, u"Two").SetVisibility(2);
    AddSheet(*book, u"Graph", true);
    // Graph stands at position 2 and gets state 1, while Two has state 2. The states differ so
    // that a round trip keeping no more than shown or hidden would fail.
    book->GetSheets().Item(2u)->SetVisibility(1);
    static_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(0u))->SetStandardWidth(900);
    auto copy = LoadText(Text(XmlStorage::CStorage::Write(*book, false)));
    EXPECT_EQ(BookDifferences(*book, *copy), std::vector<std::string>{});
    EXPECT_EQ(copy->GetSheets().Item(1u)->Visibility(), 2);
    EXPECT_EQ(copy->GetSheets().Item(2u)->Visibility(), 1);
    EXPECT_TRUE(copy->GetSheets().Item(0u)->IsVisible());
}

TEST_F(XmlBookDocument, SheetElementWithoutVisibilityLeavesItsSheetHidden)
{
    // Contents makes the two sheets, and the later Sheets element fills in those it can match by
    // id and kind. A is matched but names no visibility, so it ends up in state 1.
    auto book = LoadText(Wrap("", "<Contents><Sheets><Datasheet id=\"1\" name=\"A\" /><Datasheet id=\"2\" name=\"B\" />"
                                  "</Sheets></Contents><Sheets><Datasheet id=\"1\" name=\"A\" />"
                                  "<Chartsheet id=\"2\" name=\"Renamed\" /><Datasheet name=\"B\" id=\"2\" /></Sheets>"));
    const Spreadsheet::Sheets& sheets = book->GetSheets();
    EXPECT_EQ(sheets.Item(0u)->Visibility(), 1);
    EXPECT_FALSE(sheets.Item(0u)->IsNewObject());
    // An element of the other kind, or without id first, touches nothing.
    EXPECT_EQ(sheets.Item(1u)->Name(), u"B");
    EXPECT_TRUE(sheets.Item(1u)->IsVisible());
    EXPECT_TRUE(sheets.Item(1u)->IsNewObject());
}

TEST_F(XmlBookDocument, CodeNameDefaultsToTabNameAndVisibilityIsKeyedByName)
{
    auto book = NewBook();
    Spreadsheet::Sheet& sheet = AddSheet(*book, u"Sheet1");
    sheet.SetCodeName(u"");
    // The model may keep the empty code name or answer the tab name for it; the saved text must
    // carry Sheet1 in either case.
    ASSERT_TRUE(sheet.CodeName().empty() || sheet.CodeName() == u"Sheet1");
    const std::string before = Text(XmlStorage::CStorage::Write(*book, false));
    EXPECT_NE(before.find("codeName=\"Sheet1\" name=\"Sheet1\" visibility=\"521061C061D563\""), std::string::npos)
        << before;
    sheet.SetName(u"Renamed");
    const std::string after = Text(XmlStorage::CStorage::Write(*book, false));
    // The sheet is as visible as before, yet its visibility text must change with the name. A text
    // left over from the old name would not belong to the new one.
    EXPECT_EQ(after.find("521061C061D563"), std::string::npos) << after;
    EXPECT_TRUE(LoadText(after)->GetSheets().Item(0u)->IsVisible());
}

// The book keeps its date system: a book in the 1904 system shows its dates
// as they were after a save and a load, not four years and a day early. A
// data file carries no date system: importing one changes none.
TEST_F(XmlBookDocument, TheDateSystemSurvivesSaveAndLoad)
{
    auto book = NewBook();
    auto& sheet = static_cast<Spreadsheet::Datasheet&>(AddSheet(*book, u"Dates"));
    Spreadsheet::Style style;
    style.SetNumberFormat(book->GetNumberFormats().Add(u"yyyy-mm-dd"));
    // The cell holds a plain number, so it needs a style with a date format before its display
    // text can tell the two date systems apart.
    const std::uint16_t dated = book->Styles().FindOrAdd(style);
    Spreadsheet::Cell* cell = sheet.GetCell(0, 0, true);
    cell->SetStyle(dated, true);
    cell->SetValue(_st_variant(42383.0)); // 2020-01-15 in the 1904 system
    const auto shown = [](Spreadsheet::Book& of) {
        std::u16string text;
        of.CellDisplayText(_st_address(of.GetSheets().Item(0u)->SheetIndex(), _st_point(0, 0)), text);
        return Utils::ToUtf8(text);
    };
    for (const bool date1904 : {true, false}) {
        SCOPED_TRACE(date1904);
        book->SetDate1904(date1904);
        const std::string saved = Text(XmlStorage::CStorage::Write(*book, false));
        auto copy = LoadText(saved);
        EXPECT_EQ(copy->UsesDate1904(), date1904);
        EXPECT_EQ(shown(*copy), shown(*book));
        // The stored number stays 42383 in both rounds. The 1904 system starts 1462 days after the
        // other, which moves 2016-01-14 to 2020-01-15.
        EXPECT_EQ(shown(*copy), date1904 ? "2020-01-15" : "2016-01-14");
        EXPECT_EQ(Text(XmlStorage::CStorage::Write(*book, true)).find("date1904"), std::string::npos);
    }
}

TEST_F(XmlBookDocument, OptionalChildrenAreLeftOutAndSerialIsUpperCaseHex)
{
    auto book = NewBook();
    book->SetDocumentId(u"id");
    book->SetTitle(u"T");
    // The middle byte is below 0x10, so the expected AB01F0 also shows that a leading zero is
    // kept.
    book->SetSerial({0xAB, 0x01, 0xF0});
    const std::string bare = Text(XmlStorage::CStorage::Write(*book, false));
    EXPECT_NE(bare.find("<Book docID=\"id\" serial=\"AB01F0\" title=\"T\""), std::string::npos) << bare;
    EXPECT_NE(bare.find("<Contents><Sheets /></Contents><Options vbaErrorURL=\"\" />"), std::string::npos) << bare;
    for (const char* absent : {"<Names", "<ExternalFunctions", "<Product"})
        EXPECT_EQ(bare.find(absent), std::string::npos) << absent;

    book->RegisterFunctionName(u"MYFUNC");
    Spreadsheet::ProductInfo product;
    product.version = u"2.1";
    book->SetProduct(product);
    app->GetOptions().vbaErrorUrl = u"https://example.org/report";
    const std::string full = Text(XmlStorage::CStorage::Write(*book, false));
    EXPECT_NE(full.find("<ExternalFunctions><Func name=\"MYFUNC\" /></ExternalFunctions>"), std::string::npos) << full;
    EXPECT_NE(full.find("<Product version=\"2.1\" />"), std::string::npos) << full;
    // The URL lives in the application's options, which the copy shares. Without clearing it here,
    // the last check would pass on the value set above even if the load read nothing.
    app->GetOptions().vbaErrorUrl.clear();
    auto copy = LoadText(full);
    EXPECT_EQ(BookDifferences(*book, *copy), std::vector<std::string>{});
    EXPECT_EQ(app->GetOptions().vbaErrorUrl, u"https://example.org/report");
}

TEST_F(XmlBookDocument, FunctionsRegisterOnceAndCalculationModeIsRead)
{
    const std::u16string path = PathOf("manual.xml");
    WriteText(path, Wrap(" calculationMode=\"-4135\"",
                         "<ExternalFunctions><Func name=\"F1\" /><Func name=\"F2\" /><Func name=\"F1\" />"
                         "</ExternalFunctions>"));
    auto book = NewBook();
    ASSERT_TRUE(book->LoadFromPath(path)) << Utils::ToUtf8(app->messages.empty() ? u"" : app->messages[0]);
    EXPECT_EQ(book->GetCalculationProperties().Calculation(), Spreadsheet::CalculationProperties::Manual);
    // The repeated F1 adds no second entry, and the names keep the order of their first
    // registration.
    EXPECT_EQ(book->FunctionNames(), (std::vector<std::u16string>{u"F1", u"F2"}));
}

TEST_F(XmlBookDocument, NameAttributesApplyInDocumentOrder)
{
    // Early has n before i, so the name is made before its identifier is known and stays under
    // 0xFFFF instead of 5. The name with i=8 has no n and is never made.
    auto book = LoadText(Wrap("", "<Names><Name n=\"Early\" i=\"5\">1</Name>"
                                  "<Name i=\"1\" n=\"Zeros\">007</Name><Name i=\"2\" n=\"Trailing\">1.50</Name>"
                                  "<Name i=\"3\" n=\"Number\">1.5</Name><Name i=\"4\" n=\"Kind\" t=\"s\">123</Name>"
                                  "<Name r=\"7\" o=\"3\" f=\"00\" i=\"6\" n=\"Late\" /><Name i=\"8\">orphan</Name></Names>"));
    const Spreadsheet::Names& names = book->GetNames();
    EXPECT_NE(names.ItemById(0xFFFF), nullptr);
    EXPECT_EQ(names.ItemById(0xFFFF)->Name(), u"Early");
    // Text becomes a number if the number would be written the same way again: 007 and 1.50 stay
    // text, 1.5 turns into a number. With t="s" even 123 stays text.
    EXPECT_EQ(names.ItemById(1)->Value(), _st_variant(u"007"));
    EXPECT_EQ(names.ItemById(2)->Value(), _st_variant(u"1.50"));
    EXPECT_EQ(names.ItemById(3)->Value(), _st_variant(1.5));
    EXPECT_EQ(names.ItemById(4)->Value(), _st_variant(u"123"));
    const Spreadsheet::DefinedName* late = names.ItemById(6);
    ASSERT_NE(late, nullptr);
    // The r, o and f of this name stand before its i and n, and they leave no trace: it has no
    // formula, and its layer value is all ones.
    EXPECT_EQ(late->FormulaIndex(), Spreadsheet::DefinedName::NoFormula);
    EXPECT_EQ(late->LayerValue32(), 0xFFFFFFFFu);
    EXPECT_EQ(names.ItemById(8), nullptr);
    EXPECT_EQ(names.Count(), 6u);
}

TEST_F(XmlBookDocument, NamesWithFormulasAndTextConstantsRoundTrip)
{
    auto book = LoadText(DemoBook);
    Spreadsheet::Sheet& sheet = *book->GetSheets().Item(0u);
    auto make = [&](Spreadsheet::Names& names, uint16_t index, const std::u16string& text) {
        auto name = SharedPtr<Spreadsheet::DefinedName>::Adopt(app->GetFactory().CreateDefinedName(index));
        name->SetName(text);
        names.Add(name);
        return name.Get();
    };
    make(book->GetNames(), 1, u"Code")->SetValue(_st_variant(u"123"));
    make(book->GetNames(), 2, u"Flag")->SetValue(_st_variant(true));
    make(book->GetNames(), 5, u"Padded")->SetValue(_st_variant(u"  two spaces"));
    make(book->GetNames(), 3, u"Total")->SetFormula(u"=TaxRate*2");
    make(sheet.GetNames(), 4, u"Local")->SetFormula(u"=Sheet1!$A$1+1");
    // Guards the round trip below: had the formula failed to compile, both books would lack it and
    // still compare equal.
    ASSERT_NE(book->GetNames().ItemById(3)->FormulaIndex(), Spreadsheet::DefinedName::NoFormula);

    const std::vector<uint8_t> first = XmlStorage::CStorage::Write(*book, false);
    auto copy = LoadText(Text(first));
    EXPECT_EQ(BookDifferences(*book, *copy), std::vector<std::string>{});
    const std::vector<uint8_t> second = XmlStorage::CStorage::Write(*copy, false);
    // The second and third writings are compared byte for byte, so what a load makes of a document
    // must be stable from then on.
    EXPECT_EQ(XmlStorage::CStorage::Write(*LoadText(Text(second)), false), second);
    // The digits alone would load as the number 123, so the writer has to mark the constant as
    // text with t="s".
    EXPECT_NE(Text(first).find("<Name i=\"1\" n=\"Code\" r=\"-1\" h=\"0\" u=\"0\" t=\"s\">123</Name>"), std::string::npos)
        << Text(first);
    EXPECT_EQ(copy->GetNames().ItemById(5)->Value().GetString(), u"  two spaces");
}

} // namespace XmlBookTest
