/*
 * Repaints and lays out the sheet and form frames, and keeps the offset at which children start in
 * step with the caption.
 */
#include "shapes/FrameViews.h"

namespace ShapeUI {

void CFrame::Paint(DrawingLib::IDeviceContext& dc)
{
    // The shape goes first so that border and caption lie over it.
    PaintShape(dc);
    PaintFrame(dc);
}

void CFrame::OnAttach()
{
    CSheetFrameBase::OnAttach();
    SetChildOffset({0, 0});
    CalculateSubLayer();
}

void CFrame::OnSizeChanged()
{
    SetChildOffset({0, 0});
    CalculateSubLayer();
    LayoutText();
}

} // namespace ShapeUI

namespace VirtualControls {

void CFormFrame::OnAttach()
{
    CFormFrameBase::OnAttach();
    UpdateChildOffset();
}

void CFormFrame::OnSizeChanged()
{
    LayoutCaption();
    UpdateChildOffset();
}

void CFormFrame::Relayout()
{
    LayoutCaption();
    Invalidate();
    UpdateChildOffset();
}

void CFormFrame::UpdateChildOffset()
{
    Spreadsheet::Vba::ControlData* model = Model();
    if (!model || model->BorderStyle() != frame_detail::kSingleBorder || CaptionPlacement() != 1) {
        SetChildOffset({0, 0});
        return;
    }
    const int d = Spreadsheet::Defaults::LineWidth(1);
    // The caption as laid out now; the layout measures on the screen.
    LayoutCaption();
    // Heights grow upwards, so a caption from 0 down to -400 gives c = -400 and children start
    // below it; without a caption they start 3 * d down.
    const int c = TextRect().bottom - TextRect().top;
    SetChildOffset({3 * d, c < 0 ? c : -3 * d});
}

} // namespace VirtualControls
