/*
 * Carries out what macro code asks of a workbook and of the collection of open workbooks, and runs
 * the macros that a workbook's own events call for. Calls, property reads and property writes
 * match the member name without regard to case, and a book call that matches no built-in name goes
 * on to the procedures of the book's modules. Auto macros, sheet events and the before-close
 * handler first ask CodeAllowedIn, which reads flags kept in the book's CBookVba layer; a real
 * change to those flags is reported through CEngine::CodeStateChanged. Closing depends on what is
 * running: a close may happen at once, wait for a safe point, or be cancelled by the handler.
 */
#include "vba/objects/Book.h"

#include "vba/objects/Names.h"
#include "vba/objects/Range.h"
#include "vba/objects/Sheet.h"
#include "vba/objects/Sheets.h"

#include "vba/Engine.h"
#include "vba/ValueReaders.h"

#include "foundation/CharCase.h"
#include "foundation/ObjectEvent.h"
#include "model/Application.h"
#include "model/BookEvents.h"
#include "model/ModelEventTypes.h"
#include "model/PrintSettings.h"
#include "model/PrintSources.h"
#include "model/Sheets.h"
#include "model/vba/Form.h"
#include "model/vba/Forms.h"
#include "model/vba/Modules.h"
#include "model/vba/Project.h"
#include "workbook/BookImpl.h"
#include "workbook/Engine.h"
#include "workbook/extractors/Lookups.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace VBE {

namespace book_members_detail {

bool BookMemberIs(const std::u16string& name, const char16_t* member) { return Utils::EqualsNoCase(name, member); }

// Finds one sheet by position or by name, or gives null. Numbers are tried first, so textOnly does
// not shut them out: it only stops values that are neither number nor string from being turned
// into text and looked up as a name.
Spreadsheet::Sheet* BookSheetBy(const Spreadsheet::Sheets& sheets, const _st_variant& value, bool textOnly)
{
    if (value.IsNumber()) {
        const double position = std::trunc(value.ToDouble());
        // Positions count from 1 in macro code and from 0 in the model: 2.9 is cut to 2 and reads
        // Item(1), while 0.5 is cut to 0 and finds nothing. The range is checked before the cast,
        // as a negative or huge double has no valid unsigned value.
        if (position >= 1 && position <= sheets.Count())
            return sheets.Item(static_cast<std::uint32_t>(position - 1));
        return nullptr;
    }
    if (textOnly && !value.IsString())
        return nullptr;
    return sheets.Item(std::u16string_view(value.ToString()));
}

// The number of arguments decides the kind of result: one gives the sheet itself, none gives a
// collection of all the sheets, and several give a collection of those named. A single argument
// that finds nothing raises an error.
void BookSheets(Spreadsheet::Book& book, const CArguments& arguments, _st_variant& result)
{
    const Spreadsheet::Sheets& sheets = book.GetSheets();
    std::vector<Spreadsheet::Sheet*> chosen;
    if (arguments.Count() == 1) {
        const _st_variant value = ResolveValue(arguments.Value(0), true);
        if (Spreadsheet::Sheet* sheet = BookSheetBy(sheets, value, false))
            result.SetObject(sheet, true);
        else
            RaiseMemberError(u"Book::Sheets: Invalid index: " + value.ToString());
        return;
    }
    if (arguments.Count() == 0) {
        for (std::uint32_t i = 0; i < sheets.Count(); ++i)
            chosen.push_back(sheets.Item(i));
    }
    // Among several arguments, one that finds no sheet is left out without an error. The order of
    // the arguments is kept, and a sheet named twice is added twice.
    for (std::size_t i = 0; i < arguments.Count() && arguments.Count() > 1; ++i)
        if (Spreadsheet::Sheet* sheet = BookSheetBy(sheets, ResolveValue(arguments.Value(i), true), true))
            chosen.push_back(sheet);
    // The collection is made here and passed with false, unlike the sheet above, which belongs to
    // the book and is passed with true.
    result.SetObject(new CSheets(book, std::move(chosen)), false);
}

// Does nothing, and raises no error, when Which is left out, is out of range, or the book's code
// is shut. The slot has to be tested for null before its value is resolved.
void RunAutoMacro(Spreadsheet::Book& book, const CArguments& arguments)
{
    static const std::vector<std::u16string> names{u"Which"};
    std::vector<_st_variant*> slots;
    arguments.MapByName(names, slots);
    if (!slots[0] || !CBookVba::CodeAllowedIn(&book))
        return;
    static const char16_t* const procedures[] = {u"Auto_Open", u"Auto_Close", u"Auto_Activate", u"Auto_Deactivate"};
    const double which = std::trunc(ResolveValue(slots[0], true).ToDouble());
    // Written as a negated test so that a NaN, which fails both comparisons, also returns before
    // the cast below. A Which of 3.7 is cut to 3 and picks procedures[2], Auto_Activate.
    if (!(which >= 1 && which <= 4))
        return;
    // Held in a local so that it lasts until the macro has returned, whatever the macro does to
    // the book.
    const auto held = SpreadsheetExtractors::LockBook(&book);
    CCallContext context(&book);
    CEngine::Instance().RunMacroInContext(procedures[static_cast<int>(which) - 1], context, true);
}

// Lets the caller read the handler's Cancel argument after the handler has run. OnEnter looks the
// local up and sets it to False, so a handler that never touches it does not cancel. Cancelled
// accepts only a value of Boolean type; with no such local, or with another type left in it, the
// answer is no.
class CBeforeCloseContext : public CCallContext {
public:
    using CCallContext::CCallContext;
    void OnEnter() override
    {
        cancel = CEngine::Instance().GetLocal(u"CANCEL");
        if (cancel)
            *cancel = false;
    }
    _st_variant* cancel = nullptr;
    bool Cancelled() const { return cancel && cancel->Type() == VariantType::Boolean && cancel->ToBool(); }
};

} // namespace book_members_detail

using namespace book_members_detail;


// A null book, or one without a CBookVba layer, has nothing to forbid its code and counts as
// allowed. With a layer, the code must be allowed and no close may be queued.
bool CBookVba::CodeAllowedIn(const Spreadsheet::Book* book)
{
    const CBookVba* layer = book ? Spreadsheet::Cast::To<CBookVba>(book) : nullptr;
    return !layer || (layer->CodeAllowed() && !layer->CloseQueued());
}

CBookVba::~CBookVba() { CEngine::CodeStateChanged(); }

// Returns early when the value stays the same, so that setting it again does not count as a change
// of code state.
void CBookVba::SetCodeAllowed(bool allowed)
{
    if (m_codeAllowed == allowed)
        return;
    m_codeAllowed = allowed;
    CEngine::CodeStateChanged();
}

void CBookVba::SetCloseQueued(bool queued)
{
    if (m_closeQueued == queued)
        return;
    m_closeQueued = queued;
    CEngine::CodeStateChanged();
}

// Sets the flag directly and always reports the change. Going through SetCodeAllowed(false) would
// report nothing for a book whose code was already shut.
void CBookVba::MarkClosed()
{
    m_closed = true;
    m_codeAllowed = false;
    CEngine::CodeStateChanged();
}

// Opens a book's code and catches up on what was put off while it was shut. The order matters: the
// flag is set first, then the modules are linked, and only then do books calculate, since their
// formulas may call the functions just linked. A second call returns at once.
void CBookVba::AllowCodeOf(Spreadsheet::Book& book)
{
    auto* layer = Spreadsheet::Cast::To<CBookVba>(&book);
    if (!layer || layer->m_codeAllowed)
        return;
    layer->SetCodeAllowed(true);
    // The project was left unlinked while its code was shut: its
    // declarations are evaluated only now.
    const auto& modules = book.GetProject().Modules();
    for (unsigned i = 0; i < modules.Count(); ++i)
        if (auto* impl = Spreadsheet::Cast::To<CModuleImpl>(modules.Item(i).Get()))
            LinkModule(*impl, &book);
    // Any open book may have looked for one of its functions while its code
    // was shut: each forgets its answers and calculates what they held back.
    const Spreadsheet::Books& books = Spreadsheet::Application::Instance().GetBooks();
    // The open books are copied with shared references before any of them calculates, so a change
    // to the application's list meanwhile neither upsets the loop nor frees a book still to come.
    std::vector<Spreadsheet::SharedPtr<Spreadsheet::Book>> open;
    for (unsigned i = 0; i < books.Count(); ++i)
        open.push_back(books.Item(i));
    // The book may not be in the application's list at this point; it is added so that its own
    // formulas are calculated too.
    if (std::none_of(open.begin(), open.end(), [&](const auto& each) { return each.Get() == &book; }))
        open.push_back(Spreadsheet::SharedPtr<Spreadsheet::Book>(&book));
    // Only a book whose engine reports that it had something to forget is calculated again.
    for (const auto& each : open)
        if (WbLib::CBookImpl* impl = WbLib::CBookImpl::Of(each.Get()); impl && impl->Engine().ForgetUserFunctions())
            each->Calculate(true, Spreadsheet::Book::NoSheet);
}

// Keeps the earlier setting rather than assuming events were on, so holds can nest: an inner one
// ending inside an outer one puts back false. The destructor restores it on an exception as well.
CEventsHeldOff::CEventsHeldOff() : m_events(CEngine::Instance().eventsEnabled)
{
    CEngine::Instance().eventsEnabled = false;
}

CEventsHeldOff::~CEventsHeldOff() { CEngine::Instance().eventsEnabled = m_events; }

// Looks only at the top level of each module and stops at the first procedure. A module holding
// nothing but declarations does not count.
bool HasProcedures(Spreadsheet::Book& book)
{
    const auto& modules = book.GetProject().Modules();
    for (unsigned i = 0; i < modules.Count(); ++i) {
        const auto* impl = Spreadsheet::Cast::To<CModuleImpl>(modules.Item(i).Get());
        if (!impl)
            continue;
        for (const auto& child : impl->Root().Children())
            if (NodeAs<Nodes::CFunction>(child.get()))
                return true;
    }
    return false;
}

// False means the change was neither made nor kept, and the caller must make it now. True means it
// was deferred, so the caller must not make it too. The change runs later, so it must own whatever
// it uses.
bool WaitsForSafePoint(bool ownCodeRuns, std::function<void()> change)
{
    Spreadsheet::Application& application = Spreadsheet::Application::Instance();
    if (!ownCodeRuns && !application.InNestedLoop() && !application.SheetsChangeUnderWay())
        return false;
    if (ownCodeRuns)
        CEngine::Instance().EndRunningCode();
    application.Defer(std::move(change));
    return true;
}

// Returns true once the name is recognised, even when an error was raised for its arguments.
// Built-in names are tested first, so a module procedure called Activate, for example, is not
// reached from here.
bool InvokeBookMember(Spreadsheet::Book& book, const std::u16string& name, const CArguments& arguments,
                      _st_variant& result)
{
    result.Clear();
    if (BookMemberIs(name, u"Activate")) {
        book.Activate();
    } else if (BookMemberIs(name, u"ChangeFileAccess")) {
    } else if (BookMemberIs(name, u"Close")) {
        // Inside its own Workbook_BeforeClose the close under way takes it.
        auto* vba = Spreadsheet::Cast::To<CBookVba>(&book);
        // The deferred change captures this reference, which keeps the book object alive until it
        // runs. By then the book may have been closed some other way, hence the search in the open
        // books before closing it.
        const Spreadsheet::SharedPtr<Spreadsheet::Book> held(&book);
        // The order of the test matters: inside the before-close handler WaitsForSafePoint is not
        // called at all, so EndRunningCode does not cut that handler short.
        if ((vba && vba->InBeforeClose()) || !WaitsForSafePoint(CEngine::Instance().RunsCodeOf(book), [held] {
                Spreadsheet::Application& application = Spreadsheet::Application::Instance();
                if (application.GetBooks().IndexOf(held.Get()) != Utils::Invalid<unsigned>)
                    held->Close();
            }))
            book.Close();
        else if (vba)
            vba->QueueClose();
    } else if (BookMemberIs(name, u"PrintOut") || BookMemberIs(name, u"PrintPreview")) {
        auto options = Spreadsheet::MakeShared<Spreadsheet::Print::Options>(BookMemberIs(name, u"PrintPreview"));
        auto source = Spreadsheet::MakeShared<Spreadsheet::Print::Source::Book>(&book);
        Spreadsheet::Application::Instance().PrintOut(*source, *options);
    } else if (BookMemberIs(name, u"Names")) {
        // The comma form raises the error and still returns true, so the caller does not take
        // Names for an unknown member. One argument is passed on to the collection's Item.
        if (arguments.Count() > 1)
            return RaiseMemberError(u"Book::Names: Invalid arguments"), true;
        auto names = Spreadsheet::SharedPtr<CNames>::Adopt(new CNames(book.GetNames()));
        if (arguments.Count() == 0)
            result.SetObject(names.Get(), true);
        else
            names->Invoke(u"Item", arguments, result);
    } else if (BookMemberIs(name, u"RunAutoMacros")) {
        RunAutoMacro(book, arguments);
    } else if (BookMemberIs(name, u"Sheets") || BookMemberIs(name, u"Worksheets")) {
        BookSheets(book, arguments, result);
    } else {
        return CallModuleProcedure(book, name, arguments, result);
    }
    return true;
}

// Returns false for a name it does not know, leaving result as it was. The collections are read as
// a call without arguments, which gives them whole.
bool GetBookProperty(Spreadsheet::Book& book, const std::u16string& name, _st_variant& result)
{
    if (BookMemberIs(name, u"FullName")) {
        result = book.FullPath();
    } else if (BookMemberIs(name, u"Name")) {
        result = book.Name();
    } else if (BookMemberIs(name, u"Path")) {
        const std::u16string& path = book.FullPath();
        const std::size_t slash = path.find_last_of(u'/');
        // The folder comes without its final slash, except for the root: "/a/b.xls" gives "/a",
        // "/b.xls" gives "/", and a path with no slash gives an empty text.
        result = slash == std::u16string::npos ? std::u16string() : path.substr(0, slash == 0 ? 1 : slash);
    } else if (BookMemberIs(name, u"Saved")) {
        result = !book.IsModified();
    } else if (BookMemberIs(name, u"TypeName")) {
        result = std::u16string(u"Workbook");
    } else if (BookMemberIs(name, u"Sheets") || BookMemberIs(name, u"Worksheets") || BookMemberIs(name, u"Names")) {
        InvokeBookMember(book, name, CArguments(), result);
    } else {
        return false;
    }
    return true;
}

bool SetBookProperty(Spreadsheet::Book& book, const std::u16string& name, const _st_variant& value)
{
    if (!BookMemberIs(name, u"Saved"))
        return false;
    // Saved is the opposite of the modified flag: setting it to True marks the book unmodified
    // without writing anything here.
    book.SetModified(!ResolveValue(&value, true).ToBool(), true);
    return true;
}

void RunBookSheetEvent(Spreadsheet::Book& book, const EventService::CEvent& event)
{
    const EventService::EventId id = event.GetId();
    // A deleted sheet takes the cells of the ranges code kept of it: a
    // walk over them ends once the code state's count has moved.
    if (id == Spreadsheet::EventTypes::Sheets_SheetRemoved)
        CEngine::CodeStateChanged();
    if (id != Spreadsheet::EventTypes::Sheet_Activate && id != Spreadsheet::EventTypes::Sheet_Deactivate)
        return;
    Spreadsheet::Sheet* sheet = static_cast<const Spreadsheet::Object_Event<Spreadsheet::Sheet>&>(event).Sender();
    if (!sheet || !CBookVba::CodeAllowedIn(&book))
        return;
    const std::u16string procedure =
        id == Spreadsheet::EventTypes::Sheet_Activate ? u"Workbook_SheetActivate" : u"Workbook_SheetDeactivate";
    CEngine& engine = CEngine::Instance();
    // Asked before the book is locked and a context built, so a book without the handler drops out
    // early.
    if (!engine.FindProcedure(&book, procedure))
        return;
    const auto held = SpreadsheetExtractors::LockBook(&book);
    CCallContext context(&book);
    _st_variant sheetValue;
    sheetValue.SetObject(sheet, true);
    static const std::u16string label = u"Sh";
    CArguments arguments;
    // The argument is passed by address with its name, so both the value and the label must live
    // until CallMacro returns.
    arguments.Add(&sheetValue, &label);
    _st_variant result;
    engine.CallMacro(context, procedure, arguments, result);
}

// Returns true only when the handler asked to cancel. With events held off or the code shut no
// handler runs, and the close is not stopped.
bool RunBeforeClose(Spreadsheet::Book& book)
{
    CEngine& engine = CEngine::Instance();
    if (!engine.eventsEnabled || !CBookVba::CodeAllowedIn(&book))
        return false;
    const auto held = SpreadsheetExtractors::LockBook(&book);
    CBeforeCloseContext context(&book);
    engine.RunMacroInContext(u"Workbook_BeforeClose", context, true);
    return context.Cancelled();
}

// While the handler runs, m_inBeforeClose tells InvokeBookMember that a Close of this book belongs
// to the close under way. A handler's Cancel = True is overruled if m_closeAskedInHandler was set
// in the meantime.
bool CBookVba::AskBeforeClose(Spreadsheet::Book& book)
{
    m_inBeforeClose = true;
    m_closeAskedInHandler = false;
    // Clears the flag on every way out, an exception included. Left set, it would make later Close
    // calls skip the wait for a safe point.
    struct Ran {
        bool& running;
        ~Ran() { running = false; }
    } ran{m_inBeforeClose};
    const bool cancelled = RunBeforeClose(book);
    return cancelled && !m_closeAskedInHandler;
}

void ReleaseBookVbaState(Spreadsheet::Book& book)
{
    // The book's forms go with it, its code running or not: a modal one's
    // Show returns to the macro that showed it, which stands on a closed
    // book now.
    const auto& forms = book.GetProject().Forms();
    // References to the forms are collected first, so hiding one cannot disturb the walk or free
    // another still to be hidden.
    std::vector<Spreadsheet::SharedPtr<Spreadsheet::Vba::Form>> shown;
    for (unsigned i = 0; i < forms.Count(); ++i)
        shown.push_back(forms.Item(i));
    for (const auto& form : shown)
        if (form)
            form->Hide();
    // Running code may stand on the scopes (a macro closing its own book):
    // they stay then, and the book with them.
    if (CEngine::Instance().CurrentContext())
        return;
    Spreadsheet::Application& application = Spreadsheet::Application::Instance();
    // The earlier setting is put back afterwards, not simply true, as a macro may have turned
    // screen updating off itself.
    const bool screenUpdating = application.ScreenUpdating();
    application.SetScreenUpdating(false);
    ResetProject(book.GetProject());
    application.SetScreenUpdating(screenUpdating);
}

// ---- Workbooks

const void* CBooks::Cast(unsigned typeId) const
{
    // The cast to CVbObject comes before the pointer loses its type: a base class may sit at
    // another address than the whole object, and the caller will read the untyped pointer as a
    // CVbObject.
    return typeId == Spreadsheet::Cast::TypeIdOf<CVbObject>() ? static_cast<const CVbObject*>(this) : nullptr;
}

void* CBooks::Cast(unsigned typeId)
{
    return typeId == Spreadsheet::Cast::TypeIdOf<CVbObject>() ? static_cast<CVbObject*>(this) : nullptr;
}

bool CBooks::Invoke(const std::u16string& name, const CArguments& arguments, _st_variant& result)
{
    result.Clear();
    Spreadsheet::Application& application = Spreadsheet::Application::Instance();
    const Spreadsheet::Books& books = application.GetBooks();
    if (BookMemberIs(name, u"Item")) {
        if (arguments.Count() != 1)
            return RaiseMemberError(u"Workbooks::Item: Wrong number of arguments"), true;
        const _st_variant value = ResolveValue(arguments.Value(0), true);
        if (value.IsNumber()) {
            const double index = std::trunc(value.ToDouble());
            if (!(index >= 0 && index < books.Count()))
                return RaiseMemberError(u"Workbooks::Item: Invalid index"), true;
            result.SetObject(books.Item(static_cast<unsigned>(index)).Get(), true);
        } else if (value.IsString()) {
            Spreadsheet::Book* book = SpreadsheetExtractors::FindBook(value.GetString());
            if (!book)
                return RaiseMemberError(u"Workbooks::Item: Invalid name"), true;
            result.SetObject(book, true);
        }
        return true;
    }
    if (BookMemberIs(name, u"Open")) {
        static const std::vector<std::u16string> names{
            u"filename",  u"updatelinks", u"readonly", u"format",    u"password",
            u"writerespassword", u"ignorereadonlyrecommended", u"origin", u"delimiter", u"editable",
            u"notify",    u"converter",   u"addtomru", u"local",     u"corruptload"};
        std::vector<_st_variant*> slots;
        arguments.MapByName(names, slots);
        // The slots follow the order of names, so the file name is slots[0], whether or not the
        // other arguments were given.
        const std::u16string path = ToString(slots[0]);
        if (path.empty())
            return RaiseMemberError(u"Workbooks::Open: Invalid file name"), true;
        Spreadsheet::Book* book = nullptr;
        {
            // The inner block limits the hold to the opening itself: events are back at their
            // earlier setting before the result is stored or an error raised.
            const CEventsHeldOff held;
            book = application.OpenBookWithCodeShut(path);
        }
        if (!book)
            return RaiseMemberError(u"Workbooks::Open: Failed to open workbook '" + path + u"'"), true;
        result.SetObject(book, true);
        return true;
    }
    return false;
}

std::unique_ptr<Enumerator::CObject> CBooks::Enumerator()
{
    // The open books as they are when the loop starts, passing over those
    // closed since.
    class CBookWalk : public Enumerator::CObject {
    public:
        CBookWalk()
        {
            const Spreadsheet::Books& books = Spreadsheet::Application::Instance().GetBooks();
            for (unsigned i = 0; i < books.Count(); ++i)
                if (books.Item(i))
                    m_books.push_back(books.Item(i));
        }
        bool Next(_st_variant& element) override
        {
            // A book the body has closed since is passed over.
            const Spreadsheet::Books& books = Spreadsheet::Application::Instance().GetBooks();
            while (m_next < m_books.size()) {
                // The place moves on before the book is tested, so a closed one is not met again.
                // The list's own reference keeps a closed book's address from being reused, so the
                // search cannot mistake a newer book for it.
                Spreadsheet::Book* book = m_books[m_next++].Get();
                if (books.IndexOf(book) == Utils::Invalid<unsigned>)
                    continue;
                element.SetObject(book, true);
                return true;
            }
            return false;
        }
        // Goes back to the start of the same list; books opened since the walk was made are not
        // added.
        void Reset() override { m_next = 0; }

    private:
        std::vector<Spreadsheet::SharedPtr<Spreadsheet::Book>> m_books;
        std::size_t m_next = 0;
    };
    return std::make_unique<CBookWalk>();
}

bool CBooks::GetProperty(const std::u16string& name, _st_variant& result)
{
    if (BookMemberIs(name, u"TypeName")) {
        result = std::u16string(u"Workbooks");
        return true;
    }
    return CVbObject::GetProperty(name, result);
}

} // namespace VBE
