// Linking: every procedure gets its scope of variables and every name its
// meaning (a variable, a procedure, an Enum member).

#include "vba/BuiltinFunctions.h"
#include "vba/Engine.h"
#include "vba/Interpreter.h"
#include "vba/StackBound.h"

#include "foundation/Assert.h"
#include "foundation/CharCase.h"
#include "model/Book.h"
#include "model/vba/Project.h"

#include <algorithm>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace VBE {

namespace vba_linker_detail {

using namespace VBE::Nodes;

void WriteToConsole(Spreadsheet::Book* book, const std::u16string& line)
{
    if (book)
        book->GetConsole().WriteLine(line);
}

// Calls visit on every node of the tree under root, root included, parents
// before their children.
template <typename Visit>
void ForEachNode(const CNode& root, Visit&& visit)
{
    std::vector<const CNode*> pending{&root};
    while (!pending.empty()) {
        const CNode* node = pending.back();
        pending.pop_back();
        if (!node)
            continue;
        for (const auto& child : node->Children())
            pending.push_back(child.get());
        visit(*node);
    }
}

// Every module of the book's project that has an executable side, in
// project order; the module itself when it belongs to no book.
std::vector<CModuleImpl*> ModulesOf(CModuleImpl& module)
{
    std::vector<CModuleImpl*> modules;
    if (Spreadsheet::Book* book = module.Book()) {
        const auto& list = book->GetProject().Modules();
        for (unsigned i = 0; i < list.Count(); ++i)
            if (auto* impl = Spreadsheet::Cast::To<CModuleImpl>(list.Item(i).Get()))
                modules.push_back(impl);
    }
    if (std::find(modules.begin(), modules.end(), &module) == modules.end())
        modules.insert(modules.begin(), &module);
    return modules;
}

// Module-level variables live in their declaration node's value; a scope
// sees them as aliases.
void DeclareModuleVariables(CModuleImpl& module, CVariableContainer& scope, bool publicOnly)
{
    for (const auto& child : module.Root().Children()) {
        auto* dim = NodeAs<CDim>(child.get());
        if (!dim || (publicOnly && dim->visibility != 0))
            continue;
        CVariable* variable = scope.Get(scope.Declare(dim->name, dim->type.typeName));
        variable->value.SetIndirect(dim->Value());
        variable->isConstant = dim->isConstant;
        variable->isArray = dim->type.isArray;
    }
}

// The model object of a module of the book (what VBA code reaches through
// the module's name), or null.
Spreadsheet::Object* ModuleObjectOf(const CModuleImpl& module, Spreadsheet::Book* book)
{
    if (!book)
        return nullptr;
    const auto& list = book->GetProject().Modules();
    for (unsigned i = 0; i < list.Count(); ++i)
        if (Spreadsheet::Cast::To<CModuleImpl>(list.Item(i).Get()) == &module)
            return list.Item(i).Get();
    return nullptr;
}

CFunction* FindProcedureNear(CModuleImpl& module, const std::u16string& name, unsigned ownKinds = 0);

// Whether a name of the procedure (its body or its parameters) is the given
// one, in any case.
bool ProcedureUsesName(const CFunction& procedure, const std::u16string& name)
{
    std::vector<const CNode*> pending{&procedure};
    for (const auto& parameter : procedure.parameters)
        pending.push_back(parameter.get());
    while (!pending.empty()) {
        const CNode* node = pending.back();
        pending.pop_back();
        if (!node)
            continue;
        if (const auto* call = NodeAs<CCall>(node); call && Utils::EqualsNoCase(call->name, name))
            return true;
        for (const auto& child : node->Children())
            pending.push_back(child.get());
    }
    return false;
}

// The names every scope of the module sees. A procedure's scope is given
// for `procedure`, the module's own scope for null.
void DeclareGlobals(CModuleImpl& module, CVariableContainer& scope, const CFunction* procedure)
{
    CEngine::Instance().Host().DeclareGlobals(module, scope, module.Book());
    for (CModuleImpl* other : ModulesOf(module)) {
        Spreadsheet::Object* object = ModuleObjectOf(*other, module.Book());
        if (other == &module) {
            // A standard module may name itself (Module1.Proc inside
            // Module1), unless a procedure goes by the module's name. Every
            // call of a procedure aliases each shared name of its scope, so
            // a procedure gets this one only when its code says it.
            if (!object || !Spreadsheet::Cast::To<Spreadsheet::Vba::CodeModule>(object) ||
                FindProcedureNear(module, Utils::ToUpper(module.ModuleName())) ||
                (procedure && !ProcedureUsesName(*procedure, module.ModuleName())))
                continue;
        } else {
            DeclareModuleVariables(*other, scope, true);
        }
        // The module's own name holds its module object; an earlier global
        // of that name wins.
        const std::u16string name = Utils::ToUpper(other->ModuleName());
        if (object && !name.empty() && scope.Find(name) == InvalidIndex)
            scope.Get(scope.Declare(name, u"Object"))->value.SetObject(object, true);
    }
    DeclareModuleVariables(module, scope, false);
}

const CNode* FindEnumMember(CModuleImpl& module, const std::u16string& name)
{
    for (CModuleImpl* candidate : ModulesOf(module))
        for (const auto& child : candidate->Root().Children()) {
            const auto* enumeration = NodeAs<CEnum>(child.get());
            if (!enumeration || (enumeration->visibility == 1 && candidate != &module))
                continue;
            for (const auto& field : enumeration->Children())
                if (const auto* member = NodeAs<CEnumField>(field.get()); member && member->name == name)
                    return member;
        }
    return nullptr;
}

const CNode* FindEnumType(CModuleImpl& module, const std::u16string& name)
{
    for (CModuleImpl* candidate : ModulesOf(module))
        for (const auto& child : candidate->Root().Children()) {
            const auto* enumeration = NodeAs<CEnum>(child.get());
            if (enumeration && (enumeration->visibility != 1 || candidate == &module) &&
                Utils::EqualsNoCase(enumeration->name, name))
                return enumeration;
        }
    return nullptr;
}

// The module's own procedures come first, of the kinds given besides Sub,
// Function and Declare; then the Subs, Functions and Declares of the project.
CFunction* FindProcedureNear(CModuleImpl& module, const std::u16string& name, unsigned ownKinds)
{
    if (CFunction* local = FindProcedureInModule(name, module, KindRegular | KindImported))
        return local;
    if (CFunction* property = ownKinds ? FindProcedureInModule(name, module, ownKinds) : nullptr)
        return property;
    if (Spreadsheet::Book* book = module.Book())
        return FindProcedureInProject(name, book->GetProject()).first;
    return nullptr;
}

// A name of one of the module's own property procedures, unqualified, is a
// call of it, as it is from outside: the whole target of an assignment
// stores through the Property Let (Set for Set), found before a Property
// Get (which refuses the store); any other use reads through the Property
// Get.
unsigned OwnPropertyKinds(const CObject& path)
{
    const auto* assign = NodeAs<CAssign>(path.Parent());
    if (assign && assign->ChildCount() > 0 && assign->Child(0) == &path && path.ChildCount() == 1)
        return assign->isSet ? KindPropertySet : KindPropertyLet;
    return KindPropertyGet;
}

// The Public property procedure of that name in another standard module,
// of the kinds given before a Get, as the project's Subs and Functions are
// found by name alone. A Private Let or Set is not seen from outside: its
// Public Get takes the name, and refuses the store as a Get alone does.
CFunction* PublicPropertyOfProject(CModuleImpl& module, const std::u16string& name, unsigned kinds)
{
    for (CModuleImpl* other : ModulesOf(module)) {
        const Spreadsheet::Object* object = other == &module ? nullptr : ModuleObjectOf(*other, module.Book());
        if (!object || !Spreadsheet::Cast::To<Spreadsheet::Vba::CodeModule>(object))
            continue;
        CFunction* found = FindProcedureInModule(name, *other, kinds);
        if ((!found || found->visibility == 1) && kinds != KindPropertyGet)
            found = FindProcedureInModule(name, *other, KindPropertyGet);
        if (found && found->visibility != 1)
            return found;
    }
    return nullptr;
}

CFunction* OwnPropertyOf(CModuleImpl& module, const CObject& path, const std::u16string& name)
{
    const unsigned kinds = OwnPropertyKinds(path);
    if (CFunction* found = FindProcedureNear(module, name, kinds))
        return found;
    if (CFunction* get = kinds != KindPropertyGet ? FindProcedureInModule(name, module, KindPropertyGet) : nullptr)
        return get;
    return PublicPropertyOfProject(module, name, kinds);
}

// Gives the first item of each name path its meaning; the rest of the
// path is resolved at run time on the objects it reaches.
void LinkNamesOnce(CModuleImpl& module, CFunction* procedure, CVariableContainer& scope, const CNode& root)
{
    std::vector<const CNode*> pending{&root};
    while (!pending.empty()) {
        const CNode* node = pending.back();
        pending.pop_back();
        if (!node)
            continue;
        for (const auto& child : node->Children())
            pending.push_back(child.get());
        // What an append's pieces are depends on the meanings given here.
        if (const auto* join = NodeAs<CBinOpr>(node)) {
            join->appendPieces.reset();
            continue;
        }
        // A file number given as "#name" reads the variable by name when
        // the statement runs: the name counts as named here.
        if (const auto* file = NodeAs<Nodes::CFile>(node); file && file->fileNumber.size() > 1 &&
                                                   file->fileNumber.front() == u'#' &&
                                                   !(file->fileNumber[1] >= u'0' && file->fileNumber[1] <= u'9'))
            scope.Find(Utils::ToUpper(file->fileNumber.substr(1)));
        // The file statements keep their operands beside the children.
        if (const auto* open = NodeAs<COpen>(node)) {
            pending.insert(pending.end(), {open->path.get(), open->mode.get(), open->recordLength.get()});
            continue;
        }
        if (const auto* file = NodeAs<CFileOperand>(node)) {
            pending.push_back(file->operand.get());
            continue;
        }
        if (const auto* loop = NodeAs<CFor>(node)) {
            auto& counter = const_cast<CFor&>(*loop);
            counter.counterIndex = scope.Find(loop->counter);
            if (counter.counterIndex == InvalidIndex && !module.optionExplicit) {
                counter.counterIndex = scope.Declare(loop->counter, u"");
                scope.Get(counter.counterIndex)->perCall = true;
            }
            continue;
        }
        auto* path = const_cast<CObject*>(NodeAs<CObject>(node));
        if (!path || path->startsWithDot || path->ChildCount() == 0)
            continue;
        path->plainVariable = InvalidIndex;
        auto* item = const_cast<CCall*>(NodeAs<CCall>(path->Child(0)));
        if (!item || item->name.empty())
            continue;
        const bool plain = path->ChildCount() == 1 && item->ChildCount() == 0 && !item->enumField && !item->enumType;
        const bool hasArguments = item->hasParentheses || item->ChildCount() > 0;
        if (procedure && !procedure->isSub && hasArguments && item->name == procedure->name) {
            item->target = procedure;
            continue;
        }
        item->constantVariable = false;
        if (const std::uint32_t index = scope.Find(item->name); index != InvalidIndex) {
            item->variableIndex = index;
            const CVariable* variable = scope.At(index);
            item->constantVariable = variable && variable->isConstant;
            if (plain && !item->target)
                path->plainVariable = index;
            continue;
        }
        if (const std::uint16_t id = CBuiltinFunctions::Instance().FindFunctionID(item->name);
            id != CBuiltinFunctions::InvalidId) {
            item->builtin = id;
            continue;
        }
        if (CFunction* target = OwnPropertyOf(module, *path, item->name)) {
            item->target = target;
            continue;
        }
        if (const CNode* type = path->ChildCount() == 2 && !hasArguments ? FindEnumType(module, item->name) : nullptr) {
            item->enumType = type;
            continue;
        }
        if (const CNode* member = path->ChildCount() == 1 ? FindEnumMember(module, item->name) : nullptr) {
            item->enumField = member;
            continue;
        }
        if (!module.optionExplicit && !hasArguments) {
            // An undeclared name is a variable of its own call.
            item->variableIndex = scope.Declare(item->name, u"");
            scope.Get(item->variableIndex)->perCall = procedure != nullptr;
            if (plain && !item->target)
                path->plainVariable = item->variableIndex;
        }
    }
}

// An undeclared name becomes a variable where it is used without arguments;
// the walk does not follow the source, so a first walk declares them all and
// a second gives every use its meaning: c(2) finds c even when Set c = ...
// comes later in the walk.
void LinkNames(CModuleImpl& module, CFunction* procedure, CVariableContainer& scope, const CNode& root)
{
    if (!module.optionExplicit)
        LinkNamesOnce(module, procedure, scope, root);
    LinkNamesOnce(module, procedure, scope, root);
}

void DeclareBodyVariables(CFunction& procedure, CVariableContainer& scope)
{
    // A parameter keeps its own declaration: ReDim of it changes what it
    // holds, never the parameter's type.
    const auto isParameter = [&procedure](const std::u16string& name) {
        return std::any_of(procedure.parameters.begin(), procedure.parameters.end(),
                           [&name](const auto& parameter) { return Utils::EqualsNoCase(parameter->name, name); });
    };
    ForEachNode(procedure, [&scope, &isParameter](const CNode& each) {
        const CNode* node = &each;
        if (const auto* dim = NodeAs<CDim>(node)) {
            const std::uint32_t index = scope.Declare(dim->name, dim->type.typeName);
            CVariable* variable = scope.Get(index);
            variable->value.Clear();
            variable->typeName = dim->type.typeName;
            variable->typeCode = TypeCodeOf(dim->type.typeName);
            variable->isArray = dim->type.isArray;
            variable->isConstant = dim->isConstant;
            // Static variables keep their value between calls.
            variable->perCall = !dim->isStatic;
            const_cast<CDim*>(dim)->variableIndex = index;
        } else if (const auto* redim = NodeAs<CReDim>(node)) {
            const auto* path = NodeAs<CObject>(redim->Child(0));
            const auto* item = path ? NodeAs<CCall>(path->Child(0)) : nullptr;
            // ReDim b(2) As Integer on a name no Dim declares makes it an
            // Integer array, as Dim b() As Integer would.
            if (item && scope.Find(item->name) == InvalidIndex && !isParameter(item->name)) {
                CVariable* variable = scope.Get(scope.Declare(item->name, redim->type.typeName));
                variable->isArray = !redim->type.typeName.empty();
                variable->perCall = true;
            }
        }
    });
}

// Module-level constants are evaluated by what names them, not in link
// order: before a declaration of the module being linked runs, every
// constant its expressions name (a Public one of a module linked later, a
// Private one further down its own module) is evaluated first, in its own
// module's names. A constant reached again while it is being evaluated
// names itself, directly or through others: that is an error, raised once,
// and the constants of the circle stay Empty.
class CConstantResolver {
public:
    CConstantResolver(CModuleImpl& module, CCallContext& context)
        : m_module(module), m_context(context), m_modules(ModulesOf(module))
    {
    }

    // Evaluates the constants the declaration names, linked in the scope of
    // its module `owner`.
    void EvaluateNamedBy(CModuleImpl& owner, const CVariableContainer& scope, const CNode& declaration)
    {
        ForEachNode(declaration, [&](const CNode& node) {
            const auto* item = NodeAs<CCall>(&node);
            if (!item || !item->constantVariable || item->variableIndex == InvalidIndex ||
                !scope.At(item->variableIndex))
                return;
            // The module's own constant of the name, else the Public ones
            // of the others (two of one name are ambiguous: each is taken).
            const std::u16string key = Utils::ToUpper(item->name);
            if (const CDim* own = ConstantOf(owner, key, false))
                Evaluate(owner, *own);
            else
                for (CModuleImpl* other : m_modules)
                    if (const CDim* shared = other != &owner ? ConstantOf(*other, key, true) : nullptr)
                        Evaluate(*other, *shared);
        });
    }

    // Ends a failed evaluation: the constants it was evaluating stay as
    // they are, and are not evaluated again.
    void Abandon()
    {
        m_done.insert(m_evaluating.begin(), m_evaluating.end());
        m_evaluating.clear();
    }

    // Runs a constant declared by the module being linked, unless a
    // declaration before it already evaluated it (a constant runs once). It
    // is being evaluated while what it names is, so a circle through it is
    // reported under its own name.
    void EvaluateOwn(const CDim& constant) { Evaluate(m_module, constant); }

private:
    // The module's first constant of the (upper-case) name, Public only or
    // any. Each module's constants are listed once: a module of thousands of
    // them is linked in time in proportion to its size.
    const CDim* ConstantOf(CModuleImpl& module, const std::u16string& key, bool publicOnly)
    {
        auto listed = m_constants.find(&module);
        if (listed == m_constants.end()) {
            listed = m_constants.emplace(&module, std::unordered_map<std::u16string, const CDim*>()).first;
            for (const auto& child : module.Root().Children())
                if (const auto* constant = NodeAs<CDim>(child.get()); constant && constant->isConstant)
                    listed->second.emplace(Utils::ToUpper(constant->name), constant);
        }
        const auto found = listed->second.find(key);
        return found != listed->second.end() && (!publicOnly || found->second->visibility == 0) ? found->second
                                                                                                : nullptr;
    }

    void Evaluate(CModuleImpl& owner, const CDim& constant)
    {
        // Modules are linked in project order: one before this has its
        // constants evaluated, and its nodes linked in its own names.
        const auto linked = std::find(m_modules.begin(), m_modules.end(), &m_module);
        if (std::find(m_modules.begin(), linked, &owner) != linked || m_done.count(&constant) != 0 ||
            constant.inCircle)
            return;
        if (std::find(m_evaluating.begin(), m_evaluating.end(), &constant) != m_evaluating.end()) {
            // The constants of the circle, and those on the way to it, are
            // Empty (whatever an earlier link of other code gave them): the
            // link of another module reaching one of them finds the circle's
            // others already linked, and would not see it.
            for (const CDim* each : m_evaluating) {
                const_cast<CDim*>(each)->inCircle = true;
                const_cast<CDim*>(each)->Value().Clear();
            }
            Abandon();
            CEngine::Instance().RaiseError(u"Constant '" + constant.name + u"' is defined in terms of itself", &constant, 95);
            return;
        }
        // Each constant of a chain (A = B + 1, B = C + 1, ...) nests one
        // evaluation in the one naming it: a long chain stops as a call
        // chain does, before it exhausts the stack.
        // The chain is reported once: its constants further down, reached
        // again from the next declaration, stay Empty quietly.
        if (m_evaluating.size() >= CEngine::MaxCallDepth || StackNearlyFull()) {
            const bool reported = std::exchange(m_outOfStack, true);
            Abandon();
            if (!reported)
                CEngine::Instance().RaiseError(u"Out of stack space", &constant, 28);
            return;
        }
        m_evaluating.push_back(&constant);
        const std::shared_ptr<CVariableContainer> scope = ScopeOf(owner);
        LinkNames(owner, nullptr, *scope, constant);
        EvaluateNamedBy(owner, *scope, constant);
        if (m_evaluating.empty() || m_evaluating.back() != &constant)
            return; // abandoned inside
        m_context.InitLocals(scope);
        try {
            Interpreter::RunDim(constant, const_cast<CDim&>(constant).Value());
        } catch (const Spreadsheet::Vba::Error&) {
            // Another module's constant that fails (1 / 0) is reported by
            // that module's own link, once; here it stays Empty, as it was
            // before its module was linked.
            if (&owner == &m_module)
                throw;
        }
        CEngine::Instance().SetLastError(nullptr);
        m_evaluating.pop_back();
        m_done.insert(&constant);
    }

    // The names a module's declarations see: the linked module's own scope,
    // or one made for another module's constants (its own link makes it
    // again).
    std::shared_ptr<CVariableContainer> ScopeOf(CModuleImpl& owner)
    {
        if (&owner == &m_module)
            return owner.ScopePointer();
        for (const auto& [module, scope] : m_scopes)
            if (module == &owner)
                return scope;
        // Its own link, later, gives it the same book.
        if (!owner.Book())
            owner.SetBook(m_module.Book());
        auto scope = std::make_shared<CVariableContainer>();
        DeclareGlobals(owner, *scope, nullptr);
        m_scopes.emplace_back(&owner, scope);
        return scope;
    }

    CModuleImpl& m_module;
    CCallContext& m_context;
    const std::vector<CModuleImpl*> m_modules;
    std::vector<const CDim*> m_evaluating;
    std::unordered_set<const CDim*> m_done;
    bool m_outOfStack = false;
    std::unordered_map<const CModuleImpl*, std::unordered_map<std::u16string, const CDim*>> m_constants;
    std::vector<std::pair<CModuleImpl*, std::shared_ptr<CVariableContainer>>> m_scopes;
};

struct DeclarationFailure {
    std::u16string message;
    bool endsEvaluation = false;
};

// What a declaration's evaluation threw, called inside a catch block. The
// user's stop, Quit and a lack of memory end the evaluation of the module's
// declarations (the rest of the module is still linked); Quit closes nothing
// here, as the book is being opened.
DeclarationFailure CurrentDeclarationFailure()
{
    try {
        throw;
    } catch (const Spreadsheet::Vba::Error& error) {
        return {error.message, false};
    } catch (const CInterrupt&) {
        return {u"User interrupt occurred", true};
    } catch (const Exceptions::CQuit&) {
        return {u"Application.Quit is ignored in a module's declarations", true};
    } catch (const CAssertException& failure) {
        return {failure.Message(), false};
    } catch (const std::bad_alloc&) {
        return {u"Out of memory", true};
    } catch (...) {
        return {u"A module's declaration failed", false};
    }
}

} // namespace vba_linker_detail

using namespace vba_linker_detail;

CModuleImpl* ModuleOf(const CNode& node)
{
    const CNode* current = &node;
    while (current->Parent())
        current = current->Parent();
    const auto* root = NodeAs<Nodes::CRoot>(current);
    return root ? root->Module() : nullptr;
}

void Link(CModuleImpl& module, Nodes::CFunction& procedure)
{
    // The flat form holds what linking decides: it is made again.
    procedure.flatBody.reset();
    procedure.flatChecked = false;
    if (!procedure.scope)
        procedure.scope = std::make_shared<CVariableContainer>();
    CVariableContainer& scope = *procedure.scope;
    scope.Clear();
    DeclareGlobals(module, scope, &procedure);
    // From here every name the procedure's code is given counts as named.
    struct NamesNoted {
        CVariableContainer& scope;
        ~NamesNoted() { scope.NoteNames(false); }
    } noted{scope};
    scope.NoteNames(true);
    procedure.parameterIndexes.clear();
    procedure.resultIndex = InvalidIndex;
    procedure.typedParameters.clear();
    procedure.startWork = false;
    procedure.typeResult = false;
    if (!procedure.isSub) {
        const std::uint32_t index = scope.Declare(procedure.name, procedure.resultType.typeName);
        procedure.resultIndex = index;
        CVariable* result = scope.Get(index);
        Utils::Assert(result != nullptr, u"Variable was not created");
        result->value.Clear();
        result->perCall = true;
    }
    DeclareBodyVariables(procedure, scope);
    CEngine::Instance().Host().DeclareModuleObjects(module, scope);
    for (const auto& parameter : procedure.parameters) {
        // A parameter declared as a class or a type of the object model
        // keeps the name for Set to check. One of a value type is a variable
        // of that type: the call converts what it binds (a caller's variable
        // passed by reference stays as it is), and the body's stores into
        // it convert, into the caller's variable too, which is of the
        // parameter's type wherever code passes one by reference.
        const std::int32_t code = TypeCodeOf(parameter->type.typeName);
        const bool valueTyped = code != TypeVariant && code != TypeObject && !parameter->type.isArray;
        const std::uint32_t index = scope.Declare(parameter->name, valueTyped ? parameter->type.typeName : u"");
        CVariable* variable = scope.Get(index);
        Utils::Assert(variable != nullptr, u"Argument variable was not created");
        variable->value.Clear();
        variable->isParameter = true;
        if (code == TypeVariant)
            variable->typeName = parameter->type.typeName;
        if (valueTyped)
            procedure.typedParameters.push_back(
                {index, code, static_cast<std::uint32_t>(procedure.parameterIndexes.size())});
        variable->perCall = true;
        procedure.parameterIndexes.push_back(index);
        LinkNames(module, &procedure, scope, *parameter);
    }
    procedure.typeResult = !procedure.isSub && !procedure.resultType.typeName.empty() &&
                           TypeCodeOf(procedure.resultType.typeName) == TypeVariant;
    procedure.startWork = !procedure.typedParameters.empty() || procedure.typeResult;
    LinkNames(module, &procedure, scope, procedure);
}

void LinkModule(CModuleImpl& module, Spreadsheet::Book* book)
{
    module.SetBook(book);
    CVariableContainer& scope = module.Scope();
    scope.Clear();
    CEngine& engine = CEngine::Instance();
    // The one gate for a book whose code may not run: nothing of its project
    // is linked or evaluated (a declaration's value or bounds may call
    // anything) until the book is let run its code, which links it then.
    if (book && !engine.Host().RunsCodeOf(*book))
        return;
    try {
        DeclareGlobals(module, scope, nullptr);
    } catch (const Spreadsheet::Vba::Error& error) {
        WriteToConsole(book, error.message);
    }
    // The declarations are an outermost entry: their calls are paced for the
    // user's stop, and nothing they throw leaves the link.
    const COutermostRun run(engine);
    CCallContext context(book);
    context.InitLocals(module.ScopePointer());
    CContextScope pushed(context);
    COnErrorStateSaver saver;
    engine.OnErrorState() = COnErrorState();
    bool stopped = false;
    CConstantResolver constants(module, context);
    for (const auto& child : module.Root().Children()) {
        try {
            if (auto* dim = NodeAs<Nodes::CDim>(child.get())) {
                LinkNames(module, nullptr, scope, *dim);
                if (stopped)
                    continue;
                if (dim->isConstant) {
                    constants.EvaluateOwn(*dim);
                } else {
                    constants.EvaluateNamedBy(module, scope, *dim);
                    context.InitLocals(module.ScopePointer());
                    Interpreter::RunDim(*dim, dim->Value());
                }
                engine.SetLastError(nullptr);
            } else if (NodeAs<Nodes::CEnum>(child.get())) {
                LinkNames(module, nullptr, scope, *child);
            } else if (auto* procedure = NodeAs<Nodes::CFunction>(child.get())) {
                if (!NodeAs<Nodes::CImportedFunction>(procedure))
                    Link(module, *procedure);
            }
        } catch (...) {
            constants.Abandon();
            const DeclarationFailure failure = CurrentDeclarationFailure();
            WriteToConsole(book, failure.message);
            stopped = stopped || failure.endsEvaluation;
        }
    }
}
} // namespace VBE

namespace VBE {

void ForgetConstantCircles(const Spreadsheet::Vba::Project& project)
{
    const auto& modules = project.Modules();
    for (unsigned i = 0; i < modules.Count(); ++i)
        if (auto* module = Spreadsheet::Cast::To<CModuleImpl>(modules.Item(i).Get()))
            for (const auto& child : module->Root().Children())
                if (auto* constant = NodeAs<Nodes::CDim>(child.get()))
                    constant->inCircle = false;
}

void ResetProject(const Spreadsheet::Vba::Project& project)
{
    ForgetConstantCircles(project);
    const auto& modules = project.Modules();
    for (unsigned i = 0; i < modules.Count(); ++i) {
        auto* module = Spreadsheet::Cast::To<CModuleImpl>(modules.Item(i).Get());
        if (!module)
            continue;
        // Scopes first: they hold aliases into the declaration nodes.
        module->Scope().Clear();
        for (const auto& child : module->Root().Children()) {
            if (auto* procedure = NodeAs<Nodes::CFunction>(child.get())) {
                if (procedure->scope)
                    procedure->scope->Clear();
            } else if (child) {
                // Taken out before it is let go: a Class_Terminate the
                // release runs may read this variable, and must find it
                // empty rather than the object being destroyed.
                const _st_variant gone = std::move(child->Value());
            }
        }
    }
}

} // namespace VBE
