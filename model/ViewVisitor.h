#pragma once
// The visitor of views: a worksheet's view visits the view base first.

namespace Spreadsheet {

class DataView;
class ChartView;
class View;

namespace Visitors {

class View {
public:
    virtual ~View() = default;
    virtual void Visit(DataView&) {}
    virtual void Visit(ChartView&) {}
    virtual void Visit(Spreadsheet::View&) {}
    virtual void Visit(const DataView&) {}
    virtual void Visit(const ChartView&) {}
    virtual void Visit(const Spreadsheet::View&) {}
};

} // namespace Visitors
} // namespace Spreadsheet
