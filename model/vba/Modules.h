#pragma once
// The modules of a VBA project, kept in order: sheets' document modules, the
// book's, user forms', code modules, then modules without an owner, each
// group by name ignoring case.

#include "model/vba/Module.h"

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

protected:
    void OnInserted(const Spreadsheet::SharedPtr<Module>& module, unsigned index) override;
    void OnRemoved(const Spreadsheet::SharedPtr<Module>& module, unsigned index) override;

private:
    // Moves a module to its place among the others, which are in order.
    void Place(const Module& module);

    Vba::Project* m_project;
};

// The group a module sorts in: 0 a sheet's, 1 the book's, 2 a user form's,
// 3 a code module, 4 an object module without an owner.
unsigned ModuleRank(const Module& module);

} // namespace Spreadsheet::Vba
