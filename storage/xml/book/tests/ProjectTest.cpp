/*
 * Checks how a book's Project element is read into modules and forms and written out again. The
 * fixture's helpers splice a Project into the demo book's text, save a book to text and look
 * modules up by exact name; the tests then compare names, order, code and owners, often after a
 * second save and load. A book has modules for its sheets and for itself before the element is
 * read, so a module of the file either fills one of those or is added beside them. The test of
 * crossed code names goes through a real file instead of text in memory.
 */
#include "storage/xml/book/tests/XmlBookTestSupport.h"

#include "foundation/CharCase.h"
#include "foundation/Utf.h"
#include "model/Factory.h"
#include "model/Sheets.h"
#include "model/vba/Form.h"
#include "model/vba/Forms.h"
#include "model/vba/Module.h"
#include "model/vba/Modules.h"
#include "model/vba/Project.h"
#include "workbook/CodeNames.h"

namespace XmlBookTest {

namespace V = Spreadsheet::Vba;
using Spreadsheet::SharedPtr;

class XmlBookProject : public CXmlBookFixture {
protected:
    // The demo book with a Project element as its last child.
    static std::string WithProject(const std::string& project)
    {
        std::string text = DemoBook;
        // rfind takes the last closing tag, the book's own, so the project lands after the other
        // children. A text without that tag would make insert throw std::out_of_range, because
        // rfind then gives npos.
        return text.insert(text.rfind("</Book>"), project);
    }
    // Gives the saved book as a string for substring checks. The bytes are taken over one for one,
    // so text outside ASCII stays in the encoding it was saved in.
    static std::string Text(Spreadsheet::Book& book)
    {
        const std::vector<std::uint8_t> bytes = XmlStorage::CStorage::Write(book, false);
        return std::string(bytes.begin(), bytes.end());
    }
    // Keeps the project's own order and the stored case, so one comparison checks which modules
    // exist, how they are spelled and where they stand.
    static std::vector<std::u16string> ModuleNames(const V::Project& project)
    {
        std::vector<std::u16string> names;
        for (const auto& module : project.Modules())
            names.push_back(module->Name());
        return names;
    }
    // Compares exactly, while the loader matches names ignoring A-Z case; that lets a test tell
    // Shared, shared and SHARED apart. Returns the first match or null. The pointer is not
    // counted, so the book has to outlive its use.
    static const V::Module* Module(const V::Project& project, std::u16string_view name)
    {
        for (const auto& module : project.Modules())
            if (module->Name() == name)
                return module.Get();
        return nullptr;
    }
};

TEST_F(XmlBookProject, ProjectIdentityStaysAndDocumentModulesAreFilledNotAdded)
{
    // sheet1 meets the module Sheet1 that the book already has and fills it. TOOLS meets Tools,
    // which is a code module and cannot be filled, so it is added as a second module. The Unknown
    // element makes no module at all, though it has a name and code like the others.
    auto book = LoadText(WithProject(
        "<Project codePage=\"932\" name=\"Other\"><Modules>"
        "<ObjectModule name=\"sheet1\" private=\"1\"><Code>Sub A()&#13;End Sub</Code></ObjectModule>"
        "<CodeModule name=\"Tools\"><Code>Sub T()</Code></CodeModule>"
        "<ObjectModule name=\"TOOLS\"><Code>' class</Code></ObjectModule>"
        "<Unknown name=\"X\"><Code>x</Code></Unknown></Modules></Project>"));
    const V::Project& project = book->GetProject();
    // The file says Other and 932, yet the project keeps its own name and a code page of 0: these
    // two attributes are not taken over on load.
    EXPECT_EQ(project.Settings().name, u"VBAProject");
    EXPECT_EQ(project.Settings().codePage, 0);
    const V::Module* sheet = Module(project, u"Sheet1");
    ASSERT_NE(sheet, nullptr);
    // The character reference comes back as the five characters written in the file, not as a
    // carriage return, so code is not decoded like ordinary XML text here.
    EXPECT_EQ(sheet->Code(), u"Sub A()&#13;End Sub");
    EXPECT_FALSE(sheet->Private());  // only the code is taken over
    // Filling keeps the name the book gave the module; a module spelled as in the file would mean
    // that one had been added or renamed.
    EXPECT_EQ(Module(project, u"sheet1"), nullptr);
    std::vector<std::u16string> names = ModuleNames(project);
    // std::count compares exactly, so each spelling is counted by itself and a merge of the two
    // modules would show up as a 0.
    EXPECT_EQ(std::count(names.begin(), names.end(), u"Tools"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), u"TOOLS"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), u"X"), 0);
}

TEST_F(XmlBookProject, EachDocumentModuleFillsTheFirstModuleOfItsNameOrIsAdded)
{
    // A module of the file fills the project's first module of its name
    // (ignoring A-Z case) when that one is a document module, whether the
    // book made it or the file added it a line before; otherwise it is added.
    auto book = LoadText(WithProject(
        "<Project><Modules>"
        "<ObjectModule name=\"SHEET2\"><Code>' data sheet</Code></ObjectModule>"
        "<ObjectModule name=\"Cls\"><Code>' first</Code></ObjectModule>"
        "<ObjectModule name=\"CLS\"><Code>' second</Code></ObjectModule>"
        "<CodeModule name=\"Shared\"><Code>Sub A()</Code></CodeModule>"
        "<ObjectModule name=\"shared\"><Code>' class one</Code></ObjectModule>"
        "<ObjectModule name=\"SHARED\"><Code>' class two</Code></ObjectModule>"
        "</Modules></Project>"));
    const V::Project& project = book->GetProject();
    // SHEET2 and CLS are missing because they filled Sheet2 and Cls. Both shared and SHARED are
    // present: for each of them the first module of the name is the code module Shared, which a
    // document module does not fill, so the second does not fall into the first. Shared stands
    // before Cls although it was listed later, as code modules sort ahead of these object modules.
    EXPECT_EQ(ModuleNames(project), (std::vector<std::u16string>{u"Sheet1", u"Sheet2", u"ThisWorkbook", u"Shared", u"Cls",
                                                                  u"shared", u"SHARED"}));
    const std::pair<std::u16string_view, std::u16string_view> codes[] = {
        {u"Sheet2", u"' data sheet"}, {u"Shared", u"Sub A()"}, {u"shared", u"' class one"}, {u"SHARED", u"' class two"}};
    for (const auto& [name, code] : codes) {
        const V::Module* module = Module(project, name);
        ASSERT_NE(module, nullptr) << Utils::ToUtf8(name);
        EXPECT_EQ(module->Code(), code) << Utils::ToUtf8(name);
    }
    ASSERT_NE(Module(project, u"Cls"), nullptr);
    // CLS filled the Cls that the line before it had added. The check asks only that the second
    // text is there, not that it is the whole code.
    EXPECT_NE(Module(project, u"Cls")->Code().find(u"' second"), std::u16string::npos);

    // Twins where a form's module sorts before a code module listed earlier:
    // the form's is the first of the name, as in the project's order.
    auto twins = LoadText(WithProject(
        "<Project><Forms><Form className=\"Pop\" /></Forms><Modules>"
        "<CodeModule name=\"Pop\"><Code>Sub P()</Code></CodeModule>"
        "<ObjectModule name=\"POP\"><Code>' form</Code><Owner class=\"form\" name=\"Pop\" /></ObjectModule>"
        "<ObjectModule name=\"pop\"><Code>' more</Code></ObjectModule></Modules></Project>"));
    // The file lists Pop before POP, but the form's module sorts ahead of the code module. The
    // third module, pop, therefore meets POP first and fills it; a search in file order would have
    // met the code module Pop and added a third twin.
    EXPECT_EQ(ModuleNames(twins->GetProject()),
              (std::vector<std::u16string>{u"Sheet1", u"Sheet2", u"ThisWorkbook", u"POP", u"Pop"}));
    ASSERT_NE(Module(twins->GetProject(), u"POP"), nullptr);
    EXPECT_NE(Module(twins->GetProject(), u"POP")->Code().find(u"' more"), std::u16string::npos);
}

TEST_F(XmlBookProject, ModulesStandInOrderAfterALoadOfManySheetsAndCodeNames)
{
    // Sheets made out of order, renamed by their code names, beside code
    // modules: the project lists sheets' modules, the book's, then code
    // modules, each group by name ignoring case, as it does after any change.
    std::string contents, sheets;
    // 7 and 11 share no factor with 30, so both products run through all of 0 to 29 once and no
    // tab or code name repeats. For k = 1 the sheet is S7 with code name code11; for k = 2 it is
    // S14 with CODE22. The changing case makes a case-sensitive sort put the names in another
    // order.
    for (int k = 0; k < 30; ++k) {
        const std::string id = std::to_string(k + 1), name = "S" + std::to_string((k * 7) % 30);
        contents += "<Datasheet id=\"" + id + "\" name=\"" + name + "\" />";
        sheets += "<Datasheet id=\"" + id + "\" name=\"" + name + "\" codeName=\"" +
                  (k % 2 ? "code" : "CODE") + std::to_string((k * 11) % 30) + "\" />";
    }
    auto book = LoadText("<?xml version=\"1.0\"?><Book docID=\"order-0001\"><Contents><Sheets>" + contents +
                         "</Sheets></Contents><Sheets>" + sheets + "</Sheets><Project><Modules>"
                         "<CodeModule name=\"zTools\"><Code>Sub T()</Code></CodeModule><CodeModule name=\"aTools\">"
                         "<Code>Sub A()</Code></CodeModule></Modules></Project></Book>");
    const V::Modules& modules = book->GetProject().Modules();
    // 30 sheets, the book itself and the two code modules.
    ASSERT_EQ(modules.Count(), 33u);
    // Compares each module with the one before it: the rank must rise, or stay equal while the
    // name rises. The name test is strict, so two modules of one rank whose names differ only in
    // case would fail as well.
    for (unsigned k = 1; k < modules.Count(); ++k) {
        const V::Module& before = *modules.Item(k - 1);
        const V::Module& after = *modules.Item(k);
        const unsigned rankBefore = V::ModuleRank(before), rankAfter = V::ModuleRank(after);
        EXPECT_TRUE(rankBefore < rankAfter || (rankBefore == rankAfter && Utils::CompareNoCase(before.Name(), after.Name()) < 0))
            << Utils::ToUtf8(before.Name()) << " before " << Utils::ToUtf8(after.Name());
    }
    // Names sort as text, so code9 comes after code29 and is the last of the sheets' modules at 0
    // to 28 before it. Position 30 is then the book's module, and aTools leads the code modules at
    // 31 though the file lists it after zTools.
    EXPECT_EQ(modules.Item(29)->Name(), u"code9");
    EXPECT_EQ(modules.Item(31)->Name(), u"aTools");
}

TEST_F(XmlBookProject, OnlyModulesWithCodeAreWrittenAndSourceSurvivesEscaping)
{
    auto book = NewBook();
    const std::string empty = Text(*book);
    // The text stops before the value of verMajor, which the test leaves open, and the next check
    // picks up at verMinor.
    EXPECT_NE(empty.find("<Project codePage=\"0\" name=\"VBAProject\" docName=\"\" helpFile=\"\" helpContext=\"0\" "
                         "libFlags=\"0\" verMajor=\""),
              std::string::npos)
        << empty;
    // The element closes itself straight after its last attribute, which shows that a project
    // without code writes no Modules child, not even an empty one.
    EXPECT_NE(empty.find("\" verMinor=\"6\" /></Book>"), std::string::npos) << empty;

    auto code = SharedPtr<V::CodeModule>::Adopt(app->GetFactory().CreateCodeModule());
    book->GetProject().Modules().Insert(code);
    code->SetName(u"Main");
    code->SetStreamName(u"MainStream");
    // Holds bare markup characters and also the literal text &amp;, so both a missing escape and
    // one unescape too many would change it. The line breaks are CR LF, which XML parsers normally
    // fold to a single LF.
    const std::u16string source = u"Sub Compare()\r\n    If a < b And c > d Then x = \"&amp;\" & y\r\nEnd Sub";
    code->SetCode(source);
    const std::string text = Text(*book);
    EXPECT_NE(text.find("<Modules><CodeModule name=\"Main\" private=\"0\" streamName=\"MainStream\"><Code>Sub Compare()"),
              std::string::npos)
        << text;
    // Nothing gave a document module any code, so none is written; only Main is.
    EXPECT_EQ(text.find("ObjectModule"), std::string::npos) << text;
    auto loaded = LoadText(text);
    const V::Module* main = Module(loaded->GetProject(), u"Main");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->Code(), source);
    // Two CR LF pairs make three lines; a break counted as two characters would give more.
    EXPECT_EQ(main->Lines().Count(), 3u);
    EXPECT_EQ(main->StreamName(), u"MainStream");
}

// Code is data: a module starting with blank lines or an indented line keeps
// them, while the layout between elements is still not read as text.
TEST_F(XmlBookProject, LeadingBlankLinesAndIndentOfCodeSurvive)
{
    // Leading blank lines, a leading tab, and a module of two spaces only. The last is the hardest
    // case, since such text looks just like the layout between elements.
    for (const std::u16string source : {u"\r\n\r\n    x = 1\r\nEnd Sub", u"\tDim a", u"  "}) {
        auto book = NewBook();
        auto code = SharedPtr<V::CodeModule>::Adopt(app->GetFactory().CreateCodeModule());
        book->GetProject().Modules().Insert(code);
        code->SetName(u"Main");
        code->SetCode(source);
        auto loaded = LoadText(Text(*book));
        const V::Module* main = Module(loaded->GetProject(), u"Main");
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(main->Code(), source);
    }
    // The line breaks and indents around Modules and CodeModule must vanish while the two spaces
    // inside Code stay.
    auto laidOut = LoadText(WithProject("<Project>\n  <Modules>\n    <CodeModule name=\"M\">\n      "
                                        "<Code>  Sub A()</Code>\n    </CodeModule>\n  </Modules>\n</Project>"));
    const V::Module* module = Module(laidOut->GetProject(), u"M");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->Code(), u"  Sub A()");
}

TEST_F(XmlBookProject, FormOwnersBindOnlyWithClassBeforeName)
{
    // The first Owner gives class and then name, and matches ignoring case: FORM and dialog find
    // the form Dialog. The second has the same kind of data with name first and is not bound, so
    // attribute order matters to the reader and the writer has to put class first.
    auto book = LoadText(WithProject(
        "<Project><Forms><Form className=\"Dialog\" caption=\"Hello\" showModal=\"0\" startupPosition=\"2\" />"
        "<Form className=\"Other\" /></Forms><Modules>"
        "<ObjectModule name=\"Dialog\"><Code>Private Sub UserForm_Click()</Code><Owner class=\"FORM\" name=\"dialog\" />"
        "</ObjectModule><ObjectModule name=\"Other\"><Code>'</Code><Owner name=\"Other\" class=\"form\" />"
        "</ObjectModule></Modules></Project>"));
    const V::Project& project = book->GetProject();
    ASSERT_EQ(project.Forms().Count(), 2u);
    const V::Form& dialog = *project.Forms().Item(0);
    EXPECT_EQ(dialog.Caption(), u"Hello");
    EXPECT_FALSE(dialog.ShowModal());
    EXPECT_EQ(dialog.StartUpPosition(), 2);
    ASSERT_NE(dialog.Module(), nullptr);
    EXPECT_EQ(dialog.Module()->Name(), u"Dialog");
    // The form Other exists and so does a module of that name, but a shared name alone does not
    // bind them.
    EXPECT_EQ(project.Forms().Item(1)->Module(), nullptr);

    // Forms whose class names differ only in case: the module binds the first.
    auto twins = LoadText(WithProject(
        "<Project><Forms><Form className=\"Twin\" /><Form className=\"TWIN\" /></Forms><Modules>"
        "<ObjectModule name=\"Twin\"><Code>'</Code><Owner class=\"form\" name=\"twin\" /></ObjectModule>"
        "</Modules></Project>"));
    const V::Forms& forms = twins->GetProject().Forms();
    ASSERT_EQ(forms.Count(), 2u);
    ASSERT_NE(forms.Item(0)->Module(), nullptr);
    EXPECT_EQ(forms.Item(0)->Module()->Name(), u"Twin");
    EXPECT_EQ(forms.Item(1)->Module(), nullptr);

    const std::string text = Text(*book);
    // Written with a lower-case class and the form's own spelling, not the FORM and dialog the
    // file had.
    EXPECT_NE(text.find("<Owner class=\"form\" name=\"Dialog\" />"), std::string::npos) << text;
    // An unbound module keeps its code and is written without an Owner, so the next load leaves it
    // unbound too.
    EXPECT_NE(text.find("<ObjectModule name=\"Other\" private=\"0\" streamName=\"\"><Code>'</Code></ObjectModule>"),
              std::string::npos)
        << text;
}

TEST_F(XmlBookProject, AFormTwoModulesNameHoldsTheLastAndTheFirstIsLeftWithoutAnOwner)
{
    // The first module bound stayed pointing at the form and reached it
    // after the form was gone, when the book closed.
    auto book = LoadText(WithProject(
        "<Project><Forms><Form className=\"Dialog\" /></Forms><Modules>"
        "<ObjectModule name=\"Early\"><Code>' early</Code><Owner class=\"form\" name=\"Dialog\" /></ObjectModule>"
        "<ObjectModule name=\"Dialog\"><Code>' late</Code><Owner class=\"form\" name=\"Dialog\" /></ObjectModule>"
        "</Modules></Project>"));
    const V::Project& project = book->GetProject();
    ASSERT_EQ(project.Forms().Count(), 1u);
    ASSERT_NE(project.Forms().Item(0)->Module(), nullptr);
    EXPECT_EQ(project.Forms().Item(0)->Module()->Name(), u"Dialog");
    // Owner is asked on ObjectModule, so the module found by name is cast down first. Both ends of
    // the link are checked: the form points at the later module, and the earlier one no longer
    // points at the form.
    const auto* early = dynamic_cast<const V::ObjectModule*>(Module(project, u"Early"));
    ASSERT_NE(early, nullptr);
    EXPECT_EQ(early->Owner(), nullptr);
    const std::string text = Text(*book);
    const std::size_t at = text.find("<ObjectModule name=\"Early\"");
    ASSERT_NE(at, std::string::npos) << text;
    // Cuts out the Early element up to its closing tag, because the module Dialog that follows
    // does have an Owner and would be found in the whole text.
    EXPECT_EQ(text.substr(at, text.find("</ObjectModule>", at) - at).find("<Owner"), std::string::npos) << text;
    book = nullptr; // closes cleanly, the module last
}

TEST_F(XmlBookProject, ModulesWithOwnersRoundTrip)
{
    auto book = LoadText(WithProject(
        "<Project><Forms><Form className=\"Dialog\" /></Forms><Modules>"
        "<ObjectModule name=\"Dialog\"><Code>Sub F()</Code><Owner class=\"form\" name=\"Dialog\" /></ObjectModule>"
        "<ObjectModule name=\"Sheet2\"><Code>Sub S()</Code></ObjectModule>"
        "<CodeModule name=\"Main\" private=\"1\"><Code>Option Explicit</Code></CodeModule>"
        "</Modules></Project>"));
    ASSERT_NE(book->V::ModuleOwner::Module(), nullptr);
    // A module without code is not written, so the book's module needs some here for its Owner to
    // appear in the saved text.
    book->V::ModuleOwner::Module()->SetCode(u"Sub Workbook_Open()\r\nEnd Sub");
    const std::string saved = Text(*book);
    // The file gave Sheet2 no Owner, yet one is written: the link comes from the book, and it
    // names the sheet, Data, not the module. The book's own Owner needs no name, since there is
    // just one book.
    EXPECT_NE(saved.find("<Owner class=\"sheet\" name=\"Data\" />"), std::string::npos) << saved;
    EXPECT_NE(saved.find("<Owner class=\"book\" />"), std::string::npos) << saved;
    auto loaded = LoadText(saved);
    // Loads, saves and loads once more. Comparing the books finds data lost on the way, and
    // comparing the last two texts shows that saving has settled and a further round changes
    // nothing.
    auto again = LoadText(Text(*loaded));
    EXPECT_EQ(BookDifferences(*loaded, *again), std::vector<std::string>{});
    EXPECT_EQ(BookDifferences(*book, *loaded), std::vector<std::string>{});
    EXPECT_EQ(Text(*again), Text(*loaded));
}

// Books whose sheets' code names are not in sheet order, as any book gets
// whose sheets were reordered, saved through the real save as a file and
// opened again: each sheet keeps its tab, its module's name and its module's
// code, and the book its module's name and code.
TEST_F(XmlBookProject, CodeNamesOutOfSheetOrderSaveAndOpenAgain)
{
    struct Case {
        const char* what;
        // Final tab names in sheet order; their number also decides how many sheets the book gets.
        std::vector<std::u16string> tabs;
        // Runs parallel to tabs and is read with the same index, so both lists need the same
        // length. An empty entry means that the sheet is given no code name.
        std::vector<std::u16string> codeNames;
        std::u16string bookCodeName;  // empty: ThisWorkbook
    };
    const std::vector<Case> cases = {
        {"in order", {u"Sheet1", u"Sheet2"}, {u"Sheet1", u"Sheet2"}, u""},
        {"two swapped", {u"Sheet1", u"Sheet2"}, {u"Sheet2", u"Sheet1"}, u""},
        {"three rotated", {u"Sheet1", u"Sheet2", u"Sheet3"}, {u"Sheet2", u"Sheet3", u"Sheet1"}, u""},
        {"three rotated back", {u"Sheet1", u"Sheet2", u"Sheet3"}, {u"Sheet3", u"Sheet1", u"Sheet2"}, u""},
        {"tabs named otherwise", {u"Summary", u"Data"}, {u"Sheet2", u"Sheet1"}, u""},
        {"tab named as the other's code", {u"Sheet2", u"Data"}, {u"Sheet1", u"Sheet2"}, u""},
        {"book named as a tab", {u"Sheet1", u"Sheet2"}, {u"Sheet2", u"Sheet3"}, u"Sheet1"},
        {"book named as a code, swapped", {u"Sheet1", u"Sheet2"}, {u"Sheet3", u"Sheet2"}, u"Sheet1"},
        {"sheet named as the book by default", {u"Sheet1", u"Sheet2"}, {u"ThisWorkbook", u"Sheet2"}, u"Workbook1"},
        {"sheets named as the book's by default, swapped", {u"Sheet1", u"Sheet2"}, {u"Sheet1", u"ThisWorkbook"},
         u"Sheet2"},
        // No code name, and the tab's name is the book's module's: the
        // sheet's module keeps a name of its own (Tab0).
        {"book holds the tab's name", {u"Sheet1", u"Sheet2"}, {u"", u"Sheet1x"}, u"Sheet1"},
    };
    const std::u16string path = PathOf("codes.xml");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto book = LoadText(DemoBook);
        Spreadsheet::Sheets& sheets = book->GetSheets();
        // Sheets are only ever added, so a case cannot ask for fewer tabs than the demo book has.
        // The index in the passing name keeps the added sheets apart until they are renamed below.
        while (sheets.Count() < c.tabs.size()) {
            const uint16_t index = sheets.NextFreeIndex();
            auto sheet = SharedPtr<Spreadsheet::Sheet>::Adopt(app->GetFactory().CreateDatasheet(book.Get(), index));
            sheet->SetName(u"More" + Utils::DecodeUtf8(std::to_string(index)));
            sheets.Add(sheet.Get());
        }
        // Holds plain pointers to sheets that the book owns, so no sheet may be removed before
        // ApplyCodeNames has run.
        std::vector<std::pair<Spreadsheet::Sheet*, std::u16string>> codeNames;
        std::vector<std::u16string> modules;
        for (size_t i = 0; i < c.tabs.size(); ++i) {
            Spreadsheet::Sheet& sheet = *sheets.Item(static_cast<uint32_t>(i));
            // Passing names Tab0, Tab1 and so on free the real tab names, so that a final name
            // cannot meet another sheet still holding it.
            sheet.SetName(u"Tab" + Utils::DecodeUtf8(std::to_string(i)));
            if (c.codeNames[i].empty())
                sheet.SetCodeName(u"");
            else
                codeNames.emplace_back(&sheet, c.codeNames[i]);
            // The module name expected at the end. It has to be taken now: a sheet without a code
            // name is expected to keep Tab0, the name it has at this point, and not the tab name
            // it gets later.
            modules.push_back(c.codeNames[i].empty() ? sheet.Name() : c.codeNames[i]);
        }
        // The book's module steps aside while the sheets take their names.
        if (!c.bookCodeName.empty())
            book->SetCodeName(u"BookAside");
        // Takes all pairs in one call, since crossed names cannot be set singly without a clash:
        // in the swapped case the first sheet wants Sheet2 while the second may still hold it.
        WbLib::ApplyCodeNames(codeNames);
        if (!c.bookCodeName.empty())
            book->SetCodeName(c.bookCodeName);
        // The tabs get their real names last. The assertion on module names further down shows
        // that this renaming leaves the modules alone.
        for (size_t i = 0; i < c.tabs.size(); ++i)
            sheets.Item(static_cast<uint32_t>(i))->SetName(c.tabs[i]);
        // Each module gets a text of its own, both so that it is written at all and so that code
        // landing on the wrong sheet after the reload is noticed.
        book->V::ModuleOwner::Module()->SetCode(u"' the book's");
        for (size_t i = 0; i < c.tabs.size(); ++i) {
            ASSERT_EQ(sheets.Item(static_cast<uint32_t>(i))->Module()->Name(), modules[i]);
            sheets.Item(static_cast<uint32_t>(i))->Module()->SetCode(u"' of " + c.tabs[i]);
        }
        const std::u16string bookModule = book->V::ModuleOwner::Module()->Name();
        // Cleared so that a failed save reports its own first message, not one left by an earlier
        // case.
        app->messages.clear();
        ASSERT_TRUE(book->SaveAs(path)) << Utils::ToUtf8(app->messages.empty() ? u"" : app->messages[0]);
        // Each sheet's element names the module it has.
        const std::string saved = ReadText(path);
        for (const std::u16string& module : modules)
            EXPECT_NE(saved.find("codeName=\"" + Utils::ToUtf8(module) + "\""), std::string::npos) << Utils::ToUtf8(module);
        auto copy = NewBook();
        ASSERT_TRUE(copy->LoadFromPath(path)) << Utils::ToUtf8(app->messages.empty() ? u"" : app->messages[0]);
        const Spreadsheet::Sheets& loaded = copy->GetSheets();
        ASSERT_EQ(loaded.Count(), c.tabs.size());
        for (size_t i = 0; i < c.tabs.size(); ++i) {
            const Spreadsheet::Sheet& sheet = *loaded.Item(static_cast<uint32_t>(i));
            EXPECT_EQ(sheet.Name(), c.tabs[i]);
            ASSERT_NE(sheet.Module(), nullptr);
            EXPECT_EQ(sheet.Module()->Name(), modules[i]);
            EXPECT_EQ(sheet.Module()->Code(), u"' of " + c.tabs[i]);
        }
        EXPECT_EQ(copy->V::ModuleOwner::Module()->Name(), bookModule);
        EXPECT_EQ(copy->V::ModuleOwner::Module()->Code(), u"' the book's");
        // Names and code could all be right and the load could still have added a stray module for
        // a name it failed to match; the count rules that out.
        EXPECT_EQ(ModuleNames(copy->GetProject()).size(), ModuleNames(book->GetProject()).size());
    }
}

} // namespace XmlBookTest
