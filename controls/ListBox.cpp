/*
 * Shows a model's rows as a scrolling list with optional columns, check boxes and multiple
 * selection. The rows, their states and the list index live in the model; the control keeps the
 * top row, the row height, the row area and the hover state. Input handlers change the model, and
 * the events it sends reach OnEventFired, which scrolls and repaints. Attaching has to measure the
 * row height before the scroll range can be worked out. Heights run upwards, so the area's top is
 * larger than its bottom.
 */
#include "controls/ListBox.h"

#include "controls/ColumnHeader.h"
#include "controls/ControlPainter.h"
#include "controls/MeasureContext.h"
#include "drawing/DeviceContext.h"
#include "model/ShapeStyle.h"
#include "model/vba/LayoutDefaults.h"
#include "model/vba/ListParts.h"
#include "model/vba/OtherControls.h"
#include "platform/SystemColors.h"

#include <algorithm>

namespace VirtualControls {
namespace listbox_detail {

constexpr std::uint32_t kSurface = 0xF0F0F0;
constexpr std::uint32_t kSelection = 0xBF6408;
constexpr std::uint32_t kHover = 0xFCF0E4;
constexpr std::uint32_t kWhite = 0xFFFFFF;

// The longest leading part of the text whose extent fits the width.
std::size_t FittingLength(DrawingLib::IDeviceContext& dc, const std::u16string& text, int width)
{
    // Binary search in which low is a length known to fit and high the longest still possible.
    // Rounding mid up makes low advance: with low 3 and high 4, a mid of 3 would loop for ever.
    // For five characters 10 wide each and a width of 34 it tries 3, then 4, and returns 3. If not
    // even one character fits, the result is 0.
    std::size_t low = 0, high = text.size();
    while (low < high) {
        const std::size_t mid = (low + high + 1) / 2;
        if (dc.GetTextExtent(text.data(), static_cast<int>(mid)).cx <= width)
            low = mid;
        else
            high = mid - 1;
    }
    return low;
}

} // namespace listbox_detail

using Spreadsheet::Vba::Controls::ListItem;
using Spreadsheet::Vba::Controls::ListItems;

CListBox::CListBox(Spreadsheet::Vba::ControlData* model)
    : CControlWithScrollbars<CControlVba>(model),
      m_list(model ? static_cast<Spreadsheet::Vba::Controls::ListData*>(
                         model->Cast(Spreadsheet::Vba::Controls::ListData::TypeId()))
                   : nullptr)
{
}

CListBox::~CListBox() = default;

// Decides by majority: true when at least as many rows fit the width as are cut. Three fitting and
// two cut give true, two and three give false. A tie counts as fitting, as does a list without
// rows, and a missing item is measured as empty text.
bool CListBox::ColumnFitsItems(std::uint32_t column, int width)
{
    const ListItems* rows = m_list ? m_list->Rows() : nullptr;
    if (!rows)
        return true;
    int fit = 0, cut = 0;
    MeasureOnScreen([&](DrawingLib::IDeviceContext& dc) {
        for (unsigned i = 0; i < rows->Count(); ++i) {
            const auto item = rows->Item(i);
            const std::u16string text = item ? CellText(item->Value(column)) : std::u16string();
            (m_font.GetTextExtent(dc, text).cx <= width ? fit : cut) += 1;
        }
    });
    return fit >= cut;
}

// A hook for derived lists, called by OnAttach before it measures the row height; here the font
// stays as it is.
void CListBox::ApplyFont(TextDrawingUtils::CTextFont& /*font*/) {}

Spreadsheet::Vba::Controls::Scrollbar* CListBox::VerticalBar() const
{
    Spreadsheet::Vba::Control* bar = GetVerticalScrollbar();
    return bar ? static_cast<Spreadsheet::Vba::Controls::Scrollbar*>(
                     bar->Cast(Spreadsheet::Vba::Controls::Scrollbar::TypeId()))
               : nullptr;
}

int CListBox::HorizontalPosition() const
{
    Spreadsheet::Vba::Control* bar = GetHorizontalScrollbar();
    if (!bar)
        return 0;
    const _st_variant value = bar->Value();
    return value.IsNumber() ? static_cast<int>(value.ToDouble()) : 0;
}

std::uint32_t CListBox::ItemCount() const { return m_list && m_list->Rows() ? m_list->Rows()->Count() : 0; }

std::uint32_t CListBox::ListIndex() const { return m_list && m_list->Rows() ? m_list->Rows()->ListIndex() : ListItems::None; }

bool CListBox::HasCheckBoxes() const { return m_list && m_list->ListStyle() != 0; }

std::u16string CListBox::CellText(const _st_variant& value)
{
    // A string cell shows its first line only. Without a line break, find returns npos and substr
    // keeps the whole text.
    if (value.IsString()) {
        const std::u16string_view text = value.GetString();
        return std::u16string(text.substr(0, text.find(u'\n')));
    }
    return value.ToString();
}

// Takes the header off the top of the client rectangle and the visible scrollbars off its right
// and bottom, leaving one line width before each. The min and max mean a bar can only shrink the
// area. Painting, hit tests and the scroll range all read m_area, so this has to run before
// UpdateScrollRange.
void CListBox::LayoutArea()
{
    m_area = GetClientRect();
    const int w = Spreadsheet::Defaults::LineWidth();
    if (m_list && m_list->GetHeader()) {
        const Spreadsheet::Vba::Controls::Header* header = m_list->GetHeader();
        m_area.top = header->Top() - header->Height() - w;
    }
    if (const Spreadsheet::Vba::Control* bar = GetVerticalScrollbar(); bar && bar->Visible())
        m_area.right = std::min(m_area.right, bar->Left() - w);
    if (const Spreadsheet::Vba::Control* bar = GetHorizontalScrollbar(); bar && bar->Visible())
        m_area.bottom = std::max(m_area.bottom, bar->Top() + w);
}

void CListBox::UpdateScrollRange()
{
    Spreadsheet::Vba::Controls::Scrollbar* bar = VerticalBar();
    if (!bar)
        return;
    bar->SetMin(0);
    const std::uint32_t count = ItemCount();
    if (count > 0 && m_rowHeight != 0 && m_area.top > m_area.bottom) {
        bar->SetEnabled(true);
        // The bar's value is the index of the top row, so its maximum is the count less the whole
        // rows that fit. An area 1000 high with rows of 180 holds 5, so 20 items give a maximum of
        // 15 and 4 items give 0. The large change carries the page size to OnKeyDown.
        const auto rows = static_cast<std::uint32_t>((m_area.top - m_area.bottom) / m_rowHeight);
        bar->SetMax(rows < count ? count - rows : 0);
        bar->SetSmallChange(1);
        bar->SetLargeChange(static_cast<std::int32_t>(rows));
        bar->SetScrollValue(m_top);
    } else {
        bar->SetEnabled(false);
    }
}

void CListBox::SetTopIndex(std::uint32_t index)
{
    if (index == m_top)
        return;
    // Stored before the bar is told, so a scroll notice coming back through OnVerticalScroll with
    // the same index ends at the test above.
    m_top = index;
    if (Spreadsheet::Vba::Controls::Scrollbar* bar = VerticalBar())
        bar->SetScrollValue(index);
    Invalidate();
}

// Scrolls by the least that brings the list index into view: an index above the top becomes the
// top row, one below the view becomes the last visible row. With 5 visible rows and the top at 0,
// index 7 moves the top to 7 - 5 + 1 = 3.
void CListBox::EnsureVisible()
{
    const std::uint32_t k = ListIndex();
    if (m_rowHeight < 1 || k == ListItems::None)
        return;
    if (k < m_top) {
        SetTopIndex(k);
        return;
    }
    // Each row height includes 40 of spacing added in OnAttach, so a row cut by no more than that
    // still counts as visible. An area of 870 with rows of 180 gives 910 / 180 = 5 rows.
    const int rows = (m_area.top - m_area.bottom + 40) / m_rowHeight;
    if (rows <= 0 || k <= m_top + static_cast<std::uint32_t>(rows) - 1)
        return;
    SetTopIndex(k - static_cast<std::uint32_t>(rows) + 1);
}

// Counts rows down from the top of the area: with the top at 1000, rows of 180 and m_top at 3, a
// point at 600 gives 400 / 180 = 2 and so row 5. Without a list the item count is 0 and the result
// is None, so callers may use m_list and its rows once they have a row.
int CListBox::RowAt(CPoint point) const
{
    if (m_rowHeight == 0 || point.y > m_area.top)
        return None;
    const std::int64_t row = (m_area.top - point.y) / m_rowHeight + static_cast<std::int64_t>(m_top);
    return row < static_cast<std::int64_t>(ItemCount()) ? static_cast<int>(row) : None;
}

// The whole check-box cell counts, margin and glyph, and only where a box
// is shown: a click elsewhere must not change a state nobody can see.
int CListBox::CheckBoxAt(CPoint point) const
{
    if (!HasCheckBoxes())
        return None;
    // Adding the scroll position undoes the shift Paint gives the rows, so x is measured from the
    // row's own left edge.
    const int x = point.x - m_area.left + HorizontalPosition();
    if (x < 0 || x > 40 + Spreadsheet::Defaults::SmallControlSize())
        return None;
    const int row = RowAt(point);
    if (row == None)
        return None;
    const auto item = m_list->Rows()->Item(static_cast<unsigned>(row));
    return item && item->CheckBoxShown() ? row : None;
}

void CListBox::Paint(DrawingLib::IDeviceContext& dc)
{
    Spreadsheet::Vba::ControlData* model = Model();
    if (!model)
        return;
    const CRect client = GetClientRect();
    const bool enabled = IsEnabled();
    const bool focused = IsFocused();
    DrawingLib::CControlPainter& painter = DrawingLib::CControlPainter::Instance();
    dc.FillRect(client, listbox_detail::kSurface);
    if (enabled && (model->SetMask() & Spreadsheet::Vba::SetMask_BackColor))
        dc.FillRect(m_area, model->BackColor());
    else
        painter.DrawEditBackground(dc, m_area, enabled, false);

    const std::uint32_t count = ItemCount();
    const std::uint32_t listIndex = ListIndex();
    const bool multi = m_list && m_list->MultiSelect() != 0;
    std::uint32_t focusRow = ListItems::None;
    // With no row chosen the focus falls on the top row, the same one OnKeyDown starts from.
    if (focused)
        focusRow = listIndex != ListItems::None ? listIndex : m_top;

    DrawingLib::CFontSelector selectFont(dc, m_font.GetFont(dc));
    dc.SetBkMode(1);
    const int s = HorizontalPosition();
    for (std::uint32_t i = m_top; i < count; ++i) {
        const int offset = static_cast<int>(i - m_top) * m_rowHeight;
        CRect row{m_area.left - s, m_area.top - offset, m_area.right, m_area.top - offset - m_rowHeight};
        if (row.bottom == client.bottom)
            row.bottom += 1;
        // Uses the same allowance of 40 as EnsureVisible, so a row that counts as visible there is
        // also painted.
        if (row.bottom < m_area.bottom - 40)
            break;
        const auto item = m_list->Rows()->Item(i);
        // With multiple selection each item carries its own flag and the list index only marks the
        // focus; otherwise the list index alone decides.
        const bool selected = multi ? (item && item->Selected()) : i == listIndex;
        const bool hover = static_cast<int>(i) == m_hoverRow;
        if (selected) {
            dc.FillRect(row, focused ? listbox_detail::kSelection : listbox_detail::kSurface);
            dc.SetTextColor(focused ? listbox_detail::kWhite : Platform::GetSystemColor(Platform::kColorWindowText));
        } else {
            if (hover && focused)
                dc.FillRect(row, listbox_detail::kHover);
            dc.SetTextColor(Platform::GetSystemColor(Platform::kColorWindowText));
        }
        // In a single selection list the chosen row's fill already shows the focus, so the
        // rectangle is needed only with multiple selection or when no row is chosen.
        if (i == focusRow && (multi || listIndex == ListItems::None))
            dc.DrawFocusRect(row, 0);
        PaintRow(dc, i, row, selected, hover);
    }
    // Comes last, because rows scrolled sideways start left of the area and would otherwise paint
    // over the border.
    painter.DrawBorder(dc, client, enabled, focused, IsHovered(), IsHovered() ? 1 : GetBorderStyle());
}

void CListBox::PaintRow(DrawingLib::IDeviceContext& dc, std::uint32_t i, const CRect& row, bool selected, bool hover)
{
    const auto item = m_list->Rows()->Item(i);
    if (!item)
        return;
    const Spreadsheet::Vba::Controls::Columns* columns = m_list->GetColumns();
    const int w = Spreadsheet::Defaults::LineWidth();
    const int box = Spreadsheet::Defaults::SmallControlSize();
    // Without a header the row is one column as wide as the area. A column of zero or negative
    // width is skipped below without moving x, so the next one takes its place.
    const std::uint32_t columnCount = m_header ? m_header->ColumnCount() : 1;
    int x = row.left;
    for (std::uint32_t j = 0; j < columnCount; ++j) {
        const int width = m_header ? m_header->ColumnWidth(j) : m_area.right - m_area.left;
        const int columnRight = x + width;
        if (width <= 0)
            continue;
        int left = x;
        if (j == 0 && HasCheckBoxes()) {
            if (item->CheckBoxShown())
                DrawingLib::CControlPainter::Instance().DrawCheckBox(
                    dc, {x + 40, row.top, x + 40 + box, row.bottom}, true, static_cast<int>(i) == m_hotCheck,
                    item->CheckState());
            // The room is taken from the first column even when this item shows no box, so the
            // texts of all rows line up.
            left = x + 40 + box + 40;
        }
        // While the list has the focus, a cell's own colour gives way to the selection and hover
        // fills; without the focus it is painted even on a selected row.
        if (!IsFocused() || (!selected && !hover))
            if (const std::uint32_t colour = item->CellColour(j); colour != ListItem::NoFill)
                dc.FillRect({left, row.top - w, columnRight, row.bottom}, colour);
        std::u16string text = CellText(item->Value(j));
        const int room = columnRight - left;
        int extent = dc.GetTextExtent(text).cx;
        if (extent > room) {
            text.resize(listbox_detail::FittingLength(dc, text, room));
            extent = text.empty() ? 0 : dc.GetTextExtent(text).cx;
        }
        if (!text.empty()) {
            int tx = left + 20;
            const std::uint8_t align = columns && columns->Item(j) ? columns->Item(j)->TextAlign() : 1;
            // Alignment moves the text only when there is room to spare; otherwise it stays at the
            // left so that its beginning shows. In a cell 500 wide with text of 200, alignment 2
            // adds (500 - 20 - 200) / 2 = 140 to the margin of 20, and alignment 4 ends the text
            // at the column's right edge.
            if (extent < room - 20) {
                if (align == 2)
                    tx += (room - 20 - extent) / 2;
                else if (align == 4)
                    tx = columnRight - extent;
            }
            dc.TextOut(tx, row.top, text);
        }
        x = columnRight;
    }
}

void CListBox::OnLButtonDown(CPoint point)
{
    CControlVba::OnLButtonDown(point);
    RequestFocus();
    SetCapture(true);
    const int r = RowAt(point);
    if (r == None)
        return;
    ListItems* rows = m_list->Rows();
    // State 1 turns to 0 and any other state turns to 1. The press still goes on to select the
    // row.
    if (const int checked = CheckBoxAt(point); checked != None)
        if (const auto item = rows->Item(static_cast<unsigned>(checked)))
            item->SetCheckState(item->CheckState() == 1 ? 0 : 1);
    if (m_list->MultiSelect() != 0) {
        if (const auto item = rows->Item(static_cast<unsigned>(r)))
            item->SetSelected(!item->Selected());
        Invalidate();
    }
    // Set after the check and selection states, so a listener told of the new index finds the item
    // already changed.
    rows->SetListIndex(static_cast<std::uint32_t>(r));
}

void CListBox::OnLButtonUp(CPoint point)
{
    CControlVba::OnLButtonUp(point);
    if (IsCaptured())
        SetCapture(false);
}

void CListBox::OnMouseMove(CPoint point)
{
    const int row = RowAt(point);
    if (row != m_hoverRow) {
        m_hoverRow = row;
        m_hoverText.clear();
        if (row != None)
            if (const auto item = m_list->Rows()->Item(static_cast<unsigned>(row))) {
                // Joins the row's non-empty values: "a", an empty cell and "c" with the separator
                // "; " give "a; c". Unlike CellText, this keeps the text after a line break. It is
                // rebuilt only when the hovered row changes.
                const std::u16string& separator = m_list->ColumnSeparator();
                for (std::uint32_t j = 0; j < item->ColumnCount(); ++j) {
                    const std::u16string text = item->Value(j).ToString();
                    if (text.empty())
                        continue;
                    if (!m_hoverText.empty())
                        m_hoverText += separator;
                    m_hoverText += text;
                }
            }
        Invalidate();
    }
    // Tested afresh, because Invalidate above resets the hover row when the list is not hovered.
    if (m_hoverRow != None) {
        const int hot = CheckBoxAt(point);
        if (hot != m_hotCheck) {
            m_hotCheck = hot;
            Invalidate();
        }
    }
}

void CListBox::OnMouseWheel(unsigned /*flags*/, int delta, CPoint /*point*/)
{
    Spreadsheet::Vba::Controls::Scrollbar* bar = VerticalBar();
    if (ItemCount() == 0 || !bar)
        return;
    // Each whole step of 120 moves three rows, and a positive delta moves up: from top row 10, a
    // delta of -240 gives 10 + 2 * 3 = 16. The signed 64-bit sum may fall below zero before the
    // clamp brings it back.
    const std::int64_t moved = static_cast<std::int64_t>(m_top) + static_cast<std::int64_t>(delta / -120) * 3;
    // std::clamp needs its lower bound not to exceed the upper one, hence the larger of the two as
    // the limit.
    const std::int64_t top = std::clamp<std::int64_t>(moved, bar->Min(), std::max(bar->Min(), bar->Max()));
    SetTopIndex(static_cast<std::uint32_t>(top));
}

void CListBox::SelectAll()
{
    if (!m_list || !m_list->Rows())
        return;
    for (const auto& item : *m_list->Rows())
        if (item)
            item->SetSelected(true);
    Invalidate();
}

void CListBox::OnKeyDown(unsigned key, unsigned repeat, unsigned flags)
{
    ListItems* rows = m_list ? m_list->Rows() : nullptr;
    const bool navigation = key == 33 || key == 34 || key == 35 || key == 36 || key == 38 || key == 40;
    if (rows && navigation) {
        // The same key press then moves on from this row: with m_top at 4, key 40 ends on row 5 if
        // there is one.
        if (rows->ListIndex() == ListItems::None && ItemCount() > 0)
            rows->SetListIndex(m_top);
    } else if (IsCtrlDown() && (key == 65 || key == 97)) {
        SelectAll();
    }
    if (rows && navigation && ItemCount() > 0) {
        const std::int64_t n0 = rows->ListIndex() == ListItems::None ? 0 : rows->ListIndex();
        const std::int64_t last = static_cast<std::int64_t>(ItemCount()) - 1;
        const Spreadsheet::Vba::Controls::Scrollbar* bar = VerticalBar();
        const std::int64_t page = bar ? std::max<std::int32_t>(bar->LargeChange(), 0) : 0;
        const std::int64_t top = m_top;
        std::int64_t n = n0;
        switch (key) {
        case 33: n = page < n0 ? n0 - page : 0; break;
        case 36: n = 0; break;
        case 34:
            // With 20 rows and a page of 5, index 10 moves to 15. Index 16 with the top row at 12
            // would pass the end, and as rows remain below that page it goes to the last row, 19.
            if (n0 + page < last)
                n = n0 + page;
            else if (top + page < last)
                n = last;
            break;
        case 35: n = last; break;
        case 38: n = std::max<std::int64_t>(n0 - 1, 0); break;
        case 40: n = std::min(n0 + 1, last); break;
        default: break;
        }
        if (n != n0) {
            // The view moves first and the index second, and the index event then lets
            // EnsureVisible make up any difference. For a page of 5 and a jump from the top to row
            // 19, t becomes 14; if five rows fit, EnsureVisible then sets 15.
            std::int64_t t = top;
            if (n < t)
                t = n;
            else if (n > t + page)
                t = n - page;
            t = std::min<std::int64_t>(t, ItemCount());
            SetTopIndex(static_cast<std::uint32_t>(t));
            rows->SetListIndex(static_cast<std::uint32_t>(n));
        }
    }
    if (key == 32 && rows && m_list->MultiSelect() != 0)
        if (const auto item = rows->Item(rows->ListIndex())) {
            item->SetSelected(!item->Selected());
            Invalidate();
        }
    CControlVba::OnKeyDown(key, repeat, flags);
}

void CListBox::OnChar(char16_t character, unsigned /*repeat*/, unsigned /*flags*/)
{
    if (IsCtrlDown() && (character == 65 || character == 97))
        SelectAll();
}

// Follows the rows object the list has now: the old sender is dropped before the new one is taken.
// Calling it again with the same rows does nothing, so no event is subscribed to twice.
void CListBox::SubscribeRows()
{
    const EventService::CSender* sender = m_list && m_list->Rows() ? &m_list->Rows()->Sender() : nullptr;
    if (sender == m_rowsSender)
        return;
    if (m_rowsSender)
        Unsubscribe(m_rowsSender);
    m_rowsSender = sender;
    if (sender)
        Subscribe(sender);
}

void CListBox::OnAttach()
{
    CControlWithScrollbars<CControlVba>::OnAttach();
    SubscribeRows();
    // The test of m_header keeps a second attach from creating another header child.
    if (m_list && m_list->GetHeader() && !m_header) {
        CControl* child = CreateChild(m_list->GetHeader());
        m_header = child ? static_cast<CHeader*>(child->Cast(CHeader::TypeId())) : nullptr;
    }
    if (m_list && m_list->GetColumns())
        Subscribe(&m_list->GetColumns()->Sender());
    ApplyFont(m_font);
    // Depends on the font, so it must follow ApplyFont. Until this has run, a row height of 0
    // tells the other methods that nothing can be laid out in rows yet.
    MeasureOnScreen([&](DrawingLib::IDeviceContext& dc) { m_rowHeight = m_font.GetTextExtent(dc, u"AA").cy + 40; });
    const CRect client = GetClientRect();
    // An empty client rectangle has no room to lay out; OnSizeChanged does the work once there is
    // a size.
    if (client.right > client.left && client.top > client.bottom) {
        LayoutArea();
        UpdateScrollRange();
    }
}

void CListBox::OnSizeChanged()
{
    CControlWithScrollbars<CControlVba>::OnSizeChanged();
    LayoutArea();
    if (m_rowHeight != 0)
        UpdateScrollRange();
    // A smaller area may have pushed the chosen row out of view.
    EnsureVisible();
}

void CListBox::OnVerticalScroll(std::uint32_t value) { SetTopIndex(value); }

void CListBox::OnHorizontalScroll(std::uint32_t /*value*/) { Invalidate(); }

void CListBox::Invalidate()
{
    CControlWithScrollbars<CControlVba>::Invalidate();
    // A repaint after the mouse has left also forgets the hovered row, so it is not drawn
    // highlighted again.
    if (!IsHovered()) {
        m_hoverRow = None;
        m_hoverText.clear();
    }
}

void CListBox::OnEventFired(const EventService::CEvent& event)
{
    namespace Types = Spreadsheet::Vba::EventTypes;
    const EventService::EventId id = event.GetId();
    if (id == Types::ListItems_ItemAdded || id == Types::ListItems_Cleared || id == Types::ListItems_ItemRemoved) {
        // Adding or removing items changes how far the list can scroll, so the range is renewed
        // before the repaint; a changed value or check state needs the repaint alone.
        UpdateScrollRange();
        Invalidate();
    } else if (id == Types::ListItem_ValueChanged || id == Types::ListItem_CheckStateChanged ||
               id == Types::ListItem_CheckBoxShown || id == Types::Column_WidthChanged ||
               id == Types::Column_VisibleChanged) {
        Invalidate();
    } else if (id == Types::ListItems_ListIndexChanged) {
        EnsureVisible();
        Invalidate();
    } else if (id == Types::Control_PositionChanged || id == Types::Control_SizeChanged ||
               id == Types::ControlData_VisibleChanged) {
        LayoutArea();
    }
    // The base hears every event, handled above or not, once the list's own layout is up to date.
    CControlWithScrollbars<CControlVba>::OnEventFired(event);
}

CListBoxVba::CListBoxVba(Spreadsheet::Vba::Controls::List* model) : CListBox(model), m_model(model) {}

// The model's font decides the row height too, since OnAttach measures after this call.
void CListBoxVba::ApplyFont(TextDrawingUtils::CTextFont& font) { font.SetFont(m_model ? m_model->GetFont() : nullptr); }

} // namespace VirtualControls
