#pragma once
// The VBA layer of the book: the Workbook object's members, and the book's
// model events turned into its event procedures (sheet activation, before
// close). A book opened from a file runs none of its own code unless the
// user lets it (the program asks when its open command opens one); one
// opened by VBA code never does: its project is kept for saving only.

#include "vba/VbObject.h"

#include "foundation/Event.h"
#include "model/Book.h"
#include "model/Windows.h"

#include <functional>
#include <string>

namespace VBE {

// The part of the book layer that needs no template.
class CBookVba {
public:
    CBookVba() = default;
    // A book gone no longer runs code: as a close, it tells the engine.
    virtual ~CBookVba();
    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<CBookVba>(); }
    // The book's code may run: false for a book its opener opened with the
    // code shut, until the user lets it run.
    bool CodeAllowed() const { return m_codeAllowed; }
    // The book was closed: it runs no code again, and its objects that
    // code kept take no member call and no write.
    bool Closed() const { return m_closed; }
    static bool CodeAllowedIn(const Spreadsheet::Book* book);
    // Running code asked to close the book and the close waits for the
    // safe point: meanwhile none of its code starts (an event, a run by
    // name, a method of one of its class instances). Any close of it ends
    // the wait, whether it closes the book or is cancelled.
    bool CloseQueued() const { return m_closeQueued; }
    void QueueClose() { SetCloseQueued(true); }
    // Its Workbook_BeforeClose runs now.
    bool InBeforeClose() const { return m_inBeforeClose; }
    // The user lets the code of a book opened without it run from now on:
    // its project, left unlinked while the code was shut, is linked (its
    // declarations evaluated), and its cells calling its function
    // procedures are calculated again, as while the code was shut they
    // found none.
    static void AllowCodeOf(Spreadsheet::Book& book);

protected:
    // Runs Workbook_BeforeClose; true when its Cancel keeps the book open.
    // A close asked while it runs (its own ThisWorkbook.Close, Quit, a
    // window's close) runs it no second time and waits: the close goes on
    // once the handler returns, whatever its Cancel.
    bool AskBeforeClose(Spreadsheet::Book& book);
    // A close asked now is one the running handler's close carries out.
    bool CloseWaitsForHandler()
    {
        if (m_inBeforeClose)
            m_closeAskedInHandler = true;
        return m_inBeforeClose;
    }

    // The writes of the code-state flags: each tells the engine, whose
    // call sites keep what these flags answered (CEngine::CodeStateSerial).
    void SetCodeAllowed(bool allowed);
    void SetCloseQueued(bool queued);
    void MarkClosed();

private:
    bool m_codeAllowed = true;
    bool m_closed = false;
    bool m_closeQueued = false;

protected:
    bool m_inBeforeClose = false;
    bool m_closeAskedInHandler = false;
    // A close runs; its windows' closes ask nothing more.
    bool m_closing = false;
    // The last window's close ran Workbook_BeforeClose, which let it go on.
    bool m_askedByWindow = false;
};

// While alive, no event procedure runs: a book being opened with its code
// shut raises none while it loads.
class CEventsHeldOff {
public:
    CEventsHeldOff();
    ~CEventsHeldOff();
    CEventsHeldOff(const CEventsHeldOff&) = delete;
    CEventsHeldOff& operator=(const CEventsHeldOff&) = delete;

private:
    bool m_events;
};

// A close or deletion asked by running code: when that code's own book (or
// sheet) would go under it, or a nested loop's caller may still hold what
// goes, or a sheet's activation or removal under way holds it, the change
// waits for the application's safe point; the running code ends when it is
// its own. True when it waits; false when the caller carries it out now.
bool WaitsForSafePoint(bool ownCodeRuns, std::function<void()> change);

// Whether the book's project holds any procedure that could be run.
bool HasProcedures(Spreadsheet::Book& book);

bool InvokeBookMember(Spreadsheet::Book& book, const std::u16string& name, const CArguments& arguments,
                      _st_variant& result);
bool GetBookProperty(Spreadsheet::Book& book, const std::u16string& name, _st_variant& result);
bool SetBookProperty(Spreadsheet::Book& book, const std::u16string& name, const _st_variant& value);
// Runs Workbook_SheetActivate or Workbook_SheetDeactivate for a sheet's
// activation event; tells the engine of a sheet's deletion.
void RunBookSheetEvent(Spreadsheet::Book& book, const EventService::CEvent& event);
// True when Workbook_BeforeClose set its Cancel parameter to True.
bool RunBeforeClose(Spreadsheet::Book& book);
// Lets go of the modules' VBA state with screen updating off.
void ReleaseBookVbaState(Spreadsheet::Book& book);

template <class T>
class CBook : public T, public CBookVba, public CVbObject {
public:
    const void* Cast(unsigned typeId) const override
    {
        if (typeId == Spreadsheet::Cast::TypeIdOf<CVbObject>())
            return static_cast<const CVbObject*>(this);
        if (typeId == CBookVba::TypeId())
            return static_cast<const CBookVba*>(this);
        return T::Cast(typeId);
    }
    void* Cast(unsigned typeId) override
    {
        if (typeId == Spreadsheet::Cast::TypeIdOf<CVbObject>())
            return static_cast<CVbObject*>(this);
        if (typeId == CBookVba::TypeId())
            return static_cast<CBookVba*>(this);
        return T::Cast(typeId);
    }

    void KeepCodeShut() override { SetCodeAllowed(false); }
    bool Invoke(const std::u16string& name, const CArguments& arguments, _st_variant& result) override
    {
        return InvokeBookMember(*this, name, arguments, result);
    }
    bool GetProperty(const std::u16string& name, _st_variant& result) override
    {
        return GetBookProperty(*this, name, result) || CVbObject::GetProperty(name, result);
    }
    bool SetProperty(const std::u16string& name, const _st_variant& value) override
    {
        return SetBookProperty(*this, name, value);
    }

    // Workbook_BeforeClose runs once per close, before anything of the
    // close (the modules' state included) goes: here when the program or
    // code closes the book, from the last window's close when the user
    // closes that; Cancel = True keeps the book open either way.
    bool OnBeforeClose() override
    {
        // The handler may let go of every other reference to the book.
        const Spreadsheet::SharedPtr<Spreadsheet::Book> hold(this);
        SetCloseQueued(false);
        if (m_closing)
            return false;
        // A window's close asked inside the handler is left to the close
        // that runs it.
        if (CloseWaitsForHandler())
            return true;
        const bool cancelled = AskBeforeClose(*this);
        m_askedByWindow = !cancelled;
        return cancelled;
    }
    bool Close() override
    {
        const Spreadsheet::SharedPtr<Spreadsheet::Book> hold(this);
        SetCloseQueued(false);
        if (CloseWaitsForHandler())
            return true;
        // The last window's close asked already and now closes the book.
        const bool asked = m_askedByWindow && this->GetWindows().Empty();
        m_askedByWindow = false;
        if (!m_closing && !asked && AskBeforeClose(*this))
            return false;
        const bool nested = m_closing;
        m_closing = true;
        const bool closed = T::Close();
        m_closing = nested;
        if (closed && !nested) {
            MarkClosed();
            ReleaseBookVbaState(*this);
        }
        return closed;
    }
    void OnEventFired(const EventService::CEvent& event) override
    {
        T::OnEventFired(event);
        RunBookSheetEvent(*this, event);
    }
};

// The application's open books as VBA's Workbooks collection.
class CBooks : public Spreadsheet::Object, public CVbObject {
public:
    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;
    bool Invoke(const std::u16string& name, const CArguments& arguments, _st_variant& result) override;
    std::unique_ptr<Enumerator::CObject> Enumerator() override;
    std::u16string DefaultMember() const override { return u"Item"; }
    bool GetProperty(const std::u16string& name, _st_variant& result) override;
    bool SetProperty(const std::u16string&, const _st_variant&) override { return false; }
};

} // namespace VBE
