#pragma once
// The VBA engine: the state of running code (call contexts, the procedures
// being run, the On Error state, the last error) and the entries through
// which the rest of the program runs VBA procedures.

#include "vba/Arguments.h"
#include "vba/ModuleImpl.h"
#include "vba/Nodes.h"
#include "vba/Variables.h"

#include "foundation/Object.h"
#include "foundation/SharedPtr.h"
#include "model/vba/VbaError.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace Spreadsheet {
class Book;
class Object;
class Sheet;
class Window;
namespace Vba {
class Module;
class Project;
} // namespace Vba
} // namespace Spreadsheet

namespace VBE {

class CCheckPacer;
class CFile;

std::u16string NumberText(std::uint32_t number);

// What the object model gives the engine: the global names, the
// application's VBA object and objects made by class name. The default host
// knows none of them.
class CHost {
public:
    virtual ~CHost() = default;
    virtual Spreadsheet::Object* ApplicationObject() { return nullptr; }
    // Whether procedures of the book may be run by name; a book opened from
    // a file by a macro runs none of its code.
    virtual bool RunsCodeOf(const Spreadsheet::Book& /*book*/) { return true; }
    // Whether the book's close was asked for and waits: it runs no code
    // meanwhile (RunsCodeOf says false), for another reason than trust.
    virtual bool ClosesBook(const Spreadsheet::Book& /*book*/) { return false; }
    // Whether the object belongs to a book that was closed (or is gone):
    // such an object takes no member call and no write.
    virtual bool IsOfClosedBook(const Spreadsheet::Object& /*object*/) { return false; }
    // Whether what the object holds is gone: its book closed, or the sheet
    // it stands on deleted. A walk over its members ends, as each would only
    // fail.
    virtual bool HoldsOnlyWhatIsGone(const Spreadsheet::Object& object) { return IsOfClosedBook(object); }
    // Whether calling the member of the object, or writing it, changes
    // cells, rows, columns, sheets, names, books or windows: a function
    // called from a cell may do none of it.
    virtual bool ChangesBook(const Spreadsheet::Object& /*object*/, const std::u16string& /*member*/, bool /*write*/)
    {
        return false;
    }
    // Declares the book's global names (APPLICATION, ERR, sheets, forms ...)
    // into a scope, each holding its object.
    virtual void DeclareGlobals(CModuleImpl& /*module*/, CVariableContainer& /*scope*/, Spreadsheet::Book* /*book*/) {}
    // Declares the names a module's own object brings ("ME", a form's
    // controls, a sheet's shapes), refusing one that is already declared
    // (Declare with error-if-exists).
    virtual void DeclareModuleObjects(CModuleImpl& /*module*/, CVariableContainer& /*scope*/) {}
    // A new object of a user form or class module of the book, a Collection
    // or a Shell.Application; null when the name is unknown.
    virtual Spreadsheet::SharedPtr<Spreadsheet::Object> CreateObject(const std::u16string& /*className*/,
                                                                     Spreadsheet::Book* /*book*/)
    {
        return nullptr;
    }

    // The areas of a range on one sheet of a book.
    struct Areas {
        Spreadsheet::Book* book = nullptr;
        std::uint16_t sheet = 0xFFFF;
        std::vector<_st_range> ranges;
    };
    // What a range object covers: cells, whole rows or whole columns.
    enum class RangeKind { Cells, Rows, Columns };
    // A new range object over the areas; null when the host has none.
    virtual Spreadsheet::SharedPtr<Spreadsheet::Object> MakeRange(RangeKind /*kind*/, const Areas& /*areas*/)
    {
        return nullptr;
    }
    // The areas of a range object; false when the value is no range.
    virtual bool AreasOf(const _st_variant& /*value*/, Areas& /*areas*/) { return false; }
    // A new collection over some sheets of a book.
    virtual Spreadsheet::SharedPtr<Spreadsheet::Object> MakeSheets(Spreadsheet::Book& /*book*/,
                                                                   const std::vector<Spreadsheet::Sheet*>& /*sheets*/)
    {
        return nullptr;
    }
    // The object a window has selected (a shape or an embedded chart), or
    // null.
    virtual Spreadsheet::Object* SelectedObject(Spreadsheet::Window& /*window*/) { return nullptr; }
    // A new ScreenUpdating object, and the shared WorksheetFunction object.
    virtual Spreadsheet::SharedPtr<Spreadsheet::Object> MakeScreenUpdating() { return nullptr; }
    virtual Spreadsheet::Object* WorksheetFunction() { return nullptr; }
    // Whether the object is of the object model's type of that name (Range,
    // Worksheet, Collection...), for Set into a slot declared so; Unknown
    // when the name is none of its types.
    enum class TypeFit { Unknown, Fits, Mismatch };
    virtual TypeFit FitsType(std::u16string_view /*typeName*/, const Spreadsheet::Object& /*object*/)
    {
        return TypeFit::Unknown;
    }
};

struct COnErrorState {
    // 1: no handler; 0 with a label: go to it; 0 without: resume next.
    std::int32_t mode = 1;
    std::u16string label;
};

// GoTo, Resume with a label, or an error under On Error GoTo.
struct CExceptionGoTo {
    std::u16string label;
    bool fromError = false;
};

namespace Nodes {
// Exit Do, For, Function, Property, Sub or While travelling to its block.
struct CExitException {
    std::uint8_t kind = 0;
};
} // namespace Nodes

namespace Exceptions {
// The Application object's Quit.
struct CQuit {};
} // namespace Exceptions

// Resume, Resume Next or Resume label inside a running error handler.
struct CResumeException {
    std::u16string label;
    bool next = false;
};

// Running code stopped by the step budget or by the user; no On Error
// catches it.
struct CInterrupt {};

// A function called from a cell asked for a change of the book: its call
// ends there, whatever its error handling, and the cell shows #VALUE!.
struct CChangeFromCell {};

// What an object of a closed book answers to a member call or a write.
inline constexpr std::int32_t ClosedBookError = -2147221080;
inline std::u16string ClosedBookMessage() { return u"Automation error: the object's workbook was closed"; }

// The variables of one call, by scope index: either held by the context
// itself or a frame on the engine's frame stack.
class CLocals {
public:
    CLocals() = default;
    CLocals(const CLocals&) = delete;
    CLocals& operator=(const CLocals&) = delete;

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    _st_variant& operator[](std::size_t index) { return m_data[index]; }
    const _st_variant& operator[](std::size_t index) const { return m_data[index]; }

    // Holds `count` empty values of its own.
    void Own(std::size_t count);
    // Stands for storage someone else keeps for as long as it is used.
    void View(_st_variant* data, std::size_t count)
    {
        m_owned.clear();
        m_data = data;
        m_size = count;
    }

private:
    std::vector<_st_variant> m_owned;
    _st_variant* m_data = nullptr;
    std::size_t m_size = 0;
};

// The members an object's procedures work on (a class instance's
// variables): the module-level slots of a call the object makes stand for
// them, and so do those of the calls its procedures make to others of their
// module.
class CMemberBinding {
public:
    virtual ~CMemberBinding() = default;
    // The root of the module whose procedures the members belong to.
    virtual const CNode* Module() const = 0;
    // Points the module-level slots of a call's locals, made from that
    // scope, at the members; a local of a member's name keeps its slot.
    virtual void BindMembers(const CVariableContainer& scope, _st_variant* locals, std::size_t count) const = 0;
    // BindMembers for an object that has members: a class of procedures
    // alone costs its calls no binding.
    void Bind(const CVariableContainer& scope, _st_variant* locals, std::size_t count) const
    {
        if (m_hasMembers)
            BindMembers(scope, locals, count);
    }
    // The member variable a read of the item's name without arguments
    // gives, when the instance has one and its module no Sub, Function or
    // Property Get of the name; null for any other read, which the general
    // member call takes.
    virtual const _st_variant* MemberRead(const Nodes::CCall& /*item*/) const { return nullptr; }

protected:
    // Cleared by an object that knows it has none.
    bool m_hasMembers = true;
};

class CCallContext {
public:
    explicit CCallContext(Spreadsheet::Book* book) : book(book) {}
    // Same book and scope; each local stands for the source local's target
    // when that is an alias, else is a copy.
    CCallContext(const CCallContext& other);
    CCallContext& operator=(const CCallContext&) = delete;
    virtual ~CCallContext() = default;
    // After the arguments are bound, before the body runs.
    virtual void OnEnter() {}

    // Locals mirror the scope: per-call variables start from a copy of the
    // stored value (a typed scalar from its type's empty value), the others
    // stand for the variable's own value.
    void InitLocals(const std::shared_ptr<CVariableContainer>& scope);
    _st_variant* Local(const std::u16string& upperName);
    // A level's context, reused, set up for a procedure of that scope
    // running in `frame`: all but the current statement.
    void SetUpLevel(Spreadsheet::Book* levelBook, CVariableContainer* levelScope, _st_variant* frame,
                    std::size_t count, const CMemberBinding* levelMembers)
    {
        book = levelBook;
        scope = levelScope;
        locals.View(frame, count);
        inErrorHandler = false;
        withObjects.clear();
        members = levelMembers;
    }

    // The scope the locals mirror; kept alive by the context when set
    // through InitLocals, else by the procedure being run.
    CVariableContainer* scope = nullptr;
    CLocals locals;
    Spreadsheet::Book* book;
    const CNode* currentStatement = nullptr;
    // An On Error GoTo handler of this call is running (until Resume).
    bool inErrorHandler = false;
    // The objects of the enclosing With blocks, innermost last.
    std::vector<_st_variant> withObjects;
    // The object whose members the module-level slots stand for; null
    // when they stand for the module's own variables.
    const CMemberBinding* members = nullptr;

private:
    std::shared_ptr<CVariableContainer> m_heldScope;
};

// A call between flat bodies enters its level without setting up the
// level's context or putting it and its procedure on the engine's lists:
// it keeps here what that needs, and the engine makes the levels so kept,
// outermost first, the first time anything reads the current context or
// the lists (an error, a statement or built-in the tree runs, a book
// closing, the running procedures). Until then only the context's current
// statement is kept up, where the body writes it.
struct CLightLevel {
    // The level's context (its current statement is kept up from the start).
    CCallContext* context = nullptr;
    Nodes::CFunction* procedure = nullptr;
    Spreadsheet::Book* book = nullptr;
    _st_variant* frame = nullptr;
    std::size_t count = 0;
    const CMemberBinding* members = nullptr;
    // The next level down not made yet, or null.
    CLightLevel* below = nullptr;
    // Its context is set up and on the lists.
    bool made = false;
};

// The locals of the procedures being run, innermost last, in blocks that
// never move: arguments passed by reference are aliases into them. Calls
// take and give back frames in stack order, so a call allocates nothing
// once the blocks have grown to the deepest recursion.
class CFrameStack {
public:
    CFrameStack() = default;
    CFrameStack(const CFrameStack&) = delete;
    CFrameStack& operator=(const CFrameStack&) = delete;

    // `count` empty values that are no aliases.
    _st_variant* Push(std::size_t count)
    {
        if (count != 0 && !m_blocks.empty() && m_blocks[m_current].size - m_blocks[m_current].used >= count) {
            Block& block = m_blocks[m_current];
            _st_variant* frame = block.slots.get() + block.used;
            block.used += count;
            return frame;
        }
        return PushIntoNewBlock(count);
    }
    // Empties the innermost frame (the one Push gave last) and frees it.
    void Pop(_st_variant* frame, std::size_t count) noexcept
    {
        if (count == 0)
            return;
        for (std::size_t i = 0; i < count; ++i)
            frame[i].Clear();
        Drop(count);
    }
    // Frees the innermost frame, whose values are already empty and no
    // aliases.
    void Drop(std::size_t count) noexcept
    {
        if (count == 0)
            return;
        m_blocks[m_current].used -= count;
        while (m_current > 0 && m_blocks[m_current].used == 0)
            --m_current;
    }

private:
    _st_variant* PushIntoNewBlock(std::size_t count);

    struct Block {
        std::unique_ptr<_st_variant[]> slots;
        std::size_t size = 0;
        std::size_t used = 0;
    };
    std::vector<Block> m_blocks;
    std::size_t m_current = 0;
};

// An array element passed by reference to a call that runs: its array, held
// (Array::Lend) until the call ends, and the value that links to the
// element (the parameter's slot or the argument's value); a ByVal parameter
// drops the link once it has taken its copy.
struct CLentElement {
    _st_variant::Array* array = nullptr;
    const _st_variant* link = nullptr;
};

class CEngine;

// Pushes a context for its lifetime.
class CContextScope {
public:
    explicit CContextScope(CCallContext& context);
    // With the engine at hand.
    CContextScope(CEngine& engine, CCallContext& context);
    // Pops the context; one that is not the innermost is an internal
    // error, unless an exception is already on its way.
    ~CContextScope() noexcept(false);
    CContextScope(const CContextScope&) = delete;
    CContextScope& operator=(const CContextScope&) = delete;
    // The internal error of a context that was not the innermost; nothing
    // while an exception is already on its way.
    static void Mismatch();

private:
    CEngine& m_engine;
    CCallContext& m_context;
};

// Keeps the On Error state of the code around a call.
class COnErrorStateSaver {
public:
    COnErrorStateSaver();
    ~COnErrorStateSaver();
    COnErrorStateSaver(const COnErrorStateSaver&) = delete;
    COnErrorStateSaver& operator=(const COnErrorStateSaver&) = delete;

private:
    COnErrorState m_saved;
};

struct MacroName {
    std::u16string book;
    std::u16string module;
    std::u16string procedure;
};
// "[Book1.xlsm]!Module1.Main" gives Book1.xlsm, Module1 and Main; a module
// part "_xludf" is dropped.
MacroName SplitMacroName(std::u16string_view text);

// Procedure kinds for FindProcedureInModule.
enum ProcedureKinds : unsigned {
    KindImported = 1,
    KindPropertyGet = 2,
    KindPropertyLet = 4,
    KindPropertySet = 8,
    KindRegular = 16,
};
Nodes::CFunction* FindProcedureInModule(std::u16string_view name, const CModuleImpl& module, unsigned kinds);
// Whether a Property Let or Set takes that many indexes before its value:
// one for each parameter before the last, fewer only where they are Optional.
// Any other count would put the value in an index's place; a procedure
// without parameters has none for the value.
bool PropertyStoreTakes(const Nodes::CFunction& procedure, std::size_t indexes);
// The first regular or Declare'd procedure of that name in the project's
// modules, with its module.
std::pair<Nodes::CFunction*, CModuleImpl*> FindProcedureInProject(std::u16string_view name,
                                                                 const Spreadsheet::Vba::Project& project);
CModuleImpl* ModuleOf(const CNode& node);
// The class module of that name (an object module that no book, sheet or
// form owns) in the project's modules, or null.
Spreadsheet::SharedPtr<Spreadsheet::Vba::Module> FindClassModule(const Spreadsheet::Vba::Project& project,
                                                                std::u16string_view name);

// Prepares a compiled module of the book: global names, module variables
// (sized and evaluated once) and every procedure's scope and names.
void LinkModule(CModuleImpl& module, Spreadsheet::Book* book);
// Makes the engine the evaluator of the compiler's "#If" conditions (done
// when the first engine is made).
void InstallConditionEvaluator();
void Link(CModuleImpl& module, Nodes::CFunction& procedure);
// Releases the VBA state of a project's modules (their scopes, module-level
// variables and the objects these held); the compiled trees stay, and a new
// link fills the scopes again, finding the circles of constants anew.
void ResetProject(const Spreadsheet::Vba::Project& project);
// A circle of constants is a finding of the link that met it, which keeps
// the later modules' links from evaluating it again: a module compiled
// anew, or the project reset, leaves the next link to look again.
void ForgetConstantCircles(const Spreadsheet::Vba::Project& project);

// What a run by name of a book's macro says when the book's code may not run.
std::u16string MacrosDisabledMessage(const Spreadsheet::Book& book);

class CEngine {
public:
    CEngine();
    virtual ~CEngine();
    CEngine(const CEngine&) = delete;
    CEngine& operator=(const CEngine&) = delete;

    // The registered engine; a plain one is made on first use.
    static CEngine& Instance() { return s_current ? *s_current : MakeInstance(); }
    static void SetInstance(std::shared_ptr<CEngine> engine);

    // A new object by class name (the host's), null when not known.
    virtual Spreadsheet::SharedPtr<Spreadsheet::Object> CreateObject(const std::u16string& className);

    CHost& Host() { return *m_host; }
    // The host must outlive its registration; null restores the empty one.
    void SetHost(CHost* host);
    // Moves on whenever what the closed-book and code-trust checks answer
    // may change (a book's code shut or let run, a close queued, ended or
    // done, a module given its book, another host, a sheet deleted); a book gone is seen by
    // its handle. A call site that passed both checks at one value need not
    // ask again while it holds.
    // One count for the process: it never goes back, whichever engine runs.
    static std::uint64_t CodeStateSerial() { return s_codeStateSerial; }
    static void CodeStateChanged() { ++s_codeStateSerial; }

    bool enabled = true;
    bool eventsEnabled = true;
    // A formula being calculated has called code: until that call returns,
    // every member that would change the book ends it (CChangeFromCell),
    // so the calculation never sees its own cells, rows or sheets go.
    bool CellCallRunning() const { return m_cellCalls != 0; }
    // The gate every member call and write of an object passes (and the
    // built-ins that reach a member themselves): while a formula's call
    // runs, a member that changes the book or the program ends that call.
    void RefuseChangeFromCell(const Spreadsheet::Object& object, const std::u16string& member, bool write)
    {
        if (CellCallRunning() && m_host->ChangesBook(object, member, write))
            throw CChangeFromCell();
    }

    CCallContext* CurrentContext() const
    {
        if (m_light) [[unlikely]]
            const_cast<CEngine*>(this)->MakeLightLevels();
        return m_top;
    }
    // The book and the object's members of the call running now, a flat
    // call's level left as it is; false when no call runs.
    [[gnu::always_inline]] bool RunningCall(Spreadsheet::Book*& book, const CMemberBinding*& members) const
    {
        if (m_light) {
            book = m_light->book;
            members = m_light->members;
            return true;
        }
        if (!m_top)
            return false;
        book = m_top->book;
        members = m_top->members;
        return true;
    }
    // The context whose current statement is the running one, a flat call's
    // level left as it is; null when no call runs.
    CCallContext* StatementContext() const { return m_light ? m_light->context : m_top; }
    void PushContext(CCallContext& context)
    {
        if (m_light) [[unlikely]]
            MakeLightLevels();
        m_contexts.push_back(&context);
        m_top = &context;
    }
    CCallContext* PopContext()
    {
        if (m_light) [[unlikely]]
            MakeLightLevels();
        if (m_contexts.empty())
            NoContextToPop();
        CCallContext* context = m_contexts.back();
        m_contexts.pop_back();
        m_top = m_contexts.empty() ? nullptr : m_contexts.back();
        return context;
    }
    // A call between flat bodies pushes its level's context and its
    // procedure in one step, and takes both off in one step: false when the
    // context was not the innermost or no procedure was left to take off
    // (an internal error, which the caller raises once the call is undone).
    void EnterLevel(CCallContext& context, Nodes::CFunction& procedure)
    {
        if (m_light) [[unlikely]]
            MakeLightLevels();
        m_functions.push_back(&procedure);
        try {
            m_contexts.push_back(&context);
        } catch (...) {
            m_functions.pop_back();
            throw;
        }
        m_top = &context;
    }
    [[nodiscard]] bool LeaveLevel(const CCallContext& context) noexcept
    {
        // The context current means the list holds it.
        if (m_top != &context || m_functions.empty()) [[unlikely]]
            return LeaveMismatchedLevel();
        m_functions.pop_back();
        m_contexts.pop_back();
        m_top = m_contexts.empty() ? nullptr : m_contexts.back();
        return true;
    }
    // A flat call's level, entered as the innermost; its context's current
    // statement starts unset.
    [[gnu::always_inline]] void EnterLightLevel(CLightLevel& level)
    {
        level.context->currentStatement = nullptr;
        level.below = m_light;
        m_light = &level;
    }
    // Takes the level off as it was entered or made: false when it was not
    // the innermost (an internal error, which the caller raises once the
    // call is undone).
    [[nodiscard, gnu::always_inline]] bool LeaveLightLevel(const CLightLevel& level) noexcept
    {
        if (level.made)
            return LeaveLevel(*level.context);
        const bool innermost = m_light == &level;
        m_light = level.below;
        return innermost;
    }
    // Null pops.
    void PushFunction(Nodes::CFunction* function)
    {
        if (m_light) [[unlikely]]
            MakeLightLevels();
        if (!function)
            PopFunction();
        else
            m_functions.push_back(function);
    }
    // The procedures being run, the outermost first.
    const std::vector<Nodes::CFunction*>& Functions() const
    {
        if (m_light) [[unlikely]]
            const_cast<CEngine*>(this)->MakeLightLevels();
        return m_functions;
    }

    // The current context's local of that (upper-case) name or variable
    // index; null without a context or such a variable.
    _st_variant* GetLocal(const std::u16string& upperName) const;
    _st_variant* GetLocal(std::uint32_t index) const;
    // The descriptor in the current context's scope; null without a context
    // or for the invalid index, an index past the scope raises.
    CVariable* GetVariable(std::uint32_t index) const;

    COnErrorState& OnErrorState() { return m_onError; }
    const std::shared_ptr<Spreadsheet::Vba::Error>& LastError() const { return m_lastError; }
    // Raises the refusal when the procedure's book may not run code; true
    // then, also when the caller's On Error resumed the error.
    bool RefusesCodeOf(const Nodes::CFunction& procedure);
    void SetLastError(const Spreadsheet::Vba::Error* error);
    void ClearLastError()
    {
        if (m_lastError)
            m_lastError.reset();
    }
    // Counts the errors recorded: one recorded since a count was read was
    // raised after it.
    std::uint64_t ErrorsRecorded() const { return m_errorsRecorded; }
    // An error an argument of a call raised (under Resume Next) is the
    // caller's: the call's own clearing of the last error puts it back.
    void PutBackLastError(std::shared_ptr<Spreadsheet::Vba::Error> error) { m_lastError = std::move(error); }

    // Builds the error (call stack, failing statement) and applies the On
    // Error state: throws it, jumps to the handler, or returns (resume next).
    void RaiseError(const std::u16string& message, const CNode* node, std::int32_t number);
    // The one gate of every use of an object (a member called, written or
    // read, a default value taken): an object of a closed or gone book
    // raises the disconnected object's error; true then, also when the
    // caller's On Error resumed it.
    bool RefusesObjectOfClosedBook(const Spreadsheet::Object& object, const CNode* node);
    void ThrowError(const Spreadsheet::Vba::Error& error);

    // Runs by name in a new context of the book; quiet leaves an unknown
    // name unreported.
    void RunMacro(const std::u16string& name, Spreadsheet::Book* book, bool quiet = false);
    void RunMacroInContext(const std::u16string& name, CCallContext& context, bool quiet = false);
    // Runs by name with arguments bound by position and a result; as the
    // outermost entry it lets nothing escape.
    void CallMacro(CCallContext& context, const std::u16string& name, const CArguments& arguments,
                   _st_variant& result);
    Nodes::CFunction* FindProcedure(Spreadsheet::Book* book, std::u16string_view qualifiedName) const;
    // Why a run by name of a macro FindProcedure does not find runs nothing:
    // its book's macros are disabled, or there is no such macro.
    std::u16string MissingMacroMessage(Spreadsheet::Book* book, const std::u16string& name) const;
    // Why the book's code does not run: its close waits, or it is untrusted.
    std::u16string RefusalMessage(const Spreadsheet::Book& book) const;
    // The open book a macro reference names, else the given book; null
    // when the named book is not open.
    static Spreadsheet::Book* MacroBook(Spreadsheet::Book* book, const MacroName& name);

    // The three ways in call a found procedure; each refuses, as a run-time
    // error, a procedure of a book whose code may not run.
    void RunProcedure(Nodes::CFunction& procedure, CCallContext& context, _st_variant& result);
    // By position, names ignored, unless `byName` (a class's member called
    // by the code): then a named argument goes to the parameter of its name.
    void CallProcedureWithArguments(Nodes::CFunction& procedure, const CArguments& arguments, _st_variant& result,
                                    CCallContext* context = nullptr, bool byName = false);
    void CallProcedureWithValues(Nodes::CFunction& procedure, Spreadsheet::Book* book,
                                 const std::vector<_st_variant>& values, _st_variant& result);

    // A test and host hook, off (0) by default: after this many loop passes,
    // jumps and calls, running code stops with error 18.
    void SetStepBudget(std::uint64_t steps)
    {
        m_stepBudget = steps;
        m_steps = 0;
        m_nextCheck = NextCheck();
    }
    // Asked about every CheckInterval while code runs (the program repaints
    // there and reads the stop keys); true stops the running code.
    // Each installation comes with a pacer of its own (a thread that wakes
    // while code runs), which goes with it: whoever installs the check (the
    // program, a test) starts from a fresh pacer and leaves none behind.
    void SetInterruptCheck(std::function<bool()> check);
    // The user asked to stop (a stop key read while DoEvents let the window
    // have its events): the running code ends at its next step, whatever
    // its error handling, and is reported as 18 "User interrupt occurred".
    // The dialect has no way for code to handle the user's stop.
    void RequestStop();
    // How the program learns that the user's action is over: the callback
    // is to run once the program is back in its own loop, idle. While one
    // is set, a stop holds for the whole action the user started (a
    // recalculation calling a cell function per cell, a macro and all it
    // ran), every run that starts meanwhile stops at once, and it is
    // reported once when the action ends. Unset (no display, tests), a
    // stop ends the outermost run it stopped and is reported at its end.
    // Each run the held stop ends asks again: the owner keeps one release
    // waiting at a time, and its waiting release goes with it. A stop held
    // for an owner that is replaced is let go with its report: the next
    // owner's code starts unstopped.
    void SetWhenIdle(std::function<void(std::function<void()>)> whenIdle);
    // Running code ends quietly at its next step, as for Quit, but closes
    // nothing: its book or sheet is to go at the safe point, or the user
    // closed its window.
    void EndRunningCode();
    // Whether code of the book (an event's, a macro's, a function's) is
    // among the calls being run.
    bool RunsCodeOf(const Spreadsheet::Book& book) const;
    // Whether a procedure of the sheet's own module is being run.
    bool RunsCodeOfSheet(const Spreadsheet::Sheet& sheet) const;
    // An outermost entry that catches the user's stop itself (a cell's
    // function) ends with it here: reported once, or when the action ends.
    void EndStoppedEntry();
    // The end of an outermost entry: a Quit asked during it closes the
    // books now; a stop held for the user's action is let go, and reported,
    // once the program is idle. Nothing while code still runs.
    void FinishOutermostRun();
    // Before each statement and after a member or built-in call of running
    // code: when code it ran (an event, a form's, a cell's function, a
    // class's Class_Terminate) quit or was stopped by the user, whatever
    // caught that on the way, the calling code ends here rather than at its
    // next step.
    bool EndAsked() const { return m_asked.Any(); }
    // Taken before every statement: one load and one branch while nothing
    // is asked.
    void EndIfAsked()
    {
        if (m_asked.Any()) [[unlikely]]
            EndAsAsked();
    }
    // Loop passes, jumps and calls: one count and one comparison each.
    void Step()
    {
        if (++m_steps >= m_nextCheck.load(std::memory_order_relaxed))
            CheckSteps();
    }
    static constexpr std::chrono::milliseconds CheckInterval{50};

    CFrameStack& Frames() { return m_frames; }
    // The array elements passed by reference to the calls that run,
    // innermost last (Interpreter::CLentArrays gives them back).
    std::vector<CLentElement>& LentArrays() { return m_lentArrays; }

    // The longest text running code may make, in characters; a longer one
    // raises 14 "Out of string space". A setting, smaller in tests.
    std::size_t maxStringLength = 2147483647;
    // The folder ChDir chose, against which relative file names resolve;
    // empty for the active book's folder.
    std::u16string currentFolder;

    // Calls nested deeper than this raise "Out of stack space" (28); it keeps
    // the interpreter within the stack in every build.
    static constexpr unsigned MaxCallDepth = 500;
    unsigned callDepth = 0;

    // A plain context kept for the call at that level, reused by every
    // call that runs there, so a call between flat bodies makes no context
    // object. It comes as the last call at that level left it: the caller
    // sets it up.
    CCallContext& LevelContext(unsigned level)
    {
        if (level < m_levelContexts.size() && m_levelContexts[level])
            return *m_levelContexts[level];
        return MakeLevelContext(level);
    }
    // The context of the call level just entered, set up for a procedure
    // of that scope running in `frame`; every call that takes its level's
    // context starts it here, so none keeps what the last call left.
    CCallContext& EnterLevelContext(Spreadsheet::Book* book, CVariableContainer* scope, _st_variant* frame,
                                    std::size_t count, const CMemberBinding* members)
    {
        CCallContext& context = LevelContext(callDepth);
        context.SetUpLevel(book, scope, frame, count, members);
        context.currentStatement = nullptr;
        return context;
    }

    // The file table of the file statements, slot n for file number n: the
    // file of that number, made unopened when its slot is empty (the table
    // grows to it); callers check the number first.
    CFile& GetFile(std::uint32_t number);
    // Empties the slot (closing its file) when the table reaches it.
    void CloseFile(std::uint32_t number);
    // The lowest number from 1 whose slot holds no open file; 0 when every
    // usable number is taken.
    std::uint32_t FreeFile() const;

private:
    static CEngine& MakeInstance();
    void PopFunction()
    {
        if (m_functions.empty())
            NoFunctionToPop();
        m_functions.pop_back();
    }
    [[noreturn]] static void NoFunctionToPop();
    // Sets up the contexts of the flat calls' levels not made yet and puts
    // them and their procedures on the lists, outermost first.
    [[gnu::noinline]] void MakeLightLevels();
    // LeaveLevel's other case: what is there is taken off as it would have
    // been; false.
    [[gnu::noinline, gnu::cold]] bool LeaveMismatchedLevel() noexcept;
    [[noreturn]] static void NoContextToPop();
    // The registered engine, read on every step of running code.
    static inline CEngine* s_current = nullptr;

    void Report(const Spreadsheet::Vba::Error& error);
    // The end of an outermost entry that failed; called inside a catch block.
    void EndOutermostFailure(const COnErrorState& saved);

    CHost m_defaultHost;
    CHost* m_host = &m_defaultHost;
    // Starts above 0, which a call site holds before its first check.
    static inline std::uint64_t s_codeStateSerial = 1;
    // Innermost last: pushing and popping a call allocates nothing.
    std::vector<CCallContext*> m_contexts;
    // The last of m_contexts, read on nearly every node.
    CCallContext* m_top = nullptr;
    // The innermost flat call's level not made yet; those below it down to
    // the first made one are linked from it.
    CLightLevel* m_light = nullptr;
    std::vector<Nodes::CFunction*> m_functions;
    COnErrorState m_onError;
    std::shared_ptr<Spreadsheet::Vba::Error> m_lastError;
    std::uint64_t m_errorsRecorded = 0;
    void CheckSteps();
    // Ends the running code as m_asked says.
    [[noreturn, gnu::noinline, gnu::cold]] void EndAsAsked();
    std::uint64_t NextCheck() const;
    // An outermost run begins (no code was running): a stop asked for an
    // earlier run is forgotten and the checks are paced from now.
    void BeginOutermostRun();
    friend class COutermostRun;
    std::uint64_t m_stepBudget = 0;
    std::uint64_t m_steps = 0;
    // The step at which running code is checked next: the step budget's
    // end, or 0 when the pacer's interval has passed or a stop is asked.
    std::atomic<std::uint64_t> m_nextCheck{UINT64_MAX};
    // What running code is asked to end for: the user's stop; a Quit of
    // code it called (the running code ends, then the books close); its
    // book or window going. One byte each, read together by EndIfAsked.
    struct CAsked {
        bool stop = false;
        bool quit = false;
        bool end = false;
        // Never set: the four bytes are read as one word.
        bool none = false;
        bool Any() const
        {
            std::uint32_t word = 0;
            std::memcpy(&word, this, sizeof word);
            return word != 0;
        }
    };
    static_assert(sizeof(CAsked) == sizeof(std::uint32_t));
    CAsked m_asked;
    // The books close after a Quit.
    bool m_quitting = false;
    // Closes every open book, the last opened first (at the safe point).
    void CloseAllBooks();
    void ReleaseStop();
    // Asks the idle owner, once, to let a held stop go: when no code runs.
    void AskStopReleaseOnceIdle();
    std::function<void(std::function<void()>)> m_whenIdle;
    // A release is asked of the idle owner and has not run yet.
    bool m_stopReleaseAsked = false;
    bool m_stopReportDue = false;
    // The installed check and the pacer of its checks, made and let go
    // together.
    struct CInterruptWatch;
    std::unique_ptr<CInterruptWatch> m_watch;
    std::deque<std::unique_ptr<CFile>> m_files;
    CFrameStack m_frames;
    std::vector<CLentElement> m_lentArrays;
    CCallContext& MakeLevelContext(unsigned level);
    std::vector<std::unique_ptr<CCallContext>> m_levelContexts;
    unsigned m_cellCalls = 0;
    friend class CCellCall;
};

// Around the code a formula's calculation calls.
class CCellCall {
public:
    explicit CCellCall(CEngine& engine) : m_engine(engine) { ++engine.m_cellCalls; }
    ~CCellCall() { --m_engine.m_cellCalls; }
    CCellCall(const CCellCall&) = delete;
    CCellCall& operator=(const CCellCall&) = delete;

private:
    CEngine& m_engine;
};

// Around each way into code: the outermost one (made while no code runs)
// paces the checks for the user's stop while it lives.
class COutermostRun {
public:
    explicit COutermostRun(CEngine& engine);
    ~COutermostRun();
    COutermostRun(const COutermostRun&) = delete;
    COutermostRun& operator=(const COutermostRun&) = delete;

private:
    CEngine& m_engine;
    bool m_outermost;
};

inline CContextScope::CContextScope(CEngine& engine, CCallContext& context) : m_engine(engine), m_context(context)
{
    engine.PushContext(context);
}

inline CContextScope::~CContextScope() noexcept(false)
{
    const bool valid = m_engine.CurrentContext() == &m_context;
    if (m_engine.CurrentContext())
        m_engine.PopContext();
    if (!valid)
        Mismatch();
}

} // namespace VBE
