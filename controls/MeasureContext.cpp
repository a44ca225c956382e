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
    Platform::ImageSurface surface(1, 1);
    std::unique_ptr<Platform::Canvas> canvas = Platform::Canvas::ForImage(surface);
    if (!canvas)
        return;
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
