#pragma once
// The data that feeds a chart series: a cell range with its cached values, or
// literal values; and the two-dimensional data the chart-logic layer computes
// for a group. Resolving ranges against the cells belongs to that layer.

#include "foundation/CellReference.h"
#include "foundation/Collection.h"
#include "foundation/EventReceiver.h"
#include "foundation/EventSender.h"
#include "foundation/Object.h"
#include "foundation/Variant.h"

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace Spreadsheet::Charts {
class DataSet;
class DataSetRef;
class DataSetLit;
class Serie;
} // namespace Spreadsheet::Charts

namespace Spreadsheet::Visitors::Charts {
class DataSet {
public:
    virtual ~DataSet() = default;
    virtual void Visit(Spreadsheet::Charts::DataSetRef&) {}
    virtual void Visit(Spreadsheet::Charts::DataSetLit&) {}
    virtual void Visit(Spreadsheet::Charts::DataSet&) {}
    virtual void Visit(const Spreadsheet::Charts::DataSetRef&) {}
    virtual void Visit(const Spreadsheet::Charts::DataSetLit&) {}
    virtual void Visit(const Spreadsheet::Charts::DataSet&) {}
};
} // namespace Spreadsheet::Visitors::Charts

namespace Spreadsheet::Charts {

class DataSet : public Spreadsheet::Object, public EventService::CReceiver, public EventService::CSender {
public:
    virtual void Accept(Visitors::Charts::DataSet& visitor) const { visitor.Visit(*this); }
    virtual void Accept(Visitors::Charts::DataSet& visitor) { visitor.Visit(*this); }
    virtual unsigned PointCount() const = 0;
    // Throws CAssertException for an index at or past the count.
    virtual _st_variant Point(unsigned index) const = 0;
    // Hooks for the chart-logic layer.
    virtual void OnHook1() {}
    // The data set was given to a series.
    virtual void OnBound() {}
    // The series asks its data to rebuild.
    virtual void OnRebuild() {}

    Serie* GetSerie() const noexcept { return m_serie; }
    void SetSerie(Serie* serie) { m_serie = serie; }

private:
    Serie* m_serie = nullptr;
};

class DataSetRef : public DataSet {
public:
    explicit DataSetRef(const std::u16string& reference = {}) : m_reference(reference) {}

    void Accept(Visitors::Charts::DataSet& visitor) const override;
    void Accept(Visitors::Charts::DataSet& visitor) override;
    unsigned PointCount() const override { return static_cast<unsigned>(m_values.size()); }
    _st_variant Point(unsigned index) const override;
    virtual void OnReferenceChanged() {}

    const std::u16string& Reference() const noexcept { return m_reference; }
    // The same text in other letter case changes nothing.
    void SetReference(const std::u16string& reference);
    std::vector<_st_variant>& CachedValues() noexcept { return m_values; }
    std::vector<_st_ref>& References() noexcept { return m_references; }

private:
    std::u16string m_reference;
    std::vector<_st_variant> m_values;
    std::vector<_st_ref> m_references;
};

class DataSetLit : public DataSet {
public:
    void Accept(Visitors::Charts::DataSet& visitor) const override;
    void Accept(Visitors::Charts::DataSet& visitor) override;
    unsigned PointCount() const override { return m_values.Count(); }
    _st_variant Point(unsigned index) const override;

    Collection<_st_variant>& Values() noexcept { return m_values; }
    std::u16string formatCode;
    std::uint32_t value32 = 1;

private:
    Collection<_st_variant> m_values;
};

// The values that fall into one category.
class Category2D : public Collection<_st_variant> {};

class Data2D : public Spreadsheet::Object {
public:
    const Collection<_st_variant>& Categories() const noexcept { return m_categories; }
    // The record of the category at that index of the list; a shared empty
    // record when there is none. Adds nothing.
    const Category2D& CategoryAt(unsigned index) const;
    // The record of the value, made (and the value listed) when new.
    Category2D& Category(const _st_variant& value);

private:
    Collection<_st_variant> m_categories;
    // The record of each listed category at its index, so that a walk over
    // the list compares no values; a deque keeps the references Category
    // hands out.
    std::deque<Category2D> m_records;
    std::map<_st_variant, unsigned> m_indexes;
};

} // namespace Spreadsheet::Charts
