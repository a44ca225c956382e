#pragma once
// What command bars need of the object factory: the model's own kinds here,
// the layered kinds where the application's factory overrides them.

#include "foundation/SharedPtr.h"
#include "model/MenuControl.h"

#include <cstdint>

namespace Spreadsheet::Menu {

class Bar;
class Bars;
class ControlParent;
class Controls;

class ControlFactory {
public:
    virtual ~ControlFactory() = default;

    virtual SharedPtr<Bars> CreateBars();
    virtual SharedPtr<Bar> CreateBar();
    // Null for a kind that is not 1 to 5.
    virtual SharedPtr<Control> CreateMenuControl(std::int32_t kind);
    virtual SharedPtr<Controls> CreateControls(ControlParent& owner);
};

} // namespace Spreadsheet::Menu
