#pragma once
// What windows and views need of the object factory.

#include "foundation/Object.h"
#include "foundation/SharedPtr.h"

namespace Spreadsheet {

class View;
class Window;
class WindowServices;

class ViewFactory {
public:
    virtual ~ViewFactory() = default;
    virtual SharedPtr<Window> CreateWindow(WindowServices& book) = 0;
    virtual SharedPtr<View> CreateDataView() = 0;
    // Null until chart views exist.
    virtual SharedPtr<View> CreateChartView() = 0;
    // A worksheet pane layout.
    virtual SharedPtr<Object> CreateDatasheetLayout() = 0;
};

} // namespace Spreadsheet
