#pragma once
// The screen measuring context: controls measure text outside painting on
// a device context made for the one measurement, at the screen's
// resolution and zoom 1, with no window needed.

#include <functional>

#include <cstdint>

namespace DrawingLib {
class IDeviceContext;
}
namespace Spreadsheet::Menu {
class Control;
class Separator;
} // namespace Spreadsheet::Menu
namespace Spreadsheet::Vba::Controls {
class ControlBarItem;
class ControlBarSeparator;
class MultiPage;
} // namespace Spreadsheet::Vba::Controls

namespace VirtualControls {

// Runs the function once on a fresh measuring context.
void MeasureOnScreen(const std::function<void(DrawingLib::IDeviceContext&)>& measure);

// The bar item as a separator; null for anything else.
const Spreadsheet::Vba::Controls::ControlBarSeparator*
AsControlBarSeparator(const Spreadsheet::Vba::Controls::ControlBarItem* item);
// The menu control as a separator; null for anything else.
const Spreadsheet::Menu::Separator* AsMenuSeparator(const Spreadsheet::Menu::Control* control);
// The Left and Right keys of a multi-page: the page before (after) the
// selected one becomes selected when there is one.
void SelectPreviousPage(Spreadsheet::Vba::Controls::MultiPage* pages, std::uint32_t selected);
void SelectNextPage(Spreadsheet::Vba::Controls::MultiPage* pages, std::uint32_t selected);

} // namespace VirtualControls
