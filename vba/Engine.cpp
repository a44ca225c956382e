#include "vba/Engine.h"

#include "vba/CheckPacer.h"

#include "vba/Files.h"
#include "vba/Interpreter.h"
#include "vba/Operators.h"

#include "foundation/Assert.h"
#include "foundation/CharCase.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Sheet.h"
#include "model/vba/Project.h"

#include <algorithm>
#include <new>
#include <utility>

namespace VBE {

namespace vba_engine_detail {
std::shared_ptr<CEngine>& Registered()
{
    static std::shared_ptr<CEngine> engine;
    return engine;
}

// A typed scalar starts from its type's empty value.
_st_variant InitialValue(const CVariable& variable)
{
    if (variable.isArray)
        return variable.value;
    _st_variant empty = EmptyValueOf(variable.typeCode);
    return empty.IsEmpty() ? variable.value : empty;
}
} // namespace vba_engine_detail

std::u16string NumberText(std::uint32_t number)
{
    const std::string digits = std::to_string(static_cast<std::int32_t>(number));
    return std::u16string(digits.begin(), digits.end());
}

// ---- Call contexts ----

void CLocals::Own(std::size_t count)
{
    m_owned.clear();
    m_owned.resize(count);
    m_data = m_owned.data();
    m_size = count;
}

_st_variant* CFrameStack::PushIntoNewBlock(std::size_t count)
{
    if (count == 0)
        return nullptr;
    // Blocks past the current one hold no frame; a frame never spans two.
    if (m_blocks.empty() || m_blocks[m_current].size - m_blocks[m_current].used < count) {
        const std::size_t next = m_blocks.empty() ? 0 : m_current + 1;
        if (next == m_blocks.size() || m_blocks[next].size < count) {
            Block block;
            block.size = std::max<std::size_t>(count, 4096);
            block.slots = std::make_unique<_st_variant[]>(block.size);
            if (next == m_blocks.size())
                m_blocks.push_back(std::move(block));
            else
                m_blocks[next] = std::move(block);
        }
        m_current = next;
    }
    Block& block = m_blocks[m_current];
    _st_variant* frame = block.slots.get() + block.used;
    block.used += count;
    return frame;
}

CCallContext::CCallContext(const CCallContext& other)
    : scope(other.scope), book(other.book), members(other.members), m_heldScope(other.m_heldScope)
{
    locals.Own(other.locals.size());
    for (std::size_t i = 0; i < other.locals.size(); ++i) {
        if (other.locals[i].IsAlias())
            locals[i].SetIndirect(const_cast<_st_variant&>(other.locals[i]));
        else
            locals[i] = other.locals[i];
    }
}

void CCallContext::InitLocals(const std::shared_ptr<CVariableContainer>& newScope)
{
    m_heldScope = newScope;
    scope = newScope.get();
    locals.Own(0);
    if (!scope)
        return;
    locals.Own(scope->Count());
    for (std::uint32_t i = 0; i < scope->Count(); ++i) {
        CVariable* variable = scope->Get(i);
        if (variable->perCall)
            locals[i] = variable->isConstant ? variable->value : vba_engine_detail::InitialValue(*variable);
        else
            locals[i].SetIndirect(variable->value);
    }
}

_st_variant* CCallContext::Local(const std::u16string& upperName)
{
    if (!scope)
        return nullptr;
    const std::uint32_t index = scope->Find(upperName);
    if (index >= locals.size())
        return nullptr;
    // A shared name the call did not set up (its code never names it) is
    // reached at the variable itself, where the slot would have led.
    if (!locals[index].IsAlias() && !scope->InFrame(index))
        return &scope->At(index)->value;
    return &locals[index];
}

CContextScope::CContextScope(CCallContext& context) : m_engine(CEngine::Instance()), m_context(context)
{
    m_engine.PushContext(context);
}

void CContextScope::Mismatch()
{
    if (std::uncaught_exceptions() == 0)
        throw CAssertException(u"Invalid current context object");
}

COnErrorStateSaver::COnErrorStateSaver() : m_saved(CEngine::Instance().OnErrorState()) {}

COnErrorStateSaver::~COnErrorStateSaver() { CEngine::Instance().OnErrorState() = m_saved; }

// ---- Engine ----

struct CEngine::CInterruptWatch {
    CInterruptWatch(std::function<bool()> check, std::atomic<std::uint64_t>& due)
        : check(std::move(check)), pacer(due, CheckInterval)
    {
    }
    std::function<bool()> check;
    CCheckPacer pacer;
};

CEngine::CEngine() { InstallConditionEvaluator(); }
CEngine::~CEngine() = default;

CCallContext& CEngine::MakeLevelContext(unsigned level)
{
    if (m_levelContexts.size() <= level)
        m_levelContexts.resize(level + 1);
    m_levelContexts[level] = std::make_unique<CCallContext>(nullptr);
    return *m_levelContexts[level];
}

CEngine& CEngine::MakeInstance()
{
    auto& engine = vba_engine_detail::Registered();
    if (!engine)
        engine = std::make_shared<CEngine>();
    s_current = engine.get();
    return *engine;
}

void CEngine::SetInstance(std::shared_ptr<CEngine> engine)
{
    // Set first: code the old engine runs while it goes sees the new one.
    s_current = engine.get();
    vba_engine_detail::Registered() = std::move(engine);
}

void CEngine::SetHost(CHost* host)
{
    m_host = host ? host : &m_defaultHost;
    CodeStateChanged();
}

Spreadsheet::SharedPtr<Spreadsheet::Object> CEngine::CreateObject(const std::u16string& className)
{
    CCallContext* context = CurrentContext();
    // The VBA library's own classes may be named with their library.
    constexpr std::u16string_view library = u"VBA.";
    if (className.size() > library.size() && Utils::EqualsNoCase(std::u16string_view(className).substr(0, 4), library))
        return m_host->CreateObject(className.substr(library.size()), context ? context->book : nullptr);
    return m_host->CreateObject(className, context ? context->book : nullptr);
}

void CEngine::NoContextToPop() { throw CAssertException(u"Context doesn't exist"); }

bool CEngine::LeaveMismatchedLevel() noexcept
{
    if (!m_functions.empty())
        m_functions.pop_back();
    if (!m_contexts.empty()) {
        m_contexts.pop_back();
        m_top = m_contexts.empty() ? nullptr : m_contexts.back();
    }
    return false;
}

void CEngine::MakeLightLevels()
{
    std::size_t count = 0;
    for (const CLightLevel* level = m_light; level; level = level->below)
        ++count;
    // Room first: nothing below can fail once a level is on the lists.
    if (m_functions.capacity() - m_functions.size() < count)
        m_functions.reserve(m_functions.size() + count);
    if (m_contexts.capacity() - m_contexts.size() < count)
        m_contexts.reserve(m_contexts.size() + count);
    // The links turned to run outermost first; a made level needs none.
    CLightLevel* outer = nullptr;
    for (CLightLevel* level = m_light; level;) {
        CLightLevel* below = level->below;
        level->below = outer;
        outer = level;
        level = below;
    }
    m_light = nullptr;
    for (CLightLevel* level = outer; level; level = level->below) {
        CCallContext& context = *level->context;
        context.SetUpLevel(level->book, level->procedure->scope.get(), level->frame, level->count, level->members);
        m_functions.push_back(level->procedure);
        m_contexts.push_back(&context);
        m_top = &context;
        level->made = true;
    }
}

void CEngine::NoFunctionToPop() { throw CAssertException(u"Call stack should not be empty"); }

_st_variant* CEngine::GetLocal(const std::u16string& upperName) const
{
    CCallContext* context = CurrentContext();
    return context ? context->Local(upperName) : nullptr;
}

_st_variant* CEngine::GetLocal(std::uint32_t index) const
{
    CCallContext* context = CurrentContext();
    if (!context || index == InvalidIndex || index >= context->locals.size())
        return nullptr;
    return &context->locals[index];
}

CVariable* CEngine::GetVariable(std::uint32_t index) const
{
    CCallContext* context = CurrentContext();
    if (!context || !context->scope || index == InvalidIndex)
        return nullptr;
    return context->scope->Get(index);
}

void CEngine::SetLastError(const Spreadsheet::Vba::Error* error)
{
    if (error) {
        m_lastError = std::make_shared<Spreadsheet::Vba::Error>(*error);
        ++m_errorsRecorded;
    } else
        m_lastError.reset();
}

void CEngine::RaiseError(const std::u16string& message, const CNode* node, std::int32_t number)
{
    Spreadsheet::Vba::Error error;
    if (m_light)
        MakeLightLevels();
    for (auto function = m_functions.rbegin(); function != m_functions.rend(); ++function)
        error.callStack.push_back((*function)->name);
    const CCallContext* context = CurrentContext();
    // The statement being run, as the user wrote it; the failing node when
    // no statement runs.
    const CNode* shown = context && context->currentStatement ? context->currentStatement : node;
    std::u16string text = shown ? Interpreter::Render(*shown) : std::u16string();
    error.statement.push_back(text.empty() ? u"[Not available]" : text);
    error.message = message;
    error.number = number;
    ThrowError(error);
}

void CEngine::ThrowError(const Spreadsheet::Vba::Error& error)
{
    SetLastError(&error);
    if (m_onError.mode != 0)
        throw error;
    if (!m_onError.label.empty())
        throw CExceptionGoTo{m_onError.label, true};
}

CFile& CEngine::GetFile(std::uint32_t number)
{
    if (m_files.size() <= number)
        m_files.resize(number + 1);
    if (!m_files[number])
        m_files[number] = std::make_unique<CFile>();
    return *m_files[number];
}

void CEngine::CloseFile(std::uint32_t number)
{
    if (number < m_files.size())
        m_files[number].reset();
}

std::uint32_t CEngine::FreeFile() const
{
    for (std::uint32_t number = MinFileNumber; number <= MaxFileNumber; ++number)
        if (number >= m_files.size() || !m_files[number] || !m_files[number]->IsOpen())
            return number;
    return 0;
}

std::u16string MacrosDisabledMessage(const Spreadsheet::Book& book)
{
    return u"The macros of '" + book.Name() + u"' are disabled: it was opened without letting its code run.";
}

std::u16string CEngine::RefusalMessage(const Spreadsheet::Book& book) const
{
    if (m_host->ClosesBook(book))
        return u"The workbook '" + book.Name() + u"' is being closed: its macros do not run.";
    return MacrosDisabledMessage(book);
}

std::u16string CEngine::MissingMacroMessage(Spreadsheet::Book* book, const std::u16string& name) const
{
    // A book whose code may not run keeps its macros: say why none runs.
    const Spreadsheet::Book* owner = MacroBook(book, SplitMacroName(name));
    if (owner && !m_host->RunsCodeOf(*owner))
        return RefusalMessage(*owner);
    return u"Macro '" + name + u"' not found.";
}

std::uint64_t CEngine::NextCheck() const
{
    if (m_asked.Any())
        return 0;
    return m_stepBudget != 0 ? std::max(m_stepBudget + 1, m_steps + 1) : UINT64_MAX;
}

void CEngine::CheckSteps()
{
    if (m_stepBudget != 0 && m_steps > m_stepBudget)
        throw CInterrupt();
    // The pacer may set the due step again meanwhile: a tick is lost at most.
    m_nextCheck.store(NextCheck(), std::memory_order_relaxed);
    // A Quit of code called by running code ends that code too, as does a
    // close of the running code's book.
    if (m_asked.quit || m_asked.end)
        throw Exceptions::CQuit();
    if (!m_asked.stop && m_watch && m_watch->check())
        RequestStop();
    // Asked for again at every step until the run ends: code that catches
    // everything (a terminating class, a cell function) cannot keep it going.
    if (m_asked.stop)
        throw CInterrupt();
}

void CEngine::EndAsAsked()
{
    if (m_asked.quit || m_asked.end)
        throw Exceptions::CQuit();
    throw CInterrupt();
}

void CEngine::RequestStop()
{
    m_asked.stop = true;
    m_nextCheck.store(0, std::memory_order_relaxed);
    // Asked while no code runs (the stop keys read just before a box or a
    // file dialog of the program's own): no run's end will ask for its
    // release, so it is asked now.
    AskStopReleaseOnceIdle();
}

void CEngine::AskStopReleaseOnceIdle()
{
    // Held with no release asked, the stop would stop the next macro the
    // user starts and keep a timed procedure waiting for good. One release
    // waits at a time: the runs a held stop ends meanwhile need no other.
    if (!m_whenIdle || !m_asked.stop || m_stopReleaseAsked || CurrentContext())
        return;
    m_stopReleaseAsked = true;
    m_whenIdle([this] {
        m_stopReleaseAsked = false;
        ReleaseStop();
    });
}

void CEngine::SetInterruptCheck(std::function<bool()> check)
{
    m_watch.reset();
    if (check)
        m_watch = std::make_unique<CInterruptWatch>(std::move(check), m_nextCheck);
}

void CEngine::BeginOutermostRun()
{
    // A stop held for the user's action stops this run too.
    if (!m_whenIdle)
        m_asked.stop = false;
    m_asked.quit = false;
    m_asked.end = false;
    m_nextCheck.store(NextCheck(), std::memory_order_relaxed);
    if (m_watch)
        m_watch->pacer.Began();
}

COutermostRun::COutermostRun(CEngine& engine) : m_engine(engine), m_outermost(!engine.CurrentContext())
{
    if (m_outermost)
        engine.BeginOutermostRun();
}

COutermostRun::~COutermostRun()
{
    if (!m_outermost)
        return;
    if (m_engine.m_watch)
        m_engine.m_watch->pacer.Ended();
    // Every way into code ends here, whatever caught the stop on the way (a
    // Class_Terminate let go outside any macro, a module's declarations
    // evaluated at open): a stop held now is let go once the program is idle.
    m_engine.AskStopReleaseOnceIdle();
}

void CEngine::Report(const Spreadsheet::Vba::Error& error) { Spreadsheet::Application::Instance().ReportError(error); }

void CEngine::EndOutermostFailure(const COnErrorState& saved)
{
    // Called from a catch block: errors are reported, Quit closes the books,
    // internal failures and a lack of memory are shown; nothing goes on to
    // the caller, which is no code.
    try {
        throw;
    } catch (const Spreadsheet::Vba::Error& error) {
        if (saved.mode != 0)
            Report(error);
    } catch (const CInterrupt&) {
        EndStoppedEntry();
    } catch (const CChangeFromCell&) {
        // A cell's call runs around this entry (Application.Run from a
        // function): that call ends with it.
        if (CellCallRunning())
            throw;
    } catch (const Exceptions::CQuit&) {
        // Code still running around this entry (a macro that showed a form,
        // closed a book or changed a cell) ends first, at its next step or
        // when it returns; the books close when the outermost run ends.
        if (!m_asked.end)
            m_asked.quit = true;
        m_nextCheck.store(0, std::memory_order_relaxed);
        FinishOutermostRun();
    } catch (const CAssertException& failure) {
        Spreadsheet::Application::Instance().MsgBox(failure.Message(), 0);
    } catch (const std::bad_alloc&) {
        Spreadsheet::Vba::Error error;
        error.message = u"Out of memory";
        error.number = 7;
        Report(error);
    } catch (...) {
        // A jump or an exit that found no block of its own (a C++ exception
        // of an object among them) ends the run.
    }
}

void CEngine::EndStoppedEntry()
{
    // Code still running around this entry (an event's) stops too and
    // reports it once, when the outermost run ends.
    if (CurrentContext())
        return;
    if (m_whenIdle && m_asked.stop) {
        m_stopReportDue = true;
        return;
    }
    Spreadsheet::Vba::Error error;
    error.message = u"User interrupt occurred";
    error.number = 18;
    Report(error);
}

void CEngine::SetWhenIdle(std::function<void(std::function<void()>)> whenIdle)
{
    m_whenIdle = std::move(whenIdle);
    // The release the earlier owner was to run went with it.
    m_stopReleaseAsked = false;
    if (!CurrentContext()) {
        m_asked.stop = false;
        m_stopReportDue = false;
        m_nextCheck.store(NextCheck(), std::memory_order_relaxed);
    }
}

void CEngine::ReleaseStop()
{
    // Called inside running code (a check let the windows have their
    // events): that code's outermost end asks again.
    if (CurrentContext())
        return;
    m_asked.stop = false;
    m_nextCheck.store(NextCheck(), std::memory_order_relaxed);
    if (std::exchange(m_stopReportDue, false) && Spreadsheet::Application::Existing())
        EndStoppedEntry();
}

void CEngine::FinishOutermostRun()
{
    if (CurrentContext())
        return;
    AskStopReleaseOnceIdle();
    m_asked.end = false;
    Spreadsheet::Application* application = Spreadsheet::Application::Existing();
    if (m_asked.quit && !m_quitting) {
        m_asked.quit = false;
        // The books close at the safe point: the operation that ran the
        // code (a view's selection, the open command) still holds them.
        if (application)
            application->Defer([this] { CloseAllBooks(); });
    }
    m_nextCheck.store(NextCheck(), std::memory_order_relaxed);
    if (application)
        application->UseEnded();
}

void CEngine::CloseAllBooks()
{
    Spreadsheet::Application* application = Spreadsheet::Application::Existing();
    if (!application || m_quitting)
        return;
    // Each book closes once, the last opened first, each asking its own
    // questions; one that refuses (Cancel, or its save question cancelled)
    // stays open with those opened before it. A Quit asked meanwhile (by a
    // Workbook_BeforeClose) joins this one.
    m_quitting = true;
    struct Quitting {
        bool& flag;
        ~Quitting() { flag = false; }
    } quitting{m_quitting};
    std::vector<Spreadsheet::SharedPtr<Spreadsheet::Book>> open;
    const Spreadsheet::Books& books = application->GetBooks();
    for (unsigned i = 0; i < books.Count(); ++i)
        if (auto book = books.Item(i))
            open.push_back(book);
    for (auto book = open.rbegin(); book != open.rend(); ++book)
        if (books.IndexOf(book->Get()) != Utils::Invalid<unsigned> && !(*book)->Close())
            break;
    m_asked.quit = false;
}

void CEngine::EndRunningCode()
{
    if (!m_top && !m_light)
        return;
    m_asked.end = true;
    m_nextCheck.store(0, std::memory_order_relaxed);
}

bool CEngine::RunsCodeOf(const Spreadsheet::Book& book) const
{
    const std::vector<Nodes::CFunction*>& functions = Functions();
    for (const CCallContext* context : m_contexts)
        if (context && context->book == &book)
            return true;
    for (const Nodes::CFunction* function : functions)
        if (const CModuleImpl* module = function ? ModuleOf(*function) : nullptr; module && module->Book() == &book)
            return true;
    return false;
}

bool CEngine::RunsCodeOfSheet(const Spreadsheet::Sheet& sheet) const
{
    const Spreadsheet::Book* book = sheet.GetBook();
    if (!book || sheet.CodeName().empty())
        return false;
    for (const Nodes::CFunction* function : Functions()) {
        const CModuleImpl* module = function ? ModuleOf(*function) : nullptr;
        if (module && module->Book() == book && Utils::EqualsNoCase(module->ModuleName(), sheet.CodeName()))
            return true;
    }
    return false;
}

// ---- Running by name ----

void CEngine::RunMacro(const std::u16string& name, Spreadsheet::Book* book, bool quiet)
{
    if (!enabled)
        return;
    CCallContext context(book);
    RunMacroInContext(name, context, quiet);
}

void CEngine::RunMacroInContext(const std::u16string& name, CCallContext& context, bool quiet)
{
    if (!enabled)
        return;
    const COnErrorState saved = m_onError;
    try {
        COnErrorStateSaver saver;
        if (Nodes::CFunction* procedure = FindProcedure(context.book, name)) {
            Spreadsheet::Application& application = Spreadsheet::Application::Instance();
            const bool screenUpdating = application.ScreenUpdating();
            application.SetScreenUpdating(false);
            struct Restore {
                Spreadsheet::Application& application;
                bool on;
                ~Restore() { application.SetScreenUpdating(on); }
            } restore{application, screenUpdating};
            _st_variant result;
            RunProcedure(*procedure, context, result);
        } else if (!quiet) {
            RaiseError(MissingMacroMessage(context.book, name), nullptr, 95);
        }
    } catch (...) {
        EndOutermostFailure(saved);
    }
    FinishOutermostRun();
}

void CEngine::CallMacro(CCallContext& context, const std::u16string& name, const CArguments& arguments,
                        _st_variant& result)
{
    Nodes::CFunction* procedure = FindProcedure(context.book, name);
    if (!procedure)
        return;
    // As the outermost entry nothing may leave: errors are reported, Quit
    // closes the books, internal failures are shown.
    const COnErrorState saved = m_onError;
    try {
        COnErrorStateSaver saver;
        // Outermost when no code runs: made before the context is pushed.
        const COutermostRun run(*this);
        CContextScope pushed(context);
        CallProcedureWithArguments(*procedure, arguments, result, nullptr);
    } catch (...) {
        EndOutermostFailure(saved);
    }
    FinishOutermostRun();
}

bool CEngine::RefusesObjectOfClosedBook(const Spreadsheet::Object& object, const CNode* node)
{
    if (!m_host->IsOfClosedBook(object))
        return false;
    RaiseError(ClosedBookMessage(), node, ClosedBookError);
    return true;
}

bool CEngine::RefusesCodeOf(const Nodes::CFunction& procedure)
{
    // Code of one project calls only its own project's procedures directly;
    // every way in from elsewhere (another book's code, the program, a cell,
    // an event) comes through the entries below, so one check here keeps an
    // untrusted book's code shut whoever asks for it.
    const CModuleImpl* module = ModuleOf(procedure);
    if (module && module->BookGone()) {
        // Kept past its book (a class instance another book's code holds).
        RaiseError(ClosedBookMessage(), nullptr, ClosedBookError);
        return true;
    }
    const Spreadsheet::Book* book = module ? module->Book() : nullptr;
    if (!book || m_host->RunsCodeOf(*book))
        return false;
    RaiseError(RefusalMessage(*book), nullptr, 95);
    return true;
}

void CEngine::RunProcedure(Nodes::CFunction& procedure, CCallContext& context, _st_variant& result)
{
    if (RefusesCodeOf(procedure))
        return;
    const COutermostRun run(*this);
    context.InitLocals(procedure.scope);
    Interpreter::RunCall(procedure, context, nullptr, result, true, false);
}

void CEngine::CallProcedureWithArguments(Nodes::CFunction& procedure, const CArguments& arguments,
                                         _st_variant& result, CCallContext* context, bool byName)
{
    if (RefusesCodeOf(procedure))
        return;
    const COutermostRun run(*this);
    CCallContext* current = context ? context : CurrentContext();
    CCallContext callContext = current ? CCallContext(*current) : CCallContext(nullptr);
    if (!context)
        callContext.InitLocals(procedure.scope);
    // By name, a named argument goes to the parameter of its name as in a
    // call of a module's procedure: a name the procedure has not, or a
    // parameter given twice, raises 448. The others go by position.
    const std::size_t parameterCount = procedure.parameters.size();
    std::vector<Interpreter::Argument> values(std::max(arguments.Count(), parameterCount));
    std::vector<bool> given(values.size());
    for (Interpreter::Argument& value : values)
        value.omitted = true;
    for (std::size_t i = 0; i < arguments.Count(); ++i) {
        const CArguments::Entry& entry = arguments.At(i);
        std::size_t position = i;
        if (byName && entry.name && !entry.name->empty()) {
            position = Interpreter::ParameterPosition(procedure, *entry.name);
            if (position >= parameterCount || given[position]) {
                RaiseError(u"Named argument '" + *entry.name + u"' not found", nullptr, 448);
                return;
            }
        }
        given[position] = true;
        if (_st_variant* value = entry.value; value && value->IsAlias()) {
            values[position].value.SetIndirect(*value); // a variable passed: ByRef reaches it
            values[position].omitted = false;
        } else if (value) {
            values[position].value = *value; // a copy
            values[position].omitted = false;
        }
    }
    Interpreter::RunCall(procedure, callContext, &values, result, true, true);
}

void CEngine::CallProcedureWithValues(Nodes::CFunction& procedure, Spreadsheet::Book* book,
                                      const std::vector<_st_variant>& values, _st_variant& result)
{
    if (RefusesCodeOf(procedure))
        return;
    const COutermostRun run(*this);
    CCallContext context(book);
    context.InitLocals(procedure.scope);
    std::vector<Interpreter::Argument> arguments(values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        arguments[i].value = values[i];
    Interpreter::RunCall(procedure, context, &arguments, result, false, true);
}

// ---- Finding procedures ----

MacroName SplitMacroName(std::u16string_view text)
{
    MacroName name;
    std::u16string_view rest = text;
    // A quoted book name may hold a '!' of its own.
    size_t bang = 0;
    if (!text.empty() && text.front() == u'\'') {
        while ((bang = text.find(u'\'', bang + 1)) != std::u16string_view::npos && bang + 1 < text.size() &&
               text[bang + 1] == u'\'')
            ++bang;
        bang = bang != std::u16string_view::npos && bang + 1 < text.size() && text[bang + 1] == u'!'
                   ? bang + 1
                   : text.find(u'!');
    } else {
        bang = text.find(u'!');
    }
    if (bang != std::u16string_view::npos) {
        std::u16string_view book = text.substr(0, bang);
        // 'My Book.xlsm'!Proc: a quote inside is written twice.
        std::u16string unquoted;
        if (book.size() >= 2 && book.front() == u'\'' && book.back() == u'\'') {
            for (size_t k = 1; k + 1 < book.size(); ++k) {
                unquoted += book[k];
                if (book[k] == u'\'' && book[k + 1] == u'\'')
                    ++k;
            }
            book = unquoted;
        }
        if (!book.empty() && book.front() == u'[')
            book.remove_prefix(1);
        if (!book.empty() && book.back() == u']')
            book.remove_suffix(1);
        name.book = book;
        rest = text.substr(bang + 1);
    }
    if (const auto dot = rest.find(u'.'); dot != std::u16string_view::npos &&
                                          Utils::EqualsNoCase(rest.substr(0, dot), u"_xludf"))
        rest = rest.substr(dot + 1);
    if (const auto dot = rest.find(u'.'); dot != std::u16string_view::npos) {
        name.module = rest.substr(0, dot);
        name.procedure = rest.substr(dot + 1);
    } else {
        name.procedure = rest;
    }
    return name;
}

Nodes::CFunction* FindProcedureInModule(std::u16string_view name, const CModuleImpl& module, unsigned kinds)
{
    if (name.empty())
        return nullptr;
    for (const auto& child : module.Root().Children()) {
        auto* function = NodeAs<Nodes::CFunction>(child.get());
        if (!function || !Utils::EqualsNoCase(function->name, name))
            continue;
        unsigned kind = KindRegular;
        if (NodeAs<Nodes::CImportedFunction>(function))
            kind = KindImported;
        else if (NodeAs<Nodes::CPropertyGet>(function))
            kind = KindPropertyGet;
        else if (NodeAs<Nodes::CPropertyLet>(function))
            kind = KindPropertyLet;
        else if (NodeAs<Nodes::CPropertySet>(function))
            kind = KindPropertySet;
        if (kinds & kind)
            return function;
    }
    return nullptr;
}

bool PropertyStoreTakes(const Nodes::CFunction& procedure, std::size_t indexes)
{
    if (procedure.parameters.empty())
        return false;
    const std::size_t slots = procedure.parameters.size() - 1;
    if (indexes > slots)
        return false;
    for (std::size_t i = indexes; i < slots; ++i)
        if (!procedure.parameters[i] || !procedure.parameters[i]->isOptional)
            return false;
    return true;
}

Spreadsheet::SharedPtr<Spreadsheet::Vba::Module> FindClassModule(const Spreadsheet::Vba::Project& project,
                                                                std::u16string_view name)
{
    const auto& modules = project.Modules();
    for (unsigned i = 0; i < modules.Count(); ++i) {
        auto module = modules.Item(i);
        const auto* objectModule = Spreadsheet::Cast::To<Spreadsheet::Vba::ObjectModule>(module.Get());
        if (objectModule && !objectModule->Owner() && Utils::EqualsNoCase(module->Name(), name))
            return module;
    }
    return nullptr;
}

std::pair<Nodes::CFunction*, CModuleImpl*> FindProcedureInProject(std::u16string_view name,
                                                                 const Spreadsheet::Vba::Project& project)
{
    const auto& modules = project.Modules();
    for (unsigned i = 0; i < modules.Count(); ++i) {
        auto module = modules.Item(i);
        auto* impl = Spreadsheet::Cast::To<CModuleImpl>(module.Get());
        if (!impl)
            continue;
        if (Nodes::CFunction* function = FindProcedureInModule(name, *impl, KindRegular | KindImported))
            return {function, impl};
    }
    return {nullptr, nullptr};
}

Spreadsheet::Book* CEngine::MacroBook(Spreadsheet::Book* book, const MacroName& name)
{
    if (name.book.empty() || name.book == u"0")
        return book;
    const Spreadsheet::Books& books = Spreadsheet::Application::Instance().GetBooks();
    for (unsigned i = 0; i < books.Count(); ++i) {
        auto candidate = books.Item(i);
        if (!candidate)
            continue;
        // The name the book shows (Workbook.Name, the title of the
        // program's own book) or the name of its file, with or without the
        // extension.
        const auto wantedDot = name.book.rfind(u'.');
        const std::u16string_view wantedStem =
            std::u16string_view(name.book).substr(0, wantedDot == std::u16string::npos ? name.book.size() : wantedDot);
        for (const std::u16string* bookName : {&candidate->Name(), &candidate->PlainName()}) {
            const auto dot = bookName->rfind(u'.');
            if (Utils::EqualsNoCase(*bookName, name.book) || Utils::EqualsNoCase(*bookName, wantedStem) ||
                (dot != std::u16string::npos && Utils::EqualsNoCase(bookName->substr(0, dot), name.book)))
                return candidate.Get();
        }
    }
    return nullptr;
}

Nodes::CFunction* CEngine::FindProcedure(Spreadsheet::Book* book, std::u16string_view qualifiedName) const
{
    const MacroName name = SplitMacroName(qualifiedName);
    book = MacroBook(book, name);
    if (!book || !m_host->RunsCodeOf(*book))
        return nullptr;
    const Spreadsheet::Vba::Project& project = book->GetProject();
    if (name.module.empty())
        return FindProcedureInProject(name.procedure, project).first;
    const auto& modules = project.Modules();
    for (unsigned i = 0; i < modules.Count(); ++i) {
        auto module = modules.Item(i);
        if (!module || !Utils::EqualsNoCase(module->Name(), name.module))
            continue;
        auto* impl = Spreadsheet::Cast::To<CModuleImpl>(module.Get());
        return impl ? FindProcedureInModule(name.procedure, *impl, KindRegular) : nullptr;
    }
    return nullptr;
}

} // namespace VBE
