#pragma once
// The modules of a VBA project, kept in order: sheets' document modules, the
// book's, user forms', code modules, then modules without an owner, each
// group by name ignoring case.

#include "model/vba/Module.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Spreadsheet::Vba {

class Project;

class Modules : public Spreadsheet::Object,
                public Spreadsheet::ObjectCollection<Module, Spreadsheet::SharedPtr<Module>>,
                public EventService::CReceiver,
                public EventService::CSender {
public:
    explicit Modules(Vba::Project* project) : m_project(project) {}

    const Spreadsheet::Book* GetBook() const override;
    Spreadsheet::Book* GetBook() override;

    // Ties the module to this collection's project, then inserts it.
    unsigned Insert(Spreadsheet::SharedPtr<Module> module, unsigned position = Utils::Invalid<unsigned>) override;
    Vba::Project* Project() const { return m_project; }
    // Called by a project that goes while others still hold this collection.
    void DetachProject() { m_project = nullptr; }

    void OnEventFired(const EventService::CEvent& event) override;

    // A module other than `except` whose name is `name` ignoring letter case
    // (as code names compare), or null; found without a scan of the project.
    const Module* Named(std::u16string_view name, const Module* except = nullptr) const;
    // Every module whose name is `name` ignoring letter case, in no set
    // order; found without a scan of the project.
    std::vector<Module*> AllNamed(std::u16string_view name) const;

    // While held, renames and new owners leave the modules where they stand
    // and the last release sorts them once: renaming every module in a row
    // then costs one sort instead of a search and a move each.
    void HoldOrder() { ++m_orderHolds; }
    void ReleaseOrder();
    // Holds the order for as long as it lives.
    class OrderHold {
    public:
        explicit OrderHold(Modules& modules) : m_modules(modules) { m_modules.HoldOrder(); }
        OrderHold(const OrderHold&) = delete;
        OrderHold& operator=(const OrderHold&) = delete;
        ~OrderHold() { m_modules.ReleaseOrder(); }

    private:
        Modules& m_modules;
    };

protected:
    void OnInserted(const Spreadsheet::SharedPtr<Module>& module, unsigned index) override;
    void OnRemoved(const Spreadsheet::SharedPtr<Module>& module, unsigned index) override;

private:
    // Moves a module to its place among the others, which are in order;
    // `from` is where it stands, when the caller knows.
    void Place(const Module& module, unsigned from = Utils::Invalid<unsigned>);
    void IndexName(const Module& module);
    void UnindexName(const Module& module);

    Vba::Project* m_project;
    // Each module's upper-cased name, and the modules under each such name.
    struct NameKey {
        std::u16string key;
        unsigned copies = 0; // times the collection holds the module
    };
    std::unordered_map<const Module*, NameKey> m_nameKeys;
    std::unordered_multimap<std::u16string, const Module*> m_byName;
    unsigned m_orderHolds = 0;
    bool m_orderStale = false;
};

// The group a module sorts in: 0 a sheet's, 1 the book's, 2 a user form's,
// 3 a code module, 4 an object module without an owner.
unsigned ModuleRank(const Module& module);

} // namespace Spreadsheet::Vba
