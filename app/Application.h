#pragma once
// The application singleton as this program makes it: its factory is the
// application's, its dialogs, message boxes and timers are the system's,
// and the workbook engine runs the books' VBA.

#include "model/Application.h"
#include "platform/Timeouts.h"
#include "vba/VbObject.h"
#include "workbook/CycleBox.h"

#include <functional>
#include <optional>

namespace Quillan {

class CApplication : public Spreadsheet::Application, public VBE::CVbObject {
public:
    CApplication();
    ~CApplication() override;

    // Also the VBA Application object.
    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;
    bool Invoke(const std::u16string& name, const VBE::CArguments& arguments, _st_variant& result) override;
    bool GetProperty(const std::u16string& name, _st_variant& result) override;
    bool SetProperty(const std::u16string& name, const _st_variant& value) override;

    // A book from a file opens without running its code. When the user
    // opened it (not VBA's Workbooks.Open) and it has procedures, the user
    // is asked once whether they may run; Yes runs its open procedure.
    Spreadsheet::Book* OpenBook(const std::u16string& path) override;
    using Spreadsheet::Application::OpenBook;

    // Handles the events waiting, with the screen updating meanwhile.
    void DoEvents() override;
    // A loop nested in a callback of the main loop runs; in use also while
    // code runs.
    bool InNestedLoop() const override;
    bool InUse() const override;
    // The host name in upper case, at most 15 characters.
    std::u16string UserName() const override;
    // The path chosen, else false.
    _st_variant GetOpenFilename(const std::u16string& filter, unsigned filterIndex, const std::u16string& title,
                                const std::u16string& buttonText, bool multiSelect) override;
    _st_variant GetSaveAsFilename(const std::u16string& initialName, const std::u16string& filter,
                                  unsigned filterIndex, const std::u16string& title,
                                  const std::u16string& buttonText) override;
    // The text typed when OK was pressed, else empty.
    std::u16string InputBox(const std::u16string& prompt, const std::u16string& title,
                            const std::u16string& defaultText, int left, int top) override;
    // The system message box over the main frame after the waiting events;
    // an empty title is the application's caption.
    int ShowMsgBox(const std::u16string& prompt, int flags, const std::u16string& title) override;
    // "Book#Reference" selects the place in that open book; anything else
    // goes to the model's launcher.
    void FollowHyperlink(const std::u16string& address) override;
    // One procedure at most waits for its time (whole seconds); a new call
    // replaces it, an empty name or a past time only cancels.
    void OnTime(double earliest, const std::u16string& procedure,
                const std::vector<_st_variant>& arguments) override;
    // Runs a procedure of the active book by name.
    void Run(const std::u16string& procedure, const std::vector<_st_variant>& arguments,
             bool restoreScreenUpdating) override;
    void ReportError(const Spreadsheet::Vba::Error& error) override;
    // Every print request opens the print preview over the main window,
    // modal; printing starts from its print bar.
    void PrintOut(const Spreadsheet::Print::Source::Item& source, const Spreadsheet::Print::Options& options) override;
    void ExecuteCommand(const std::u16string& command) override;

    // The shell's own commands: "About", "OpenData", "SaveData",
    // "SaveDataAs" (any letter case); others do nothing. They act on the
    // book of the window they were given in (a frame's), else on the
    // active window's.
    void ExecuteShellCommand(const std::u16string& name, Spreadsheet::Window* window = nullptr);

    // How the events are handled while this application's code runs (its
    // stop checks, DoEvents, the break-key watches of its modal windows).
    Platform::RunningCodeEvents& CodeEvents() { return m_codeEvents; }
    // Just before a box or another modal window shows (a message box, an
    // input box, a modal form, a file dialog): the waiting events, the
    // user's keys and clicks dropped, the stop keys stopping the running
    // code. Keys typed while the code was busy would otherwise go to the
    // window and answer it before the user has seen it.
    void HandleEventsBeforeModal();
    // The application of this program, if the model's application is one.
    static CApplication* Running();

    // The clock OnTime reads and the timers it sets: the application's own
    // by default; tests put a virtual clock in their place.
    std::function<double()> now;
    std::function<unsigned(unsigned ms, std::function<void()> callback)> startTimer;
    std::function<void(unsigned id)> stopTimer;
    // How Wait sleeps (milliseconds): the system's by default; tests move
    // their virtual clock instead.
    std::function<void(unsigned ms)> sleep;
    // Shows the error report; by default the modal error dialog.
    std::function<void(const Spreadsheet::Vba::Error&)> showErrorReport;
    // Told of each book a stream opened (the packed book at start and
    // whenever it is opened again), so that its sheets get what the
    // program gives every sheet, such as the macros behind their shapes.
    std::function<void(Spreadsheet::Book&)> bookOpened;
    // A book a stream opened is the book the program carries (CBook).
    void OpenBook(Spreadsheet::Stream& stream, const std::u16string& formatName,
                  const std::u16string& fileName) override;

    // The program file the packed book comes from (reopened before a data
    // file is imported into a used book); the running program's when empty.
    std::string programPath;

    // The procedure OnTime keeps (kept after it ran) and the pending timer.
    const std::u16string& PendingProcedure() const { return m_procedure; }
    unsigned PendingTimer() const { return m_timer; }

private:
    void KillTimer();
    // Asked by the engine every few tens of milliseconds of running code:
    // the windows repaint and follow size changes and the stop keys are
    // read, so a long macro neither freezes the window nor keeps the user
    // from stopping it.
    bool UserStopsRunningCode();
    // The waiting events, handled for running code that lets the windows
    // have them (its DoEvents), or before a modal window shows (the user's
    // input dropped); true when the user asked to stop the code.
    bool HandleEventsForCode(bool ownDoEvents);
    // The timed procedure fell due: it runs now, or a little later when the
    // program is inside another's nested loop.
    void TimerDue();

    // Its timers (OnTime, the idle hooks) end with it: none runs into an
    // application that is gone.
    Platform::Timeouts m_timeouts;
    Platform::RunningCodeEvents m_codeEvents;
    // The release of the user's stop waiting for the loop to be idle (a
    // timer of its own), 0 when none waits.
    unsigned m_stopRelease = 0;
    // The reference cycles calculations met, told once the loop is idle
    // (on a display only).
    std::optional<WbLib::CCycleBox> m_cycleBox;
    std::u16string m_procedure;
    unsigned m_timer = 0;
    // While the stop check handles the pending events.
    bool m_checkingForStop = false;
    // The running code called DoEvents since the last stop check.
    bool m_codeTookEvents = false;
};

// A file-dialog filter from the form VBA passes ("Text (*.txt), *.txt"):
// commas separate the pairs, "||" ends it; empty means every file.
std::u16string ConvertFileFilter(const std::u16string& filter);

} // namespace Quillan
