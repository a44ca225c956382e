/*
 * Keeps the links between a series, its group and its two data sets. The back pointers are plain,
 * so each side clears them when it goes, and only where they still point to it. SetGroup also asks
 * the data to rebuild, which DetachGroup leaves out.
 */
#include "model/ChartSeries.h"

#include "foundation/ObjectEvent.h"
#include "model/ChartEvents.h"
#include "model/ChartGroup.h"

namespace Spreadsheet::Charts {

Serie::Serie() : m_name(MakeShared<RichText::Text>()), m_points(MakeShared<DataPoints>()) {}

Serie::~Serie()
{
    // A data set may have been bound to another series since; that link is left alone.
    for (const SharedPtr<DataSet>* data : {&m_categories, &m_values})
        if (*data && (*data)->GetSerie() == this)
            (*data)->SetSerie(nullptr);
}

void Serie::DetachGroup(const Chart* group)
{
    if (m_group != group)
        return;
    Unsubscribe(m_group);
    m_group = nullptr;
}

const Book* Serie::GetBook() const
{
    return m_group ? static_cast<const Chart*>(m_group)->GetBook() : nullptr;
}

Book* Serie::GetBook()
{
    return m_group ? m_group->GetBook() : nullptr;
}

void Serie::Bind(const SharedPtr<DataSet>& data)
{
    // Binding again to the same series does nothing, so OnBound runs once per handover.
    if (!data || data->GetSerie() == this)
        return;
    data->SetSerie(this);
    data->OnBound();
}

void Serie::BindCategories()
{
    Bind(m_categories);
}

void Serie::BindValues()
{
    Bind(m_values);
}

void Serie::SetGroup(Chart* group)
{
    if (group == m_group)
        return;
    Unsubscribe(m_group);
    m_group = group;
    Subscribe(m_group);
    // The new group is already stored, so data that rebuild here can reach it through the series.
    if (m_categories)
        m_categories->OnRebuild();
    if (m_values)
        m_values->OnRebuild();
}

void Serie::SetName(SharedPtr<RichText::Text> name)
{
    m_name = name ? std::move(name) : MakeShared<RichText::Text>();
    OnNameChanged();
    FireEvent(Object_Event<Serie>(this, EventTypes::Serie_NameChanged));
}

Series::~Series()
{
    for (const SharedPtr<Serie>& serie : *this)
        if (serie)
            serie->DetachGroup(m_owner);
}

void Series::OnInserted(const SharedPtr<Serie>& serie, unsigned /*index*/)
{
    if (!serie)
        return;
    // Done before the event, so listeners find the series already in its group.
    serie->SetGroup(m_owner);
    FireEvent(Object_Event<Serie>(serie.Get(), EventTypes::Series_SerieAdded));
}

} // namespace Spreadsheet::Charts
