#include "controls/MeasureContext.h"

#include "drawing/DeviceContext.h"
#include "foundation/CastVisitor.h"
#include "model/MenuControl.h"
#include "model/vba/BarControls.h"
#include "model/vba/Containers.h"
#include "platform/Canvas.h"
#include "platform/Surfaces.h"

namespace VirtualControls {

void MeasureOnScreen(const std::function<void(DrawingLib::IDeviceContext&)>& measure)
{
    // An image canvas counts at the screen's resolution like a window does.
    // One serves every measurement (a text box measures whenever its text
    // changes, and making a canvas costs more than measuring); each
    // measurement works in a state of its own, so no font it selects is
    // left selected.
    static thread_local Platform::ImageSurface surface(1, 1);
    static thread_local const std::unique_ptr<Platform::Canvas> canvas = Platform::Canvas::ForImage(surface);
    if (!canvas)
        return;
    const Platform::CanvasStateScope state(*canvas);
    DrawingLib::CDeviceContext dc(canvas.get(), 1.0);
    measure(dc);
}

const Spreadsheet::Vba::Controls::ControlBarSeparator*
AsControlBarSeparator(const Spreadsheet::Vba::Controls::ControlBarItem* item)
{
    if (!item)
        return nullptr;
    Utils::CCastVisitor<const Spreadsheet::Vba::Controls::ControlBarSeparator, Spreadsheet::Visitors::Vba::ControlBar::Item>
        cast;
    item->Accept(cast);
    return cast.Result();
}

const Spreadsheet::Menu::Separator* AsMenuSeparator(const Spreadsheet::Menu::Control* control)
{
    return Spreadsheet::Cast::To<Spreadsheet::Menu::Separator>(control);
}

void SelectPreviousPage(Spreadsheet::Vba::Controls::MultiPage* pages, std::uint32_t selected)
{
    if (pages && selected != 0xFFFFFFFFu && selected >= 1 && selected - 1 < pages->Count())
        pages->SetSelectedIndex(selected - 1);
}

void SelectNextPage(Spreadsheet::Vba::Controls::MultiPage* pages, std::uint32_t selected)
{
    if (pages && selected != 0xFFFFFFFFu && selected + 1 < pages->Count())
        pages->SetSelectedIndex(selected + 1);
}

} // namespace VirtualControls
