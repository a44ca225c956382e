#pragma once
// A control that shows a form-control model and reads its geometry and
// state from it, and the process-wide factory that makes the view of a
// model.

#include "controls/Control.h"
#include "foundation/CstSharedPtr.h"

namespace Spreadsheet::Vba {
class ControlData;
}

namespace VirtualControls {

class CControlVba : public CControl {
public:
    // The model is not owned and outlives the view; null subscribes to
    // nothing.
    explicit CControlVba(Spreadsheet::Vba::ControlData* model);

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<CControlVba>(); }
    const void* Cast(unsigned typeId) const override { return typeId == TypeId() ? this : nullptr; }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : nullptr; }

    Spreadsheet::Vba::ControlData* Model() const { return m_model; }

    bool IsEnabled() override;
    bool IsLocked() override;
    bool IsVisible() override;
    std::uint32_t GetBorderColor() override;
    std::uint8_t GetBorderStyle() override;
    std::uint32_t GetBackColor() override;
    int GetLeft() override;
    int GetTop() override;
    int GetHeight() override;
    int GetWidth() override;
    void SetSize(int width, int height) override;
    bool IsTabStop() override;
    std::uint32_t GetTabIndex() override;
    std::u16string GetToolTipText() override;
    bool WantsReturn() override;

    // Follows the model: children, focus requests, position, size (of the
    // own model only), visibility and the enabled state.
    void OnEventFired(const EventService::CEvent& event) override;

    // The factory's view of the model added as a child; null (and nothing
    // added) when the model has no view.
    CControl* CreateChild(Spreadsheet::Vba::ControlData* model);
    // The first child showing the model; deep also searches, before the
    // next child, inside a child whose model is a container.
    CControl* FindChild(const Spreadsheet::Vba::ControlData* model, bool deep = false) const;
    void RemoveChild(const Spreadsheet::Vba::ControlData* model);
    using CControl::RemoveChild;

private:
    Spreadsheet::Vba::ControlData* m_model;
};

// The model of a control that shows one, else null.
Spreadsheet::Vba::ControlData* GetModel(CControl* control);

// Extents in units of texts in the model's font, measured on the screen
// measuring context; (0, 0) for an empty text or a model without caption.
CSize MeasureText(const Spreadsheet::Vba::ControlData* model, const std::u16string& text);
CSize MeasureCaption(const Spreadsheet::Vba::ControlData* model);
// The caption's extent with 80 units of margin both ways becomes the size.
void AutoSize(Spreadsheet::Vba::ControlData* model);
// The height of "AA" in the model's font.
int GetLineHeight(const Spreadsheet::Vba::ControlData* model);

// Turns models into views. The base builds none; the application installs
// its own at start.
class CProxyFactory {
public:
    virtual ~CProxyFactory() = default;
    // A new view owned by the caller, or null when the model has none.
    virtual CControl* Control(const Spreadsheet::Vba::ControlData* model) const;

    // The registered factory; a base one is registered when none is.
    static CProxyFactory& Instance();
    // Replaces the registered factory when it is a different object.
    static void SetInstance(const CstSharedPtr<CProxyFactory>& factory);
};

// The view of the model from the registered factory, or null.
CControl* MakeView(const Spreadsheet::Vba::ControlData* model);

} // namespace VirtualControls
