#pragma once
// What the ribbon frame does that does not depend on its host window's
// class: making its two areas, laying them out, keeping the client area's
// children in line with the content, and showing a drop button's menu.

#include "ribbon/DropButtonSite.h"

#include "foundation/SharedPtr.h"
#include "platform/Canvas.h"

#include <deque>
#include <vector>

namespace Spreadsheet::Vba {
class Control;
class ControlData;
namespace Controls {
class MultiPage;
class Frame;
class DropImageButton;
} // namespace Controls
} // namespace Spreadsheet::Vba
namespace Spreadsheet::Menu {
class Popup;
}
namespace VirtualControls {
class CControl;
class CMultipage;
} // namespace VirtualControls
namespace VirtualForm {
class CFormImpl;
}

namespace Ribbon {

using ContentList = std::vector<Spreadsheet::Vba::Control*>;

// "frmRibbon": the multi-page whose pages are the ribbon's tabs.
Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::MultiPage> MakeRibbonArea();
// "frmClientArea": the borderless frame below it.
Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::Frame> MakeClientArea();

// The height the ribbon's pages need: a tab without its scroll bar counts
// its content, any other page its own height.
int RibbonPagesHeight(Spreadsheet::Vba::Controls::MultiPage& ribbon);

// Lays out a client area of the given pixels under a ribbon whose tab row
// is tabRowHeight high; false (nothing done) for an empty window. The
// client area's size in thousandths of an inch comes back.
bool LayoutRibbonFrame(Spreadsheet::Vba::Controls::MultiPage& ribbon, Spreadsheet::Vba::Controls::Frame& client,
                       int tabRowHeight, Platform::IntSize clientPixels, int& clientWidth, int& clientHeight);

// Children of the client area that the list no longer holds leave it; the
// list's controls not yet in it are appended, in list order.
void SynchroniseClientArea(Spreadsheet::Vba::Controls::Frame& client, const ContentList& content);

// The engine's view of the ribbon, or null while it has none.
VirtualControls::CMultipage* FindRibbonView(VirtualForm::CFormImpl& engine,
                                            const Spreadsheet::Vba::Controls::MultiPage& ribbon);

// The page the ribbon shows, or null.
Spreadsheet::Vba::Control* SelectedPage(Spreadsheet::Vba::Controls::MultiPage& ribbon);

// Builds the button's menu into a new popup that replaces the previous one
// and shows it under the button's view, the site as its owner; nothing
// when the menu is empty.
void ShowDropMenu(VirtualForm::CFormImpl& engine, CDropButtonSite& site,
                  Spreadsheet::SharedPtr<Spreadsheet::Menu::Popup>& popup,
                  Spreadsheet::Vba::Controls::DropImageButton& button, VirtualControls::CControl* view);

} // namespace Ribbon
