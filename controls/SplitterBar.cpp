#include "controls/SplitterBar.h"

#include "controls/ControlPainter.h"
#include "model/vba/SheetTabs.h"

namespace VirtualControls {

CSplitterBar::CSplitterBar(Spreadsheet::Vba::Controls::Splitter* model) : CControlVba(model), m_splitter(model) {}

CSplitterBar::~CSplitterBar() = default;

void CSplitterBar::Paint(DrawingLib::IDeviceContext& dc)
{
    DrawingLib::CControlPainter::Instance().DrawSplitterBar(dc, GetClientRect(), IsEnabled(), IsHovered(),
                                                           m_dragging);
}

std::uint32_t CSplitterBar::GetCursor(CPoint)
{
    return !m_splitter || m_splitter->Orientation() ? kAcrossCursor : kUpDownCursor;
}

std::int32_t CSplitterBar::PositionAt(CPoint point) const
{
    // The bar's middle follows the mouse, keeping where it was taken. The
    // bar's own place is read each time: it moves as the split moves.
    // Positions grow rightward and downward; the y axis of controls grows up.
    if (m_splitter->Orientation())
        return m_splitter->Left() + point.x - m_grab.x + m_splitter->Width() / 2;
    return -(m_splitter->Top() + point.y - m_grab.y) + m_splitter->Height() / 2;
}

void CSplitterBar::OnLButtonDown(CPoint point)
{
    CControlVba::OnLButtonDown(point);
    if (!m_splitter || !IsEnabled())
        return;
    m_grab = point;
    m_dragging = true;
    SetCapture(true);
    Invalidate();
}

void CSplitterBar::OnMouseMove(CPoint point)
{
    if (!m_dragging || !m_splitter || !IsCaptured())
        return;
    m_splitter->SetSplitPosition(PositionAt(point));
}

void CSplitterBar::OnLButtonUp(CPoint point)
{
    CControlVba::OnLButtonUp(point);
    if (IsCaptured())
        SetCapture(false);
    m_dragging = false;
    Invalidate();
}

void CSplitterBar::OnCaptureLost()
{
    CControlVba::OnCaptureLost();
    m_dragging = false;
    Invalidate();
}

} // namespace VirtualControls
