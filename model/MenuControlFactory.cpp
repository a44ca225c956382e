/*
 * Makes the model's plain objects, and serves as the fallback for a factory that overrides only
 * some of these methods. Bars and popups receive the factory itself, so their collections come
 * from the same, possibly overridden, CreateControls.
 */
#include "model/MenuControlFactory.h"

#include "model/MenuBars.h"
#include "model/MenuControlParent.h"

namespace Spreadsheet::Menu {

SharedPtr<Bars> ControlFactory::CreateBars() { return MakeShared<Bars>(); }

SharedPtr<Bar> ControlFactory::CreateBar() { return MakeShared<Bar>(this); }

SharedPtr<Control> ControlFactory::CreateMenuControl(std::int32_t kind)
{
    switch (kind) {
    case KindCommand: return MakeShared<Command>();
    case KindImageButton: return MakeShared<ImageButton>();
    case KindPopup: return MakeShared<Popup>(this);
    case KindPushButton: return MakeShared<PushButton>();
    case KindSeparator: return MakeShared<Separator>();
    // KindNone ends here too: a bar comes from CreateBar.
    default: return nullptr;
    }
}

SharedPtr<Controls> ControlFactory::CreateControls(ControlParent& owner) { return MakeShared<Controls>(&owner); }

} // namespace Spreadsheet::Menu
