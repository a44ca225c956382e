/*
 * Builds books in layers and gives tests raw access to what saving them produces. NewBook makes
 * bare sheets, RichBook adds code, settings and references, and BookWithForm puts a form with
 * nested controls on top. A test saves such a book into a storage from NewStorage, then reads
 * single streams with StreamBytes or the whole tree with AllStreams. ReplaceStream swaps in other
 * bytes before a storage is read again. The helpers are static and keep no state of their own, but
 * the application registered by the fixture is shared by the whole process.
 */
#pragma once
// Books with VBA projects for the project storage tests: an application per
// test, books with sheets, a project with every kind of module and
// reference, and access to the streams of a project storage.

#include "foundation/ComUtils.h"
#include "foundation/Utf.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Datasheet.h"
#include "model/Factory.h"
#include "model/Sheets.h"
#include "model/vba/Project.h"
#include "model/vba/Buttons.h"
#include "model/vba/Containers.h"
#include "model/vba/Form.h"
#include "model/vba/OtherControls.h"
#include "storage/vbaproject/Compression.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace VbaProjectTesting {

using Bytes = std::vector<std::uint8_t>;
using namespace Spreadsheet;

// googletest makes a new fixture object for each test, so no test sees the application of the one
// before.
class ProjectStorageFixture : public ::testing::Test {
protected:
    ProjectStorageFixture()
    {
        auto* app = new Application;
        // Registration has to come before Release: until then the reference from new is the only
        // one that keeps the application alive.
        Application::SetInstance(app);
        app->Release(); // the registration holds it
    }
    // The locals of a test body are destroyed before its fixture, so books held there are gone by
    // the time the application is unregistered.
    ~ProjectStorageFixture() override { Application::SetInstance(nullptr); }

    // The sheets are added in the order of the list. An empty list gives a book without sheets,
    // which still has its own module.
    static SharedPtr<Book> NewBook(std::initializer_list<std::u16string> sheetNames)
    {
        Factory& factory = Factory::Current();
        auto book = SharedPtr<Book>::Adopt(factory.CreateBook());
        Sheets& sheets = book->GetSheets();
        for (const std::u16string& name : sheetNames) {
            // The free index is asked for anew in each round, after the sheet before it has been
            // added.
            auto sheet = SharedPtr<Datasheet>::Adopt(factory.CreateDatasheet(book.Get(), sheets.NextFreeIndex()));
            sheet->SetName(name);
            sheets.Add(sheet.Get());
        }
        return book;
    }

    // Compares names exactly, case included, and returns null if none matches. The pointer carries
    // no ownership, so it may be used only while the book keeps the module.
    static Vba::Module* FindModule(Book& book, std::u16string_view name)
    {
        for (const SharedPtr<Vba::Module>& module : book.GetProject().Modules())
            if (module && module->Name() == name)
                return module.Get();
        return nullptr;
    }

    // The local pointer ends with the call. The returned reference stays good because the
    // project's collection holds the module, so it must not outlive the book.
    static Vba::Module& AddModule(Book& book, bool standard, const std::u16string& name, const std::u16string& code)
    {
        Factory& factory = Factory::Current();
        SharedPtr<Vba::Module> module =
            standard ? SharedPtr<Vba::Module>::Adopt(factory.CreateCodeModule())
                     : SharedPtr<Vba::Module>::Adopt(factory.CreateObjectModule());
        module->SetName(name);
        // The value is kept as it stands in source text, quotes included: Module1 is stored as
        // "Module1" with both quote marks.
        module->Attributes().Insert(MakeShared<Vba::ModuleAttribute>(u"VB_Name", u"\"" + name + u"\""));
        module->SetCode(code);
        book.GetProject().Modules().Insert(module);
        return *module;
    }

    // ThisWorkbook, two sheet modules, two standard modules, a class module
    // and a registered, a project and a control reference.
    static SharedPtr<Book> RichBook()
    {
        SharedPtr<Book> book = NewBook({u"Sheet1", u"Sheet2"});
        book->Module()->SetCode(u"Private Sub Workbook_Open()\r\n    Main\r\nEnd Sub\r\n");
        book->GetSheets().Item(std::uint32_t{0})->Module()->SetCode(u"' first sheet\r\n");
        // This code ends without a line break, as does that of Helpers below, while the other
        // modules end with one, so both endings are saved and read.
        book->GetSheets().Item(std::uint32_t{1})->Module()->SetCode(
            u"Private Sub Worksheet_Change(ByVal Target As Range)\r\nEnd Sub");
        AddModule(*book, true, u"Module1", u"Option Explicit\r\nSub Main()\r\n    MsgBox \"Hello\"\r\nEnd Sub\r\n");
        Vba::Module& second = AddModule(*book, true, u"Helpers", u"Function Twice(x)\r\n    Twice = 2 * x\r\nEnd Function");
        // Only Helpers gets a doc string and a help context. The other modules keep their
        // defaults, so one book covers both cases.
        second.SetDocString(u"Shared helpers");
        second.SetHelpContext(42);
        Vba::Module& counter = AddModule(*book, false, u"Counter", u"Private n As Long\r\nPublic Sub Add()\r\n    n = n + 1\r\nEnd Sub\r\n");
        counter.Attributes().Insert(MakeShared<Vba::ModuleAttribute>(u"VB_Exposed", u"False"));

        Vba::Project& project = book->GetProject();
        project.Settings().docString = u"Sales book";
        project.Settings().constants = u"DEBUG = 1";
        // The three references are of different types, each with its own set of fields, so saving
        // this one book goes through each kind.
        auto registered = MakeShared<Vba::References::Registered>();
        registered->name = u"stdole";
        registered->libraryId = u"*\\G{00020430-0000-0000-C000-000000000046}#2.0#0#C:\\Windows\\system32\\stdole2.tlb#OLE Automation";
        project.References().Insert(registered);
        auto other = MakeShared<Vba::References::Project>();
        other->name = u"Tools";
        other->absoluteLibraryId = u"*\\CC:\\Books\\Tools.xlam";
        other->relativeLibraryId = u"*\\CTools.xlam";
        other->majorVersion = 1699848964;
        other->minorVersion = 7;
        project.References().Insert(other);
        auto control = MakeShared<Vba::References::Control>();
        control->name = u"MSForms";
        control->originalLibraryId = u"*\\G{0D452EE1-E08F-101A-852E-02608C4D0BB4}#2.0#0#FM20.DLL#Forms";
        control->twiddledLibraryId = u"*\\G{00000000-0000-0000-0000-000000000000}#0.0#0##";
        control->extendedName = u"MSForms";
        control->extendedLibraryId = u"*\\G{3BC2D2B9-AE2A-4E5E-A0A7-1B2CD8C1EA4E}#2.0#0#C:\\Temp\\Forms.exd#Forms";
        // Fills the bytes with 0x10 for i = 0 up to 0x1F for i = 15. All differ, so a swapped or
        // shifted byte shows up in a comparison.
        for (std::uint8_t i = 0; i < 16; ++i)
            control->typeLibraryGuid[i] = static_cast<std::uint8_t>(0x10 + i);
        // Four different bytes, so a wrong byte order would be seen.
        control->cookie = 0x12345678;
        project.References().Insert(control);
        return book;
    }

    // The rich book with a user form holding a label, a text box and a frame
    // with a button and a one-page multi-page, bound to its module.
    static SharedPtr<Book> BookWithForm();

    // The file object is a temporary that ends with this statement. Callers work on with the root
    // storage alone.
    static ComUtils::Storage NewStorage() { return Platform::CompoundFile::Create().Root(); }

    static Bytes StreamBytes(const ComUtils::Storage& storage, std::u16string_view path)
    {
        Platform::CompoundStream stream = ComUtils::OpenStream(storage, path);
        Bytes bytes(static_cast<std::size_t>(stream.Size()));
        // Cut to the count that Read reports, so a short read gives fewer bytes and not a tail of
        // zeros.
        bytes.resize(stream.Read(bytes.data(), bytes.size()));
        return bytes;
    }

    static void ReplaceStream(const ComUtils::Storage& storage, std::u16string_view path, const Bytes& bytes)
    {
        ComUtils::WriteStream(storage, path, bytes);
        // Empty content is handled on its own: setting the length to zero makes sure that nothing
        // of the old stream remains.
        if (bytes.empty())
            ComUtils::OpenOrCreateStream(storage, path).SetSize(0);
    }

    static Bytes Decompressed(const Bytes& container)
    {
        Bytes out;
        // EXPECT_TRUE does not stop the test. After a failure the caller still gets whatever was
        // unpacked, so later checks may fail as well.
        EXPECT_TRUE(VbStg::Compression::Decompress(container, out));
        return out;
    }

    // Copies byte for byte without decoding. Zero bytes stay in the string.
    static std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

    // Every stream of the storage by path, for comparing two storages.
    static std::vector<std::pair<std::u16string, Bytes>> AllStreams(const ComUtils::Storage& storage,
                                                                    const std::u16string& prefix = u"")
    {
        // Lists streams only, so an empty inner storage leaves no entry. The order is that of
        // Elements, which matters when two lists are compared directly.
        std::vector<std::pair<std::u16string, Bytes>> streams;
        for (const Platform::CompoundElement& element : storage.Elements()) {
            if (element.isStorage) {
                // The prefix grows with each level: "_VBA_PROJECT" inside "VBA" is listed as
                // "VBA/_VBA_PROJECT", the same form of path that StreamBytes takes.
                auto inner = AllStreams(storage.OpenStorage(element.name, Platform::CompoundAccess::Read),
                                        prefix + element.name + u"/");
                streams.insert(streams.end(), inner.begin(), inner.end());
            } else {
                // The listed name carries the full path, but the stream is opened by its bare name
                // because storage is already the inner one.
                streams.emplace_back(prefix + element.name, StreamBytes(storage, element.name));
            }
        }
        return streams;
    }
};

// Defined outside the class in a header, so it needs inline to be included by more than one source
// file.
inline SharedPtr<Book> ProjectStorageFixture::BookWithForm()
{
    SharedPtr<Book> book = RichBook();
    auto form = SharedPtr<Vba::Form>::Adopt(Factory::Current().CreateForm());
    form->SetClassName(u"Entry");
    form->DesignerProperties().values[u"Caption"] = u"\"Entry\"";
    book->GetProject().Forms().Insert(form);
    // Must be created with standard set to false, because SetModule below needs an ObjectModule.
    // The module and the form share the name "Entry".
    Vba::Module& module = AddModule(*book, false, u"Entry", u"Private Sub UserForm_Initialize()\r\nEnd Sub\r\n");
    form->SetModule(Spreadsheet::Cast::To<Vba::ObjectModule>(&module));
    auto label = SharedPtr<Vba::Control>::Adopt(Vba::Factory().CreateControl(21));
    label->SetName(u"lblName");
    form->Insert(label);
    auto text = SharedPtr<Vba::Control>::Adopt(Vba::Factory().CreateControl(23));
    text->SetName(u"txtName");
    form->Insert(text);
    auto frame = SharedPtr<Vba::Control>::Adopt(Vba::Factory().CreateControl(14));
    frame->SetName(u"fraMore");
    form->Insert(frame);
    auto button = SharedPtr<Vba::Control>::Adopt(Vba::Factory().CreateControl(17));
    button->SetName(u"cmdOk");
    // A cast to a reference throws std::bad_cast if the created control is no container, so a
    // wrong control number stops the test here.
    dynamic_cast<Vba::ControlContainer&>(*frame).Insert(button);
    auto pages = SharedPtr<Vba::Control>::Adopt(Vba::Factory().CreateControl(57));
    dynamic_cast<Vba::ControlContainer&>(*frame).Insert(pages);
    auto page = SharedPtr<Vba::Control>::Adopt(Vba::Factory().CreateControl(7));
    page->SetName(u"pgOnly");
    // The controls nest as frame, pages, page and combo, so the last one lies four levels below
    // the form and is reached only through three inner containers.
    dynamic_cast<Vba::ControlContainer&>(*pages).Insert(page);
    auto combo = SharedPtr<Vba::Control>::Adopt(Vba::Factory().CreateControl(25));
    dynamic_cast<Vba::ControlContainer&>(*page).Insert(combo);
    // The stored designer values, so damaged copies of them are read too.
    Vba::DesignExtender extender;
    extender.gridX = 60;
    form->SetDesignExtender(&extender);
    dynamic_cast<Vba::ControlContainer&>(*frame).LoadDrawBuffer(32000);
    // The page is used both as a container and as a UserForm, and these two values belong to the
    // latter.
    dynamic_cast<Vba::Controls::UserForm&>(*page).SetTransitionEffect(3);
    dynamic_cast<Vba::Controls::UserForm&>(*page).SetTransitionPeriod(500);
    return book;
}

} // namespace VbaProjectTesting
