#include "app/Application.h"

#include "app/Book.h"
#include "app/ComBridge.h"
#include "app/Factory.h"
#include "app/Frame.h"
#include "app/InputBoxDialog.h"
#include "app/ModalOfCode.h"
#include "app/OpenPackedBook.h"
#include "app/StartUp.h"
#include "app/VbaErrorDialog.h"
#include "tools/PrintPreviewDialog.h"
#include "workbook/Serialization.h"
#include "workbook/CycleBox.h"

#include "foundation/CharCase.h"
#include "foundation/FilePaths.h"
#include "model/Book.h"
#include "model/HyperlinkFollowing.h"
#include "model/Storage.h"
#include "model/Window.h"
#include "formula/SerialDate.h"
#include "model/vba/VbaError.h"
#include "platform/FileDialog.h"
#include "platform/MessageDialog.h"
#include "platform/RealWindow.h"
#include "platform/Timeouts.h"
#include "vba/Engine.h"
#include "vba/objects/Book.h"
#include "vba/objects/ObjectHost.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>
#include <unistd.h>

namespace Quillan {

namespace {

// Holds screen updating at a value until the end of a scope.
class CScreenUpdatingHeld {
public:
    CScreenUpdatingHeld(Spreadsheet::Application& application, bool on)
        : m_application(application), m_saved(application.ScreenUpdating())
    {
        m_application.SetScreenUpdating(on);
    }
    ~CScreenUpdatingHeld() { m_application.SetScreenUpdating(m_saved); }
    CScreenUpdatingHeld(const CScreenUpdatingHeld&) = delete;
    CScreenUpdatingHeld& operator=(const CScreenUpdatingHeld&) = delete;

private:
    Spreadsheet::Application& m_application;
    bool m_saved;
};

void ReplaceAll(std::u16string& text, std::u16string_view from, std::u16string_view to)
{
    for (std::size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

const Platform::Window* OwnerWindow()
{
    const CFrame* main = CFrames::Main();
    return main ? main->GetWindow() : nullptr;
}

_st_variant ChooseFile(const Platform::FileDialogRequest& request)
{
    if (CApplication* application = CApplication::Running())
        application->HandleEventsBeforeModal();
    const std::optional<std::u16string> chosen = Platform::ShowFileDialog(request, OwnerWindow());
    return chosen ? _st_variant(*chosen) : _st_variant(false);
}

// The open book a link names, compared with and without its extension.
Spreadsheet::Book* FindOpenBook(Spreadsheet::Application& application, const std::u16string& name)
{
    for (const auto& book : application.GetBooks()) {
        if (!book)
            continue;
        const std::u16string& bookName = book->Name();
        if (Utils::EqualsNoCase(bookName, name) || Utils::EqualsNoCase(Utils::GetFileTitle(bookName), name) ||
            Utils::EqualsNoCase(bookName, Utils::GetFileTitle(name)))
            return book.Get();
    }
    return nullptr;
}

} // namespace

std::u16string ConvertFileFilter(const std::u16string& filter)
{
    if (filter.empty())
        return u"All Files (*.*)|*.*||";
    std::u16string converted = filter;
    ReplaceAll(converted, u", ", u"|");
    ReplaceAll(converted, u",", u"|");
    if (converted.size() < 2 || converted.compare(converted.size() - 2, 2, u"||") != 0)
        converted += u"||";
    return converted;
}

CApplication::CApplication()
    : now([] { return Utils::CurrentSerialDate(true); }),
      startTimer([this](unsigned ms, std::function<void()> callback) { return m_timeouts.Start(ms, std::move(callback)); }),
      stopTimer([this](unsigned id) { m_timeouts.Stop(id); }),
      sleep([](unsigned ms) { usleep(static_cast<useconds_t>(ms) * 1000); })
{
    SetFactory(Spreadsheet::SharedPtr<Spreadsheet::Factory>::Adopt(new CFactory));
    WinLib::InstallComBridge();
    VBE::InstallObjectModel(VBE::CEngine::Instance());
    VBE::CEngine::Instance().SetInterruptCheck([this] { return UserStopsRunningCode(); });
    // Only a display's loop comes back to idle.
    if (Platform::RealWindowsAvailable()) {
        // The runs a held stop ends meanwhile ask again: one release waits.
        VBE::CEngine::Instance().SetWhenIdle([this](std::function<void()> release) {
            if (m_stopRelease == 0)
                m_stopRelease = m_timeouts.Start(0, [this, release = std::move(release)] {
                    m_stopRelease = 0;
                    release();
                });
        });
        // The box waits for the safe point: a timer would fire inside the
        // DoEvents and stop checks of running code, one box per pass of a
        // macro calculating in a loop.
        m_cycleBox.emplace([this](std::function<void()> callback) { Defer(std::move(callback)); });
    }
}

bool CApplication::UserStopsRunningCode()
{
    // Code run by a repaint asks again from inside; it waits for the next turn.
    if (m_checkingForStop)
        return false;
    m_checkingForStop = true;
    struct CChecked {
        bool& checking;
        ~CChecked() { checking = false; }
    } checked{m_checkingForStop};
    // Code that called DoEvents since the last check takes the user's input
    // itself: what arrives during the check waits for its next DoEvents.
    return m_codeEvents.HandleWatchingForStop(std::exchange(m_codeTookEvents, false));
}

CApplication::~CApplication()
{
    KillTimer();
    VBE::CEngine::Instance().SetInterruptCheck(nullptr);
    VBE::CEngine::Instance().SetWhenIdle(nullptr);
}

Spreadsheet::Book* CApplication::OpenBook(const std::u16string& path)
{
    const unsigned openBefore = GetBooks().Count();
    Spreadsheet::SharedPtr<Spreadsheet::Book> book;
    {
        const VBE::CEventsHeldOff held;
        book = Spreadsheet::SharedPtr<Spreadsheet::Book>(OpenBookWithCodeShut(path));
    }
    // A book that was open already was asked about when it opened.
    if (!book || GetBooks().Count() == openBefore || !VBE::HasProcedures(*book))
        return book.Get();
    const std::u16string question =
        u"This book contains macros. Macros can harm your computer. Enable them?\n\n" + path;
    // No is the default: Enter, Escape and a run without a display keep the
    // code from running.
    constexpr int YesNo = 4, Warning = 48, SecondButtonDefault = 256;
    const int answer = MsgBox(question, YesNo | Warning | SecondButtonDefault,
                              Utils::GetFileTitle(path) + Utils::GetFileExtension(path));
    // The question lets events run: a book closed meanwhile is gone (the
    // hold here was its last reference) and none is answered.
    if (GetBooks().IndexOf(book.Get()) == Utils::Invalid<unsigned>)
        return nullptr;
    if (answer != AnswerYes)
        return book.Get();
    VBE::CBookVba::AllowCodeOf(*book);
    book->RunOpenProcedure();
    return book.Get();
}

bool CApplication::HandleEventsForCode(bool ownDoEvents)
{
    // A box about to show runs nothing the user started: not a button's
    // macro, a key's procedure or a form's button pressed while the code
    // was busy, nor a timed procedure; that input is dropped, as the stop
    // checks of busy code drop it (the box would take keys put back).
    if (!ownDoEvents)
        return m_codeEvents.HandleBeforeBox();
    // A formula's call lets nothing else run even in its own DoEvents. The
    // windows repaint, the stop keys and a close stop the call, and the
    // user's input waits for the calculation to end.
    if (VBE::CEngine::Instance().CellCallRunning())
        return m_codeEvents.HandleWatchingForStop(true);
    // Timed procedures fall due only in the code's own DoEvents.
    return m_codeEvents.HandleTakingStop(true);
}

void CApplication::DoEvents()
{
    CScreenUpdatingHeld held(*this, true);
    m_codeTookEvents = true;
    // The stop keys stop the code that let the window have its events.
    if (HandleEventsForCode(true))
        VBE::CEngine::Instance().RequestStop();
}

CApplication* CApplication::Running() { return dynamic_cast<CApplication*>(&Spreadsheet::Application::Instance()); }

bool CApplication::InNestedLoop() const { return Platform::InNestedLoop(); }

bool CApplication::InUse() const
{
    return VBE::CEngine::Instance().CurrentContext() || Spreadsheet::Application::InUse();
}

std::u16string CApplication::UserName() const
{
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0)
        return {};
    std::u16string name;
    for (const char* c = host; *c && name.size() < 15; ++c)
        name += static_cast<char16_t>(static_cast<unsigned char>(*c));
    return Utils::ToUpper(name);
}

_st_variant CApplication::GetOpenFilename(const std::u16string& filter, unsigned filterIndex,
                                          const std::u16string& title, const std::u16string&, bool multiSelect)
{
    Platform::FileDialogRequest request;
    request.filter = ConvertFileFilter(filter);
    request.filterIndex = filterIndex == Utils::Invalid<unsigned> ? 0 : filterIndex;
    request.title = title;
    request.multiSelect = multiSelect;
    return ChooseFile(request);
}

_st_variant CApplication::GetSaveAsFilename(const std::u16string& initialName, const std::u16string& filter,
                                            unsigned filterIndex, const std::u16string& title, const std::u16string&)
{
    Platform::FileDialogRequest request;
    request.save = true;
    request.initialName = initialName;
    request.filter = ConvertFileFilter(filter);
    request.filterIndex = filterIndex == Utils::Invalid<unsigned> ? 0 : filterIndex;
    request.title = title;
    return ChooseFile(request);
}

std::u16string CApplication::InputBox(const std::u16string& prompt, const std::u16string& title,
                                      const std::u16string& defaultText, int, int)
{
    // Macros run with screen updating off; the dialog draws regardless.
    CScreenUpdatingHeld held(*this, true);
    WinLib::CInputBoxDlg dialog;
    if (!prompt.empty())
        dialog.SetPrompt(prompt);
    if (!title.empty())
        dialog.SetTitle(title);
    if (!defaultText.empty())
        dialog.SetText(defaultText);
    int answer = 0;
    RunModalOfCode([&] { answer = dialog.DoModal(); });
    return answer == 1 ? dialog.Result() : std::u16string();
}

int CApplication::ShowMsgBox(const std::u16string& prompt, int flags, const std::u16string& title)
{
    Platform::MessageRequest request;
    request.text = prompt;
    request.title = title.empty() ? Caption() : title;
    request.flags = static_cast<unsigned>(flags);
    int answer = 0;
    RunModalOfCode([&] { answer = Platform::ShowMessageDialog(request, OwnerWindow()); });
    return answer;
}

bool RunningCodeEnds()
{
    const VBE::CEngine& engine = VBE::CEngine::Instance();
    return engine.CurrentContext() && engine.EndAsked();
}

void CApplication::HandleEventsBeforeModal()
{
    // The waiting events, but nothing that runs code: that waits for the
    // window's code to end.
    CScreenUpdatingHeld held(*this, true);
    if (HandleEventsForCode(false))
        VBE::CEngine::Instance().RequestStop();
}

void RunModalOfCode(const std::function<void()>& run)
{
    VBE::CEngine& engine = VBE::CEngine::Instance();
    CApplication* application = CApplication::Running();
    if (application)
        application->HandleEventsBeforeModal();
    if (!engine.CurrentContext() || !application) {
        run();
        return;
    }
    const Platform::BreakKeyWatch watch(application->CodeEvents());
    run();
    if (watch.Pressed())
        engine.RequestStop();
}

void CApplication::OpenBook(Spreadsheet::Stream& stream, const std::u16string& formatName,
                            const std::u16string& fileName)
{
    std::vector<Spreadsheet::Book*> before;
    for (unsigned i = 0; i < GetBooks().Count(); ++i)
        before.push_back(GetBooks().Item(i).Get());
    Spreadsheet::Application::OpenBook(stream, formatName, fileName);
    for (unsigned i = 0; i < GetBooks().Count(); ++i) {
        Spreadsheet::Book* book = GetBooks().Item(i).Get();
        if (!book || std::find(before.begin(), before.end(), book) != before.end())
            continue;
        if (auto* carried = dynamic_cast<CBook*>(book))
            carried->SetCarried();
        if (bookOpened)
            bookOpened(*book);
    }
}

void CApplication::FollowHyperlink(const std::u16string& address)
{
    const std::size_t hash = address.find(u'#');
    if (hash == std::u16string::npos) {
        Spreadsheet::Application::FollowHyperlink(address);
        return;
    }
    const std::u16string name = address.substr(0, hash), place = address.substr(hash + 1);
    Spreadsheet::Book* book = FindOpenBook(*this, name);
    if (!book) {
        MsgBox(u"File '" + name + u"' cann't be found.", 0);
        return;
    }
    book->Activate();
    Spreadsheet::BookHyperlinkServices services(*book);
    const _st_ref reference = services.ResolveReference(place);
    if (!reference.IsValid()) {
        MsgBox(u"Invalid Reference: '" + place + u"'.", 0);
        return;
    }
    services.Select(reference);
}

void CApplication::KillTimer()
{
    if (m_timer && stopTimer)
        stopTimer(m_timer);
    m_timer = 0;
}

void CApplication::OnTime(double earliest, const std::u16string& procedure, const std::vector<_st_variant>&)
{
    KillTimer();
    if (procedure.empty())
        return;
    const double difference = earliest - now();
    if (!(difference > 0))
        return;
    // Whole seconds: a time 1.5 s ahead runs after one second. The serial
    // sum Now + 2 / 86400 lies a hair short of two seconds ahead, so the
    // time is taken to the millisecond before its seconds are cut.
    const double seconds = std::floor(std::round(difference * 86400000) / 1000);
    const double ms = std::min(seconds * 1000, 4294967295.0);
    m_procedure = procedure;
    m_timer = startTimer(static_cast<unsigned>(ms), [this] { TimerDue(); });
}

void CApplication::TimerDue()
{
    if (m_procedure.empty())
        return;
    // Inside a stop check, a message box or a modal window the code under
    // way waits for the user: the procedure runs once the program is idle
    // again, or in the running code's own DoEvents. A stop the user asked
    // for holds until the program is idle too: a procedure started before
    // its release would end at once, unrun and gone.
    const VBE::CEngine& engine = VBE::CEngine::Instance();
    if (engine.EndAsked() ||
        !m_codeEvents.TimedCodeMayRun(engine.CurrentContext() != nullptr || engine.CellCallRunning())) {
        constexpr unsigned LookAgainMs = 50;
        m_timer = startTimer(LookAgainMs, [this] { TimerDue(); });
        return;
    }
    m_timer = 0;
    Run(m_procedure, {}, false);
}

void CApplication::Run(const std::u16string& procedure, const std::vector<_st_variant>& arguments,
                       bool restoreScreenUpdating)
{
    if (!procedure.empty()) {
        VBE::CEngine& engine = VBE::CEngine::Instance();
        Spreadsheet::Book* book = ActiveBook();
        VBE::Nodes::CFunction* function =
            arguments.empty() || !engine.enabled ? nullptr : engine.FindProcedure(book, procedure);
        if (!function) {
            engine.RunMacro(procedure, book);
        } else {
            _st_variant result;
            try {
                engine.CallProcedureWithValues(*function, book, arguments, result);
            } catch (const Spreadsheet::Vba::Error& error) {
                ReportError(error);
            } catch (const VBE::CChangeFromCell&) {
                // A formula's call ran this: the change it asked for ends
                // that call too.
                throw;
            } catch (...) {
                // Quit and interrupts end the run quietly.
            }
        }
    }
    if (restoreScreenUpdating)
        SetScreenUpdating(true);
}

void CApplication::PrintOut(const Spreadsheet::Print::Source::Item& source,
                            const Spreadsheet::Print::Options& options)
{
    Tools::CPrintPreviewDlg dialog(source, options);
    dialog.DoModal();
}

void CApplication::ReportError(const Spreadsheet::Vba::Error& error)
{
    if (showErrorReport) {
        showErrorReport(error);
    } else {
        CScreenUpdatingHeld held(*this, true);
        WinLib::CVbaErrorDlg dialog(error);
        dialog.DoModal();
    }
    SetScreenUpdating(true);
}

void CApplication::ExecuteCommand(const std::u16string& command) { ExecuteShellCommand(command); }

void CApplication::ExecuteShellCommand(const std::u16string& name, Spreadsheet::Window* window)
{
    if (!window)
        window = ActiveWindow();
    Spreadsheet::Book* book = window ? window->GetBook() : ActiveBook();
    if (Utils::EqualsNoCase(name, u"About")) {
        ShowAboutBox();
    } else if (Utils::EqualsNoCase(name, u"SaveData")) {
        if (book)
            book->ExportData(book->DataFilePath());
    } else if (Utils::EqualsNoCase(name, u"SaveDataAs")) {
        if (book)
            book->ExportData(u"");
    } else if (Utils::EqualsNoCase(name, u"OpenData")) {
        const _st_variant chosen =
            GetOpenFilename(GetStorages().FileFilter(true, u""), Utils::Invalid<unsigned>, u"", u"", false);
        if (!chosen.IsString())
            return;
        const std::u16string path(chosen.GetString());
        // A file that is not a data file of this book is refused before the
        // book is asked about or closed for it.
        if (book && !Serialization::CDispatch::CheckImport(*book, path))
            return;
        CScreenUpdatingHeld held(*this, false);
        if (book && (!book->DataFilePath().empty() || book->IsModified())) {
            // Asked while the book still shows: Cancel keeps it, changed,
            // and opens nothing; Yes saves its data file.
            if (!book->AskSave())
                return;
            // The data always goes into a fresh copy of the workbook: the
            // program's own, which the main frame shows. Another book (one a
            // macro opened, in a frame of its own) has no copy to reload and
            // takes the data as it is; the main frame's book stays.
            CFrame* main = CFrames::Main();
            const Spreadsheet::SharedPtr<CWindow> shown(main ? main->AttachedWindow() : nullptr);
            if (!shown || shown->GetBook() != book) {
                book->Import(path);
                return;
            }
            main->AttachWindow(nullptr);
            if (!book->Close()) {
                // Its close procedure kept it.
                main->AttachWindow(shown.Get());
                return;
            }
            if (programPath.empty())
                OpenPackedBook();
            else
                OpenPackedBook(programPath);
            book = ActiveBook();
        }
        if (book)
            book->Import(path);
    }
}

} // namespace Quillan
