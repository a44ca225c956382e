/*
 * Divides a header's width among its visible columns and keeps a linked scroll bar in step with
 * their total. Resizing, showing or hiding a column and linking a bar lead to LayoutColumns, which
 * sets widths and ends in UpdateScrollbar. A changed column width leads to UpdateScrollbar alone.
 */
#include "model/vba/ColumnHeader.h"

#include "model/vba/LayoutDefaults.h"
#include "model/vba/ListEvents.h"
#include "model/vba/OtherControls.h"

#include <vector>

namespace Spreadsheet::Vba::Controls {

using namespace Spreadsheet::Vba::EventTypes;

Header::Header()
    : Control(1007)
{
    // The temporary pointer keeps the new columns alive until SetColumns has taken its own
    // reference.
    SetColumns(Spreadsheet::SharedPtr<Columns>::Adopt(new Columns).Get());
}

Header::Header(const Header& other)
    : Control(other)
{
    SetColumns(Spreadsheet::SharedPtr<Columns>::Adopt(new Columns).Get());
}

Header::~Header() = default;

const void* Header::Cast(std::uint32_t typeId) const
{
    return typeId == TypeId() ? this : Control::Cast(typeId);
}

void* Header::Cast(std::uint32_t typeId)
{
    return typeId == TypeId() ? this : Control::Cast(typeId);
}

void Header::Accept(Spreadsheet::Visitors::Vba::Control& visitor) const
{
    Control::Accept(visitor);
    visitor.Visit(*this);
}

void Header::Accept(Spreadsheet::Visitors::Vba::Control& visitor)
{
    Control::Accept(visitor);
    visitor.Visit(*this);
}

Control* Header::Clone() const
{
    return new Header(*this);
}

// The old columns are unsubscribed before the assignment, which may release their last reference.
// Null is allowed and leaves the header without columns.
void Header::SetColumns(Columns* columns)
{
    if (columns == m_columns.Get())
        return;
    if (m_columns)
        Unsubscribe(&m_columns->Sender());
    m_columns = Spreadsheet::SharedPtr<Columns>(columns);
    if (m_columns)
        Subscribe(&m_columns->Sender());
}

void Header::SetScrollbar(Control* bar)
{
    if (bar == m_scrollbar.Get())
        return;
    if (m_scrollbar)
        Unsubscribe(&m_scrollbar->Sender());
    m_scrollbar = Spreadsheet::SharedPtr<Control>(bar);
    if (m_scrollbar) {
        Subscribe(&m_scrollbar->Sender());
        LayoutColumns();
    }
}

// A proportional column's current width serves as its share, and the result becomes its share in
// the next layout. Shares are collected before any width is set, so that changing one column does
// not alter the part of the next.
void Header::LayoutColumns()
{
    if (m_columns) {
        std::int64_t fixed = 0;
        std::int64_t shared = 0;
        std::vector<std::pair<Column*, std::int32_t>> sharing;
        for (const auto& column : *m_columns) {
            if (!column->Visible())
                continue;
            if (column->Proportional()) {
                sharing.emplace_back(column.Get(), column->Width());
                shared += column->Width();
            } else {
                fixed += column->Width();
            }
        }
        const std::int64_t width = Width();
        // When the fixed columns already fill the header, the sharing columns keep their widths.
        if (!sharing.empty() && fixed < width) {
            const std::int64_t free = width - fixed;
            for (const auto& [column, share] : sharing) {
                // With 200 free and shares of 30 and 60, the widths become 66 and 133; the unit
                // lost to rounding down stays unused. If all shares are 0, the free width is split
                // evenly.
                const std::int64_t w = shared != 0 ? free * share / shared
                                                   : free / static_cast<std::int64_t>(sharing.size());
                column->SetWidth(static_cast<std::int32_t>(w));
            }
        }
    }
    UpdateScrollbar();
}

void Header::UpdateScrollbar()
{
    if (!m_scrollbar || Width() <= Spreadsheet::Defaults::ControlHeight())
        return;
    // The qualified name is needed because the method Scrollbar hides the class inside Header. A
    // linked control of another type yields null and is left alone.
    auto* bar = static_cast<Controls::Scrollbar*>(m_scrollbar->Cast(Controls::Scrollbar::TypeId()));
    if (!bar)
        return;
    std::int64_t sum = 0;
    if (m_columns)
        for (const auto& column : *m_columns)
            if (column->Visible())
                sum += column->Width();
    bar->SetMin(0);
    // The range is the part that does not fit: columns of 500 in a header of 300 give a maximum of
    // 200 and a large step of 300.
    if (sum > Width()) {
        bar->SetMax(static_cast<std::uint32_t>(sum - Width()));
        bar->SetLargeChange(Width());
        bar->SetVisible(true);
    } else {
        bar->SetMax(0);
        bar->SetScrollValue(0);
        bar->SetVisible(false);
    }
}

void Header::OnSizeChanged()
{
    Control::OnSizeChanged();
    if (Width() >= 1)
        LayoutColumns();
}

// A width change must not call LayoutColumns, which sets widths itself and would be entered again
// from its own events.
void Header::OnEventFired(const EventService::CEvent& event)
{
    Control::OnEventFired(event);
    const auto id = event.GetId();
    if (id == Column_WidthChanged)
        UpdateScrollbar();
    else if (id == Column_VisibleChanged)
        LayoutColumns();
    else if (id == Columns_ColumnAdded && m_scrollbar)
        LayoutColumns();
}

} // namespace Spreadsheet::Vba::Controls
