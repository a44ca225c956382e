#pragma once
// The two frames: the group box on sheets, a shape view whose caption is
// the shape's rich text, and the frame of user forms, a container whose
// children sit below its caption when it has a single border.

#include "controls/CaptionMixins.h"
#include "controls/ControlContainer.h"
#include "model/ControlShapes.h"
#include "model/vba/Containers.h"
#include "shapes/FrameControl.h"
#include "shapes/ShapeControl.h"
#include "shapes/TextPainter.h"

namespace ShapeUI {

using CSheetFrameBase =
    VirtualControls::CFrame<CTextPainter<VirtualControls::CControlVba, Spreadsheet::Vba::ControlData>,
                            Spreadsheet::Shapes::Frame>;

class CFrame : public CControl<CSheetFrameBase, Spreadsheet::Shapes::Frame> {
public:
    using Base = CControl<CSheetFrameBase, Spreadsheet::Shapes::Frame>;
    explicit CFrame(Spreadsheet::Shapes::Frame* shape) : Base(shape) {}

    void Paint(DrawingLib::IDeviceContext& dc) override;
    void OnAttach() override;
    void OnSizeChanged() override;
    void OnZoomChanged() override { LayoutText(); }
    void OnTextLaidOut() override { SetChildOffset({0, 0}); }
    void AdjustTextFormat(TextDrawingUtils::CTextFormat& format) override { format.SetZoom(zoom); }
    bool IsShapeControl() override { return true; }
};

} // namespace ShapeUI

namespace VirtualControls {

using CFormFrameBase = CFrame<CControlContainer<CCaptionPainter<CControlVba>>, Spreadsheet::Vba::Controls::Frame>;

class CFormFrame : public CFormFrameBase {
public:
    explicit CFormFrame(Spreadsheet::Vba::Controls::Frame* model) : CFormFrameBase(model) {}

    void OnAttach() override;
    void OnSizeChanged() override;
    void Relayout() override;
    // Caption text wraps inside the frame.
    bool WordWrap() override { return true; }

    // With a single border and the caption on top, children start three
    // thin lines in and just below the caption; else at the corner.
    void UpdateChildOffset();

protected:
    std::uint32_t CaptionPlacement() override
    {
        return FrameModel() ? FrameModel()->CaptionPlacement() : Spreadsheet::Vba::Controls::Frame::CaptionOnTop;
    }
};

} // namespace VirtualControls
