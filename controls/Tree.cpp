/*
 * Shows a model tree as a flat list of rows, one for each item whose ancestors are all expanded,
 * and scrolls, paints and hit-tests that list. m_rows holds the items in display order and m_index
 * maps an item back to its row, so a change to m_rows must be followed by Reindex before RowOf is
 * used again. Mouse and keys write to the model, whose events come back through OnEventFired and
 * update rows, scrolling and painting. While screen updating is off, changes just clear
 * m_upToDate, and the rows are rebuilt when it is switched on again. Vertical coordinates fall
 * going down, so a rectangle's top is greater than its bottom.
 */
#include "controls/Tree.h"

#include "controls/ControlPainter.h"
#include "controls/DropControls.h"
#include "controls/Form.h"
#include "controls/MeasureContext.h"
#include "drawing/DeviceContext.h"
#include "drawing/TextFont.h"
#include "foundation/Assert.h"
#include "model/AppSwitches.h"
#include "model/ModelEventTypes.h"
#include "model/RichText.h"
#include "model/ShapeStyle.h"
#include "model/vba/LayoutDefaults.h"
#include "model/vba/OtherControls.h"
#include "model/vba/ListEvents.h"
#include "model/vba/Tree.h"
#include "model/vba/VbaEvents.h"
#include "platform/SystemColors.h"

#include <algorithm>

namespace VirtualControls {

namespace tree_detail {

using Spreadsheet::Vba::Controls::TreeItem;

// The vertical test looks reversed because y falls downwards: {0, -100, 300, -400} has a height of
// 300, while top equal to bottom is empty.
bool IsEmptyRect(const CRect& r) { return r.right <= r.left || r.top <= r.bottom; }

// An item whose children are still pending counts as having some, so it gets an expander and can
// be opened although its collection is empty.
bool HasChildren(const TreeItem& item) { return item.Children().Count() > 0 || item.ChildrenPending(); }

// The item a tree event concerns.
TreeItem* EventItem(const EventService::CEvent& event)
{
    // An event of another class gives null, as does a tree event without an item, so handlers have
    // to allow for null.
    const auto* tree = dynamic_cast<const Spreadsheet::Vba::Events::TreeItemBase*>(&event);
    return tree ? tree->Item() : nullptr;
}

// The text of a cell: a string up to its first line feed.
std::u16string CellText(const _st_variant& value)
{
    std::u16string text = value.ToString();
    const std::size_t feed = text.find(u'\n');
    // Text made from a number or another non-string value is left whole; the cut applies to
    // strings alone. "ab", a line feed and "cd" give "ab".
    if (value.IsString() && feed != std::u16string::npos)
        text.resize(feed);
    return text;
}

Spreadsheet::Vba::Controls::Scrollbar* Bar(Spreadsheet::Vba::Control* control)
{
    return Spreadsheet::Cast::To<Spreadsheet::Vba::Controls::Scrollbar>(control);
}

} // namespace tree_detail

CTree::CTree(Spreadsheet::Vba::Controls::Tree* model) : CControlWithScrollbars<CControlVba>(model), m_tree(model) {}

CTree::~CTree() = default;

const void* CTree::Cast(unsigned typeId) const
{
    return typeId == TypeId() ? this : CControlWithScrollbars<CControlVba>::Cast(typeId);
}

void* CTree::Cast(unsigned typeId) { return const_cast<void*>(static_cast<const CTree*>(this)->Cast(typeId)); }

bool CTree::ScreenUpdating() const { return Spreadsheet::AppSwitches::Current().ScreenUpdating(); }

// ---- rows ------------------------------------------------------------------

void CTree::RebuildItems(const Spreadsheet::Vba::Controls::TreeItems* items)
{
    // Walks the items depth first, so an expanded item is followed directly by its whole shown
    // subtree. It appends to m_rows and m_index, which the caller must have emptied.
    Utils::Assert(items != nullptr, u"RebuildItems: Invalid items");
    for (const auto& item : *items) {
        if (!item)
            continue;
        // The size before the push is the row this item is about to take.
        m_index[item.Get()] = static_cast<std::uint32_t>(m_rows.size());
        m_rows.push_back(item.Get());
        if (item->Expanded())
            RebuildItems(&item->Children());
    }
}

// Builds rows and index together, so no Reindex is needed afterwards. Without a model both stay
// empty, which is why code that starts from an existing row may rely on m_tree.
void CTree::Rebuild()
{
    m_rows.clear();
    m_index.clear();
    if (m_tree)
        RebuildItems(&m_tree->Items());
}

// Renumbers from scratch, because one insertion or removal shifts the rows below it.
void CTree::Reindex()
{
    m_index.clear();
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        m_index[m_rows[i]] = static_cast<std::uint32_t>(i);
}

void CTree::Refresh(bool rebuild)
{
    if (!ScreenUpdating()) {
        // The rows are now out of date; the screen-updating event sees this flag and calls
        // Refresh(true), which also covers a request that asked for no rebuild.
        m_upToDate = false;
        return;
    }
    if (rebuild)
        Rebuild();
    else
        Reindex();
    UpdateVisibleRange();
    Invalidate();
    m_upToDate = true;
}

// Gives kNone for an item that has no row, such as one inside a collapsed parent, and for null,
// since null items are not indexed.
std::uint32_t CTree::RowOf(const Item* item) const
{
    const auto it = m_index.find(item);
    return it == m_index.end() ? kNone : it->second;
}

// Inserts the shown subtree below an item, starting at row at, and returns the row after the last
// one inserted. With at = 3 and two children, the first expanded with one child of its own, rows 3
// to 5 are filled and 6 is returned. The index is left stale, so the caller must run Reindex.
std::uint32_t CTree::InsertTree(std::uint32_t at, const Item* item)
{
    const Spreadsheet::Vba::Controls::TreeItems* children = item ? &item->Children() : nullptr;
    Utils::Assert(children != nullptr, u"InsertTree: Invalid items");
    for (const auto& child : *children) {
        Utils::Assert(child != nullptr, u"InsertTree: Invalid item");
        m_rows.insert(m_rows.begin() + at, child.Get());
        ++at;
        if (child->Expanded())
            at = InsertTree(at, child.Get());
    }
    return at;
}

// Descendants form an unbroken run of deeper rows right after the item. For depths 0, 1, 2, 1, 0
// and row 0, end stops at 4 and rows 1 to 3 go. The index is not updated here.
void CTree::RemoveDescendantRows(std::uint32_t row)
{
    const Item* item = m_rows[row];
    std::size_t end = row + 1;
    while (end < m_rows.size() && m_rows[end] && m_rows[end]->Depth() > item->Depth())
        ++end;
    m_rows.erase(m_rows.begin() + row + 1, m_rows.begin() + static_cast<std::ptrdiff_t>(end));
}

// Takes away the rows below the item but leaves its Expanded state alone, so it also serves as the
// first step of laying out an expanded item again.
void CTree::CollapseItem(const Item* item)
{
    const std::uint32_t row = RowOf(item);
    if (row == kNone)
        return;
    Utils::Assert(m_rows[row] != nullptr, u"CollapseItem: Invalid item");
    RemoveDescendantRows(row);
    Reindex();
}

void CTree::OnExpandedChanged(Item* item)
{
    // Rows that are already stale are not patched, since the positions found in them would be
    // wrong; the later rebuild covers this change too.
    if (!ScreenUpdating() || !m_upToDate) {
        m_upToDate = false;
        return;
    }
    if (!item)
        return;
    const std::uint32_t row = RowOf(item);
    if (item->Expanded()) {
        if (row == kNone)
            return;
        CollapseItem(item); // rows already shown for it are laid again
        // The row found earlier still holds, as CollapseItem removed rows below it and none above.
        InsertTree(row + 1, item);
        Reindex();
    } else {
        CollapseItem(item);
    }
    UpdateVisibleRange();
    Invalidate();
}

void CTree::OnItemAdded(Item* item)
{
    if (!ScreenUpdating() || !m_upToDate) {
        m_upToDate = false;
        return;
    }
    if (!item || !m_tree)
        return;
    Item* parent = item->Parent();
    // Shown only when its parent and every ancestor above it are expanded.
    for (const Item* p = parent; p; p = p->Parent())
        if (!p->Expanded())
            return;
    // The ancestors may be expanded while the parent itself has no row yet; then there is no place
    // to insert under.
    if (parent && RowOf(parent) == kNone)
        return;
    const Spreadsheet::Vba::Controls::TreeItems& siblings = parent ? parent->Children() : m_tree->Items();
    const unsigned index = siblings.IndexOf(item);
    std::uint32_t at = 0;
    // The new row goes after the previous sibling and all of that sibling's shown descendants.
    // With the sibling at row 2, depth 1, and following depths 2, 2, 1, the insertion point moves
    // from 3 to 5.
    if (index != Utils::Invalid<unsigned> && index > 0 && RowOf(siblings.Item(index - 1).Get()) != kNone) {
        at = RowOf(siblings.Item(index - 1).Get());
        const std::uint32_t depth = m_rows[at]->Depth();
        ++at;
        while (at < m_rows.size() && m_rows[at]->Depth() > depth)
            ++at;
    } else if (parent) {
        // A first child goes directly below its parent. A first top-level item has no parent and
        // keeps at = 0.
        at = RowOf(parent) + 1;
    }
    m_rows.insert(m_rows.begin() + at, item);
    // An item can arrive already expanded with children of its own, so its subtree is laid out
    // with it.
    if (item->Expanded())
        InsertTree(at + 1, item);
    Reindex();
    UpdateVisibleRange();
    Invalidate();
}

void CTree::OnItemRemoved(const Item* item)
{
    if (!ScreenUpdating() || !m_upToDate) {
        m_upToDate = false;
        return;
    }
    const std::uint32_t row = RowOf(item);
    if (row == kNone)
        return;
    // The depth is read from the item itself, so the item must still be alive when the removal
    // event is handled. Its descendants go first, while its own row still marks where they start.
    RemoveDescendantRows(row);
    m_rows.erase(m_rows.begin() + row);
    Reindex();
    // A hot row past the new end would name a row that no longer exists.
    if (m_hotRow != kNone && m_hotRow >= m_rows.size())
        SetHotRow(kNone, kNone, kNone);
    // Keeps m_first on an existing row; otherwise the range computed next would end before it
    // starts.
    if (!m_rows.empty() && m_first >= m_rows.size())
        m_first = static_cast<std::uint32_t>(m_rows.size() - 1);
    UpdateVisibleRange();
    Invalidate();
}

// ---- geometry --------------------------------------------------------------

int CTree::HeaderBand()
{
    if (!m_tree || !m_tree->GetHeader() || !m_tree->GetColumns() || !m_tree->GetColumns()->DisplayHeader())
        return 0;
    return m_tree->GetHeader()->Height();
}

CRect CTree::GetClientRect()
{
    // Horizontal scrolling moves just the left edge. Scrolled by 500, left is -500 while right
    // stays at the control's width, so columns laid out from left slide out of view.
    const auto* bar = tree_detail::Bar(GetHorizontalScrollbar());
    const int shift = bar ? static_cast<int>(bar->ScrollValue()) : 0;
    return {-shift, 0, GetWidth(), -GetHeight()};
}

CRect CTree::RowArea()
{
    CRect area = GetClientRect();
    // Going down is negative, so the header is subtracted from the top, and a visible horizontal
    // bar raises the bottom by adding its height.
    area.top -= HeaderBand();
    const auto* bar = GetHorizontalScrollbar();
    if (bar && bar->Visible())
        area.bottom += bar->Height();
    return area;
}

CRect CTree::RowRect(std::uint32_t row)
{
    const CRect area = RowArea();
    // With m_first = 3, a row height of 300 and an area top of -400, row 5 runs from -1000 to
    // -1300. Painting and hit-testing share this rectangle, so they must not compute rows
    // differently.
    const int top = area.top - static_cast<int>(row - m_first) * m_rowHeight;
    return {area.left, top, area.right, top - m_rowHeight};
}

std::uint32_t CTree::RowAt(CPoint point)
{
    // The height is checked here because it divides below, and it may not have been measured yet.
    if (!m_tree || m_tree->Items().Count() == 0 || m_rowHeight <= 0)
        return kNone;
    const CRect area = RowArea();
    if (!drop_detail::InRect(area, point))
        return kNone;
    // Inverse of RowRect: with the area top at -400 and height 300, y = -1050 gives 650 / 300 = 2,
    // the second row after m_first.
    const std::uint32_t row = m_first + static_cast<std::uint32_t>((area.top - point.y) / m_rowHeight);
    return row > m_last || row >= m_rows.size() ? kNone : row;
}

// Returns 0 when there are fewer than two columns, and the column count, not kNone, for a point
// outside them all. Callers that use the result as an index must check it against the count.
std::uint32_t CTree::ColumnAt(CPoint point)
{
    const Spreadsheet::Vba::Controls::Columns* columns = m_tree ? m_tree->GetColumns() : nullptr;
    if (!columns || columns->Count() < 2)
        return 0;
    int x = GetClientRect().left;
    for (unsigned c = 0; c < columns->Count(); ++c) {
        const auto column = columns->Item(c);
        // Hidden columns take no width but keep their index: with widths 1000, 500 (hidden) and
        // 800 from x = 0, a point at 1200 lies in column 2.
        if (!column || !column->Visible())
            continue;
        if (x <= point.x && point.x < x + column->Width())
            return c;
        x += column->Width();
    }
    return columns->Count();
}

// The expander's clickable area is a whole square of row height at the item's indent, larger than
// the box drawn in it. The row must exist; an item without children gives an empty rectangle.
CRect CTree::GetStateRect(std::uint32_t row)
{
    const Item* item = row < m_rows.size() ? m_rows[row] : nullptr;
    Utils::Assert(item != nullptr, u"GetStateRect: Invalid item");
    if (!tree_detail::HasChildren(*item))
        return {};
    const CRect r = RowRect(row);
    const int left = GetClientRect().left + static_cast<int>(item->Depth()) * m_rowHeight;
    return {left, r.top, left + m_rowHeight, r.bottom};
}

CRect CTree::GetCheckRect(std::uint32_t row, std::uint32_t column)
{
    if (m_rows.empty())
        return {};
    const Item* item = row < m_rows.size() ? m_rows[row] : nullptr;
    Utils::Assert(item != nullptr, u"GetCheckRect: Invalid item");
    if (!item->CheckBoxShown())
        return {};
    const CRect r = RowRect(row);
    int left = GetClientRect().left;
    if (column == 0) {
        // Depth 2 with a row height of 300 puts the box at 900 from the left. PaintRow adds up the
        // same squares, so both have to change together.
        left += static_cast<int>(item->Depth() + 1) * m_rowHeight; // after the expander square
    } else {
        // Another column has a check box only when it is a check-box column;
        // its square sits at the column's left, where the cell is painted.
        const Spreadsheet::Vba::Controls::Columns* columns = m_tree ? m_tree->GetColumns() : nullptr;
        const auto own = columns && column < columns->Count() ? columns->Item(column)
                                                              : Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::Column>();
        // This also turns away the column count that ColumnAt returns for a point beyond the last
        // column.
        if (!own || !own->Visible() || !own->IsCheckBoxColumn())
            return {};
        for (std::uint32_t c = 0; c < column; ++c)
            if (const auto before = columns->Item(c); before && before->Visible())
                left += before->Width();
    }
    return {left, r.top, left + m_rowHeight, r.bottom};
}

std::uint32_t CTree::CheckAt(std::uint32_t row, CPoint point)
{
    const std::uint32_t column = ColumnAt(point);
    // An empty rectangle means the cell has no check box, and is ruled out explicitly whatever the
    // point test says.
    return drop_detail::InRect(GetCheckRect(row, column), point) && !tree_detail::IsEmptyRect(GetCheckRect(row, column)) ? column
                                                                                                           : kNone;
}

// ---- visible range and scrolling -----------------------------------------------

void CTree::MeasureRowHeight()
{
    int height = 0;
    TextDrawingUtils::CTextFont font(true);
    // The text height gets a quarter more as spacing, so 200 becomes 250. The lower limit below
    // leaves room for a small control with a line above and below it.
    MeasureOnScreen([&](DrawingLib::IDeviceContext& dc) { height = font.GetTextExtent(dc, u"AA").cy * 5 / 4; });
    m_rowHeight = std::max(height, Spreadsheet::Defaults::SmallControlSize() + 2 * Spreadsheet::Defaults::LineWidth());
}

void CTree::UpdateVisibleRange()
{
    const std::uint32_t before = m_last;
    if (!m_rows.empty() && m_rowHeight > 0) {
        const CRect area = RowArea();
        const int height = std::max(0, area.top - area.bottom);
        // Rounds up so that a row cut off at the bottom is painted too. For a height of 1000 and
        // rows of 300 this is 4, and m_last, which is inclusive, becomes m_first + 4 unless the
        // list ends sooner.
        const std::uint32_t rows = static_cast<std::uint32_t>((height + m_rowHeight - 1) / m_rowHeight);
        m_last = std::min<std::uint32_t>(m_first + rows, static_cast<std::uint32_t>(m_rows.size() - 1));
    } else {
        m_last = m_first;
    }
    if (m_last != before || m_rows.empty())
        UpdateScrollbar();
}

void CTree::UpdateScrollbar()
{
    auto* bar = tree_detail::Bar(GetVerticalScrollbar());
    if (!bar)
        return;
    // The bar counts rows, not distance: its value is the first visible row and its maximum the
    // last row's index.
    bar->SetMin(0);
    if (m_rows.empty()) {
        bar->SetEnabled(false);
        return;
    }
    bar->SetEnabled(true);
    bar->SetMax(static_cast<std::uint32_t>(m_rows.size() - 1));
    bar->SetScrollValue(m_first);
    bar->SetSmallChange(1);
    const CRect area = RowArea();
    // A page is the number of rows that fit completely, 1000 / 300 = 3, in contrast to the
    // rounded-up count used for painting.
    bar->SetLargeChange(m_rowHeight > 0 ? std::max(0, area.top - area.bottom) / m_rowHeight : 0);
}

void CTree::SetFirstVisible(std::uint32_t first)
{
    if (first == m_first)
        return;
    // Stored before the bar is set, so if the bar reports the value back through OnVerticalScroll,
    // the nested call ends at the equality test above. The value is not limited here; callers must
    // pass an existing row.
    m_first = first;
    if (auto* bar = tree_detail::Bar(GetVerticalScrollbar()))
        bar->SetScrollValue(first);
    UpdateVisibleRange();
    Invalidate();
}

void CTree::ShowSelected()
{
    const std::uint32_t row = m_tree ? RowOf(m_tree->SelectedItem()) : kNone;
    if (row == kNone || m_rowHeight <= 0)
        return;
    const CRect area = RowArea();
    // Counts complete rows, so a selected row that is partly cut off at the bottom is scrolled
    // fully into view. Row 10 with a page of 4 makes row 7 the first.
    const std::uint32_t page = static_cast<std::uint32_t>(std::max(0, area.top - area.bottom) / m_rowHeight);
    if (row < m_first)
        SetFirstVisible(row);
    else if (row >= m_first + page && page > 0)
        SetFirstVisible(row - page + 1);
}

void CTree::OnVerticalScrollbarCreated()
{
    UpdateVisibleRange();
    // UpdateVisibleRange skips the bar when the last row has not changed, but a newly created bar
    // needs its values in any case.
    UpdateScrollbar();
}

void CTree::OnVerticalScroll(std::uint32_t value) { SetFirstVisible(value); }

// Repainting is enough, as GetClientRect reads the bar's value afresh whenever it is asked.
void CTree::OnHorizontalScroll(std::uint32_t /*value*/) { Invalidate(); }

// ---- events ------------------------------------------------------------------

void CTree::OnEventFired(const EventService::CEvent& event)
{
    CControlWithScrollbars<CControlVba>::OnEventFired(event);
    namespace Types = Spreadsheet::Vba::EventTypes;
    const EventService::EventId id = event.GetId();
    if (id == Spreadsheet::EventTypes::Application_ScreenUpdatingChanged) {
        // Rebuilds just when something was missed while updating was off; otherwise the rows still
        // match the model.
        if (ScreenUpdating() && !m_upToDate)
            Refresh(true);
    } else if (id == Types::TreeItem_ExpandedChanged) {
        OnExpandedChanged(tree_detail::EventItem(event));
    } else if (id == Types::TreeItems_ItemAdded) {
        OnItemAdded(tree_detail::EventItem(event));
    } else if (id == Types::TreeItems_ItemRemoved) {
        OnItemRemoved(tree_detail::EventItem(event));
    } else if (id == Types::TreeItems_Cleared) {
        // The removals that follow take the rows away one by one; a
        // collection of an item also collapses it.
        if (Item* owner = tree_detail::EventItem(event)) {
            if (!ScreenUpdating() || !m_upToDate)
                m_upToDate = false;
            else
                CollapseItem(owner);
        }
    } else if (id == Types::Tree_SelectionChanged) {
        if (!m_rows.empty()) {
            ShowSelected();
            Invalidate();
        }
    } else if (id == Types::ListItem_ValueChanged || id == Types::ListItem_CheckStateChanged ||
               id == Types::ListItem_CheckBoxShown || id == Types::TreeItem_ValueChecked) {
        // These events change how a row looks but not which rows exist, so the row list is kept.
        Invalidate();
    }
}

void CTree::Invalidate()
{
    CControlWithScrollbars<CControlVba>::Invalidate();
    // A row must not stay highlighted once the pointer has left the control.
    if (!IsHovered())
        SetHotRow(kNone, kNone, kNone);
}

void CTree::SetHotRow(std::uint32_t row, std::uint32_t column, std::uint32_t check)
{
    // Without a row there can be no hot column or check box; clearing them here keeps the
    // comparison below reliable.
    if (row == kNone)
        column = check = kNone;
    if (row == m_hotRow && column == m_hotColumn && check == m_hotCheck)
        return;
    m_hotRow = row;
    m_hotColumn = column;
    m_hotCheck = check;
    // Calls the base class directly, because this class's Invalidate calls SetHotRow itself.
    CControlWithScrollbars<CControlVba>::Invalidate();
}

// ---- input -------------------------------------------------------------------

void CTree::SelectRow(std::uint32_t row)
{
    // Writes to the model alone; scrolling to the row and repainting follow from the
    // Tree_SelectionChanged event.
    if (m_tree && row < m_rows.size())
        m_tree->SetSelectedItem(m_rows[row]);
}

void CTree::OnLButtonDown(CPoint point)
{
    CControlWithScrollbars<CControlVba>::OnLButtonDown(point);
    RequestFocus();
    const std::uint32_t row = RowAt(point);
    if (row == kNone)
        return;
    // The item and both rectangles are taken before SelectRow, because selecting a partly visible
    // row can scroll the list and the click would then be tested against moved rows.
    Item* item = m_rows[row];
    const CRect expander = GetStateRect(row);
    const std::uint32_t column = ColumnAt(point);
    const CRect check = GetCheckRect(row, column);
    SelectRow(row);
    Utils::Assert(item != nullptr, u"OnLButtonDown: Invalid item");
    // The expander is tested first, and a click acts on either it or a check box, not both. The
    // row has been selected by then in either case.
    if (tree_detail::HasChildren(*item) && drop_detail::InRect(expander, point)) {
        item->SetExpanded(!item->Expanded());
    } else if (m_tree && m_tree->Flag1() && !tree_detail::IsEmptyRect(check) && drop_detail::InRect(check, point)) {
        // A state of 1 becomes 0, and any other state becomes 1.
        if (column == 0)
            item->SetCheckState(item->CheckState() == 1 ? 0 : 1);
        else
            item->SetColumnChecked(column, !item->ColumnChecked(column));
    }
}

void CTree::OnLButtonUp(CPoint point) { CControlWithScrollbars<CControlVba>::OnLButtonUp(point); }

void CTree::OnRButtonDown(CPoint point)
{
    RequestFocus();
    // Selecting first lets the menu act on the row under the pointer. Below the last row the menu
    // still opens and the selection stays as it was; over the header it does not open.
    if (drop_detail::InRect(RowArea(), point)) {
        const std::uint32_t row = RowAt(point);
        if (row != kNone)
            SelectRow(row);
        if (CForm* form = GetForm())
            form->ShowPopupMenu(this, point);
    }
    CControlWithScrollbars<CControlVba>::OnRButtonDown(point);
}

void CTree::OnMouseMove(CPoint point)
{
    const std::uint32_t row = RowAt(point);
    if (row == kNone)
        SetHotRow(kNone, kNone, kNone);
    else
        SetHotRow(row, ColumnAt(point), CheckAt(row, point));
}

void CTree::OnMouseWheel(unsigned /*flags*/, int delta, CPoint point)
{
    if (!m_tree || m_tree->Items().Count() == 0)
        return;
    // The cast keeps the sign of the low 16 bits. A delta of 120 scrolls up 3 rows and -240 down
    // 6, while anything smaller than 120 divides to 0 and leaves the list in place.
    const int lines = static_cast<std::int16_t>(delta) / 120 * 3;
    std::uint32_t first = m_first;
    if (lines > 0) {
        // first is unsigned, so going up past the top has to stop at 0 before subtracting: from
        // row 2, 3 rows up gives 0, not a huge number.
        first = static_cast<std::uint32_t>(lines) >= first ? 0 : first - static_cast<std::uint32_t>(lines);
    } else if (lines < 0) {
        const auto* bar = tree_detail::Bar(GetVerticalScrollbar());
        const std::uint32_t max = bar ? bar->Max() : (m_rows.empty() ? 0 : static_cast<std::uint32_t>(m_rows.size() - 1));
        first = std::min<std::uint32_t>(first + static_cast<std::uint32_t>(-lines), max);
    }
    SetFirstVisible(first);
    // Another row is under the pointer now: the hot row, and the tooltip
    // it asks for, follow it.
    OnMouseMove(point);
}

void CTree::OnMouseHover(CPoint /*point*/)
{
    // The hot row may have been set before the list changed, so it is checked against the current
    // size.
    if (m_hotRow == kNone || m_hotColumn == kNone || m_hotRow >= m_rows.size() || !m_tree)
        return;
    Item* item = m_rows[m_hotRow];
    if (!item)
        return;
    Spreadsheet::Vba::Events::TreeCtrl_GetTip query(m_tree, item, m_hotColumn);
    // Listeners can put a tip into the query while it is fired. A rich tip wins over a plain one,
    // and the cell's own text is used when neither is given.
    m_tree->Sender().FireEvent(query);
    CForm* form = GetForm();
    if (!form)
        return;
    if (query.richTip && !query.richTip->Empty()) {
        form->ShowRichTooltip(query.richTip);
        return;
    }
    std::u16string text = query.tip;
    // The hot column can exceed the item's own values, for instance right of the last column; the
    // text of column 0 is shown then.
    if (text.empty())
        text = tree_detail::CellText(item->Value(m_hotColumn < item->ColumnCount() ? m_hotColumn : 0));
    if (!text.empty())
        form->ShowTooltip(text);
}

void CTree::OnKeyDown(unsigned key, unsigned repeat, unsigned flags)
{
    CControlWithScrollbars<CControlVba>::OnKeyDown(key, repeat, flags);
    if (m_rows.empty() || !m_tree)
        return;
    Item* selected = m_tree->SelectedItem();
    // Movement is relative to the selected row, so nothing happens without a selection or while
    // the selected item is hidden in a collapsed parent.
    const std::uint32_t row = RowOf(selected);
    if (!selected || row == kNone)
        return;
    const auto last = static_cast<std::uint32_t>(m_rows.size() - 1);
    switch (key) {
    case 36:
        SelectRow(0);
        break;
    case 35:
        SelectRow(last);
        break;
    case 38:
        if (row > 0)
            SelectRow(row - 1);
        break;
    case 40:
        if (row < last)
            SelectRow(row + 1);
        break;
    case 37:
        // An expanded item is closed, and one with children that is already closed stays selected.
        // An item without children passes the selection to its parent.
        if (tree_detail::HasChildren(*selected)) {
            if (selected->Expanded())
                selected->SetExpanded(false);
        } else {
            // The nearest row above with a smaller depth is the parent: for depths 0, 1, 1 and row
            // 2 selected, the walk stops at row 0. If there is none, it also ends at row 0.
            std::uint32_t up = row;
            while (up > 0 && m_rows[up]->Depth() >= selected->Depth())
                --up;
            SelectRow(up);
        }
        break;
    case 39:
        if (!selected->Expanded())
            selected->SetExpanded(true);
        break;
    default:
        break;
    }
}

// ---- lifecycle ---------------------------------------------------------------

void CTree::OnAttach()
{
    if (m_tree) {
        Subscribe(&Spreadsheet::AppSwitches::Current().Sender());
        Subscribe(&static_cast<const EventService::CSender&>(m_tree->Items()));
        if (m_tree->GetHeader())
            CreateChild(m_tree->GetHeader());
    }
    m_first = m_last = 0;
    CControlWithScrollbars<CControlVba>::OnAttach();
    // Reads the model directly, without the screen-updating test in Refresh, so the rows are
    // current from the start and later events can patch them.
    Rebuild();
    m_upToDate = true;
    // The row height must be known before the visible range, which is computed by dividing by it.
    MeasureRowHeight();
    UpdateVisibleRange();
    // Called explicitly because the range may come out the same as the values just reset, and the
    // bar would then be passed over.
    UpdateScrollbar();
}

void CTree::OnDetach()
{
    // The rows are plain pointers to model items. They are dropped here because, once
    // unsubscribed, the control no longer learns of removals.
    m_rows.clear();
    m_index.clear();
    m_first = m_last = 0;
    if (m_tree) {
        Unsubscribe(&Spreadsheet::AppSwitches::Current().Sender());
        Unsubscribe(&static_cast<const EventService::CSender&>(m_tree->Items()));
    }
    CControlWithScrollbars<CControlVba>::OnDetach();
}

void CTree::OnSizeChanged()
{
    CControlWithScrollbars<CControlVba>::OnSizeChanged();
    // Rows and their order do not depend on the size; the last visible row does.
    UpdateVisibleRange();
}

// ---- painting ----------------------------------------------------------------

void CTree::Paint(DrawingLib::IDeviceContext& dc)
{
    DrawingLib::CControlPainter& painter = DrawingLib::CControlPainter::Instance();
    if (const int band = HeaderBand()) {
        const int top = m_tree->GetHeader()->Top();
        dc.FillRect({0, top, GetWidth(), top - band}, 0xF0F0F0);
    }
    CRect area = RowArea();
    // The background is fixed to the control, so the horizontal scroll shift is taken out again;
    // the rows keep it through RowRect.
    area.left = 0;
    painter.DrawEditBackground(dc, area, true, false);
    if (m_rowHeight > 0 && !m_rows.empty()) {
        TextDrawingUtils::CTextFont font(true);
        for (std::uint32_t row = m_first; row <= m_last && row < m_rows.size(); ++row)
            PaintRow(dc, row, font);
    }
    // Drawn last, so that rows reaching the edge do not cover the border.
    painter.DrawBorder(dc, {0, 0, GetWidth(), -GetHeight()}, IsEnabled(), IsFocused(), IsHovered(), GetBorderStyle());
}

void CTree::PaintRow(DrawingLib::IDeviceContext& dc, std::uint32_t row, TextDrawingUtils::CTextFont& font)
{
    Item* item = m_rows[row];
    if (!item)
        return;
    DrawingLib::CControlPainter& painter = DrawingLib::CControlPainter::Instance();
    const int b = Spreadsheet::Defaults::LineWidth();
    const int h = m_rowHeight;
    const int s16 = Spreadsheet::Defaults::SmallControlSize();
    const CRect rect = RowRect(row);
    const bool focused = IsFocused();
    const bool selected = m_tree->SelectedItem() == item;
    const bool hot = row == m_hotRow;
    const bool gridLines = m_tree->Flag2();
    std::uint32_t textColour = Platform::GetSystemColor(Platform::kColorWindowText);
    // White is for the dark highlight of a focused selection and overrides the item's own colour;
    // without focus the selection is light and the item keeps its colour.
    if (selected && focused)
        textColour = 0xFFFFFF;
    else if (item->TextColor().Type == Spreadsheet::Color::Rgb)
        textColour = item->TextColor().Clr;
    dc.SetBkMode(Platform::kTransparentBackground);
    dc.SetTextColor(textColour);
    if (gridLines)
        dc.DrawLine({rect.left, rect.bottom}, {rect.right, rect.bottom}, b, 0xDDDCDA, 0);

    const Spreadsheet::Vba::Controls::Columns* columns = m_tree->GetColumns();
    const unsigned columnCount = columns ? columns->Count() : 0;
    const std::uint32_t values = item->ColumnCount();
    // An item with a single value spreads it over the full row width, ignoring the column widths.
    const bool spanning = values == 1;
    // With grid lines, columns without a value are visited too, so that their lines are drawn. For
    // 4 columns, an item with 2 values gets 4 cells with grid lines and 2 without. At least one
    // cell remains, since the first also draws the expander and the highlight.
    const std::uint32_t cells = gridLines && !spanning ? std::max<std::uint32_t>(columnCount, 1) : std::max<std::uint32_t>(values, 1);
    int x = rect.left;
    for (std::uint32_t c = 0; c < cells; ++c) {
        const auto column = c < columnCount ? columns->Item(c) : Spreadsheet::SharedPtr<Spreadsheet::Vba::Controls::Column>();
        if (column && !column->Visible())
            continue;
        const int width = spanning ? rect.right - rect.left : column ? column->Width() : GetWidth();
        CRect cell{x, rect.top, x + width, rect.bottom};
        const std::uint32_t cellColour = item->CellColour(c);
        // A cell's own colour gives way to the focused selection and to the hot row, which would
        // otherwise be hidden behind it.
        if (cellColour != Spreadsheet::Vba::Controls::ListItem::NoFill && !(selected && focused) && !hot)
            dc.FillRect({cell.left, cell.top - b, cell.right, cell.bottom}, cellColour);
        int left = cell.left;
        if (c > 0) {
            if (gridLines)
                dc.DrawLine({cell.left, cell.top}, {cell.left, cell.bottom}, b, 0xDDDCDA, 0);
            if (column && column->IsCheckBoxColumn()) {
                // The text keeps its place whether or not this item has a box.
                if (item->CheckBoxShown())
                    painter.DrawCheckBox(dc, {left, rect.top, left + h, rect.bottom}, true, hot && m_hotCheck == c,
                                         item->ColumnChecked(c) ? 1 : 0);
                left += h;
            }
        } else {
            left += static_cast<int>(item->Depth()) * h;
            if (tree_detail::HasChildren(*item)) {
                // The expander box is 114 wide and high, centred on the row's middle. The
                // horizontal stroke is always drawn, and the vertical one is added while the item
                // is collapsed, turning minus into plus.
                const int middle = (cell.top + cell.bottom) / 2;
                const CRect box{left, middle + 57, left + 114, middle - 57};
                constexpr std::uint32_t grey = 0xA5A3A1;
                dc.FrameRect(box, b, grey);
                dc.DrawLine({box.left + 20, box.top - 50}, {box.left + 80, box.top - 50}, b, grey, 0);
                if (!item->Expanded())
                    dc.DrawLine({box.left + 50, box.top - 20}, {box.left + 50, box.top - 80}, b, grey, 0);
            }
            // The square is skipped even for an item without children, so that items of the same
            // depth line up and GetCheckRect finds the box where it is painted.
            left += h;
            // The highlight stops one border before a vertical scroll bar.
            int right = rect.right;
            if (const auto* vertical = GetVerticalScrollbar(); vertical && vertical->Visible())
                right = std::min(right, GetWidth() - vertical->Width() - b);
            // The highlight covers the rest of the row, not just this cell, so it has to be drawn
            // with the first cell, before the contents of the later ones.
            if (selected)
                dc.FillRect({left, rect.top, right, rect.bottom}, focused ? 0xBF6408u : 0xF0F0F0u);
            else if (hot && focused)
                dc.FillRect({left, rect.top, right, rect.bottom}, 0xFCF0E4u);
            if (m_tree->Flag1()) {
                if (item->CheckBoxShown())
                    painter.DrawCheckBox(dc, {left, rect.top, left + h, rect.bottom}, true, hot && m_hotCheck == 0,
                                         item->CheckState());
                // The space is kept for an item without a box as well, so that its text lines up
                // with that of its neighbours.
                left += h;
            }
            if (item->ImageId() != 0xFFFFFFFFu) {
                // Centres the icon vertically: with a row of 300 and an icon of 240 it starts 30
                // below the top.
                dc.DrawIcon(CPoint{left, rect.top - (h - s16) / 2}, item->ImageId());
                left += h;
            }
        }
        const _st_variant& value = item->Value(c);
        if (!value.IsEmpty()) {
            const std::uint8_t align = column ? column->TextAlign() : 0;
            // Alignments 2 and 4 become 2 and 3; any other value, and a cell without a column,
            // gets 1.
            const int horizontal = align == 2 ? 2 : align == 4 ? 3 : 1;
            font.DrawInRect(dc, {left + 40, cell.top, cell.right - 40, cell.bottom}, tree_detail::CellText(value),
                            horizontal, 2);
        }
        // Hidden columns leave the loop before this step, so x advances by visible widths alone,
        // just as ColumnAt counts them.
        x += width;
    }
}

} // namespace VirtualControls
