#pragma once
// The view of a text box or a note: the shape's geometry (or its custom
// paths) with its rich text laid out inside, wrapped at the box's width.

#include "drawing/RichText.h"
#include "shapes/ShapeControl.h"

namespace ShapeUI {

class CTextShape : public CControl<VirtualControls::CControlVba, Spreadsheet::Shapes::Text> {
public:
    using Base = CControl<VirtualControls::CControlVba, Spreadsheet::Shapes::Text>;
    explicit CTextShape(Spreadsheet::Shapes::Text* shape) : Base(shape) {}

    const TextDrawingUtils::CRichTextLayout& LaidOutText() const { return m_text; }

    void Paint(DrawingLib::IDeviceContext& dc) override;
    void PaintShape(DrawingLib::IDeviceContext& dc) override;
    void OnAttach() override;
    void OnSizeChanged() override;
    void OnZoomChanged() override { LayoutText(); }
    void OnEventFired(const EventService::CEvent& event) override;
    bool IsShapeControl() override { return true; }
    bool IsTransparent() override { return true; }

    // Lays the text out again for the current size and zoom.
    void LayoutText();

private:
    TextDrawingUtils::CRichTextLayout m_text;
};

} // namespace ShapeUI
