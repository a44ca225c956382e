#pragma once
// Chart groups: the bar, line, scatter, pie and 3-D pie charts of a plot.

#include "foundation/EventReceiver.h"
#include "foundation/EventSender.h"
#include "foundation/Object.h"
#include "foundation/SharedPtr.h"
#include "model/ChartDataSet.h"
#include "model/ChartSeries.h"

#include <cstdint>

namespace Spreadsheet::Charts {
class Chart;
class Chart1D;
class Chart2D;
class Bar;
class Line;
class Scatter;
class Pie;
class Pie3D;
class Plot;
class Axis;
} // namespace Spreadsheet::Charts

namespace Spreadsheet::Visitors {
class Chart {
public:
    virtual ~Chart() = default;
    virtual void Visit(Spreadsheet::Charts::Scatter&) {}
    virtual void Visit(Spreadsheet::Charts::Chart2D&) {}
    virtual void Visit(Spreadsheet::Charts::Chart1D&) {}
    virtual void Visit(Spreadsheet::Charts::Chart&) {}
    virtual void Visit(Spreadsheet::Charts::Pie3D&) {}
    virtual void Visit(Spreadsheet::Charts::Pie&) {}
    virtual void Visit(Spreadsheet::Charts::Line&) {}
    virtual void Visit(Spreadsheet::Charts::Bar&) {}
    virtual void Visit(const Spreadsheet::Charts::Scatter&) {}
    virtual void Visit(const Spreadsheet::Charts::Chart2D&) {}
    virtual void Visit(const Spreadsheet::Charts::Chart1D&) {}
    virtual void Visit(const Spreadsheet::Charts::Chart&) {}
    virtual void Visit(const Spreadsheet::Charts::Pie3D&) {}
    virtual void Visit(const Spreadsheet::Charts::Pie&) {}
    virtual void Visit(const Spreadsheet::Charts::Line&) {}
    virtual void Visit(const Spreadsheet::Charts::Bar&) {}
};
} // namespace Spreadsheet::Visitors

namespace Spreadsheet::Charts {

class Chart : public Spreadsheet::Object, public EventService::CReceiver, public EventService::CSender {
public:
    Chart();

    const Book* GetBook() const override;
    Book* GetBook() override;
    virtual void Accept(Visitors::Chart& visitor) const { visitor.Visit(*this); }
    virtual void Accept(Visitors::Chart& visitor) { visitor.Visit(*this); }
    // Every series rebuilds.
    virtual void Rebuild();

    Plot* GetPlot() const noexcept { return m_plot; }
    void SetPlot(Plot* plot) { m_plot = plot; }
    Series& GetSeries() const noexcept { return *m_series; }
    // Every series gives itself its data sets again.
    void BindSeries();
    // The plot's value axes are searched first, then its category axes;
    // nothing happens without a plot.
    void SetValueAxis(std::int32_t id);
    // The category axes first, then the value axes.
    void SetCategoryAxis(std::int32_t id);
    Axis* ValueAxis() const noexcept { return m_valueAxis; }
    Axis* CategoryAxis() const noexcept { return m_categoryAxis; }

    bool varyColors = false;

private:
    Plot* m_plot = nullptr;
    SharedPtr<Series> m_series;
    Axis* m_valueAxis = nullptr;
    Axis* m_categoryAxis = nullptr;
};

// Adds each kind's own visit after its base's.
template <class Derived, class Base>
class ChartKind : public Base {
public:
    void Accept(Visitors::Chart& visitor) const override
    {
        Base::Accept(visitor);
        visitor.Visit(static_cast<const Derived&>(*this));
    }
    void Accept(Visitors::Chart& visitor) override
    {
        Base::Accept(visitor);
        visitor.Visit(static_cast<Derived&>(*this));
    }
};

// A group with axes and two-dimensional data.
class Chart2D : public ChartKind<Chart2D, Chart> {
public:
    Chart2D() : m_data(MakeShared<Data2D>()) {}

    void Rebuild() override;
    // The chart-logic layer computes the group's data here.
    virtual void RebuildData() {}

    const SharedPtr<Data2D>& Data() const noexcept { return m_data; }
    // Sends Chart_DataChanged when the data differ.
    void SetData(SharedPtr<Data2D> data);

    std::int32_t grouping = 0;

private:
    SharedPtr<Data2D> m_data;
};

// A group without axes.
class Chart1D : public ChartKind<Chart1D, Chart> {};

class Bar : public ChartKind<Bar, Chart2D> {
public:
    std::int32_t gapWidth = 150;
    std::int32_t overlap = 0;
    bool horizontal = true; // false for columns
};

class Line : public ChartKind<Line, Chart2D> {};

class Scatter : public ChartKind<Scatter, Chart2D> {
public:
    std::int32_t scatterStyle = 1;
};

class Pie : public ChartKind<Pie, Chart1D> {};
class Pie3D : public ChartKind<Pie3D, Pie> {};

} // namespace Spreadsheet::Charts
