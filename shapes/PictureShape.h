#pragma once
// The view of a picture on a sheet: the picture control paints the image
// over the shape's geometry. A picture that shows an embedded object opens
// that object when clicked, instead of running a macro.

#include "controls/Labels.h"
#include "shapes/ShapeControl.h"

namespace Spreadsheet {
class OleObject;
}

namespace ShapeUI {

class CImage : public CControl<VirtualControls::CImage, Spreadsheet::Shapes::Shape> {
public:
    using Base = CControl<VirtualControls::CImage, Spreadsheet::Shapes::Shape>;
    // Finds the sheet's embedded object that this picture shows, if any.
    explicit CImage(Spreadsheet::Shapes::Shape* shape);

    Spreadsheet::OleObject* EmbeddedObject() const { return m_object.Get(); }

    std::uint32_t GetCursor(CPoint point) override;
    void OnLButtonDown(CPoint point) override;
    bool IsShapeControl() override { return true; }
    bool IsTransparent() override { return true; }

private:
    Spreadsheet::SharedPtr<Spreadsheet::OleObject> m_object;
};

// The placeholder of a shape the program keeps without interpreting it:
// the diagonal pattern, whatever the shape's style says.
class CUnknown : public CControl<VirtualControls::CControlVba, Spreadsheet::Shapes::Shape> {
public:
    using Base = CControl<VirtualControls::CControlVba, Spreadsheet::Shapes::Shape>;
    explicit CUnknown(Spreadsheet::Shapes::Shape* shape) : Base(shape) {}
    void Paint(DrawingLib::IDeviceContext& dc) override;
};

} // namespace ShapeUI
