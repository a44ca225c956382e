/*
 * Passes rebuild and bind requests from a chart group down to its series, and turns axis ids into
 * axes of the plot. The book is reached through the plot, so a group outside a plot has none. A
 * two-dimensional group rebuilds its series before its own data.
 */
#include "model/ChartGroup.h"

#include "foundation/ObjectEvent.h"
#include "model/ChartEvents.h"
#include "model/ChartPlot.h"

namespace Spreadsheet::Charts {

Chart::Chart() : m_series(MakeShared<Series>(this))
{
    Subscribe(m_series.Get());
}

const Book* Chart::GetBook() const
{
    return m_plot ? static_cast<const Plot*>(m_plot)->GetBook() : nullptr;
}

Book* Chart::GetBook()
{
    return m_plot ? m_plot->GetBook() : nullptr;
}

void Chart::Rebuild()
{
    for (const SharedPtr<Serie>& serie : *m_series)
        if (serie)
            serie->Rebuild();
}

void Chart::BindSeries()
{
    for (const SharedPtr<Serie>& serie : *m_series) {
        if (!serie)
            continue;
        serie->BindCategories();
        serie->BindValues();
    }
}

void Chart::SetValueAxis(std::int32_t id)
{
    if (!m_plot)
        return;
    Axis* axis = m_plot->ValueAxes().Find(id);
    // Falls back to the other array when the id is not among the value axes. An id found in
    // neither stores null, dropping the earlier axis.
    m_valueAxis = axis ? axis : m_plot->CategoryAxes().Find(id);
}

void Chart::SetCategoryAxis(std::int32_t id)
{
    if (!m_plot)
        return;
    Axis* axis = m_plot->CategoryAxes().Find(id);
    m_categoryAxis = axis ? axis : m_plot->ValueAxes().Find(id);
}

void Chart2D::Rebuild()
{
    Chart::Rebuild();
    RebuildData();
}

void Chart2D::SetData(SharedPtr<Data2D> data)
{
    if (data == m_data)
        return;
    m_data = std::move(data);
    FireEvent(Object_Event<Chart>(this, EventTypes::Chart_DataChanged));
}

} // namespace Spreadsheet::Charts
