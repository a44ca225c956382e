#include "print/Commands.h"

#include "drawing/DeviceContext.h"
#include "drawing/GraphicShape.h"
#include "drawing/TextFont.h"

#include <algorithm>

namespace PrintLib {

namespace Commands {

void CFillRect::Play(DrawingLib::IDeviceContext& dc) const { dc.FillRect(rect, colour); }

void CLine::Play(DrawingLib::IDeviceContext& dc) const { dc.DrawLine(from, to, width, colour, 0); }

void CImage::Play(DrawingLib::IDeviceContext& dc) const { dc.DrawPicture(rect, bytes, fitMode, crop); }

void CPicture::Play(DrawingLib::IDeviceContext& dc) const { dc.DrawImage(image, rect); }

void CShape::Play(DrawingLib::IDeviceContext& dc) const { dc.DrawShape(shape, rect); }

void CText::Play(DrawingLib::IDeviceContext& dc) const
{
    dc.SetTextColor(colour);
    if (font.height == 0) {
        dc.TextOut(at.x, at.y, text);
        return;
    }
    // The record keeps points; the target decides what that is in its units.
    Platform::FontSpec spec = font;
    spec.height = dc.GetFontHeight(font.height);
    Platform::Font made(spec);
    DrawingLib::CFontSelector selected(dc, &made);
    dc.TextOut(at.x, at.y, text);
}

} // namespace Commands

void CCommands::SortByKind()
{
    std::stable_sort(m_items.begin(), m_items.end(),
                     [](const CommandPtr& a, const CommandPtr& b) { return a->GetKind() < b->GetKind(); });
}

void CCommands::Play(DrawingLib::IDeviceContext& dc) const
{
    for (const CommandPtr& command : m_items)
        command->Play(dc);
}

} // namespace PrintLib
