/*
 * Gives checked access to the points of a series, detects real changes of a cell reference, and
 * keeps the category table of two-dimensional data. A visitor meets each data set first as a plain
 * DataSet, then as its concrete kind. Data2D grows through Category alone; CategoryAt just reads.
 */
#include "model/ChartDataSet.h"

#include "foundation/Assert.h"
#include "foundation/CharCase.h"

namespace Spreadsheet::Charts {

void DataSetRef::Accept(Visitors::Charts::DataSet& visitor) const
{
    DataSet::Accept(visitor);
    visitor.Visit(*this);
}
void DataSetRef::Accept(Visitors::Charts::DataSet& visitor)
{
    DataSet::Accept(visitor);
    visitor.Visit(*this);
}

_st_variant DataSetRef::Point(unsigned index) const
{
    Utils::Assert(index < m_values.size(), u"Invalid index of point in the Chart Serie");
    return m_values[index];
}

void DataSetRef::SetReference(const std::u16string& reference)
{
    if (Utils::EqualsNoCase(reference, m_reference))
        return;
    m_reference = reference;
    OnReferenceChanged();
}

void DataSetLit::Accept(Visitors::Charts::DataSet& visitor) const
{
    DataSet::Accept(visitor);
    visitor.Visit(*this);
}
void DataSetLit::Accept(Visitors::Charts::DataSet& visitor)
{
    DataSet::Accept(visitor);
    visitor.Visit(*this);
}

_st_variant DataSetLit::Point(unsigned index) const
{
    Utils::Assert(index < m_values.Count(), u"Invalid index of point in the Chart Serie");
    return m_values.Item(index);
}

const Category2D& Data2D::CategoryAt(unsigned index) const
{
    static const Category2D empty;
    return index < m_records.size() ? m_records[index] : empty;
}

Category2D& Data2D::Category(const _st_variant& value)
{
    const auto found = m_indexes.find(value);
    if (found != m_indexes.end())
        return m_records[found->second];
    // The index stored here must equal the position of the record added next. With two categories
    // present, the third is listed at 2 and its record also lands at 2.
    m_indexes.emplace(value, m_categories.Insert(value));
    return m_records.emplace_back();
}

} // namespace Spreadsheet::Charts
