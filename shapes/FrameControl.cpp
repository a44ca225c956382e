/*
 * Draws a group box border as five lines, leaving a gap in the top edge for the caption.
 */
#include "shapes/FrameControl.h"

namespace VirtualControls::frame_detail {

void PaintFrame(DrawingLib::IDeviceContext& dc, const Spreadsheet::Vba::ControlData& model, CRect r, int captionHeight,
                int boxLeft, int boxRight)
{
    // The top border runs through the middle of the caption.
    r.top -= captionHeight / 2;
    if (model.BorderStyle() != kSingleBorder)
        return;
    const int d = Spreadsheet::Defaults::LineWidth(1);
    // Heights grow upwards, so lowering top and raising bottom moves the border inwards by one
    // line width.
    r = {r.left + d, r.top - d, r.right - d, r.bottom + d};
    // Colour 0 counts as not set and gives the default.
    const std::uint32_t colour = model.BorderColor() != 0 ? model.BorderColor() : kDefaultBorderColour;
    dc.DrawLine({r.left, r.top}, {r.left, r.bottom}, d, colour, 0);
    dc.DrawLine({r.left, r.bottom}, {r.right, r.bottom}, d, colour, 0);
    dc.DrawLine({r.right, r.bottom}, {r.right, r.top}, d, colour, 0);
    // Two pieces form the top edge; they meet when boxLeft equals boxRight.
    dc.DrawLine({r.right, r.top}, {boxRight, r.top}, d, colour, 0);
    dc.DrawLine({boxLeft, r.top}, {r.left, r.top}, d, colour, 0);
}

} // namespace VirtualControls::frame_detail
