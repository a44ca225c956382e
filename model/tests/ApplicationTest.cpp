/*
 * Checks the application object through its public calls: switches, the list of books and the
 * active one, opening by path, menu commands, the replaceable factory, storage lookup and
 * hyperlinks. Most tests run on AppFixture, whose `app` comes from ApplicationFixture; the two
 * plain tests build what they need themselves. Doubles derived from Factory, Book and LinkOpener
 * count or record calls, so a test installs its double first, drives the application and then
 * reads the counters. Within a test the order of lines matters, because later expectations build
 * on the books and switches that earlier lines left.
 */
#include "BookTestSupport.h"
#include "foundation/Assert.h"
#include "foundation/Utf.h"
#include "model/ClipboardModel.h"
#include "model/CustomIcons.h"
#include "model/Datasheet.h"
#include "model/Factory.h"
#include "model/MenuBars.h"
#include "model/MenuCommands.h"
#include "model/MenuControl.h"
#include "model/MenuEvents.h"
#include "model/ModelEventTypes.h"
#include "model/Sheets.h"
#include "model/Shape.h"
#include "model/Storage.h"
#include "model/vba/Control.h"
#include "model/vba/VbaFactory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

using namespace Spreadsheet;
using namespace Spreadsheet::Testing;

namespace {

class AppFixture : public ::testing::Test, public ApplicationFixture {};

TEST(ApplicationInstance, FirstUseMakesAPlainApplication)
{
    Application& app = Application::Instance();
    EXPECT_TRUE(app.ScreenUpdating());
    EXPECT_TRUE(app.EnableEvents());
    EXPECT_TRUE(app.displayAlerts);
    EXPECT_TRUE(app.displayFormulaBar);
    EXPECT_TRUE(app.askToUpdateLinks);
    EXPECT_EQ(app.cursor, -4143);
    EXPECT_EQ(app.GetBooks().Count(), 0u);
    EXPECT_EQ(app.ActiveBook(), nullptr);
    EXPECT_EQ(&AppSwitches::Current(), static_cast<AppSwitches*>(&app)) << "the model reads the application's switches";
    EXPECT_EQ(&Vba::Factory(), static_cast<Vba::ObjectFactory*>(&app.GetFactory()));
    // With no instance installed the current switches fall back to the plain default object, so
    // code that reads AppSwitches still has something to read. This stays last because `app`
    // refers to the instance being given up.
    Application::SetInstance(nullptr);
    EXPECT_EQ(&AppSwitches::Current(), static_cast<AppSwitches*>(&PlainAppSwitches::Default()));
}

TEST_F(AppFixture, SwitchesAnnounceOnlyChanges)
{
    EventLog log;
    log.Subscribe(app);
    // The switch starts out on, so this call changes nothing. The three calls go on to on, on to
    // off, off to off, and the middle one accounts for the single announcement.
    app->SetScreenUpdating(true);
    app->SetScreenUpdating(false);
    app->SetScreenUpdating(false);
    app->SetEnableEvents(false);
    EXPECT_EQ(log.Count(EventTypes::Application_ScreenUpdatingChanged), 1);
    EXPECT_EQ(log.Count(EventTypes::Application_EnableEventsChanged), 1);
}

TEST_F(AppFixture, NewBooksTakeTheFirstFreeNumber)
{
    Book* book1 = app->AddBook();
    Book* book2 = app->AddBook();
    EXPECT_EQ(book1->Name(), u"Book1");
    EXPECT_EQ(book2->Name(), u"Book2");
    EXPECT_EQ(app->AddBook()->Name(), u"Book3");
    ASSERT_EQ(book1->GetSheets().Count(), 1u);
    EXPECT_EQ(book1->GetSheets().Item(0u)->Name(), u"Sheet1");
    EXPECT_EQ(app->ActiveBook(), nullptr) << "a new book is not activated";

    // A save question, if one comes, is answered No, so it cannot hold up Close. With Book1 gone,
    // Book2 and Book3 remain, and the next book fills the gap. Numbering by count would give Book3
    // a second time.
    app->answer = Application::AnswerNo;
    ASSERT_TRUE(book1->Close());
    EXPECT_EQ(app->GetBooks().Count(), 2u);
    EXPECT_EQ(app->AddBook()->Name(), u"Book1");
}

TEST_F(AppFixture, RemovingTheActiveBookActivatesTheFirstOther)
{
    Book* first = app->AddBook();
    Book* second = app->AddBook();
    second->Activate();
    EXPECT_EQ(app->Caption(), u"Book2");
    // Removing the active book passes the role to a book that remains, and to none once the list
    // is empty. The caption checked above comes from the active book's name.
    app->RemoveBook(second);
    EXPECT_EQ(app->ActiveBook(), first);
    app->RemoveBook(first);
    EXPECT_EQ(app->ActiveBook(), nullptr);
    EXPECT_EQ(app->GetBooks().Count(), 0u);

    Book* inactive = app->AddBook();
    app->RemoveBook(inactive);
    EXPECT_EQ(app->GetBooks().Count(), 0u) << "a closing book leaves even when none is active";
}

TEST_F(AppFixture, AReleasedActiveBookIsNoLongerActive)
{
    {
        // The book is never put in the application's list, and this pointer lets go of it at the
        // end of the block. The application must then forget it, or ActiveBook would return a
        // pointer to a destroyed book.
        const auto loose = SharedPtr<Book>::Adopt(Factory::Current().CreateBook());
        app->SetActiveBook(loose.Get());
        ASSERT_EQ(app->ActiveBook(), loose.Get());
    }
    EXPECT_EQ(app->ActiveBook(), nullptr) << "a book released without closing, as after a failed load";
}

// A book whose load from a path records the path and succeeds for one file.
class LoadingBook : public Book {
public:
    bool LoadFromPath(const std::u16string& path) override
    {
        // The path is recorded before the outcome is decided, so a refused book has one too. The
        // comparison below respects letter case, which is what makes GOOD.xml fail to load.
        SetFullPath(path);
        return path.ends_with(u"good.xml");
    }
};

class LoadingFactory : public Factory {
public:
    Book* CreateBook() override
    {
        // Counts attempts, including books whose load then fails, so a test can tell a reused book
        // from one made anew.
        ++made;
        return new LoadingBook;
    }
    int made = 0;
};

TEST_F(AppFixture, OpeningAnOpenBookComparesCanonicalPaths)
{
    auto factory = MakeShared<LoadingFactory>();
    app->SetFactory(factory);
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "brindle-open-test";
    // The subfolder has to exist on disk, because the second spelling goes through sub/.. and is
    // resolved to the same file as the direct path.
    std::filesystem::create_directories(dir / "sub");
    std::ofstream(dir / "good.xml") << "x";

    const std::u16string direct = Utils::DecodeUtf8((dir / "good.xml").string());
    const std::u16string roundabout = Utils::DecodeUtf8((dir / "sub" / ".." / "good.xml").string());
    Book* book = app->OpenBook(direct);
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(app->OpenBook(roundabout), book) << "the same file by another spelling";
    EXPECT_EQ(factory->made, 1);

    const std::u16string upper = Utils::DecodeUtf8((dir / "GOOD.xml").string());
    // The upper-case path matches no open book, so a second book is made, which raises `made` from
    // 1 to 2. Its load returns false, the caller gets null, and the failed book must not stay in
    // the list.
    EXPECT_EQ(app->OpenBook(upper), nullptr) << "letter case names another file";
    EXPECT_EQ(factory->made, 2);
    EXPECT_EQ(app->GetBooks().Count(), 1u) << "a failed load leaves the books as they were";
    std::filesystem::remove_all(dir);
}

TEST_F(AppFixture, BuiltInCommandsNeedAnActiveBook)
{
    Menu::Command control;
    control.SetTag(Menu::Commands::FileSaveAs);
    // The command arrives as an event on the command bars, the same way in each step of this test.
    // Here the check is that the call returns at all when there is no book to act on.
    app->GetCommandBars().FireEvent(Object_Event<Menu::Control>(&control, EventTypes::MenuControl_Execute));
    SUCCEED() << "SaveAs without an active book does nothing";

    auto book = SharedPtr<RecordingBook>::Adopt(new RecordingBook);
    // The book is put in the list and made active before the command is fired, since a built-in
    // command acts on the active book.
    app->GetBooks().Insert(book);
    book->Activate();
    control.SetTag(u"QVRCMD.FILE.SAVE");
    app->GetCommandBars().FireEvent(Object_Event<Menu::Control>(&control, EventTypes::MenuControl_Execute));
    EXPECT_EQ(book->saves, 1) << "command names compare ignoring case";

    control.SetTag(Menu::Commands::FileExport);
    // The link resolves to the running test program, so the book now has the program's own path.
    // The export must not be given that path and receives an empty one instead.
    book->SetFullPath(CanonicalPath(u"/proc/self/exe"));
    app->GetCommandBars().FireEvent(Object_Event<Menu::Control>(&control, EventTypes::MenuControl_Execute));
    ASSERT_EQ(book->exportPaths.size(), 1u);
    EXPECT_EQ(book->exportPaths[0], u"") << "exporting the packed book's data asks for a path";
}

TEST_F(AppFixture, FactoryKindCodes)
{
    Factory& factory = app->GetFactory();
    // Menu controls and shapes answer an unknown kind with null, so callers have to test the
    // result. Validation rules, further down, throw instead.
    for (int kind : {0, 6, 99})
        EXPECT_EQ(factory.CreateMenuControl(kind), nullptr) << kind;
    for (int kind = 1; kind <= 5; ++kind) {
        const SharedPtr<Menu::Control> control = factory.CreateMenuControl(kind);
        ASSERT_NE(control, nullptr) << kind;
        EXPECT_EQ(control->GetKind(), kind);
    }
    for (int kind : {2, 7, 10, 15, 23, -1})
        EXPECT_EQ(factory.CreateShape(kind), nullptr) << kind;
    for (int kind : {0, 1, 3, 4, 5, 8, 9, 16, 17, 18, 19, 20, 21, 22}) {
        // CreateShape returns a raw pointer; adopting it here frees each shape at the end of its
        // turn.
        const auto shape = SharedPtr<Shapes::Shape>::Adopt(factory.CreateShape(kind));
        ASSERT_NE(shape, nullptr) << kind;
        EXPECT_EQ(shape->Kind(), kind);
    }
    try {
        // A try block is used because the message is checked as well as the type. If no exception
        // comes, FAIL ends the test.
        factory.CreateValidationRule(4);
        FAIL() << "kind 4 is not a validation rule";
    } catch (const CAssertException& e) {
        EXPECT_EQ(e.Message(), u"This type of Data Validation Rules is not supported");
    }
    EXPECT_THROW(factory.CreateValidationRule(0), CAssertException);
    // The control is given back through Release, not deleted, so the unique_ptr needs its own
    // deleter. A unique_ptr does not call its deleter for null, so a failed creation would be
    // harmless here.
    std::unique_ptr<Vba::Control, void (*)(Vba::Control*)> label(Vba::Factory().CreateControl(21),
                                                                 [](Vba::Control* c) { c->Release(); });
    EXPECT_NE(label, nullptr) << "form controls come from the installed factory";
    EXPECT_EQ(Vba::Factory().CreateControl(2), nullptr);
}

class VisibleStorage : public Storage {};

TEST(Storages, FileFilterText)
{
    Storages registry;
    auto hidden = [](bool never, bool unlessAll) {
        auto storage = MakeShared<VisibleStorage>();
        storage->hidden = never;
        storage->hiddenUnlessAll = unlessAll;
        return storage;
    };
    // The text is made of description and pattern pairs separated by bars, with a double bar at
    // the end. With no matching format the "All supported" entry stands alone and empty.
    EXPECT_EQ(registry.FileFilter(true, u""), u"All supported formats ()|||");

    // This entry has both flags set, and `hidden` wins even when all formats are asked for. One
    // visible format is left, so no "All supported" entry is put before it.
    registry.Add(u".xls", u"Microsoft Excel 2003 Workbook", hidden(true, true));
    registry.Add(u".xml", u"Velmora XML Spreadsheet", hidden(false, false));
    EXPECT_EQ(registry.FileFilter(false, u""), u"Velmora XML Spreadsheet (*.xml)|*.xml||");
    EXPECT_EQ(registry.FileFilter(true, u""), u"Velmora XML Spreadsheet (*.xml)|*.xml||");
    EXPECT_EQ(registry.FileFilter(false, u".XML"), u"Velmora XML Spreadsheet (*.xml)|*.xml||");

    Storages two;
    two.Add(u".a", u"Format A", hidden(false, false));
    two.Add(u".b", u"Format B", hidden(false, true));
    // Asking for all lets Format B in, which makes two formats. The joint entry then comes first
    // with the patterns joined by a semicolon, followed by each format in the order added.
    EXPECT_EQ(two.FileFilter(true, u""), u"All supported formats (*.a;*.b)|*.a;*.b|Format A (*.a)|*.a|Format B (*.b)|*.b||");
    EXPECT_EQ(two.FileFilter(false, u""), u"Format A (*.a)|*.a||") << "hidden unless all";
    EXPECT_EQ(two.FileFilter(false, u".c"), u"All supported formats ()|||");
}

TEST_F(AppFixture, StorageLookupByExtension)
{
    Storages registry;
    auto first = MakeShared<VisibleStorage>();
    auto second = MakeShared<VisibleStorage>();
    registry.Add(u".xml", u"One", first);
    registry.Add(u".XML", u"Two", second);
    EXPECT_EQ(registry.Find(u".Xml"), first.Get()) << "the first entry wins";
    // Only the last part of the path supplies the extension: the dot in data.v2 is passed over
    // here, and data.xml on the next line is a folder, so Book has none.
    EXPECT_EQ(registry.FindForPath(u"/home/u/data.v2/Book.XML"), first.Get());
    EXPECT_EQ(registry.FindForPath(u"/home/u/data.xml/Book"), nullptr);
    EXPECT_EQ(registry.IndexOf(u".xlsx"), Storages::None);

    auto book = SharedPtr<Book>::Adopt(new Book);
    EXPECT_FALSE(first->LoadData(u"/tmp/x.xml", *book)) << "a format that does not load data says so";
}

} // namespace

namespace {

class CountingFactory : public Factory {
public:
    Row* CreateRow(Datasheet* datasheet, std::int32_t number) override
    {
        // Counts the call and then lets the base make the real object, so the sheet works as
        // usual. CreateColumn does the same.
        ++rows;
        return Factory::CreateRow(datasheet, number);
    }
    Column* CreateColumn(Datasheet* owner, std::int32_t number) override
    {
        ++columns;
        return Factory::CreateColumn(owner, number);
    }
    int rows = 0;
    int columns = 0;
};

TEST_F(AppFixture, RowsAndColumnsComeFromTheInstalledFactory)
{
    auto factory = MakeShared<CountingFactory>();
    app->SetFactory(factory);
    EXPECT_EQ(&Factory::Current(), factory.Get());
    Book* book = app->AddBook();
    auto* sheet = static_cast<Datasheet*>(book->GetSheets().Item(0u));
    // Passing true makes the missing cell along with what it stands on. That is one row and one
    // column, not rows 0 to 3 and columns 0 to 2.
    sheet->GetCell(3, 2, true);
    EXPECT_EQ(factory->rows, 1);
    EXPECT_EQ(factory->columns, 1);
}

// A layered book answers the built-in cell styles itself: the call must come
// once the whole object is built, not from the base's constructor.
class StyledBook : public Book {
public:
    void BuildBuiltinCellStyles() override { ++built; }
    int built = 0;
};

class StyledBookFactory : public Factory {
public:
    Book* CreateBook() override { return new StyledBook; }
};

TEST_F(AppFixture, BooksFromTheFactoryBuildTheirCellStylesOnceComplete)
{
    app->SetFactory(MakeShared<StyledBookFactory>());
    auto* book = static_cast<StyledBook*>(app->AddBook());
    EXPECT_EQ(book->built, 1);
    EXPECT_FALSE(book->IsModified());
}

class PartsFactory : public Factory {
public:
    Clipboard* CreateClipboard() override
    {
        ++clipboards;
        return Factory::CreateClipboard();
    }
    CustomIcons* CreateCustomIcons() override
    {
        ++icons;
        return Factory::CreateCustomIcons();
    }
    int clipboards = 0;
    int icons = 0;
};

TEST_F(AppFixture, TheFactoryRebuildsTheClipboardAndIcons)
{
    // The icon serves as a marker. It is added before the factory changes, so finding it
    // afterwards would mean that the old collection was kept.
    app->GetCustomIcons().Add(u"LOGO", nullptr);
    auto factory = MakeShared<PartsFactory>();
    app->SetFactory(factory);
    EXPECT_EQ(factory->clipboards, 1);
    EXPECT_EQ(factory->icons, 1);
    EXPECT_EQ(app->GetCustomIcons().Find(u"LOGO"), CustomIcons::None) << "the icons were made anew";
    EXPECT_FALSE(app->GetClipboard().HasSource());
}

class RecordingOpener : public LinkOpener {
public:
    bool OpenUri(const std::string& uri) override
    {
        opened.push_back(uri);
        return true;
    }
    bool OpenFile(const std::string& path) override
    {
        opened.push_back(path);
        return true;
    }
    // The log belongs to the test, because the opener itself is handed over to the application. It
    // has to outlive every link that is followed.
    std::vector<std::string>& opened;
    explicit RecordingOpener(std::vector<std::string>& log) : opened(log) {}
};

class AllowingQuestion : public LinkQuestion {
public:
    bool AllowOpenFile(const std::u16string&) override { return true; }
};

TEST_F(AppFixture, FollowingAHyperlink)
{
    std::vector<std::string> opened;
    app->SetLinkOpener(std::make_unique<RecordingOpener>(opened));
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "brindle-follow";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "notes.txt") << "x";
    Book* book = app->AddBook();
    // The file itself is not created; the path is set so that its folder becomes the base for
    // relative links.
    book->SetFullPath(Utils::DecodeUtf8((folder / "Report.xml").string()));
    app->SetActiveBook(book);

    app->FollowHyperlink(u"https://example.org/a");
    app->FollowHyperlink(u"notes.txt");
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/a"})) << "local files are declined by default";

    app->SetLinkQuestion(std::make_unique<AllowingQuestion>());
    app->FollowHyperlink(u"notes.txt");
    // Neither this link nor the script one reaches the opener, although the question now says yes.
    // The list therefore grows from one entry to two, by notes.txt alone.
    app->FollowHyperlink(u"run.sh");
    app->FollowHyperlink(u"javascript:alert(1)");
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1], (folder / "notes.txt").string()) << "relative to the active book's folder";
    std::filesystem::remove_all(folder);
}

} // namespace
