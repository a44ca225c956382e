#pragma once
// The view factory that knows the worksheet view: a worksheet control model
// (kind 1002) gets a grid view; every other model goes to the factory it
// stands in front of.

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
