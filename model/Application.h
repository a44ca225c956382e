#pragma once
// The one application object of the process: the open books, the object
// factory, the storage registry, the command bars and the process-wide
// switches. Operations that need a user interface or the operating system
// have empty bodies here; the application shell's layers supply them.

#include "foundation/EventReceiver.h"
#include "foundation/EventSender.h"
#include "foundation/Object.h"
#include "foundation/SharedPtr.h"
#include "foundation/Variant.h"
#include "model/AppSwitches.h"
#include "model/HyperlinkLauncher.h"
#include "model/MenuUpdater.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Spreadsheet {

class Book;
class Books;
class Clipboard;
class CustomIcons;
class Factory;
class Storages;
class Stream;
class Window;

namespace Menu {
class Bars;
}
namespace Print {
class Options;
namespace Source {
class Item;
}
} // namespace Print
namespace Vba {
class Error;
}
// The application's own settings that the book file carries. (Not a
// namespace Options: Print::Options and Protection::Options would become
// ambiguous wherever both namespaces are used.)
struct ApplicationOptions {
    // Where the VBA error report's send button leads.
    std::u16string vbaErrorUrl;
};

// Answers no to every local document: the safe choice where nobody can be
// asked. The shell installs its dialog in its place.
class DeclineLocalFiles : public LinkQuestion {
public:
    bool AllowOpenFile(const std::u16string& /*path*/) override { return false; }
};

class Application : public Object,
                    public EventService::CSender,
                    public EventService::CReceiver,
                    public Menu::Updater,
                    public AppSwitches {
public:
    // Message-box answers.
    static constexpr int AnswerCancel = 2;
    static constexpr int AnswerYes = 6;
    static constexpr int AnswerNo = 7;

    Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;
    ~Application() override;

    // The registered application; a plain one is made and registered on first
    // use. The caller gets no reference of its own.
    static Application& Instance();
    // Replaces the registered application (null at exit) and installs its
    // switches for the model.
    static void SetInstance(Application* application);
    // The registered application, or null; never makes one.
    static Application* Existing();

    void SetFactory(SharedPtr<Factory> factory);
    Factory& GetFactory() const { return *m_factory; }
    Books& GetBooks() const { return *m_books; }
    Menu::Bars& GetCommandBars() const { return *m_commandBars; }
    Clipboard& GetClipboard() const { return *m_clipboard; }
    CustomIcons& GetCustomIcons() const { return *m_customIcons; }
    Storages& GetStorages() const { return *m_storages; }
    ApplicationOptions& GetOptions() noexcept { return m_options; }

    // Switches: a changed value is announced on the application's sender.
    bool ScreenUpdating() const override { return m_screenUpdating; }
    bool EnableEvents() const override { return m_enableEvents; }
    const EventService::CSender& Sender() const override { return *this; }
    void SetScreenUpdating(bool on);
    void SetEnableEvents(bool on);
    bool ChangeTracking() const noexcept { return Object::ChangeTracking(); }
    void SetChangeTracking(bool on) noexcept { Object::SetChangeTracking(on); }

    // The active book's title, else its name; the application's caption
    // when no book is active.
    std::u16string Caption() const;
    void SetCaption(const std::u16string& caption) { m_caption = caption; }
    bool IsVisible() const;
    void SetVisible(bool on);
    Window* ActiveWindow() const;
    Book* ActiveBook() const noexcept { return m_activeBook; }
    void SetActiveBook(Book* book);
    // Called by a closing book.
    void RemoveBook(Book* book);
    // Called by a book being destroyed: it is no longer the active book.
    void ForgetBook(const Book* book) noexcept;
    int MsgBox(const std::u16string& prompt, int flags, const std::u16string& title = {});

    // Closing a book, a window or a frame, quitting and deleting a sheet free
    // what the operation under way may still hold (a view's selection, an
    // editor's commit, the code that asked, the caller of a nested loop).
    // Asked for while the program is in use, they wait here and are carried
    // out, in order, at the safe point: the top of the main loop, or, where
    // no main loop carries them, the end of the use.
    void Defer(std::function<void()> change);
    // Whether a loop runs nested inside a callback (a message box, a modal
    // window, DoEvents), and whether that or running code is under way; the
    // shell knows.
    virtual bool InNestedLoop() const { return false; }
    virtual bool InUse() const { return m_commandsRunning > 0 || m_sheetsChanging > 0 || InNestedLoop(); }
    // Carries out what waits; nothing while it already does.
    void RunSafePoint();
    // Running code ended (the outermost run): without a main loop that
    // carries the changes, they are carried out now unless still in use.
    void UseEnded();
    // Set while a main loop carries the changes at its top.
    void SetSafePointAtLoop(bool on) { m_safePointAtLoop = on; }
    // While alive, a sheet's activation or removal is under way: it fires
    // events whose code may ask to delete a sheet (the one being activated,
    // say), and that deletion waits until the change has ended.
    class SheetsChanging {
    public:
        SheetsChanging();
        ~SheetsChanging();
        SheetsChanging(const SheetsChanging&) = delete;
        SheetsChanging& operator=(const SheetsChanging&) = delete;

    private:
        Application* m_application;
    };
    bool SheetsChangeUnderWay() const { return m_sheetsChanging > 0; }

    // Virtual operations; the shell's layers give them their meaning.
    virtual std::uint8_t CodePage() const { return 0; }
    virtual void DoEvents() {}
    virtual void PrintOut(const Print::Source::Item& /*source*/, const Print::Options& /*options*/) {}
    // A new book named Book<N> with one worksheet "Sheet1", appended to the
    // books; not activated and without a window.
    virtual Book* AddBook();
    // The open book with the same canonical path, else a newly loaded one;
    // null when loading fails.
    virtual Book* OpenBook(const std::u16string& path);
    // The same, a newly loaded book keeping its code shut from before its
    // load (an open book keeps the trust it has).
    Book* OpenBookWithCodeShut(const std::u16string& path);
    virtual void OpenBook(Stream& stream, const std::u16string& formatName, const std::u16string& fileName);
    virtual std::u16string UserName() const { return {}; }
    virtual _st_variant GetOpenFilename(const std::u16string& filter, unsigned filterIndex, const std::u16string& title,
                                        const std::u16string& buttonText, bool multiSelect);
    virtual _st_variant GetSaveAsFilename(const std::u16string& initialName, const std::u16string& filter,
                                          unsigned filterIndex, const std::u16string& title,
                                          const std::u16string& buttonText);
    virtual std::u16string InputBox(const std::u16string& prompt, const std::u16string& title,
                                    const std::u16string& defaultText, int left, int top);
    // The pressed button; the base shows nothing and answers 0.
    virtual int ShowMsgBox(const std::u16string& prompt, int flags, const std::u16string& title);
    // Web and mail addresses go to the desktop's handler; a local document
    // (relative ones from the active book's folder) only when the question
    // allows it; anything else is refused.
    virtual void FollowHyperlink(const std::u16string& address);
    // The opener and the question FollowHyperlink uses; null restores the
    // desktop opener, or the question that declines every local document.
    void SetLinkOpener(std::unique_ptr<LinkOpener> opener);
    void SetLinkQuestion(std::unique_ptr<LinkQuestion> question);
    virtual void OnTime(double /*earliest*/, const std::u16string& /*procedure*/,
                        const std::vector<_st_variant>& /*arguments*/)
    {
    }
    virtual void ExecuteCommand(const std::u16string& /*command*/) {}
    virtual void ReportError(const Vba::Error& /*error*/) {}
    // Runs a procedure of the active book.
    virtual void Run(const std::u16string& /*procedure*/, const std::vector<_st_variant>& /*arguments*/,
                     bool /*restoreScreenUpdating*/)
    {
    }

    // Sends MenuControl_Update, then asks the active book.
    void UpdateControl(Menu::Control& control) override;
    // The built-in commands.
    void OnEventFired(const EventService::CEvent& event) override;

    bool askToUpdateLinks = true;
    std::int32_t cursor = -4143;
    bool displayAlerts = true;
    bool displayFormulaBar = true;
    void* mainWindow = nullptr;

private:
    void RunCommand(const std::u16string& command);
    void RunCommandNow(const std::u16string& command);
    // A book from the factory, completed once all its layers are built.
    SharedPtr<Book> CreateBook();
    Book* LoadBook(const std::u16string& path, bool codeShut);
    // A new book in the list for the length of its load: discarded when it
    // goes out of scope, unless kept.
    struct CBookBeingOpened {
        explicit CBookBeingOpened(Application& application);
        ~CBookBeingOpened();
        CBookBeingOpened(const CBookBeingOpened&) = delete;
        CBookBeingOpened& operator=(const CBookBeingOpened&) = delete;
        Book* Keep();
        SharedPtr<Book> book;
    };

    std::u16string m_caption;
    SharedPtr<Books> m_books;
    SharedPtr<Menu::Bars> m_commandBars;
    SharedPtr<Factory> m_factory;
    SharedPtr<Clipboard> m_clipboard;
    SharedPtr<CustomIcons> m_customIcons;
    bool m_screenUpdating = true;
    bool m_enableEvents = true;
    SharedPtr<Storages> m_storages;
    ApplicationOptions m_options;
    Book* m_activeBook = nullptr;
    std::unique_ptr<LinkOpener> m_linkOpener;
    std::unique_ptr<LinkQuestion> m_linkQuestion;
    std::deque<std::function<void()>> m_deferred;
    bool m_safePointAtLoop = false;
    int m_commandsRunning = 0;
    int m_sheetsChanging = 0;
    bool m_atSafePoint = false;
};

// Whether the path names the running program's own file (compared after
// resolving links and dots).
bool IsRunningExecutable(const std::u16string& path);
// The path with links and dots resolved as far as it exists, else unchanged.
std::u16string CanonicalPath(const std::u16string& path);

} // namespace Spreadsheet
