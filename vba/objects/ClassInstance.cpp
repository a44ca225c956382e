#include "vba/objects/ClassInstance.h"

#include "vba/Engine.h"
#include "vba/Nodes.h"
#include "vba/objects/Book.h"

#include "foundation/Assert.h"
#include "foundation/CharCase.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/vba/Module.h"
#include "model/vba/Project.h"
#include "model/vba/VbaError.h"

#include <utility>

namespace VBE {

CVbaClass::CVbaClass(Spreadsheet::Object& moduleObject) : m_moduleObject(&moduleObject)
{
    m_module = Spreadsheet::Cast::To<CModuleImpl>(&moduleObject);
    if (!m_module)
        return;
    std::size_t count = 0;
    for (const auto& child : m_module->Root().Children())
        if (const auto* dim = NodeAs<Nodes::CDim>(child.get()); dim && !dim->isConstant)
            ++count;
    m_members.reserve(count);
    m_layout = m_module->Root().Serial();
    for (const auto& child : m_module->Root().Children()) {
        const auto* dim = NodeAs<Nodes::CDim>(child.get());
        if (!dim || dim->isConstant)
            continue;
        Member member;
        member.upperName = Utils::ToUpper(dim->name);
        member.typeCode = TypeCodeOf(dim->type.typeName);
        member.typeName = dim->type.typeName;
        // The module's own variable was sized and typed when the module was
        // linked; each instance starts from a copy, and As New from an
        // object of its own.
        if (const CVariable* variable = m_module->Scope().Get(member.upperName))
            member.value = variable->value;
        // The module's own As New variable may not have been made yet (a
        // class module's code never runs as a module): each instance makes
        // its own object either way.
        if (NodeAs<Nodes::CDimAsNew>(dim) && !dim->type.isArray) {
            member.value.Clear();
            if (auto object = CEngine::Instance().CreateObject(dim->type.typeName))
                member.value.SetObject(object.Get(), true);
        }
        m_members.push_back(std::move(member));
    }
    m_hasMembers = !m_members.empty();
    _st_variant ignored;
    Run(u"Class_Initialize", KindRegular | KindImported, CArguments(), ignored);
}

CVbaClass::~CVbaClass()
{
    // Releasing a value must not throw: an error of Class_Terminate is
    // reported here, and Quit or an interrupt ends only the terminate code.
    // An instance that outlived its book's code (the book closed, or gone)
    // runs none of it.
    CEngine& engine = CEngine::Instance();
    // A book whose close waits starts no code: its instances go quietly.
    const Spreadsheet::Book* book = m_module ? m_module->Book() : nullptr;
    if (m_module && engine.enabled && !m_module->BookGone() && CBookVba::CodeAllowedIn(book) &&
        !(book && engine.Host().ClosesBook(*book))) {
        // The release is no call the running code made: the code's On Error
        // state and its Err (a handler's error, say) are still its own after
        // the terminate code ran, which clears Err as any procedure does.
        const COnErrorState saved = engine.OnErrorState();
        std::shared_ptr<Spreadsheet::Vba::Error> lastError = engine.LastError();
        try {
            engine.OnErrorState() = COnErrorState();
            _st_variant ignored;
            Run(u"Class_Terminate", KindRegular | KindImported, CArguments(), ignored);
        } catch (const Spreadsheet::Vba::Error& error) {
            Spreadsheet::Application::Instance().ReportError(error);
        } catch (const CAssertException& failure) {
            Spreadsheet::Application::Instance().MsgBox(failure.Message(), 0);
        } catch (...) {
        }
        engine.OnErrorState() = saved;
        engine.PutBackLastError(std::move(lastError));
    }
}

const void* CVbaClass::Cast(unsigned typeId) const
{
    return typeId == Spreadsheet::Cast::TypeIdOf<CVbObject>() ? static_cast<const CVbObject*>(this) : nullptr;
}

void* CVbaClass::Cast(unsigned typeId)
{
    return typeId == Spreadsheet::Cast::TypeIdOf<CVbObject>() ? static_cast<CVbObject*>(this) : nullptr;
}

CVbaClass::Member* CVbaClass::FindMember(const std::u16string& name)
{
    return const_cast<Member*>(std::as_const(*this).FindMember(name));
}

const CVbaClass::Member* CVbaClass::FindMember(const std::u16string& name) const
{
    const std::u16string upper = Utils::ToUpper(name);
    for (const auto& member : m_members)
        if (member.upperName == upper)
            return &member;
    return nullptr;
}

const _st_variant* CVbaClass::MemberRead(const Nodes::CCall& item) const
{
    // Every instance of one compilation of the module has the same members
    // in the same order, so the place found once at the item serves them
    // all. An instance of an older compilation takes the general read: the
    // procedures it would find are the new module's.
    if (!m_module || m_layout != m_module->Root().Serial()) [[unlikely]]
        return nullptr;
    if (item.fieldLayout != m_layout) {
        // The general read runs a Sub, Function or Property Get of the name
        // before it looks at the variables.
        const Member* member = FindMember(item.name);
        const bool read = member && !FindProcedureInModule(item.name, *m_module, KindRegular | KindPropertyGet);
        item.field = read ? static_cast<std::uint32_t>(member - m_members.data()) : InvalidIndex;
        item.fieldLayout = m_layout;
    }
    return item.field < m_members.size() ? &m_members[item.field].value : nullptr;
}

const _st_variant* CVbaClass::ClearedMemberRead(const Nodes::CCall& item, std::uint64_t state) const
{
    // The interpreter's clearance of a class's call site and MemberRead's
    // keys, asked together: the site's (all at the item) first, then the
    // module's (this compilation is still the module's, its book is there).
    // A change to either rule belongs here too.
    if (item.clearedState != state || item.method || item.methodRoot != m_layout || item.fieldLayout != m_layout ||
        !m_module)
        return nullptr;
    const Nodes::CRoot& root = m_module->Root();
    if (root.Serial() != m_layout || !root.Module() || root.Module()->BookGone())
        return nullptr;
    return item.field < m_members.size() ? &m_members[item.field].value : nullptr;
}

_st_variant* CVbaClass::MemberWrite(const Nodes::CCall& item, CVariable& declared)
{
    // A store writes a member variable of the name before any Property Let:
    // its place, found once per compilation of the module at the item,
    // serves every instance of that compilation.
    if (!m_module || m_layout != m_module->Root().Serial()) [[unlikely]]
        return nullptr;
    if (item.writeLayout != m_layout) {
        const Member* member = std::as_const(*this).FindMember(item.name);
        item.writeField = member ? static_cast<std::uint32_t>(member - m_members.data()) : InvalidIndex;
        item.writeLayout = m_layout;
    }
    if (item.writeField >= m_members.size())
        return nullptr;
    Member& member = m_members[item.writeField];
    declared.typeCode = member.typeCode;
    declared.typeName = member.typeName;
    return &member.value;
}

bool CVbaClass::Run(const std::u16string& name, unsigned kinds, const CArguments& arguments, _st_variant& result)
{
    if (!m_module)
        return false;
    Nodes::CFunction* procedure = FindProcedureInModule(name, *m_module, kinds);
    if (!procedure || !procedure->scope)
        return false;
    CEngine& engine = CEngine::Instance();
    const CCallContext* current = engine.CurrentContext();
    CCallContext context(current ? current->book : m_module->Book());
    context.InitLocals(procedure->scope);
    if (!context.locals.empty())
        BindMembers(*procedure->scope, &context.locals[0], context.locals.size());
    context.members = this;
    engine.CallProcedureWithArguments(*procedure, arguments, result, &context, true);
    return true;
}

const CNode* CVbaClass::Module() const { return m_module ? &m_module->Root() : nullptr; }

void CVbaClass::BindMembers(const CVariableContainer& scope, _st_variant* locals, std::size_t count) const
{
    // The procedure's module-level slots stand for this instance's values;
    // a local of the same name keeps its own slot, and one the procedure
    // never names is not set up (nor emptied). Every instance made from
    // one compilation of the module has the same members in the same order,
    // so the scope keeps their slots for it.
    const std::vector<std::uint32_t>* slots = scope.MemberSlots(m_layout);
    if (!slots) [[unlikely]] {
        std::vector<std::uint32_t> found(m_members.size(), InvalidIndex);
        for (std::size_t i = 0; i < m_members.size(); ++i) {
            const std::uint32_t index = scope.Find(m_members[i].upperName);
            const CVariable* variable = scope.At(index);
            if (variable && !variable->perCall && scope.InFrame(index))
                found[i] = index;
        }
        scope.KeepMemberSlots(m_layout, std::move(found));
        slots = scope.MemberSlots(m_layout);
    }
    for (std::size_t i = 0; i < m_members.size(); ++i)
        if (const std::uint32_t index = (*slots)[i]; index < count)
            locals[index].SetIndirect(const_cast<_st_variant&>(m_members[i].value));
}

bool CVbaClass::Invoke(const std::u16string& name, const CArguments& arguments, _st_variant& result)
{
    if (Run(name, KindRegular, arguments, result))
        return true;
    // A Property Get with parameters is read as a member call too. One
    // without takes none of its own: run here it would drop the arguments
    // (k.List(1) giving the whole list), so it is read as a property, whose
    // arguments index the array it gives or are refused.
    if (!m_module)
        return false;
    const Nodes::CFunction* get = FindProcedureInModule(name, *m_module, KindPropertyGet);
    if (get && get->parameters.empty() && arguments.Count() > 0)
        return false;
    return Run(name, KindPropertyGet, arguments, result);
}

bool CVbaClass::GetProperty(const std::u16string& name, _st_variant& result)
{
    if (const Member* member = FindMember(name)) {
        result = member->value;
        return true;
    }
    return Run(name, KindPropertyGet, CArguments(), result) || CVbObject::GetProperty(name, result);
}

bool CVbaClass::SetProperty(const std::u16string& name, const _st_variant& value)
{
    if (Member* member = FindMember(name)) {
        member->value = value;
        return true;
    }
    return Store(name, KindPropertyLet | KindPropertySet, CArguments(), value);
}

_st_variant* CVbaClass::MemberStorage(const std::u16string& name, CVariable& declared)
{
    Member* member = FindMember(name);
    if (member) {
        declared.typeCode = member->typeCode;
        declared.typeName = member->typeName;
    }
    return member ? &member->value : nullptr;
}

bool CVbaClass::StoresIndexed(const std::u16string& name, bool isSet)
{
    // A member variable of the name is written as it is without indexes. A
    // Set finding only a Let is refused there: read through the Get, its
    // indexes would be dropped, and given to the Let, the value would take
    // an index's place.
    return m_module && !FindMember(name) &&
           FindProcedureInModule(name, *m_module, isSet ? KindPropertySet | KindPropertyLet : KindPropertyLet);
}

void CVbaClass::SetIndexedProperty(const std::u16string& name, const CArguments& indexes, const _st_variant& value,
                                   bool isSet)
{
    Store(name, isSet ? KindPropertySet : KindPropertyLet, indexes, value);
}

bool CVbaClass::Store(const std::u16string& name, unsigned kinds, const CArguments& indexes,
                      const _st_variant& value)
{
    const Nodes::CFunction* store = m_module ? FindProcedureInModule(name, *m_module, kinds) : nullptr;
    // A name the class has no store for (nothing of it, or a property it
    // only reads) takes nothing.
    if (!store && !indexes.Count())
        return false;
    if (!store || !PropertyStoreTakes(*store, indexes.Count())) {
        CEngine::Instance().RaiseError(u"Wrong number of arguments or invalid property assignment", nullptr, 450);
        return true;
    }
    CArguments arguments;
    for (std::size_t i = 0; i < indexes.Count(); ++i)
        arguments.Add(indexes.At(i).value, indexes.At(i).name);
    // Optional indexes left out are omitted; the value is the last parameter.
    while (arguments.Count() + 1 < store->parameters.size())
        arguments.Add(nullptr);
    _st_variant given(value);
    arguments.Add(&given);
    _st_variant ignored;
    Run(name, kinds, arguments, ignored);
    return true;
}

Spreadsheet::SharedPtr<Spreadsheet::Object> CreateClassInstance(Spreadsheet::Book* book, const std::u16string& name)
{
    const auto module = book ? FindClassModule(book->GetProject(), name) : nullptr;
    return module ? Spreadsheet::SharedPtr<Spreadsheet::Object>::Adopt(new CVbaClass(*module)) : nullptr;
}

} // namespace VBE
