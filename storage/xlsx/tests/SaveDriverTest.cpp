// The save: a loaded book's package rewritten to a new file, with its names,
// without its calculation chain, with or without its VBA project.

#include "storage/xlsx/tests/XlsxTestSupport.h"

#include "foundation/Utf.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/Factory.h"
#include "model/Names.h"
#include "model/PrintSettings.h"
#include "model/Sheets.h"
#include "model/vba/Module.h"
#include "model/vba/Modules.h"
#include "model/vba/Project.h"
#include "model/Exception.h"
#include "storage/xlsx/SaveDriver.h"
#include "workbook/extractors/Editing.h"

namespace XlsxTest {

namespace {

const char* const kXlsxCalcChainRel =
    "<Relationship Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/calcChain\" "
    "Target=\"calcChain.xml\"/>";

Entries XlsxTwoSheets(const std::string& workbookTail, const std::string& before = "")
{
    return BookEntries(WorkbookXml(before + "<sheets><sheet name=\"Main\" sheetId=\"1\" r:id=\"rId1\"/>"
                                            "<sheet name=\"Data\" sheetId=\"2\" r:id=\"rId2\"/></sheets>" +
                                   workbookTail),
                       RelsXml(WorksheetRel(1, "rId1") + WorksheetRel(2, "rId2") + kXlsxCalcChainRel),
                       {{"xl/calcChain.xml", "<calcChain/>"}});
}

} // namespace

class XlsxSave : public CXlsxFixture {
protected:
    std::map<std::string, std::string> SaveAndRead(Spreadsheet::Book& book, const std::string& name)
    {
        const std::u16string target = PathOf(name);
        const std::u16string failure = Save(book, target);
        EXPECT_EQ(failure, u"") << Utils::ToUtf8(failure);
        return ReadPackageEntries(ReadFile(target));
    }
};

TEST_F(XlsxSave, SourceAndTargetFailures)
{
    // A book with no file, or one opened from another format, holds no
    // package to rewrite: the refusal says so, and writes no target.
    const std::u16string only = u"only a book opened from an .xlsx or .xlsm package can be saved in this format.";
    auto fresh = NewBook();
    EXPECT_EQ(Save(*fresh, PathOf("out.xlsx")), u"The book was not opened from a file: " + only);
    const std::u16string binary = WriteFile("binary.xls", {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1});
    fresh->SetFullPath(binary);
    EXPECT_EQ(Save(*fresh, PathOf("out.xlsx")),
              u"The book was opened from '" + binary + u"', which is not an .xlsx or .xlsm package: " + only);
    EXPECT_TRUE(ReadFile(PathOf("out.xlsx")).empty());

    auto book = LoadEntries(XlsxTwoSheets(""));
    const std::u16string target = PathOf("no/such/folder/out.xlsx");
    const std::u16string failure = Save(*book, target);
    EXPECT_EQ(failure.rfind(u"Can't create file at this location: '" + target + u"'", 0), 0u) << Utils::ToUtf8(failure);

    // An existing target is replaced whole.
    const std::u16string existing = WriteFile("old.xlsm", std::vector<uint8_t>(1000, 'x'));
    EXPECT_EQ(Save(*book, existing), u"");
    EXPECT_EQ(ReadPackageEntries(ReadFile(existing)).count("xl/workbook.xml"), 1u);
}

TEST_F(XlsxSave, CalculationChainGoesTheRestStays)
{
    auto book = LoadEntries(XlsxTwoSheets("<calcPr calcId=\"1\"/>"));
    auto entries = SaveAndRead(*book, "out.xlsx");
    EXPECT_EQ(entries.count("xl/calcChain.xml"), 0u);
    EXPECT_EQ(entries.at("xl/_rels/workbook.xml.rels").find("calcChain"), std::string::npos);
    EXPECT_NE(entries.at("xl/_rels/workbook.xml.rels").find("worksheets/sheet2.xml"), std::string::npos);
    EXPECT_EQ(entries.at("xl/worksheets/sheet1.xml"), ReadPackageEntries(MakePackage(XlsxTwoSheets(""))).at("xl/worksheets/sheet1.xml"));
    EXPECT_EQ(entries.count("_rels/.rels"), 1u);
}

TEST_F(XlsxSave, ProjectOnlyWhereTheTargetCarriesMacros)
{
    const std::string fileVersion = "<fileVersion appName=\"xl\"/>";
    for (const char* name : {"out.XLSX", "out.xlsm", "out.zip"}) {
        SCOPED_TRACE(name);
        const bool macros = std::string(name) != "out.XLSX";
        auto book = LoadEntries(XlsxTwoSheets("", fileVersion));
        auto entries = SaveAndRead(*book, name);
        EXPECT_EQ(entries.count("xl/vbaProject.bin"), macros ? 1u : 0u);
        const std::string& rels = entries.at("xl/_rels/workbook.xml.rels");
        EXPECT_EQ(rels.find("relationships/vbaProject\" Target=\"vbaProject.bin\"") != std::string::npos, macros);
        const std::string& types = entries.at("[Content_Types].xml");
        EXPECT_EQ(types.find("<Default Extension=\"bin\" ContentType=\"application/vnd.ms-office.vbaProject\" />") !=
                      std::string::npos,
                  macros);
        EXPECT_NE(types.find(macros ? "application/vnd.ms-excel.sheet.macroEnabled.main+xml"
                                    : "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"),
                  std::string::npos);
        EXPECT_EQ(entries.at("xl/workbook.xml").find("codeName=\"{7A2D7E96-6E34-419A-AE5F-296B3A7E7977}\"") !=
                      std::string::npos,
                  macros);
    }
    // Without fileVersion no codeName is made up.
    auto book = LoadEntries(XlsxTwoSheets(""));
    auto entries = SaveAndRead(*book, "plain.xlsm");
    EXPECT_EQ(entries.at("xl/workbook.xml").find("codeName"), std::string::npos);
    EXPECT_EQ(entries.count("xl/vbaProject.bin"), 1u);

    // Saving the macro book as .xlsx drops the project and what names it.
    auto again = LoadFile(PathOf("plain.xlsm"));
    auto plain = SaveAndRead(*again, "plain.xlsx");
    EXPECT_EQ(plain.count("xl/vbaProject.bin"), 0u);
    EXPECT_EQ(plain.at("xl/_rels/workbook.xml.rels").find("vbaProject"), std::string::npos);
}

TEST_F(XlsxSave, DefinedNamesAreRewrittenInSchemaOrder)
{
    // No names: the element goes.
    auto book = LoadEntries(XlsxTwoSheets("<definedNames><definedName name=\"Old\">Data!$A$1</definedName>"
                                          "</definedNames><calcPr calcId=\"1\"/>"));
    book->GetNames().Remove(book->GetNames().Find(u"Old")->Identifier());
    auto entries = SaveAndRead(*book, "none.xlsx");
    EXPECT_EQ(entries.at("xl/workbook.xml").find("definedNames"), std::string::npos);

    // A first name: before calcPr, where the schema puts it; last without it.
    for (const bool withCalcPr : {true, false}) {
        SCOPED_TRACE(withCalcPr);
        auto named = LoadEntries(XlsxTwoSheets(withCalcPr ? "<calcPr calcId=\"1\"/>" : ""));
        auto name = Spreadsheet::SharedPtr<Spreadsheet::DefinedName>::Adopt(
            Spreadsheet::Factory::Current().CreateDefinedName(named->NewNameId()));
        name->SetName(u"Rate");
        named->GetNames().Add(name);
        name->SetFormula(u"Data!$B$1");
        auto local = Spreadsheet::SharedPtr<Spreadsheet::DefinedName>::Adopt(
            Spreadsheet::Factory::Current().CreateDefinedName(named->NewNameId()));
        local->SetName(u"Here");
        named->GetSheets().Item(uint32_t{1})->GetNames().Add(local);
        local->SetFormula(u"Data!$A$1:$A$2");
        const std::string workbook = SaveAndRead(*named, "named.xlsx").at("xl/workbook.xml");
        const std::string expected = "<definedNames><definedName name=\"Rate\">Data!$B$1</definedName>"
                                     "<definedName name=\"Here\" localSheetId=\"1\">Data!$A$1:$A$2</definedName>"
                                     "</definedNames>";
        EXPECT_NE(workbook.find(expected + (withCalcPr ? "<calcPr" : "</workbook>")), std::string::npos) << workbook;

        // And it loads back.
        auto loaded = LoadFile(PathOf("named.xlsx"));
        ASSERT_NE(loaded->GetNames().Find(u"Rate"), nullptr);
        EXPECT_EQ(loaded->NameFormulaText(*loaded->GetNames().Find(u"Rate")), u"=Data!$B$1");
        EXPECT_NE(loaded->GetSheets().Item(uint32_t{1})->GetNames().Find(u"Here"), nullptr);
    }
}

// The newer functions show by their own names and are written with the
// prefix the file format calls them by; a load reads them back plain.
TEST_F(XlsxSave, NewerFunctionsAreWrittenPrefixedAndShownPlain)
{
    auto book = LoadEntries(XlsxTwoSheets(""));
    auto& data = static_cast<Spreadsheet::Datasheet&>(*book->GetSheets().Item(uint32_t{1}));
    Spreadsheet::Cell& cell = *data.GetCell(0, 0, true);
    cell.SetFormula(u"=CEILING.MATH(2.5)+_xlfn.FLOOR.MATH(2.5)+SUM(1)");
    EXPECT_EQ(cell.FormulaText(), u"=CEILING.MATH(2.5)+FLOOR.MATH(2.5)+SUM(1)");
    auto name = Spreadsheet::SharedPtr<Spreadsheet::DefinedName>::Adopt(
        Spreadsheet::Factory::Current().CreateDefinedName(book->NewNameId()));
    name->SetName(u"Spread");
    book->GetNames().Add(name);
    name->SetFormula(u"VAR.P(1,2)");
    EXPECT_EQ(book->NameFormulaText(*name), u"=VAR.P(1,2)");

    const auto saved = SaveAndRead(*book, "newer.xlsx");
    EXPECT_NE(saved.at("xl/worksheets/sheet2.xml").find("<f>_xlfn.CEILING.MATH(2.5)+_xlfn.FLOOR.MATH(2.5)+SUM(1)</f>"),
              std::string::npos)
        << saved.at("xl/worksheets/sheet2.xml");
    EXPECT_NE(saved.at("xl/workbook.xml").find(">_xlfn.VAR.P(1,2)</definedName>"), std::string::npos)
        << saved.at("xl/workbook.xml");

    auto loaded = LoadFile(PathOf("newer.xlsx"));
    auto& loadedData = static_cast<Spreadsheet::Datasheet&>(*loaded->GetSheets().Item(uint32_t{1}));
    EXPECT_EQ(loadedData.GetCell(0, 0, true)->FormulaText(), u"=CEILING.MATH(2.5)+FLOOR.MATH(2.5)+SUM(1)");
    EXPECT_EQ(loaded->NameFormulaText(*loaded->GetNames().Find(u"Spread")), u"=VAR.P(1,2)");
}

// A built-in name shows in formulas as users type it, either text typed;
// the file keeps the prefix the format gives it in cell formulas as in the
// name's own entry (LibreOffice reads a cell's "_xlnm.Criteria" as the
// name, a bare "Criteria" as #NAME?), and a load reads it back plain.
TEST_F(XlsxSave, BuiltInNamesAreWrittenPrefixedAndShownPlain)
{
    auto book = LoadEntries(XlsxTwoSheets(""));
    auto& data = static_cast<Spreadsheet::Datasheet&>(*book->GetSheets().Item(uint32_t{1}));
    auto name = Spreadsheet::SharedPtr<Spreadsheet::DefinedName>::Adopt(
        Spreadsheet::Factory::Current().CreateDefinedName(book->NewNameId()));
    name->SetName(u"Criteria");
    book->GetNames().Add(name);
    name->SetFormula(u"Data!$A$1:$A$2");
    const char16_t* const typed[] = {u"=SUM(Criteria)", u"=SUM(_xlnm.Criteria)"};
    for (int row = 0; row < 2; ++row) {
        Spreadsheet::Cell& cell = *data.GetCell(row, 2, true);
        cell.SetFormula(typed[row]);
        EXPECT_EQ(Utils::ToUtf8(cell.FormulaText()), "=SUM(Criteria)") << row;
    }

    const auto saved = SaveAndRead(*book, "criteria.xlsx");
    const std::string& part = saved.at("xl/worksheets/sheet2.xml");
    EXPECT_NE(part.find("<c r=\"C1\"><f>SUM(_xlnm.Criteria)</f>"), std::string::npos) << part;
    EXPECT_NE(part.find("<c r=\"C2\"><f>SUM(_xlnm.Criteria)</f>"), std::string::npos) << part;
    EXPECT_NE(saved.at("xl/workbook.xml").find("<definedName name=\"_xlnm.Criteria\">Data!$A$1:$A$2</definedName>"),
              std::string::npos)
        << saved.at("xl/workbook.xml");

    auto loaded = LoadFile(PathOf("criteria.xlsx"));
    auto& loadedData = static_cast<Spreadsheet::Datasheet&>(*loaded->GetSheets().Item(uint32_t{1}));
    EXPECT_EQ(Utils::ToUtf8(loadedData.GetCell(1, 2, true)->FormulaText()), "=SUM(Criteria)");
}

// Names given a constant rather than a formula (as the object model gives
// RefersTo:=4) are written as that constant and read back with its value;
// the placeholder of a word a formula used without a name is not written.
TEST_F(XlsxSave, NamesHoldingConstantsAreWrittenAsConstants)
{
    auto book = LoadEntries(XlsxTwoSheets(""));
    auto& data = static_cast<Spreadsheet::Datasheet&>(*book->GetSheets().Item(uint32_t{1}));
    data.GetCell(0, 0, true)->SetFormula(u"=Unknown+1");
    const struct {
        const char16_t* name;
        _st_variant value;
        const char* written;
    } cases[] = {
        {u"Rate", _st_variant(0.1 + 0.2), ">0.30000000000000004</definedName>"},
        {u"Label", _st_variant(u"say \"hi\""), ">&quot;say &quot;&quot;hi&quot;&quot;&quot;</definedName>"},
        {u"Flag", _st_variant(true), ">TRUE</definedName>"},
        {u"Missing", _st_variant::Error(Spreadsheet::ErrorNA), ">#N/A</definedName>"},
    };
    for (const auto& c : cases) {
        auto name = Spreadsheet::SharedPtr<Spreadsheet::DefinedName>::Adopt(
            Spreadsheet::Factory::Current().CreateDefinedName(book->NewNameId()));
        name->SetName(c.name);
        book->GetNames().Add(name);
        name->SetValue(c.value);
    }
    const std::string workbook = SaveAndRead(*book, "constants.xlsx").at("xl/workbook.xml");
    EXPECT_EQ(workbook.find("Unknown"), std::string::npos) << workbook;
    auto loaded = LoadFile(PathOf("constants.xlsx"));
    loaded->Calculate(true, Spreadsheet::Book::NoSheet);
    for (const auto& c : cases) {
        SCOPED_TRACE(Utils::ToUtf8(c.name));
        EXPECT_NE(workbook.find(c.written), std::string::npos) << workbook;
        const Spreadsheet::DefinedName* read = loaded->GetNames().Find(c.name);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->Value(), c.value);
    }
}

TEST_F(XlsxSave, ProjectSurvivesLoadSaveLoad)
{
    auto book = LoadEntries(XlsxTwoSheets(""));
    Spreadsheet::Factory& factory = Spreadsheet::Factory::Current();
    auto module = Spreadsheet::SharedPtr<Spreadsheet::Vba::Module>::Adopt(factory.CreateCodeModule());
    module->SetName(u"Module1");
    module->Attributes().Insert(Spreadsheet::MakeShared<Spreadsheet::Vba::ModuleAttribute>(u"VB_Name", u"\"Module1\""));
    module->SetCode(u"Sub Main()\r\n    MsgBox \"Hi\"\r\nEnd Sub\r\n");
    book->GetProject().Modules().Insert(module);
    SaveAndRead(*book, "first.xlsm");

    auto loaded = LoadFile(PathOf("first.xlsm"));
    SaveAndRead(*loaded, "second.xlsm");
    auto again = LoadFile(PathOf("second.xlsm"));
    Spreadsheet::Vba::Module* found = nullptr;
    for (unsigned i = 0; i < again->GetProject().Modules().Count(); ++i)
        if (again->GetProject().Modules().Item(i)->Name() == u"Module1")
            found = again->GetProject().Modules().Item(i).Get();
    ASSERT_NE(found, nullptr);
    EXPECT_NE(found->Code().find(u"MsgBox \"Hi\""), std::u16string::npos);
}

// A package whose workbook lies in another folder: the calculation chain,
// the VBA project and the workbook's content type are found there, and the
// project is made beside the workbook, where a load looks for it. Written by
// hand: no tool that writes VBA projects puts the workbook elsewhere.
TEST_F(XlsxSave, PartsBesideAWorkbookInAnotherFolder)
{
    Entries entries = XlsxTwoSheets("", "<fileVersion appName=\"xl\"/>");
    for (auto& [name, text] : entries) {
        if (name.rfind("xl/", 0) == 0)
            name = "wb/" + name.substr(3);
        for (size_t at = text.find("xl/workbook.xml"); at != std::string::npos; at = text.find("xl/workbook.xml", at))
            text.replace(at, 2, "wb");
    }
    auto book = LoadEntries(entries);
    ASSERT_EQ(book->GetSheets().Count(), 2u);
    auto module = Spreadsheet::SharedPtr<Spreadsheet::Vba::Module>::Adopt(
        Spreadsheet::Factory::Current().CreateCodeModule());
    module->SetName(u"Module1");
    module->Attributes().Insert(Spreadsheet::MakeShared<Spreadsheet::Vba::ModuleAttribute>(u"VB_Name", u"\"Module1\""));
    module->SetCode(u"Sub Main()\r\nEnd Sub\r\n");
    book->GetProject().Modules().Insert(module);

    auto saved = SaveAndRead(*book, "moved.xlsm");
    for (const char* gone : {"xl/workbook.xml", "xl/vbaProject.bin", "wb/calcChain.xml"})
        EXPECT_EQ(saved.count(gone), 0u) << gone;
    EXPECT_EQ(saved.count("wb/vbaProject.bin"), 1u);
    const std::string& rels = saved.at("wb/_rels/workbook.xml.rels");
    EXPECT_EQ(rels.find("calcChain"), std::string::npos);
    EXPECT_NE(rels.find("relationships/vbaProject\" Target=\"vbaProject.bin\""), std::string::npos) << rels;
    EXPECT_NE(saved.at("[Content_Types].xml").find("PartName=\"/wb/workbook.xml\" "
                                                    "ContentType=\"application/vnd.ms-excel.sheet.macroEnabled.main+xml\""),
              std::string::npos)
        << saved.at("[Content_Types].xml");
    EXPECT_NE(saved.at("wb/workbook.xml").find("codeName="), std::string::npos);

    auto loaded = LoadFile(PathOf("moved.xlsm"));
    bool found = false;
    for (unsigned i = 0; i < loaded->GetProject().Modules().Count(); ++i)
        found = found || loaded->GetProject().Modules().Item(i)->Name() == u"Module1";
    EXPECT_TRUE(found);
    auto plain = SaveAndRead(*loaded, "moved.xlsx");
    EXPECT_EQ(plain.count("wb/vbaProject.bin"), 0u);
    EXPECT_EQ(plain.at("wb/_rels/workbook.xml.rels").find("vbaProject"), std::string::npos);
}

// A cell whose formula did not compile keeps the formula's text, which a
// save writes back; a value typed over it replaces formula and text alike.
TEST_F(XlsxSave, AValueTypedOverAFormulaThatDidNotCompileIsSavedAsTheValue)
{
    auto book = LoadEntries(OneSheetBook("<sheetData><row r=\"1\"><c r=\"A1\"><f>SUM(1,</f><v>7</v></c>"
                                         "<c r=\"B1\"><f>SUM(2,</f><v>8</v></c></row></sheetData>"));
    auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(uint32_t{0}));
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->FindCell(0, 0)->UnreadFormula(), u"SUM(1,");
    ASSERT_TRUE(SpreadsheetExtractors::SetCellText(_st_address(sheet->SheetIndex(), {0, 0}), *book, u"5"));
    EXPECT_TRUE(sheet->FindCell(0, 0)->UnreadFormula().empty());

    const std::string part = SaveAndRead(*book, "typed.xlsx")["xl/worksheets/sheet1.xml"];
    const std::size_t typed = part.find("<c r=\"A1\"");
    ASSERT_NE(typed, std::string::npos) << part;
    const std::string cell = part.substr(typed, part.find("</c>", typed) - typed);
    EXPECT_NE(cell.find("<v>5</v>"), std::string::npos) << cell;
    EXPECT_EQ(cell.find("<f>"), std::string::npos) << cell;
    EXPECT_NE(part.find("<f>SUM(2,</f>"), std::string::npos) << part;
}

} // namespace XlsxTest

namespace XlsxTest {

// The book's print scale is saved within the 10..400 a file holds (a
// macro may set any number); the rest of the page setup stays as it was.
TEST_F(XlsxSave, PrintScalesAreSavedWithinTheFilesRange)
{
    const struct {
        int32_t set, saved;
    } cases[] = {{1000, 400}, {5, 10}, {100, 100}, {50, 50}, {0, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        auto book = LoadEntries(OneSheetBook("<sheetData/><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" "
                                             "bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>"
                                             "<pageSetup orientation=\"landscape\" scale=\"50\"/>"));
        Spreadsheet::Sheet* sheet = book->GetSheets().Item(uint32_t{0});
        ASSERT_EQ(sheet->GetPageSetup().Scale(), 50);
        sheet->GetPageSetup().SetScale(c.set);
        const std::u16string target = PathOf("scaled" + std::to_string(c.set) + ".xlsx");
        ASSERT_EQ(Save(*book, target), u"");
        auto reopened = LoadFile(target);
        ASSERT_TRUE(reopened);
        const Spreadsheet::Sheet* saved = reopened->GetSheets().Item(uint32_t{0});
        EXPECT_EQ(saved->GetPageSetup().Scale(), c.saved);
        EXPECT_EQ(saved->GetPageSettings().orientation, 1);
    }
}

// The scale lands in the page setup of whatever shape the source has: a
// prefixed main namespace, other attributes kept beside it, and, with no
// page setup, a new element after the margins and before the header and
// footer, in the source's prefix.
TEST_F(XlsxSave, PrintScaleIsWrittenIntoTheSourcesPageSetupShape)
{
    const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const std::string rels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const struct {
        const char* what;
        std::string sheet, first, second;
    } cases[] = {
        {"a prefixed sheet without a page setup",
         "<x:worksheet xmlns:x=\"" + main + "\" xmlns:r=\"" + rels + "\"><x:sheetData/>"
         "<x:pageMargins left=\"1\" right=\"1\" top=\"1\" bottom=\"1\" header=\"0.5\" footer=\"0.5\"/>"
         "<x:headerFooter><x:oddHeader>Head</x:oddHeader></x:headerFooter></x:worksheet>",
         "<x:pageMargins", "<x:pageSetup"},
        {"a prefixed page setup with other attributes",
         "<x:worksheet xmlns:x=\"" + main + "\" xmlns:r=\"" + rels + "\"><x:sheetData/>"
         "<x:pageSetup paperSize=\"9\" orientation=\"landscape\" usePrinterDefaults=\"0\"/>"
         "<x:headerFooter><x:oddHeader>Head</x:oddHeader></x:headerFooter></x:worksheet>",
         "<x:pageSetup", "<x:headerFooter"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Entries entries = OneSheetBook("<sheetData/>");
        for (auto& entry : entries)
            if (entry.first == "xl/worksheets/sheet1.xml")
                entry.second = c.sheet;
        auto book = LoadEntries(entries);
        ASSERT_TRUE(book);
        Spreadsheet::Sheet* sheet = book->GetSheets().Item(uint32_t{0});
        sheet->GetPageSetup().SetScale(65);
        const std::u16string target = PathOf("shaped.xlsx");
        ASSERT_EQ(Save(*book, target), u"");
        const std::string saved = ReadPackageEntries(ReadFile(target)).at("xl/worksheets/sheet1.xml");
        EXPECT_EQ(saved.find("<pageSetup"), std::string::npos) << saved;
        EXPECT_LT(saved.find(c.first), saved.find(c.second)) << saved;
        EXPECT_LT(saved.find("<x:pageSetup"), saved.find("<x:headerFooter")) << saved;
        auto reopened = LoadFile(target);
        ASSERT_TRUE(reopened);
        const Spreadsheet::Sheet* again = reopened->GetSheets().Item(uint32_t{0});
        EXPECT_EQ(again->GetPageSetup().Scale(), 65);
        if (std::string(c.what).find("other") != std::string::npos)
            EXPECT_EQ(again->GetPageSettings().orientation, 1);
    }
}

// A paper the print bar chose replaces the source's custom size, which its
// readers would take in the code's place; a change of scale alone keeps it.
TEST_F(XlsxSave, AChosenPaperReplacesTheSourcesCustomSize)
{
    for (const bool paper : {true, false}) {
        SCOPED_TRACE(paper ? "paper" : "scale");
        auto book = LoadEntries(OneSheetBook("<sheetData/><pageSetup paperSize=\"1\" orientation=\"landscape\" "
                                             "paperHeight=\"200mm\" paperWidth=\"100mm\"/>"));
        ASSERT_TRUE(book);
        Spreadsheet::Sheet* sheet = book->GetSheets().Item(uint32_t{0});
        if (paper) {
            Spreadsheet::Print::PageSettings settings = sheet->GetPageSettings();
            settings.format = 5;
            sheet->SetPageSettings(settings);
        } else {
            sheet->GetPageSetup().SetScale(65);
        }
        const std::u16string target = PathOf("papered.xlsx");
        ASSERT_EQ(Save(*book, target), u"");
        const std::string saved = ReadPackageEntries(ReadFile(target)).at("xl/worksheets/sheet1.xml");
        EXPECT_NE(saved.find(paper ? "paperSize=\"5\" orientation=\"landscape\"" : "scale=\"65\""), std::string::npos)
            << saved;
        EXPECT_EQ(saved.find("paperHeight=\"200mm\" paperWidth=\"100mm\"") == std::string::npos, paper) << saved;
    }
}

// The fit flag a user or a macro changed lands in sheetPr's pageSetUpPr in
// whatever shape the source has: no sheetPr (a new one first, in the
// source's prefix), a sheetPr without pageSetUpPr (one after its other
// elements) or with one (its attribute changed, its others kept).
TEST_F(XlsxSave, TheFitFlagIsWrittenIntoTheSourcesSheetProperties)
{
    const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const struct {
        const char* what;
        std::string sheet;
        bool fit;
        std::vector<std::string> inOrder;
    } cases[] = {
        {"a prefixed sheet without properties",
         "<x:worksheet xmlns:x=\"" + main + "\"><x:dimension ref=\"A1\"/><x:sheetData/></x:worksheet>", true,
         {"<x:sheetPr><x:pageSetUpPr fitToPage=\"1\"", "</x:sheetPr><x:dimension"}},
        {"properties without the element",
         "<worksheet xmlns=\"" + main + "\"><sheetPr codeName=\"Ledger\"><tabColor rgb=\"FF00FF00\"/>"
         "<outlinePr summaryBelow=\"0\"/></sheetPr><sheetData/></worksheet>", true,
         {"<sheetPr codeName=\"Ledger\">", "<outlinePr summaryBelow=\"0\"/><pageSetUpPr fitToPage=\"1\"",
          "</sheetPr><sheetData"}},
        {"empty properties",
         "<worksheet xmlns=\"" + main + "\"><sheetPr codeName=\"Ledger\"/><sheetData/></worksheet>", true,
         {"<sheetPr codeName=\"Ledger\"><pageSetUpPr fitToPage=\"1\"", "</sheetPr><sheetData"}},
        {"an element fitting the pages",
         "<worksheet xmlns=\"" + main + "\"><sheetPr><pageSetUpPr autoPageBreaks=\"0\" fitToPage=\"1\"/></sheetPr>"
         "<sheetData/></worksheet>", false,
         {"<sheetPr><pageSetUpPr autoPageBreaks=\"0\" fitToPage=\"0\"", "</sheetPr><sheetData"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Entries entries = OneSheetBook("<sheetData/>");
        for (auto& entry : entries)
            if (entry.first == "xl/worksheets/sheet1.xml")
                entry.second = c.sheet;
        auto book = LoadEntries(entries);
        ASSERT_TRUE(book);
        Spreadsheet::Sheet* sheet = book->GetSheets().Item(uint32_t{0});
        ASSERT_NE(sheet->GetPageSetup().FitToPage(), c.fit);
        sheet->GetPageSetup().SetFitToPage(c.fit);
        const std::u16string target = PathOf("fitted.xlsx");
        ASSERT_EQ(Save(*book, target), u"");
        const std::string saved = ReadPackageEntries(ReadFile(target)).at("xl/worksheets/sheet1.xml");
        size_t at = 0;
        for (const std::string& piece : c.inOrder) {
            const size_t found = saved.find(piece, at);
            ASSERT_NE(found, std::string::npos) << piece << " in " << saved;
            at = found + piece.size();
        }
        // Nothing else of the page setup changed: none is written.
        EXPECT_EQ(saved.find("pageSetup "), std::string::npos) << saved;
        auto reopened = LoadFile(target);
        ASSERT_TRUE(reopened);
        EXPECT_EQ(reopened->GetSheets().Item(uint32_t{0})->GetPageSetup().FitToPage(), c.fit);
    }
}

// What the load opened, the save can save: a worksheet part larger than
// the package's limit for a part read whole is read by the load a piece at
// a time, and so is it by the save, which writes every cell back.
TEST_F(XlsxSave, AWorksheetPastTheWholePartLimitSavesAsItLoaded)
{
    std::string rows;
    for (int row = 1; row <= 1500; ++row)
        rows += "<row r=\"" + std::to_string(row) + "\"><c r=\"A" + std::to_string(row) + "\"><v>" +
                std::to_string(row * 7) + "</v></c></row>";
    auto book = LoadEntries(OneSheetBook("<sheetData>" + rows + "</sheetData>"));
    ASSERT_TRUE(book);
    Platform::ZipLimits limits;
    limits.maxEntrySize = 16 << 10; // the worksheet part is several times this
    const std::u16string target = PathOf("large.xlsx");
    try {
        Xlsm::Save::Book(target, *book, limits);
    } catch (const Spreadsheet::Exception& failure) {
        FAIL() << Utils::ToUtf8(failure.Message());
    }
    const std::map<std::string, std::string> saved = ReadPackageEntries(ReadFile(target));
    ASSERT_EQ(saved.count("xl/worksheets/sheet1.xml"), 1u);
    EXPECT_GT(saved.at("xl/worksheets/sheet1.xml").size(), std::size_t{16} << 10);
    auto reopened = LoadFile(target);
    ASSERT_TRUE(reopened);
    const auto* sheet = dynamic_cast<const Spreadsheet::Datasheet*>(reopened->GetSheets().Item(std::uint32_t{0}));
    ASSERT_NE(sheet, nullptr);
    for (const std::int32_t row : {0, 749, 1499}) {
        const Spreadsheet::Cell* cell = sheet->FindCell(row, 0);
        ASSERT_NE(cell, nullptr) << row;
        EXPECT_EQ(cell->Value(), _st_variant(double((row + 1) * 7))) << row;
    }
}

} // namespace XlsxTest

namespace XlsxTest {

// The book holds a plain "Print_Area" as the built-in name; a file that
// writes both (some converters do) has its own "_xlnm.Print_Area" as the
// area other readers print by. In either order that one is the sheet's
// print area, and the save writes the text once per scope, with its area.
TEST_F(XlsxSave, ABuiltInNameBesideItsPlainSpellingIsTheOneKept)
{
    const std::string plainArea = "<definedName name=\"Print_Area\" localSheetId=\"0\">Main!$A$1:$B$2</definedName>";
    const std::string builtInArea =
        "<definedName name=\"_xlnm.Print_Area\" localSheetId=\"0\">Main!$C$1:$D$2</definedName>";
    const std::string plainCriteria = "<definedName name=\"criteria\">Data!$A$1:$A$3</definedName>";
    const std::string builtInCriteria = "<definedName name=\"_xlnm.Criteria\">Data!$C$1:$C$3</definedName>";
    const struct {
        const char* order;
        std::string names;
    } cases[] = {
        {"plain first", plainArea + builtInArea + plainCriteria + builtInCriteria},
        {"built-in first", builtInArea + plainArea + builtInCriteria + plainCriteria},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order);
        auto book = LoadEntries(XlsxTwoSheets("<definedNames>" + c.names + "</definedNames><calcPr calcId=\"1\"/>"));
        const Spreadsheet::DefinedName* area =
            book->GetSheets().Item(uint32_t{0})->GetNames().Find(u"Print_Area");
        ASSERT_NE(area, nullptr);
        EXPECT_EQ(book->NameFormulaText(*area), u"=Main!$C$1:$D$2");
        const Spreadsheet::DefinedName* criteria = book->GetNames().Find(u"Criteria");
        ASSERT_NE(criteria, nullptr);
        EXPECT_EQ(book->NameFormulaText(*criteria), u"=Data!$C$1:$C$3");
        std::string workbook = SaveAndRead(*book, "both.xlsx").at("xl/workbook.xml");
        workbook = workbook.substr(workbook.find("<definedNames>"));
        EXPECT_EQ(workbook.substr(0, workbook.find("</definedNames>")),
                  "<definedNames><definedName name=\"_xlnm.Criteria\">Data!$C$1:$C$3</definedName>"
                  "<definedName name=\"_xlnm.Print_Area\" localSheetId=\"0\">Main!$C$1:$D$2</definedName>");
    }
}

} // namespace XlsxTest
