/*
 * Draws a text box as its shape with the text on top. The text layout is kept between paints and
 * made again on attaching and on a change of size, zoom or text, so painting only draws what
 * LayoutText last stored.
 */
#include "shapes/TextShape.h"

#include "controls/MeasureContext.h"
#include "drawing/DeviceContext.h"
#include "model/Shape.h"
#include "shapes/ShapeGeometry.h"

namespace ShapeUI {

namespace text_shape_detail {

// Boxes taller than this keep their text off the left and right edges.
constexpr int kInsetFromHeight = 80;
constexpr int kHorizontalInset = 20;
constexpr std::int32_t kCentred = 2;

} // namespace text_shape_detail

void CTextShape::Paint(DrawingLib::IDeviceContext& dc)
{
    PaintShape(dc);
    m_text.Draw({0, 0}, nullptr, dc);
}

void CTextShape::PaintShape(DrawingLib::IDeviceContext& dc)
{
    Spreadsheet::Shapes::Text* shape = ShapeModel();
    // An unfilled shape draws no geometry at all, but Paint still draws its text.
    if (!shape || !shape->Filled())
        return;
    if (const Spreadsheet::Shapes::CustomGeometry* custom = shape->GetCustomGeometry()) {
        const CRect client = ClampRect(GetClientRect());
        for (const auto& path : custom->Paths())
            if (path)
                DrawCustomPath(dc, *shape, client, *path);
        // Custom paths replace the base's geometry, even when the list of paths is empty.
        return;
    }
    Base::PaintShape(dc);
}

void CTextShape::OnAttach()
{
    Base::OnAttach();
    LayoutText();
}

void CTextShape::OnSizeChanged()
{
    Base::OnSizeChanged();
    LayoutText();
}

void CTextShape::OnEventFired(const EventService::CEvent& event)
{
    Base::OnEventFired(event);
    if (event.GetId() != Spreadsheet::Shapes::EventTypes::Shape_TextChanged)
        return;
    const auto* shapeEvent = dynamic_cast<const Spreadsheet::Shapes::Event*>(&event);
    if (shapeEvent && shapeEvent->GetShape() == ShapeModel()) {
        LayoutText();
        Invalidate();
    }
}

void CTextShape::LayoutText()
{
    Spreadsheet::Shapes::Text* shape = ShapeModel();
    const Spreadsheet::Book* book = shape ? shape->GetBook() : nullptr;
    // Without a book the previous layout stays as it was.
    if (!book)
        return;
    CRect r = ClampRect(GetClientRect());
    // Top lies above bottom in value, so the height is top minus bottom. A box from 0 to -100 is
    // 100 high, and its sides 0 and 200 become 20 and 180; a height of exactly 80 gets no inset.
    if (r.top - r.bottom > text_shape_detail::kInsetFromHeight) {
        r.left += text_shape_detail::kHorizontalInset;
        r.right -= text_shape_detail::kHorizontalInset;
    }
    TextDrawingUtils::CTextFormat format(book, r);
    format.ApplyFont(shape->GetStyle().GetFont());
    // Rect and RoundRect keep the vertical alignment the format already has; every other kind is
    // centred.
    const std::int32_t kind = shape->GetStyle().Geometry();
    if (kind != GeometryKind::Rect && kind != GeometryKind::RoundRect)
        format.vertical = text_shape_detail::kCentred;
    format.wordWrap = true;
    format.SetZoom(zoom);
    VirtualControls::MeasureOnScreen(
        [&](DrawingLib::IDeviceContext& dc) { m_text.Layout(dc, format, shape->GetText()); });
}

} // namespace ShapeUI
