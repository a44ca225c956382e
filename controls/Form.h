#pragma once
// What a control sees of its host: capture, repaint, focus, tooltips and
// popup menus, and the adding and removing of controls.

#include "foundation/Geometry.h"
#include "foundation/SharedPtr.h"

#include <deque>
#include <string>

namespace Spreadsheet::RichText {
class Text;
}
namespace Spreadsheet::Vba {
class ControlData;
}

namespace VirtualControls {

class CControl;

class CForm {
public:
    virtual ~CForm() = default;

    virtual void SetCapture(CControl* /*control*/, bool /*capture*/) {}
    virtual void ClosePopup() {}
    virtual void InvalidateControl(CControl* /*control*/) {}
    virtual void Start() {}
    virtual void SetFocus(CControl* /*control*/) {}
    virtual void ShowTooltip(const std::u16string& /*text*/) {}
    virtual void ShowRichTooltip(const Spreadsheet::SharedPtr<Spreadsheet::RichText::Text>& /*text*/) {}
    // The point is in the control's units.
    virtual void ShowPopupMenu(CControl* /*control*/, CPoint /*point*/) {}
    // Here only the control's form is set (or cleared).
    virtual void AddControl(CControl* control);
    virtual void RemoveControl(CControl* control);
    // The host appends the models whose views are its top-level controls.
    virtual void CollectModels(std::deque<Spreadsheet::Vba::ControlData*>& models) = 0;
};

} // namespace VirtualControls
