/*
 * Works out the widths of a list's columns, paints their captions and lets the user drag their
 * right edges. ComputeWidths fills m_widths on attaching and on resizing, and painting, hit
 * testing and dragging all walk that list from a left edge of minus the scroll position. An entry
 * of 0 takes no space and is skipped. A drag begins with a press near an edge, writes each new
 * width both to m_widths and to the model's column, and ends with the release.
 */
#include "controls/ColumnHeader.h"

#include "controls/ControlPainter.h"
#include "drawing/DeviceContext.h"
#include "drawing/TextFont.h"
#include "model/vba/ColumnHeader.h"
#include "model/vba/LayoutDefaults.h"
#include "model/vba/ListEvents.h"
#include "model/vba/VbaEvents.h"
#include "platform/SystemColors.h"

#include <algorithm>

namespace VirtualControls {
namespace header_detail {

constexpr std::uint32_t kSurface = 0xF0F0F0;
constexpr std::uint32_t kHover = 0xFCF0E4;
constexpr std::uint32_t kLine = 0xA5A3A1;
constexpr std::uint32_t kSizeCursor = 32644;
constexpr std::uint32_t kArrowCursor = 32512;

} // namespace header_detail

CHeader::CHeader(Spreadsheet::Vba::Controls::Header* model) : CControlVba(model), m_header(model) {}

CHeader::~CHeader() = default;

// Called only for columns with a non-zero width of their own. An override that returns false makes
// the column automatic, so that it shares the remaining space.
bool CHeader::AcceptColumnWidth(std::uint32_t /*automaticSoFar*/, std::uint32_t /*column*/, std::int32_t /*width*/)
{
    return true;
}

// A bar whose value is not a number counts as unscrolled.
int CHeader::ScrollPosition() const
{
    if (!m_header || !m_header->Scrollbar())
        return 0;
    const _st_variant value = m_header->Scrollbar()->Value();
    return value.IsNumber() ? static_cast<int>(value.ToDouble()) : 0;
}

std::int32_t CHeader::ColumnWidth(std::uint32_t column) const
{
    return column < m_widths.size() ? m_widths[column] : 0;
}

// Gives fixed columns their own width and splits the rest evenly among the automatic ones, marked
// -1 meanwhile. With a total of 2000 and widths 600, -1 and -1, each automatic column gets (2000 -
// 600) / 2 = 700. Hidden columns stay at 0.
void CHeader::ComputeWidths()
{
    if (!m_header || !m_header->GetColumns())
        return;
    const Spreadsheet::Vba::Controls::Columns& columns = *m_header->GetColumns();
    const int total = GetWidth();
    if (columns.Count() == 0) {
        // Without columns the strip is a single one across the whole width.
        m_widths.assign(1, total);
        return;
    }
    m_widths.assign(columns.Count(), 0);
    std::int64_t fixed = 0;
    std::uint32_t automatic = 0;
    for (std::uint32_t j = 0; j < columns.Count(); ++j) {
        const auto column = columns.Item(j);
        if (!column || !column->Visible())
            continue;
        const std::int32_t width = column->Width();
        if (width != -1 && (width == 0 || AcceptColumnWidth(automatic, j, width))) {
            m_widths[j] = width;
            fixed += width;
        } else {
            m_widths[j] = -1;
            ++automatic;
        }
    }
    if (automatic == 0)
        return;
    const std::int64_t share = (total - fixed) / static_cast<std::int64_t>(automatic);
    for (std::int32_t& width : m_widths)
        if (width == -1)
            width = share < kMinimumWidth ? 500 : static_cast<std::int32_t>(share);
}

// Measured from the strip's own left edge, which sits left of the control
// by the scroll position, so that the edges found are the edges drawn.
std::uint32_t CHeader::EdgeAt(int x)
{
    std::int64_t sum = -ScrollPosition();
    for (std::uint32_t j = 0; j < m_widths.size(); ++j) {
        if (m_widths[j] <= 0)
            continue;
        sum += m_widths[j];
        // With widths 500 and 300 and a scroll position of 100, the edges lie at 400 and 700, so x
        // = 450 finds column 0. Where two reaches overlap, the left column wins.
        if (sum - kEdgeReach <= x && x <= sum + kEdgeReach)
            return j;
    }
    return None;
}

CRect CHeader::GetClientRect()
{
    CRect rect = CControlVba::GetClientRect();
    // Only the left edge moves: scrolled by 300, a control 2000 wide covers -300 to 2000.
    rect.left = -ScrollPosition();
    return rect;
}

void CHeader::Invalidate()
{
    CControlVba::Invalidate();
    if (!IsHovered())
        m_hot = None;
}

void CHeader::Paint(DrawingLib::IDeviceContext& dc)
{
    const CRect client = GetClientRect();
    const int w = Spreadsheet::Defaults::LineWidth();
    dc.FillRect(client, header_detail::kSurface);
    DrawingLib::CControlPainter::Instance().DrawBorder(dc, client, IsEnabled(), IsFocused(), IsHovered(), 1);
    // None is larger than any index, so this test also rules out having no hot column.
    if (IsHovered() && m_hot < m_widths.size()) {
        int left = client.left;
        for (std::uint32_t j = 0; j < m_hot; ++j)
            left += std::max(m_widths[j], 0);
        const CRect hot{left + w, client.top - w, left + m_widths[m_hot] - w, client.bottom + w};
        dc.FillRect(hot, header_detail::kHover);
    }
    const Spreadsheet::Vba::Controls::Columns* columns = m_header ? m_header->GetColumns() : nullptr;
    TextDrawingUtils::CTextFont font;
    font.SetTextColour(Platform::GetSystemColor(Platform::kColorWindowText));
    dc.SetTextColor(font.TextColour());
    dc.SetBkMode(1);
    int x = client.left;
    bool first = true;
    for (std::uint32_t j = 0; j < m_widths.size(); ++j) {
        const int width = m_widths[j];
        if (width <= 0)
            continue;
        // Each line is drawn at the left of a visible column, except the first, whose left side is
        // the border.
        if (!first)
            dc.DrawLine({x, client.top}, {x, client.bottom}, w, header_detail::kLine, 0);
        first = false;
        const auto column = columns ? columns->Item(j) : Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::Column>();
        if (column && !column->Caption().empty())
            font.DrawInRect(dc, {x + 40, client.top, x + width, client.bottom}, column->Caption(), 2, 2);
        x += width;
    }
    // The last column gets a closing line only when the columns together are narrower than the
    // control.
    if (x < client.left + GetWidth())
        dc.DrawLine({x, client.top}, {x, client.bottom}, w, header_detail::kLine, 0);
    dc.DrawLine({client.left, client.bottom}, {client.right, client.bottom}, w, header_detail::kLine, 0);
}

std::uint32_t CHeader::GetCursor(CPoint point)
{
    // This is the same test as in OnLButtonDown, so the sizing cursor shows just where a press
    // would start a drag.
    return EdgeAt(point.x) != None ? header_detail::kSizeCursor : header_detail::kArrowCursor;
}

void CHeader::OnLButtonDown(CPoint point)
{
    CControlVba::OnLButtonDown(point);
    m_resized = EdgeAt(point.x);
    if (m_resized != None)
        SetCapture(true);
}

void CHeader::OnMouseMove(CPoint point)
{
    const int left = -ScrollPosition();
    // Both conditions are needed: m_resized is reset only by a button event, so it can outlast a
    // lost capture.
    if (IsCaptured() && m_resized != None) {
        if (m_resized >= m_widths.size())
            return;
        std::int64_t sum = left;
        for (std::uint32_t j = 0; j < m_resized; ++j)
            sum += std::max(m_widths[j], 0);
        // With widths 500 and 300 scrolled by 100, column 1 starts at 400. Dragging its edge to x
        // = 900 makes it 500 wide, while any x up to 600 is ignored.
        if (point.x <= sum + kMinimumWidth)
            return;
        const auto width = static_cast<std::int32_t>(point.x - sum);
        if (width == m_widths[m_resized])
            return;
        // The width is stored here directly because the column's change event only causes a
        // repaint.
        m_widths[m_resized] = width;
        if (m_header && m_header->GetColumns())
            if (const auto column = m_header->GetColumns()->Item(m_resized))
                column->SetWidth(width);
        return;
    }
    std::uint32_t hot = None;
    std::int64_t start = left;
    for (std::uint32_t j = 0; j < m_widths.size(); ++j) {
        if (m_widths[j] <= 0)
            continue;
        // Both ends count, so a point on a shared edge belongs to the left column.
        if (start <= point.x && point.x <= start + m_widths[j]) {
            hot = j;
            break;
        }
        start += m_widths[j];
    }
    if (hot != m_hot) {
        m_hot = hot;
        Invalidate();
    }
}

void CHeader::OnLButtonUp(CPoint point)
{
    CControlVba::OnLButtonUp(point);
    if (IsCaptured())
        SetCapture(false);
    // Cleared last, so ResizedColumn still names the column while the base class handles the
    // release.
    m_resized = None;
}

void CHeader::OnAttach()
{
    CControlVba::OnAttach();
    ComputeWidths();
    if (!m_header)
        return;
    if (m_header->GetColumns())
        Subscribe(&m_header->GetColumns()->Sender());
    if (Spreadsheet::Vba::ControlData* bar = m_header->Scrollbar())
        Subscribe(&bar->Sender());
}

void CHeader::OnSizeChanged()
{
    CControlVba::OnSizeChanged();
    // Automatic widths are shares of the control's width, so they must follow it.
    ComputeWidths();
}

void CHeader::OnEventFired(const EventService::CEvent& event)
{
    CControlVba::OnEventFired(event);
    namespace Types = Spreadsheet::Vba::EventTypes;
    const EventService::EventId id = event.GetId();
    if (id == Types::Scrollbar_ValueChanged || id == Types::Column_WidthChanged || id == Types::Column_VisibleChanged)
        Invalidate();
}

} // namespace VirtualControls
