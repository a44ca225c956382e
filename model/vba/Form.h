#pragma once
// The designer model of a user form in a VBA project: its surface with the
// controls, caption, class name, start-up settings, the designer properties
// carried from the stored form description and its document module.

#include "model/vba/ControlContainer.h"
#include "model/vba/ControlParts.h"
#include "model/vba/DesignExtender.h"
#include "model/vba/Module.h"

#include <map>
#include <string>

namespace Spreadsheet::Vba {

class Project;

namespace Designer {

// Property lines of a form's designer description, by name.
class Properties : public Spreadsheet::Object {
public:
    std::map<std::u16string, std::u16string> values;
};

} // namespace Designer

class Form : public ControlContainer, public Controls::ControlWithCaption, public ModuleOwner {
public:
    Form();
    // Clones the controls; shares the module, whose owner stays the source.
    Form(const Form& other);
    ~Form() override;

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<Form>(); }
    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;

    const Spreadsheet::Book* GetBook() const override;
    Spreadsheet::Book* GetBook() override;
    BookLink* Link() const override;
    void OnModified() override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) const override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) override;
    void Accept(Spreadsheet::Visitors::Vba::ModuleOwner& visitor) override;
    void Accept(Spreadsheet::Visitors::Vba::ModuleOwner& visitor) const override;
    Control* Clone() const override;
    void OnControlAdded(Control* control) override;

    // Filled by the VBA and window layers above the model. Show starts the
    // form (0); Hide closes its window (true when it did); QueryClose is
    // asked before the window closes (false keeps it open); Activate runs
    // once the window is up.
    virtual int Show(bool /*modal*/) { return 0; }
    virtual bool Hide() { return false; }
    virtual bool QueryClose() { return true; }
    virtual void Activate() {}

    Vba::Project* Project() const { return m_project; }
    void SetProject(Vba::Project* project) { m_project = project; }
    const std::u16string& ClassName() const { return m_className; }
    void SetClassName(const std::u16string& name) { m_className = name; }
    bool ShowModal() const { return m_showModal; }
    void SetShowModal(bool showModal) { m_showModal = showModal; }
    std::int32_t StartUpPosition() const { return m_startUpPosition; }
    void SetStartUpPosition(std::int32_t position);
    Designer::Properties& DesignerProperties() { return *m_designerProperties; }
    const Designer::Properties& DesignerProperties() const { return *m_designerProperties; }

    // The highest control identifier in the form's tree: counted over the
    // tree once, then kept as controls arrive, so adding a control does not
    // walk the whole form again.
    std::uint32_t HighestControlId();
    void NoteControlId(std::uint32_t id);

protected:
    void OnCaptionChanged() override;
    void OnModuleAttached() override;

private:
    void SubscribeTree(Control& control);

    Vba::Project* m_project = nullptr;
    std::u16string m_className;
    bool m_showModal = true;
    std::int32_t m_startUpPosition = 1;
    Spreadsheet::SharedPtr<Designer::Properties> m_designerProperties;
    std::uint32_t m_highestControlId = 0;
    bool m_highestControlIdKnown = false;
};

} // namespace Spreadsheet::Vba
