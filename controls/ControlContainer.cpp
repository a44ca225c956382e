/*
 * Helpers behind the container templates that do not depend on the template's base class. They
 * give a child model its view, load and draw the background picture, and pick out the events that
 * concern a container's own children. CControlContainer loads the picture once on attach and hands
 * it back to PaintPicture at each paint.
 */
#include "controls/ControlContainer.h"

#include "drawing/DeviceContext.h"
#include "foundation/Units.h"

namespace VirtualControls::container_detail {

// The child must not be null, as its sender is used unchecked. Whoever drops the view must also
// unsubscribe from that sender, as OnDetach does.
void AttachChild(CControlVba& control, Spreadsheet::Vba::Control* child)
{
    control.CreateChild(child);
    control.Subscribe(&child->Sender());
}

Spreadsheet::SharedPtr<DrawingLib::Image::CContext> LoadPicture(const Spreadsheet::Vba::ControlContainer& model)
{
    const std::vector<std::uint8_t>& bytes = model.Picture();
    if (bytes.empty())
        return {};
    Spreadsheet::SharedPtr<DrawingLib::Image::CContext> picture = DrawingLib::Image::CPainter::Instance().CreateContext(bytes);
    // A tiled picture keeps its natural size from the top-left corner.
    if (picture && !model.PictureTiling()) {
        picture->sizeMode = model.PictureSizeMode();
        // The alignment is taken over for size mode 0 alone; other modes keep the value the
        // context was created with.
        if (picture->sizeMode == 0)
            picture->alignment = static_cast<std::int32_t>(model.PictureAlignment());
    }
    return picture;
}

void PaintPicture(DrawingLib::IDeviceContext& dc, const DrawingLib::Image::CContext& picture, bool tiled,
                  const CRect& client)
{
    DrawingLib::Image::CPainter& painter = DrawingLib::Image::CPainter::Instance();
    if (!tiled) {
        painter.Paint(dc, &picture, client);
        return;
    }
    const int w = picture.GetWidth(), h = picture.GetHeight();
    // Tiling needs a positive step; a picture without size paints nothing.
    if (w <= 0 || h <= 0)
        return;
    const int width = Utils::HiEnglishToPixelsX(client.right - client.left);
    const int height = Utils::HiEnglishToPixelsY(client.top - client.bottom);
    // Steps are counted in pixels and each edge is converted on its own, so neighbouring tiles
    // share the same edge and rounding does not add up. A client 100 pixels wide with a 40 pixel
    // picture gets tiles at 0, 40 and 80, the last reaching to 120.
    for (int y = 0; y < height; y += h)
        for (int x = 0; x < width; x += w)
            painter.Paint(dc, &picture,
                          {client.left + Utils::PixelsToHiEnglishX(x), client.top - Utils::PixelsToHiEnglishY(y),
                           client.left + Utils::PixelsToHiEnglishX(x + w), client.top - Utils::PixelsToHiEnglishY(y + h)});
}

Spreadsheet::Vba::Control* ChildOfEvent(const EventService::CEvent& event,
                                         const Spreadsheet::Vba::ControlContainer* container)
{
    // An event of another class gives a null base here and so no child.
    const auto* base = dynamic_cast<const Spreadsheet::Vba::Events::Base*>(&event);
    Spreadsheet::Vba::Control* child = base ? base->Sender() : nullptr;
    // Events of nested containers reach this one too: only its own children count.
    return child && container && child->Parent() == container ? child : nullptr;
}

} // namespace VirtualControls::container_detail
