#pragma once
// The program's view factory: every control model kind and every sheet
// shape kind that has a view gets it here; kinds without one get null.
// Installed once at start-up as the process-wide proxy factory.

#include "controls/ControlVba.h"

namespace Quillan::ControlProxy {

class CFactory : public VirtualControls::CProxyFactory {
public:
    ~CFactory() override = default;
    // A new view owned by the caller. A view whose constructor throws is
    // freed and the exception reaches the caller.
    VirtualControls::CControl* Control(const Spreadsheet::Vba::ControlData* model) const override;
};

} // namespace Quillan::ControlProxy
