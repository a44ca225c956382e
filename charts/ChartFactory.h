#pragma once
// The factory layer of the chart logic: over any model factory, the chart
// objects come with their logic layers, so loaders, VBA and the views always
// obtain charts that read their cells.

#include "charts/ChartLogic.h"
#include "charts/VbaChart.h"

#include "model/Factory.h"

namespace ChartLib {

template <class Base>
class CFactory : public Base {
public:
    using Base::Base;

    // With its VBA face, Axes and TypeName.
    Spreadsheet::Charts::Area* CreateArea(Spreadsheet::Book* book) override
    {
        return new VBE::CChart<CArea<Spreadsheet::Charts::Area>>(book);
    }
    Spreadsheet::Charts::Bar* CreateChartBar() override { return new CChart2D<Spreadsheet::Charts::Bar>; }
    Spreadsheet::Charts::Line* CreateLine() override { return new CChart2D<Spreadsheet::Charts::Line>; }
    Spreadsheet::Charts::Scatter* CreateScatter() override { return new CChart2D<Spreadsheet::Charts::Scatter>; }
    Spreadsheet::Charts::Pie* CreatePie() override { return new CChart1D<Spreadsheet::Charts::Pie>; }
    Spreadsheet::Charts::Pie3D* CreatePie3D() override { return new CChart1D<Spreadsheet::Charts::Pie3D>; }
    Spreadsheet::Charts::AxisCat* CreateAxisCat() override { return new CAxisCat<Spreadsheet::Charts::AxisCat>; }
    Spreadsheet::Charts::AxisDate* CreateAxisDate() override { return new CAxisDate<Spreadsheet::Charts::AxisDate>; }
    Spreadsheet::Charts::AxisVal* CreateAxisVal() override { return new CAxisVal<Spreadsheet::Charts::AxisVal>; }
    Spreadsheet::Charts::DataSetRef* CreateDataSetRef(const std::u16string& reference) override
    {
        return new CDataSetRef<Spreadsheet::Charts::DataSetRef>(reference);
    }
    Spreadsheet::Charts::Serie* CreateSerie() override { return new CSerie<Spreadsheet::Charts::Serie>; }
};

} // namespace ChartLib
