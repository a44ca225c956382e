#pragma once
// The user-form designer models of a VBA project, in insertion order.

#include "foundation/EventReceiver.h"
#include "foundation/EventSender.h"
#include "foundation/Object.h"
#include "foundation/ObjectCollection.h"

#include <string_view>

namespace Spreadsheet::Vba {

class Form;
class Project;

class Forms : public Spreadsheet::Object,
              public Spreadsheet::ObjectCollection<Form, Spreadsheet::SharedPtr<Form>>,
              public EventService::CReceiver,
              public EventService::CSender {
public:
    explicit Forms(Vba::Project* project);
    ~Forms() override;

    // Ties the form to this collection's project, then inserts it.
    unsigned Insert(Spreadsheet::SharedPtr<Form> form, unsigned position = Utils::Invalid<unsigned>) override;
    // The first form whose class name equals the text ignoring case, or null.
    Form* FindByClassName(std::u16string_view className) const;
    Vba::Project* Project() const { return m_project; }
    // Called by a project that goes while others still hold this collection.
    void DetachProject() { m_project = nullptr; }

protected:
    void OnInserted(const Spreadsheet::SharedPtr<Form>& form, unsigned index) override;
    void OnRemoved(const Spreadsheet::SharedPtr<Form>& form, unsigned index) override;

private:
    Vba::Project* m_project;
};

} // namespace Spreadsheet::Vba
