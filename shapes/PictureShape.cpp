/*
 * Ties a picture's view to the embedded object it shows, looked up once when the view is built; if
 * there is one, it decides the cursor and the click.
 */
#include "shapes/PictureShape.h"

#include "drawing/Fill.h"
#include "model/OleObject.h"
#include "model/Sheet.h"
#include "model/vba/OtherControls.h"
#include "shapes/ShapeGeometry.h"

namespace ShapeUI {

namespace picture_shape_detail {

// The first object whose shape id equals the shape's identifier; empty without a shape, an owning
// sheet or a match.
Spreadsheet::SharedPtr<Spreadsheet::OleObject> FindObject(const Spreadsheet::Shapes::Shape* shape)
{
    const Spreadsheet::Sheet* sheet = shape ? shape->Owner() : nullptr;
    if (!sheet)
        return {};
    for (const auto& object : sheet->GetOleObjects())
        if (object && object->ShapeId() == shape->Identifier())
            return object;
    return {};
}

} // namespace picture_shape_detail

CImage::CImage(Spreadsheet::Shapes::Shape* shape)
    : Base(shape, shape, Spreadsheet::Cast::To<Spreadsheet::Vba::Controls::ImageImpl>(shape)),
      m_object(picture_shape_detail::FindObject(shape))
{
}

std::uint32_t CImage::GetCursor(CPoint point)
{
    if (m_object || (ShapeModel() && !ShapeModel()->Macro().empty()))
        return kCursorHand;
    return Base::GetCursor(point);
}

void CImage::OnLButtonDown(CPoint point)
{
    // Opening the object replaces the base's click handling, so no hyperlink is followed as well.
    if (m_object) {
        m_object->Open();
        return;
    }
    Base::OnLButtonDown(point);
}

void CUnknown::Paint(DrawingLib::IDeviceContext& dc) { DrawingLib::FillDiagonalPattern(dc, ClampRect(GetClientRect())); }

} // namespace ShapeUI
