/*
 * Runs the single application object: it registers itself for the process, owns the open books
 * through m_books and turns menu commands into book operations. A fired command arrives in
 * OnEventFired, and RunCommand counts it as running while RunCommandNow carries it out. Changes
 * that would free objects still in use wait in m_deferred until UseEnded or a main loop reaches
 * RunSafePoint. The active book is a plain pointer beside the owning list, so it has to be cleared
 * or moved on before its book goes. SetFactory must have run before the books, clipboard or
 * command bars are used, which is why the constructor calls it.
 */
#include "model/Application.h"

#include "foundation/FilePaths.h"
#include "foundation/CharCase.h"
#include "foundation/Invalid.h"
#include "foundation/ObjectEvent.h"
#include "foundation/Utf.h"
#include "model/Book.h"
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
#include "model/Storage.h"
#include "model/Window.h"
#include "model/Windows.h"
#include "model/vba/VbaFactory.h"
#include "platform/FileSystem.h"

#include <string>

namespace Spreadsheet {

namespace {
SharedPtr<Application>& Registered()
{
    // Built on the first call, so it does not depend on the order in which other statics are
    // initialised. It holds the reference that keeps the application alive.
    static SharedPtr<Application> instance;
    return instance;
}
} // namespace

Application::Application()
    : m_storages(MakeShared<Storages>())
    , m_linkOpener(std::make_unique<DesktopLinkOpener>())
    , m_linkQuestion(std::make_unique<DeclineLocalFiles>())
{
    // Model objects record their changes from now on.
    Object::SetChangeTracking(true);
    // This object is not registered yet, so SetFactory leaves the VBA factory alone here;
    // SetInstance installs it later.
    SetFactory(MakeShared<Factory>());
    m_customIcons = SharedPtr<CustomIcons>::Adopt(m_factory->CreateCustomIcons());
}

SharedPtr<Book> Application::CreateBook()
{
    auto book = SharedPtr<Book>::Adopt(m_factory->CreateBook());
    // Called on the finished object, so that virtual calls made from it reach the most derived
    // class, which they would not do from a base constructor.
    book->OnCreated();
    return book;
}

Application::~Application()
{
    // Comes first so that no menu event reaches an application that is being taken apart.
    UnsubscribeAll();
    // Waiting changes are dropped, not carried out.
    m_deferred.clear();
    // Set directly rather than through SetActiveBook, so no book is told of a deactivation during
    // the teardown.
    m_activeBook = nullptr;
    // The clipboard names its source book without holding it: it lets go
    // while the book is still there (an open book goes with the books here,
    // without the close that would have told it).
    if (m_clipboard)
        m_clipboard->Clear();
    // Released by hand while the factory and the storages still exist. Members are destroyed in
    // reverse order of declaration, which would leave the books until after both.
    m_books = nullptr;
}

Application& Application::Instance()
{
    // The temporary pointer lives to the end of the statement, and by then the registry holds its
    // own reference.
    if (!Registered())
        SetInstance(SharedPtr<Application>::Adopt(new Application).Get());
    return *Registered();
}

Application* Application::Existing() { return Registered().Get(); }

void Application::SetInstance(Application* application)
{
    // Installing the application that is already registered does nothing. Otherwise the switches
    // and the VBA factory are redirected first and the registry is assigned last, because that
    // assignment may destroy the previous application and nothing installed should still point
    // into it.
    SharedPtr<Application>& registered = Registered();
    if (registered.Get() == application)
        return;
    AppSwitches::Install(application);
    if (application)
        Vba::InstallFactory(application->m_factory.Get());
    else
        Vba::InstallFactory(nullptr);
    registered = SharedPtr<Application>(application);
}

void Application::SetFactory(SharedPtr<Factory> factory)
{
    // Passing the current factory keeps it, yet everything below is still made anew. Nothing is
    // carried over from the previous book collection or clipboard.
    if (factory.Get() != m_factory.Get())
        m_factory = std::move(factory);
    // Only the registered application may set the process-wide VBA factory.
    if (Registered().Get() == this)
        Vba::InstallFactory(m_factory.Get());
    m_books = SharedPtr<Books>::Adopt(m_factory->CreateBooks());
    m_clipboard = SharedPtr<Clipboard>::Adopt(m_factory->CreateClipboard());
    m_customIcons = SharedPtr<CustomIcons>::Adopt(m_factory->CreateCustomIcons());
    SharedPtr<Menu::Bars> bars = m_factory->CreateBars();
    // This subscription is what brings MenuControl_Execute to OnEventFired. If the factory returns
    // the bars already in use, the test below keeps the subscription from being cancelled again.
    Subscribe(bars.Get());
    if (m_commandBars && m_commandBars.Get() != bars.Get())
        Unsubscribe(m_commandBars.Get());
    m_commandBars = std::move(bars);
}

void Application::FollowHyperlink(const std::u16string& address)
{
    // The base for relative addresses, with its closing slash: "/docs/q1/book.xls" has its last
    // slash at 8, so the first 9 characters, "/docs/q1/", are taken. It stays empty when no book
    // is active or its path does not start with a slash.
    std::u16string folder;
    if (m_activeBook) {
        const std::u16string& path = m_activeBook->FullPath();
        const std::size_t slash = path.rfind(u'/');
        if (!path.empty() && path[0] == u'/' && slash != std::u16string::npos)
            folder = path.substr(0, slash + 1);
    }
    LaunchAddress(address, *m_linkOpener, *m_linkQuestion, folder);
}

void Application::SetLinkOpener(std::unique_ptr<LinkOpener> opener)
{
    // The member is never left null, since FollowHyperlink dereferences it without a test.
    // SetLinkQuestion keeps the same rule.
    m_linkOpener = opener ? std::move(opener) : std::make_unique<DesktopLinkOpener>();
}

void Application::SetLinkQuestion(std::unique_ptr<LinkQuestion> question)
{
    m_linkQuestion = question ? std::move(question) : std::make_unique<DeclineLocalFiles>();
}

void Application::SetScreenUpdating(bool on)
{
    // Setting the same value again announces nothing. The flag is stored before the event is
    // fired, so receivers that ask back read the new value; SetEnableEvents works the same way.
    if (on == m_screenUpdating)
        return;
    m_screenUpdating = on;
    FireEvent(Event(EventTypes::Application_ScreenUpdatingChanged));
}

void Application::SetEnableEvents(bool on)
{
    if (on == m_enableEvents)
        return;
    m_enableEvents = on;
    FireEvent(Event(EventTypes::Application_EnableEventsChanged));
}

std::u16string Application::Caption() const
{
    if (!m_activeBook)
        return m_caption;
    return m_activeBook->Name();
}

bool Application::IsVisible() const
{
    // Visibility is not stored here but read from the windows: one visible window in any book is
    // enough, and without books the answer is false.
    for (const SharedPtr<Book>& book : *m_books)
        if (book)
            for (const SharedPtr<Window>& window : book->GetWindows())
                if (window && window->Visible())
                    return true;
    return false;
}

void Application::SetVisible(bool on)
{
    // Reaches only the windows that exist now; a window made later is not affected by this call.
    for (const SharedPtr<Book>& book : *m_books)
        if (book)
            for (const SharedPtr<Window>& window : book->GetWindows())
                if (window)
                    window->SetVisible(on);
}

Window* Application::ActiveWindow() const { return m_activeBook ? m_activeBook->ActiveWindow() : nullptr; }

void Application::SetActiveBook(Book* book)
{
    // The old book is told while it is still the active one, and the new book only after the
    // pointer has moved, so code run by either call sees itself as active. Null leaves no book
    // active.
    if (book == m_activeBook)
        return;
    if (Book* old = m_activeBook)
        old->OnActivation(false);
    m_activeBook = book;
    if (book)
        book->OnActivation(true);
}

void Application::ForgetBook(const Book* book) noexcept
{
    // No OnActivation call as in RemoveBook, because the book is already being destroyed.
    if (book == m_activeBook)
        m_activeBook = nullptr;
}

void Application::RemoveBook(Book* book)
{
    // Leaving the collection may drop the last other reference, and the book is still compared
    // below.
    const SharedPtr<Book> hold(book);
    if (book == m_activeBook) {
        book->OnActivation(false);
        m_activeBook = nullptr;
    }
    // A closing book leaves the collection even when no book is active.
    const unsigned index = m_books->IndexOf(book);
    if (index != Utils::Invalid<unsigned>)
        m_books->RemoveAt(index);
    // Another active book keeps its place. Only when the active one went does the first remaining
    // book follow: of A, B and C with B active, removing B activates A.
    if (m_activeBook)
        return;
    for (const SharedPtr<Book>& other : *m_books) {
        if (other && other.Get() != book) {
            SetActiveBook(other.Get());
            return;
        }
    }
}

int Application::MsgBox(const std::u16string& prompt, int flags, const std::u16string& title)
{
    return ShowMsgBox(prompt, flags, title);
}

// Only queues the change, even when nothing is in use at the moment; it runs at the next
// RunSafePoint.
void Application::Defer(std::function<void()> change) { m_deferred.push_back(std::move(change)); }

void Application::RunSafePoint()
{
    // A change that leads back here must not start a second pass, which would run later changes in
    // the middle of an earlier one. InUse is not tested here, so that is the caller's part.
    if (m_atSafePoint)
        return;
    m_atSafePoint = true;
    // Clears the flag however the function is left; after an exception the remaining changes stay
    // queued for the next safe point.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{m_atSafePoint};
    // A change may ask for more (a close's question lets the user close a
    // window); they wait behind it.
    while (!m_deferred.empty()) {
        // Taken off the queue before it runs, because the call may append to the same deque. With
        // A and B waiting, a C deferred by A runs after B.
        std::function<void()> change = std::move(m_deferred.front());
        m_deferred.pop_front();
        change();
    }
}

void Application::UseEnded()
{
    // An inner use that ends inside an outer one does nothing: when a sheet change finishes within
    // a command, m_commandsRunning is still 1, so the command's own end carries the changes out.
    if (!m_safePointAtLoop && !InUse())
        RunSafePoint();
}

// Uses Existing so that changing a sheet never creates an application. The pointer is kept so that
// the destructor lowers the same counter even if another application is registered meanwhile.
Application::SheetsChanging::SheetsChanging() : m_application(Existing())
{
    if (m_application)
        ++m_application->m_sheetsChanging;
}

Application::SheetsChanging::~SheetsChanging()
{
    if (!m_application)
        return;
    // Lowered before UseEnded, which reads this counter through InUse.
    --m_application->m_sheetsChanging;
    m_application->UseEnded();
}

Book* Application::AddBook()
{
    const SharedPtr<Book> book = CreateBook();
    // Finds the lowest free number, ignoring case: with "Book1" and "book3" open the new book
    // becomes "Book2". The new book is not in the list yet, so it cannot collide with itself.
    for (unsigned n = 1;; ++n) {
        const std::u16string name = u"Book" + Utils::DecodeUtf8(std::to_string(n));
        bool taken = false;
        for (const SharedPtr<Book>& open : *m_books)
            if (open && Utils::EqualsNoCase(open->Name(), name))
                taken = true;
        if (!taken) {
            book->SetName(name);
            break;
        }
    }
    Sheets& sheets = book->GetSheets();
    auto sheet = SharedPtr<Datasheet>::Adopt(m_factory->CreateDatasheet(book.Get(), sheets.NextFreeIndex()));
    sheet->SetName(u"Sheet1");
    sheets.Add(sheet.Get());
    book->StartEmpty();
    book->SetModified(false, true); // nothing to save in a new book
    // Inserted only once it is complete. The collection's reference keeps the returned pointer
    // valid.
    m_books->Insert(book);
    return book.Get();
}

Book* Application::OpenBook(const std::u16string& path) { return LoadBook(path, false); }

Book* Application::OpenBookWithCodeShut(const std::u16string& path) { return LoadBook(path, true); }

Book* Application::LoadBook(const std::u16string& path, bool codeShut)
{
    // Both sides are compared in canonical form, so "/docs/./a.xls" finds an open "/docs/a.xls".
    // Books without a path are passed over.
    const std::u16string canonical = CanonicalPath(path);
    for (const SharedPtr<Book>& open : *m_books)
        if (open && !open->FullPath().empty() && CanonicalPath(open->FullPath()) == canonical)
            return open.Get();
    CBookBeingOpened opening(*this);
    // Has to come before the load, so that the load already runs under it.
    if (codeShut)
        opening.book->KeepCodeShut();
    // On failure the destructor of opening discards the book, which also happens if the load
    // throws.
    if (!opening.book->LoadFromPath(path))
        return nullptr;
    return opening.Keep();
}

void Application::OpenBook(Stream& stream, const std::u16string& formatName, const std::u16string& fileName)
{
    // Unlike the path version, this neither looks for an open copy nor reports whether the load
    // succeeded.
    CBookBeingOpened opening(*this);
    if (opening.book->LoadFromStream(stream, formatName, fileName))
        opening.Keep();
}

// A book joins the list while it loads (its open sequence finds itself
// there) and leaves it again unless the load kept it, however the load ended.
Application::CBookBeingOpened::CBookBeingOpened(Application& application)
    : book(application.CreateBook())
{
    application.m_books->Insert(book);
}

Application::CBookBeingOpened::~CBookBeingOpened()
{
    if (book)
        book->Discard();
}

Book* Application::CBookBeingOpened::Keep()
{
    Book* kept = book.Get();
    // An empty pointer tells the destructor that there is nothing to discard; the list still holds
    // the book.
    book = nullptr;
    return kept;
}

_st_variant Application::GetOpenFilename(const std::u16string&, unsigned, const std::u16string&,
                                         const std::u16string&, bool)
{
    // An empty variant is not a string, so RunCommandNow takes it as no file chosen and does
    // nothing more. The same holds for GetSaveAsFilename.
    return {};
}

_st_variant Application::GetSaveAsFilename(const std::u16string&, const std::u16string&, unsigned,
                                           const std::u16string&, const std::u16string&)
{
    return {};
}

std::u16string Application::InputBox(const std::u16string&, const std::u16string&, const std::u16string&, int, int)
{
    return {};
}

// 0 is none of the answers Cancel (2), Yes (6) or No (7).
int Application::ShowMsgBox(const std::u16string&, int, const std::u16string&) { return 0; }

void Application::UpdateControl(Menu::Control& control)
{
    FireEvent(Object_Event<Menu::Control>(&control, EventTypes::MenuControl_Update));
    if (m_activeBook)
        m_activeBook->UpdateControl(control);
}

void Application::OnEventFired(const EventService::CEvent& event)
{
    // The id test is what makes the cast below valid: only this event is taken to carry a menu
    // control. The control's tag names the command.
    if (event.GetId() != EventTypes::MenuControl_Execute)
        return;
    if (const Menu::Control* control = static_cast<const Object_Event<Menu::Control>&>(event).Sender())
        RunCommand(control->Tag());
}

void Application::RunCommand(const std::u16string& command)
{
    // The command is an operation under way: what its code asks to close
    // waits until it has returned.
    ++m_commandsRunning;
    // Ends the use on every way out, exceptions included, and lowers the counter before UseEnded
    // reads it. A counter rather than a flag lets commands nest.
    struct Ended {
        Application& application;
        ~Ended()
        {
            --application.m_commandsRunning;
            application.UseEnded();
        }
    } ended{*this};
    RunCommandNow(command);
}

void Application::RunCommandNow(const std::u16string& command)
{
    namespace C = Menu::Commands;
    auto is = [&](std::u16string_view name) { return Utils::EqualsNoCase(command, name); };
    // Taken once, so a save goes to the book that was active when the command began, even if a
    // file dialog changes the active book. Names match without regard to case, and an unknown
    // command does nothing.
    Book* book = m_activeBook;
    if (is(C::ViewNewWindow)) {
        if (Window* window = ActiveWindow())
            window->NewWindow();
    } else if (is(C::FilePrint) || is(C::FilePrintPreview)) {
        // the frame handles these
    } else if (is(C::FileOpen)) {
        const _st_variant chosen =
            GetOpenFilename(m_storages->FileFilter(true, u""), Utils::Invalid<unsigned>, u"", u"", false);
        if (chosen.IsString())
            if (Book* opened = OpenBook(std::u16string(chosen.GetString())))
                opened->Activate();
    } else if (is(C::FileSave)) {
        if (book)
            book->SaveCommand();
    } else if (is(C::FileSaveAs)) {
        if (!book)
            return;
        const _st_variant chosen = GetSaveAsFilename(book->Name(), m_storages->FileFilter(false, u""),
                                                     Utils::Invalid<unsigned>, u"", u"");
        if (chosen.IsString())
            book->SaveAs(std::u16string(chosen.GetString()));
    } else if (is(C::FileExport)) {
        if (book)
            book->ExportData(book->DataFilePath());
    } else if (is(C::FileExportAs)) {
        if (book)
            book->ExportData(u"");
    } else if (is(C::FileImport)) {
        if (book)
            book->Import(u"");
    } else if (is(C::ToolsCalculate)) {
        if (book)
            book->Calculate(true, Book::NoSheet);
    }
}

std::u16string CanonicalPath(const std::u16string& path)
{
    // A name no file can have stays itself: it is no other file's.
    const std::string system = Utils::SystemPath(path);
    return system.empty() ? path : Utils::DecodeUtf8(Platform::CanonicalPath(system));
}

bool IsRunningExecutable(const std::u16string& path) { return Platform::IsRunningExecutable(Utils::SystemPath(path)); }

} // namespace Spreadsheet
