#pragma once
// The view factory that knows the worksheet views: a worksheet control model
// (kind 1002) gets a grid view and a formula editor model (kind 1017) an
// editor; every other model goes to the factory it stands in front of.

#include "controls/ControlVba.h"

namespace VirtualControls {

class CGridViewFactory : public CProxyFactory {
public:
    // The next factory answers the other models; none leaves them viewless.
    explicit CGridViewFactory(CstSharedPtr<CProxyFactory> next = {});
    CControl* Control(const Spreadsheet::Vba::ControlData* model) const override;

private:
    CstSharedPtr<CProxyFactory> m_next;
};

} // namespace VirtualControls
