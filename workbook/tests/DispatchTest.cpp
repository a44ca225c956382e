/*
 * Exercises what happens around a storage when a book is loaded, saved, imported or exported: how
 * the format is chosen, which switches are off meanwhile, which events and messages appear, and
 * which path and modified flag remain. The tests register a recording storage through the fixture,
 * may give it an action to run in place of real reading or writing, then call the book and compare
 * the recorded calls, messages and events. The application object is shared by the books of a
 * test, so messages from several books gather in one list, while the event log is subscribed to
 * the fixture's book alone.
 */
#include "workbook/tests/WorkbookTestSupport.h"

#include "foundation/EventReceiver.h"
#include "foundation/Utf.h"
#include "model/BookEvents.h"
#include "model/Factory.h"
#include "model/Names.h"
#include "model/Sheet.h"
#include "model/vba/Project.h"

#include <sys/stat.h>

#include <filesystem>
#include <stdlib.h>

namespace WorkbookTest {

using Spreadsheet::CalculationProperties;

// Counts book events and notes the switches when the book opens.
class CBookEventLog : public EventService::CReceiver {
public:
    // The switches are read inside the handler because the load goes on changing them afterwards,
    // so a check after it returns could not show what an open handler sees.
    void OnEventFired(const EventService::CEvent& event) override
    {
        const auto id = event.GetId();
        if (id == Spreadsheet::EventTypes::Book_Open) {
            ++opens;
            const auto& app = Spreadsheet::Application::Instance();
            eventsAtOpen = app.EnableEvents();
            screenAtOpen = app.ScreenUpdating();
        } else if (id == Spreadsheet::EventTypes::Book_BeforeSave) {
            ++beforeSaves;
        } else if (id == Spreadsheet::EventTypes::Book_Import) {
            ++imports;
        }
    }
    int opens = 0;
    int beforeSaves = 0;
    int imports = 0;
    // Starts opposite to the expected value, so a test expecting true also fails when Book_Open
    // never arrives. screenAtOpen starts true for the same reason, for the path load that expects
    // false.
    bool eventsAtOpen = false;
    bool screenAtOpen = true;
};

// What the storage's action saw. Both flags start true while the tests expect false, so an action
// that never ran cannot pass for one that found the switches off.
struct CSwitchesSeen {
    bool screen = true;
    bool events = true;
    std::int32_t mode = 0;
};

class BookDispatch : public CWorkbookFixture {
protected:
    // Only the fixture's book is subscribed; books from NewBook leave the counters alone.
    BookDispatch() { log.Subscribe(book.Get()); }

    Spreadsheet::SharedPtr<Spreadsheet::Book> NewBook()
    {
        return Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(app->GetFactory().CreateBook());
    }
    // The switches as the storage sees them; the storage then asks for
    // manual calculation, as a stored book may.
    std::function<void(Spreadsheet::Book&)> Observe(CSwitchesSeen& seen)
    {
        // seen is held by reference, so it must outlive every run of the action.
        return [this, &seen](Spreadsheet::Book& target) {
            // The snapshot must come before SetCalculation, otherwise mode would show the value
            // set here and not the one the load had prepared.
            seen = {app->ScreenUpdating(), app->EnableEvents(), target.GetCalculationProperties().Calculation()};
            target.GetCalculationProperties().SetCalculation(CalculationProperties::Manual);
        };
    }
    // Matches the action's signature, so it can be assigned directly; the tests expect its text
    // back as the message prompt.
    static void Throw(Spreadsheet::Book&) { throw Serialization::CException(u"boom"); }

    CBookEventLog log;
};


TEST_F(BookDispatch, StorageIsFoundByFormatNameOrPathExtensionIgnoringCase)
{
    auto storage = Register(u".xml");
    CMemoryStream stream;
    EXPECT_TRUE(book->LoadFromStream(stream, u".XML", u"Demo"));
    EXPECT_EQ(storage->calls, std::vector<std::u16string>{u"LoadFromStream"});
    EXPECT_EQ(book->Name(), u"Demo");

    auto second = NewBook();
    // Without the leading dot the format name matches nothing. This route then fails quietly: no
    // storage call and no message.
    EXPECT_FALSE(second->LoadFromStream(stream, u"xml", u"Demo"));
    EXPECT_EQ(storage->calls.size(), 1u);
    EXPECT_TRUE(app->messages.empty());

    auto third = NewBook();
    // Here the format comes from the path's own extension, .Xml, and the storage still receives
    // the path with its case unchanged.
    EXPECT_TRUE(third->LoadFromPath(u"/data/b.Xml"));
    EXPECT_EQ(storage->calls.back(), u"Load /data/b.Xml");
}

TEST_F(BookDispatch, StreamLoadRunsWithSwitchesOffAndKeepsThePreviousCalculationMode)
{
    auto storage = Register(u".xml");
    CSwitchesSeen seen;
    storage->action = Observe(seen);
    vba.events = true;
    CMemoryStream stream;
    ASSERT_TRUE(book->LoadFromStream(stream, u".xml", u"Demo"));
    EXPECT_FALSE(seen.screen);
    EXPECT_FALSE(seen.events);
    // The book is already in manual mode when the storage is called, before the action sets it.
    EXPECT_EQ(seen.mode, CalculationProperties::Manual);
    // The action asked for manual, yet the mode from before the load is put back, so a stream load
    // drops the stored mode.
    EXPECT_EQ(book->GetCalculationProperties().Calculation(), CalculationProperties::Automatic);
    EXPECT_TRUE(log.eventsAtOpen);
    // On this route screen updating is on again before Book_Open fires; the path load turns it on
    // only afterwards.
    EXPECT_TRUE(log.screenAtOpen);
    EXPECT_EQ(vba.calls, std::vector<std::u16string>{u"run Workbook_Open"});
    EXPECT_TRUE(app->ScreenUpdating());
    EXPECT_TRUE(app->EnableEvents());
}

TEST_F(BookDispatch, PathLoadKeepsTheStoredModeAndRestoresScreenUpdatingLast)
{
    auto storage = Register(u".xml");
    CSwitchesSeen seen;
    storage->action = Observe(seen);
    ASSERT_TRUE(book->LoadFromPath(u"/data/Book.xml"));
    EXPECT_FALSE(seen.screen);
    EXPECT_FALSE(seen.events);
    // The opposite of the stream load: the manual mode set by the storage survives.
    EXPECT_EQ(book->GetCalculationProperties().Calculation(), CalculationProperties::Manual);
    EXPECT_EQ(log.opens, 1);
    EXPECT_TRUE(log.eventsAtOpen);
    // Open handlers run with events on but the screen still off; the next check shows it on once
    // the load has returned.
    EXPECT_FALSE(log.screenAtOpen);
    EXPECT_TRUE(app->ScreenUpdating());
    EXPECT_TRUE(book->IsOpened());
}

TEST_F(BookDispatch, PathLoadNamesTheBook)
{
    Register(u".xml");
    ASSERT_TRUE(book->LoadFromPath(u"Book.xml"));
    EXPECT_EQ(book->Name(), u"Book.xml");
    // The full path is kept for the save, which reads the source again.
    EXPECT_EQ(book->FullPath(), Utils::DecodeUtf8((std::filesystem::current_path() / "Book.xml").string()));

    auto second = NewBook();
    // An absolute path is kept as given and the name loses folder and extension, giving Book,
    // where the bare relative path above gave Book.xml.
    ASSERT_TRUE(second->LoadFromPath(u"/home/user/Book.xml"));
    EXPECT_EQ(second->FullPath(), u"/home/user/Book.xml");
    EXPECT_EQ(second->Name(), u"Book");
}

TEST_F(BookDispatch, LoadFailureIsShownAndStopsTheOpenSequence)
{
    auto storage = Register(u".xml");
    storage->action = Throw;
    // With VBA on and a module in the project there is something to compile and run, so an empty
    // vba.calls shows that the sequence stopped.
    vba.enabled = vba.events = true;
    auto module = Spreadsheet::SharedPtr<Spreadsheet::Vba::CodeModule>::Adopt(app->GetFactory().CreateCodeModule());
    book->GetProject().Modules().Insert(module);
    module->SetName(u"Module1");

    EXPECT_FALSE(book->LoadFromPath(u"/data/Book.xml"));
    ASSERT_EQ(app->messages.size(), 1u);
    EXPECT_EQ(app->messages[0].prompt, u"boom");
    EXPECT_EQ(app->messages[0].flags, 0);
    EXPECT_EQ(app->messages[0].title, u"");
    // Both switches must come back even though the storage left by an exception.
    EXPECT_TRUE(app->ScreenUpdating());
    EXPECT_TRUE(app->EnableEvents());
    EXPECT_TRUE(vba.calls.empty()); // no compile, no open procedure
    EXPECT_EQ(log.opens, 0);

    CMemoryStream stream;
    auto second = NewBook();
    EXPECT_FALSE(second->LoadFromStream(stream, u".xml", u"Demo"));
    EXPECT_EQ(app->messages.size(), 2u);
    EXPECT_EQ(second->GetCalculationProperties().Calculation(), CalculationProperties::Automatic);
}

TEST_F(BookDispatch, AStorageAnsweringFalseIsAFailedLoad)
{
    auto storage = Register(u".xml");
    // No exception means no text from the storage, so each route supplies its own message. The
    // stream route has no path and names the book instead.
    storage->answer = false;
    EXPECT_FALSE(book->LoadFromPath(u"/data/Book.xml"));
    EXPECT_EQ(log.opens, 0);
    CMemoryStream stream;
    auto second = NewBook();
    EXPECT_FALSE(second->LoadFromStream(stream, u".xml", u"Demo"));
    auto third = NewBook();
    EXPECT_FALSE(third->Import(u"/data/Extra.xml"));
    ASSERT_EQ(app->messages.size(), 3u);
    EXPECT_EQ(app->messages[0].prompt, u"Can't load file '/data/Book.xml'");
    EXPECT_EQ(app->messages[1].prompt, u"Can't load 'Demo'");
    EXPECT_EQ(app->messages[2].prompt, u"Can't import file '/data/Extra.xml'");
    // A failed load must not leave its path on the book, or a later save would go to that file.
    EXPECT_NE(book->FullPath(), u"/data/Book.xml");
}

TEST_F(BookDispatch, SaveFailureKeepsTheBookModifiedAndItsPath)
{
    auto storage = Register(u".xml");
    // Gives the book a path without loading, so the check below can tell the old path from the one
    // that failed.
    Serialization::CDispatch::SetSourcePath(*book, u"/old/a.xml");
    book->SetModified(true, false);
    storage->action = Throw;
    EXPECT_FALSE(book->SaveAs(u"/new/b.xml"));
    ASSERT_EQ(app->messages.size(), 1u);
    EXPECT_EQ(app->messages[0].prompt, u"boom");
    EXPECT_TRUE(book->IsModified());
    EXPECT_EQ(book->FullPath(), u"/old/a.xml");
}

TEST_F(BookDispatch, APathThatIsNoFileReachesNoStorage)
{
    auto storage = Register(u".xml");
    std::string folder = std::filesystem::temp_directory_path().string() + "/dispatch-no-file-XXXXXX";
    // mkdtemp replaces the X characters in place, which is why folder is a writable string and is
    // used only after this call.
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    const std::string pipe = folder + "/pipe.xml";
    // Both entries end in the registered .xml, so only the check of the file type can refuse them.
    // Opening a pipe that has no writer for reading would block.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string directory = folder + "/folder.xml";
    std::filesystem::create_directory(directory);
    for (const std::string& path : {pipe, directory}) {
        const std::u16string wide = Utils::DecodeUtf8(path);
        // Cleared for each path so that indexes 0 and 1 belong to this round's load and import.
        app->messages.clear();
        EXPECT_FALSE(NewBook()->LoadFromPath(wide));
        EXPECT_FALSE(NewBook()->Import(wide));
        ASSERT_EQ(app->messages.size(), 2u) << path;
        EXPECT_EQ(app->messages[0].prompt, u"Can't load file '" + wide + u"': it is not a file.");
        EXPECT_EQ(app->messages[1].prompt, u"Can't import file '" + wide + u"': it is not a file.");
    }
    EXPECT_TRUE(storage->calls.empty());
    EXPECT_EQ(log.opens, 0);
    // With an error code remove_all reports failure without throwing, so a failed cleanup does not
    // fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// A name holding a NUL or an unpaired surrogate names no file: written as
// UTF-8 it would be another name (cut at the NUL, U+FFFD for the surrogate),
// whose file a save would replace. No route hands it to a storage.
TEST_F(BookDispatch, ANameNoFileCanHaveReachesNoStorage)
{
    auto storage = Register(u".xml");
    // A high surrogate followed by a dot, a low surrogate with no high one before it, and a NUL in
    // the middle. The NUL is appended as a character because a literal would end there. All three
    // end in .xml, so the format is not what refuses them.
    const std::u16string names[] = {
        std::u16string(u"/tmp/a") + char16_t(0xD800) + u".xml",
        std::u16string(u"/tmp/a") + char16_t(0xDC00) + u"b.xml",
        std::u16string(u"/tmp/a.xml") + u'\0' + u"b.xml",
    };
    for (const std::u16string& name : names) {
        SCOPED_TRACE(Utils::ToUtf8(name));
        app->messages.clear();
        // Export of an unmodified book returns before looking at the name, so the flag has to be
        // set for it to get that far.
        book->SetModified(true, false);
        EXPECT_FALSE(NewBook()->LoadFromPath(name));
        EXPECT_FALSE(NewBook()->Import(name));
        EXPECT_FALSE(book->SaveAs(name));
        EXPECT_FALSE(book->Export(name));
        ASSERT_EQ(app->messages.size(), 4u);
        // In the order of the four calls above, since messages are matched by index.
        const char16_t* const refusals[] = {u"Can't load file '", u"Can't import file '", u"Can't save file '",
                                            u"Can't export file '"};
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(app->messages[i].prompt, refusals[i] + name + u"': no file can have this name.");
    }
    EXPECT_TRUE(storage->calls.empty());
    EXPECT_EQ(log.opens, 0);
    // The name is refused before Book_BeforeSave is fired.
    EXPECT_EQ(log.beforeSaves, 0);
}

TEST_F(BookDispatch, UnregisteredFormatsAreRefusedWithTheirMessages)
{
    Register(u".xml");
    book->SetModified(true, false);
    EXPECT_FALSE(book->SaveAs(u"a.foo"));
    EXPECT_FALSE(book->Import(u"a.foo"));
    EXPECT_FALSE(book->Export(u"a.foo"));
    ASSERT_EQ(app->messages.size(), 3u);
    EXPECT_EQ(app->messages[0].prompt, u"Can't save file in this format:'a.foo'");
    EXPECT_EQ(app->messages[1].prompt, u"Can't import file from this format:'a.foo'");
    EXPECT_EQ(app->messages[2].prompt, u"Can't export file to this format:'a.foo'");
    EXPECT_EQ(log.beforeSaves, 0);
}

TEST_F(BookDispatch, ExportOfAnUnmodifiedBookAndCancelledDialogsDoNothing)
{
    auto storage = Register(u".xml");
    // An unmodified book has nothing to export, so not even the dialog opens.
    EXPECT_FALSE(book->Export(u""));
    EXPECT_TRUE(app->dialogs.empty());

    book->SetModified(true, false);
    // An empty path means asking through the dialog. No answer is set, which counts as cancelling,
    // and cancelling gives no message.
    EXPECT_FALSE(book->Export(u""));
    EXPECT_FALSE(book->SaveAs(u""));
    EXPECT_FALSE(book->Import(u""));
    // The book has no recorded path yet, so Save asks too and makes the fourth dialog.
    EXPECT_FALSE(book->Save());
    EXPECT_EQ(app->dialogs.size(), 4u);
    EXPECT_TRUE(storage->calls.empty());
    EXPECT_TRUE(app->messages.empty());
    EXPECT_TRUE(book->IsModified());
}

TEST_F(BookDispatch, SaveAsDialogOffersTheBooksOwnFormatAndReportsTheTypedName)
{
    Register(u".xml");
    Serialization::CDispatch::SetSourcePath(*book, u"/old/Report.xml");
    // The answer has an unregistered extension, so the refusal must quote this typed path and not
    // the suggested name.
    app->dialogAnswer = std::u16string(u"/new/x.foo");
    EXPECT_FALSE(book->SaveAs(u""));
    ASSERT_EQ(app->dialogs.size(), 1u);
    EXPECT_EQ(app->dialogs[0], u"save|Report|Recorded .xml (*.xml)|*.xml||");
    ASSERT_EQ(app->messages.size(), 1u);
    EXPECT_EQ(app->messages[0].prompt, u"Can't save file in this format:'/new/x.foo'");
}

TEST_F(BookDispatch, SaveAsClearsEveryModifiedFlagAndRecordsThePath)
{
    auto storage = Register(u".xml");
    Spreadsheet::Sheet& sheet = AddSheet(u"Sheet1");
    auto name = Spreadsheet::SharedPtr<Spreadsheet::DefinedName>::Adopt(app->GetFactory().CreateDefinedName(1));
    name->SetName(u"Total");
    book->GetNames().Add(name);
    // Sheet, project and defined name carry flags of their own; each is set so that a save
    // clearing only the book's flag would be caught.
    sheet.MarkModified(true);
    book->GetProject().SetChanged(true);
    name->SetModified(true);
    ASSERT_TRUE(book->IsModified());

    EXPECT_TRUE(book->SaveAs(u"/new/Saved.xml"));
    EXPECT_EQ(storage->calls, std::vector<std::u16string>{u"Save /new/Saved.xml"});
    EXPECT_EQ(log.beforeSaves, 1);
    EXPECT_FALSE(book->IsModified());
    EXPECT_FALSE(sheet.Modified());
    EXPECT_FALSE(book->GetProject().Changed());
    EXPECT_FALSE(name->IsModified());
    EXPECT_EQ(book->FullPath(), u"/new/Saved.xml");
    EXPECT_EQ(book->Name(), u"Saved");

    // Save goes to the recorded path without a dialog.
    book->SetModified(true, false);
    EXPECT_TRUE(book->Save());
    EXPECT_EQ(storage->calls.back(), u"Save /new/Saved.xml");
    EXPECT_TRUE(app->dialogs.empty());
}

TEST_F(BookDispatch, ImportKeepsTheModifiedFlagAsItWas)
{
    auto storage = Register(u".xml");
    CSwitchesSeen seen;
    storage->action = [&](Spreadsheet::Book& target) {
        seen = {app->ScreenUpdating(), app->EnableEvents(), target.GetCalculationProperties().Calculation()};
        // The flag is put back to its value before the import: false stays false here, and the
        // second import below, with the same action, keeps true.
        target.SetModified(true, false); // reading data changes the book
    };
    ASSERT_FALSE(book->IsModified());
    EXPECT_TRUE(book->Import(u"/data/user.xml"));
    EXPECT_FALSE(book->IsModified());
    EXPECT_EQ(log.imports, 1);
    EXPECT_FALSE(seen.screen);
    EXPECT_FALSE(seen.events);
    EXPECT_EQ(seen.mode, CalculationProperties::Manual);
    EXPECT_EQ(book->GetCalculationProperties().Calculation(), CalculationProperties::Automatic);
    // The data file is recorded apart: the book keeps its own path and name.
    EXPECT_EQ(book->DataFilePath(), u"/data/user.xml");
    EXPECT_TRUE(book->FullPath().empty());

    book->SetModified(true, false);
    EXPECT_TRUE(book->Import(u"/data/user.xml"));
    EXPECT_TRUE(book->IsModified());
    EXPECT_EQ(log.imports, 2);
}

TEST_F(BookDispatch, ExportWritesTheDataAndClearsTheBooksFlag)
{
    auto storage = Register(u".xml");
    book->SetModified(true, false);
    app->dialogAnswer = std::u16string(u"/data/user.xml");
    EXPECT_TRUE(book->Export(u""));
    // Export reaches the storage as SaveData, not Save, and its path is recorded as the data file,
    // leaving FullPath empty.
    EXPECT_EQ(storage->calls, std::vector<std::u16string>{u"SaveData /data/user.xml"});
    EXPECT_EQ(log.beforeSaves, 1);
    EXPECT_FALSE(book->IsModified());
    EXPECT_EQ(book->DataFilePath(), u"/data/user.xml");
    EXPECT_TRUE(book->FullPath().empty());
}

// A format that is only read never reports a save: the edits stay marked
// and the book keeps its path.
TEST_F(BookDispatch, LoadOnlyFormatsRefuseToSaveAndExport)
{
    // The second argument makes the storage load-only: .xlsx is known but cannot be written.
    auto storage = Register(u".xlsx", true);
    Serialization::CDispatch::SetSourcePath(*book, u"/old/a.xml");
    book->SetModified(true, false);

    EXPECT_FALSE(book->SaveAs(u"/new/b.xlsx"));
    EXPECT_FALSE(book->Export(u"/new/b.xlsx"));
    // Since the extension is registered, the refusal comes only after Book_BeforeSave, once for
    // SaveAs and once for Export. An unknown extension is refused without the event.
    EXPECT_EQ(log.beforeSaves, 2);
    ASSERT_EQ(app->messages.size(), 2u);
    EXPECT_EQ(app->messages[0].prompt, u"Can't save file in this format:'/new/b.xlsx'");
    EXPECT_EQ(app->messages[1].prompt, u"Can't export file to this format:'/new/b.xlsx'");
    EXPECT_TRUE(storage->calls.empty());
    EXPECT_TRUE(book->IsModified());
    EXPECT_EQ(book->FullPath(), u"/old/a.xml");
}

} // namespace WorkbookTest
