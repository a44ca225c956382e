#pragma once
// What a ribbon drop button's menu talks to: the popup window tells it when
// the menu opens and closes (the button shows its dropped-down state while
// it is open) and which command was chosen, whose procedure then runs with
// the command's tag.

#include "controls/Control.h"
#include "foundation/SharedPtr.h"

#include <string>

namespace Spreadsheet::Menu {
class Popup;
}
namespace Spreadsheet::Vba::Controls {
class DropImageButton;
}

namespace Ribbon {

// The Tag of every popup built for a ribbon drop button.
extern const std::u16string kDropButtonPopupTag;

class CDropButtonSite : public VirtualControls::IPopupMenuOwner {
public:
    CDropButtonSite();
    virtual ~CDropButtonSite();
    CDropButtonSite(const CDropButtonSite&) = delete;
    CDropButtonSite& operator=(const CDropButtonSite&) = delete;

    void OnCommand(const std::u16string& tag) override;
    void OnPopupClosed(const std::u16string& tag) override;
    void OnPopupOpened(const std::u16string& tag) override;

    // The button whose menu is shown from now on.
    void Serve(Spreadsheet::Vba::Controls::DropImageButton* button);
    Spreadsheet::Vba::Controls::DropImageButton* Served() const { return m_button.Get(); }
    // Keeps the popup as the current one and tags it as a drop button's.
    void SetPopup(const Spreadsheet::SharedPtr<Spreadsheet::Menu::Popup>& popup);
    Spreadsheet::Menu::Popup* Popup() const { return m_popup.Get(); }

private:
    Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::DropImageButton> m_button;
    Spreadsheet::SharedPtr<Spreadsheet::Menu::Popup> m_popup;
};

// A new popup of the button's items; null when the button has no ribbon
// drop part or the menu would be empty.
Spreadsheet::SharedPtr<Spreadsheet::Menu::Popup> BuildDropMenu(Spreadsheet::Vba::Controls::DropImageButton& button);

} // namespace Ribbon
