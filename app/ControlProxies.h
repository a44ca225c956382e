#pragma once
// The views of control models that the program's windows show, as far as
// the control toolkit has them: charts, sheet tabs, scroll bars, chart-sheet views,
// buttons, labels, text boxes, and the ribbon's pages, groups, image and drop
// buttons and combo boxes, popup menus (worksheets go to the grid's factory, which
// stands in front of this one). Other models get no view. Stands in for the
// full factory of the charts-and-shapes layer until that exists.

#include "controls/ControlVba.h"

namespace Quillan::ControlProxy {

class CFactory : public VirtualControls::CProxyFactory {
public:
    VirtualControls::CControl* Control(const Spreadsheet::Vba::ControlData* model) const override;
};

} // namespace Quillan::ControlProxy
