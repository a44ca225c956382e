/*
 * Links a plot to its chart groups, and the plot and legend to the book through their area.
 * Inserting a group sets its back pointer, binds its series and starts passing on its events;
 * removing it undoes the links. Rebuild works in a fixed order: limits, groups, axis notices, then
 * the plot's own event, so listeners to that event find the rest done.
 */
#include "model/ChartPlot.h"

#include "foundation/ObjectEvent.h"
#include "model/ChartArea.h"
#include "model/Book.h"
#include "model/ChartEvents.h"

namespace Spreadsheet::Charts {

Plot::Plot() : m_catAxes(MakeShared<AxisArray>(this)), m_valAxes(MakeShared<AxisArray>(this)) {}

Plot::~Plot()
{
    for (const SharedPtr<Chart>& group : *this)
        if (group && group->GetPlot() == this)
            Detach(*group);
}

void Plot::Detach(Chart& group)
{
    // The book is found through the area, also when the destructor calls this, so the area must
    // still be alive or the pointer null.
    if (Book* book = GetBook())
        group.Unsubscribe(static_cast<const EventService::CSender*>(book));
    group.SetPlot(nullptr);
}

void Plot::OnRemoved(const SharedPtr<Chart>& group, unsigned /*index*/)
{
    // A group listed twice keeps its links until its last entry is gone.
    if (!group || IndexOf(group.Get()) != Utils::Invalid<unsigned>)
        return;
    Unsubscribe(group.Get());
    // A group that has already joined another plot points there, and that link must stay.
    if (group->GetPlot() == this)
        Detach(*group);
}

const Book* Plot::GetBook() const
{
    return m_area ? static_cast<const Area*>(m_area)->GetBook() : nullptr;
}

Book* Plot::GetBook()
{
    return m_area ? m_area->GetBook() : nullptr;
}

void Plot::SetArea(Area* area)
{
    if (area == m_area)
        return;
    m_area = area;
    for (const SharedPtr<Chart>& group : *this)
        if (group)
            group->BindSeries();
}

void Plot::Rebuild()
{
    for (const SharedPtr<Axis>& axis : *m_valAxes) {
        // Null for empty entries and for other kinds, such as a date axis, which are skipped.
        auto* value = Cast::To<AxisVal>(axis.Get());
        if (!value)
            continue;
        if (const auto& max = value->Scaling().Max())
            value->SetMaximum(*max);
        else
            value->ClearMaximum();
        if (const auto& min = value->Scaling().Min())
            value->SetMinimum(*min);
        else
            value->ClearMinimum();
    }
    for (const SharedPtr<Chart>& group : *this)
        if (group)
            group->Rebuild();
    for (const AxisArray* axes : {m_catAxes.Get(), m_valAxes.Get()})
        for (const SharedPtr<Axis>& axis : *axes)
            if (axis && axis->Owner())
                axis->OnChanged();
    FireEvent(Object_Event<Plot>(this, EventTypes::Plot_Rebuilt));
}

void Plot::OnInserted(const SharedPtr<Chart>& group, unsigned /*index*/)
{
    if (!group)
        return;
    // Must come before binding, because the series reach the book through the group and its plot.
    group->SetPlot(this);
    if (Book* book = GetBook())
        group->Subscribe(static_cast<const EventService::CSender*>(book));
    group->BindSeries();
    Subscribe(group.Get());
}

const Book* Legend::GetBook() const
{
    return m_area ? static_cast<const Area*>(m_area)->GetBook() : nullptr;
}

Book* Legend::GetBook()
{
    return m_area ? m_area->GetBook() : nullptr;
}

void Title::SetText(SharedPtr<RichText::Text> text)
{
    // Null becomes an empty text, so Text can dereference without a test.
    m_text = text ? std::move(text) : MakeShared<RichText::Text>();
    FireEvent(Object_Event<Title>(this, EventTypes::Title_TextChanged));
}

} // namespace Spreadsheet::Charts
