/*
 * Draws a frame in layers, each over the last: the back colour if one is set, whatever the
 * container base paints, a border when the style is 1, and the caption on top. Without a model
 * only the container's painting remains.
 */
#include "controls/FrameView.h"

#include "drawing/DeviceContext.h"
#include "drawing/TextFont.h"
#include "model/vba/Containers.h"
#include "model/vba/LayoutDefaults.h"

namespace VirtualControls {

CFrameView::CFrameView(Spreadsheet::Vba::Controls::Frame* model)
    : CControlContainer<CControlVba>(model), m_frame(model)
{
}

CFrameView::~CFrameView() = default;

bool CFrameView::IsTransparent() { return !m_frame || !(m_frame->SetMask() & Spreadsheet::Vba::SetMask_BackColor); }

void CFrameView::Paint(DrawingLib::IDeviceContext& dc)
{
    const CRect client = GetClientRect();
    if (m_frame && !IsTransparent())
        dc.FillRect(client, m_frame->BackColor());
    CControlContainer<CControlVba>::Paint(dc);
    if (!m_frame)
        return;
    if (m_frame->BorderStyle() == 1)
        dc.FrameRect(client, Spreadsheet::Defaults::LineWidth(), m_frame->BorderColor());
    if (m_frame->Caption().empty())
        return;
    TextDrawingUtils::CTextFont font(true);
    font.SetFont(m_frame->GetFont());
    font.SetTextColour(m_frame->ForeColor());
    // Alignments 2 and 3 pass through and anything else falls back to 1, so a model value of 0 is
    // drawn as 1.
    const int align = m_frame->TextAlign() == 2 ? 2 : m_frame->TextAlign() == 3 ? 3 : 1;
    font.DrawInRect(dc, client, m_frame->Caption(), align, 3);
}

} // namespace VirtualControls
