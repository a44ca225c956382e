/*
 * Keeps a project's modules sorted by rank and name and finds them by name ignoring case. An added
 * module reaches OnInserted, which indexes its name, places it and subscribes to it; a later
 * rename or new owner comes back through OnEventFired, which refreshes the index if needed and
 * places that module again. The binary search in Place needs the other modules to be in order, so
 * while a hold is on nothing moves, a stale flag is set, and the last ReleaseOrder sorts them all.
 */
#include "model/vba/Modules.h"

#include "foundation/CharCase.h"
#include "foundation/ObjectEvent.h"
#include "model/vba/Project.h"
#include "model/vba/TextCompare.h"
#include "model/vba/VbaEvents.h"

#include <algorithm>
#include <vector>

namespace Spreadsheet::Vba {

using namespace Spreadsheet::Vba::EventTypes;

namespace Impl {

// The rank of a document module's owner.
class CObjectRank : public Spreadsheet::Visitors::Vba::ModuleOwner {
public:
    using Spreadsheet::Visitors::Vba::ModuleOwner::Visit;
    // An owner that answers with none of these three overloads keeps rank 4, the same as no owner
    // at all.
    void Visit(const Spreadsheet::Sheet&) override { rank = 0; }
    void Visit(const Spreadsheet::Book&) override { rank = 1; }
    void Visit(const Spreadsheet::Vba::Form&) override { rank = 2; }
    unsigned rank = 4;
};

// Ranks a code module directly and an object module by asking its owner through a second visitor.
// The general Visit for Module stays empty, so the base call that precedes the specific one
// changes nothing.
class CModuleRank : public Spreadsheet::Visitors::Vba::Module {
public:
    using Spreadsheet::Visitors::Vba::Module::Visit;
    void Visit(const CodeModule&) override { rank = 3; }
    void Visit(const ObjectModule& module) override
    {
        CObjectRank owner;
        if (const Vba::ModuleOwner* o = module.Owner())
            o->Accept(owner);
        rank = owner.rank;
    }
    unsigned rank = 4;
};

} // namespace Impl

unsigned ModuleRank(const Module& module)
{
    Impl::CModuleRank visitor;
    module.Accept(visitor);
    return visitor.rank;
}

const Spreadsheet::Book* Modules::GetBook() const
{
    return m_project ? static_cast<const Vba::Project*>(m_project)->GetBook() : nullptr;
}

Spreadsheet::Book* Modules::GetBook()
{
    return m_project ? m_project->GetBook() : nullptr;
}

unsigned Modules::Insert(Spreadsheet::SharedPtr<Module> module, unsigned position)
{
    // Tied before the insertion, so listeners to Modules_ModuleAdded already see the project. The
    // position only says where the module enters; OnInserted then moves it to its sorted place.
    if (module)
        module->SetProject(m_project);
    return ObjectCollection::Insert(std::move(module), position);
}

const Module* Modules::Named(std::u16string_view name, const Module* except) const
{
    const auto [first, last] = m_byName.equal_range(Utils::ToUpper(name));
    for (auto it = first; it != last; ++it)
        if (it->second != except)
            return it->second;
    return nullptr;
}

std::vector<Module*> Modules::AllNamed(std::u16string_view name) const
{
    std::vector<Module*> named;
    const auto [first, last] = m_byName.equal_range(Utils::ToUpper(name));
    for (auto it = first; it != last; ++it)
        named.push_back(const_cast<Module*>(it->second)); // the collection holds them writable
    return named;
}

void Modules::IndexName(const Module& module)
{
    NameKey& entry = m_nameKeys[&module];
    // A module held more than once has a single index entry; further insertions only raise the
    // count.
    if (entry.copies++ > 0)
        return;
    entry.key = Utils::ToUpper(module.Name());
    m_byName.emplace(entry.key, &module);
}

void Modules::UnindexName(const Module& module)
{
    const auto found = m_nameKeys.find(&module);
    if (found == m_nameKeys.end())
        return;
    // The stored key is used because a renamed module already answers with its new name. Other
    // modules may share the key, so only the entry pointing to this module goes.
    const auto [first, last] = m_byName.equal_range(found->second.key);
    for (auto it = first; it != last; ++it)
        if (it->second == &module) {
            m_byName.erase(it);
            break;
        }
    m_nameKeys.erase(found);
}

void Modules::ReleaseOrder()
{
    // With two holds, the first release takes the count from 2 to 1 and returns; the second
    // reaches 0 and sorts, but only if something was to be placed meanwhile. A release without a
    // hold does nothing.
    if (m_orderHolds == 0 || --m_orderHolds > 0 || !m_orderStale)
        return;
    m_orderStale = false;
    // Ranks are worked out once per module, as the sort would otherwise run the visitors at each
    // comparison.
    std::unordered_map<const Module*, unsigned> ranks;
    for (const Spreadsheet::SharedPtr<Module>& module : *this)
        if (module)
            ranks.emplace(module.Get(), ModuleRank(*module));
    // The order Place keeps, with an empty slot first as its search leaves it.
    SortStably([&](const Spreadsheet::SharedPtr<Module>& a, const Spreadsheet::SharedPtr<Module>& b) {
        if (!a || !b)
            return !a && b;
        const unsigned rankA = ranks[a.Get()];
        const unsigned rankB = ranks[b.Get()];
        if (rankA != rankB)
            return rankA < rankB;
        return CompareNoCase(a->Name(), b->Name()) < 0;
    });
}

void Modules::Place(const Module& module, unsigned from)
{
    // Every change of a module's rank or name places that module again, so
    // the others stand in order and a binary search finds its place: adding
    // a sheet costs a search and one move, never a sort of the project.
    if (m_orderHolds > 0) {
        m_orderStale = true;
        return;
    }
    // The index is only a hint: name and owner events pass none, and the module is then looked up.
    const Spreadsheet::SharedPtr<Module> at = Item(from);
    if (at.Get() != &module)
        from = IndexOf(&module);
    if (from == Utils::Invalid<unsigned>)
        return;
    const unsigned rank = ModuleRank(module);
    const auto goesBefore = [&](const Module& other) {
        const unsigned otherRank = ModuleRank(other);
        if (rank != otherRank)
            return rank < otherRank;
        return CompareNoCase(module.Name(), other.Name()) < 0;
    };
    // After the equal ones, as a stable sort would put a module just added.
    unsigned low = 0;
    // Positions are counted among the other modules, as if this one were taken out, so index 3 is
    // skipped when it stands there. Take code modules A, C, E with B added at 3: low 0, high 3,
    // middle 1 is C, so high is 1; middle 0 is A, so low is 1, and B moves to 1.
    unsigned high = Count() - 1;
    while (low < high) {
        const unsigned middle = low + (high - low) / 2;
        const Spreadsheet::SharedPtr<Module> other = Item(middle < from ? middle : middle + 1);
        if (other && goesBefore(*other))
            high = middle;
        else
            low = middle + 1;
    }
    // This collection has no move hooks, so the move announces nothing.
    MoveFrom(from, low);
}

void Modules::OnInserted(const Spreadsheet::SharedPtr<Module>& inserted, unsigned index)
{
    // The argument names a place in the collection, which sorting reorders.
    const Spreadsheet::SharedPtr<Module> module = inserted;
    if (!module)
        return;
    // Indexed and placed before the event, so a listener can find the module by name, in its place
    // unless the order is held.
    IndexName(*module);
    Place(*module, index);
    Subscribe(module.Get());
    Spreadsheet::Object_Event<Module> event(module.Get(), Modules_ModuleAdded);
    FireEvent(event);
}

void Modules::OnRemoved(const Spreadsheet::SharedPtr<Module>& module, unsigned /*index*/)
{
    if (!module)
        return;
    // The name leaves the index only with the last copy of the module.
    if (const auto found = m_nameKeys.find(module.Get()); found != m_nameKeys.end() && --found->second.copies == 0)
        UnindexName(*module);
    Unsubscribe(module.Get());
    // Fired while the module still has its project, so listeners can read it.
    Events::ModuleRemoved event(GetBook(), module.Get());
    FireEvent(event);
    // A module outside the project no longer marks it changed.
    if (module->Project() == m_project)
        module->SetProject(nullptr);
}

void Modules::OnEventFired(const EventService::CEvent& event)
{
    // Modules also pass on events of their code lines; these must be dropped before the cast
    // below, which holds only for the two events that carry a Module.
    if (event.GetId() != Module_NameChanged && event.GetId() != Module_OwnerChanged)
        return;
    const Module& module = *static_cast<const Spreadsheet::Object_Event<Module>&>(event).Sender();
    if (event.GetId() == Module_NameChanged) {
        if (const auto found = m_nameKeys.find(&module); found != m_nameKeys.end()) {
            // Indexing anew starts the count at 1, so a module held twice needs its 2 put back, or
            // removing one copy would drop the name while the other remains.
            const unsigned copies = found->second.copies;
            UnindexName(module);
            IndexName(module);
            m_nameKeys[&module].copies = copies;
        }
    }
    Place(module);
}

} // namespace Spreadsheet::Vba
