#pragma once
// The frame: a container of controls, with its border when it has one and
// its caption along the bottom edge, in its alignment (the groups of the
// program's ribbon are frames without a border).

#include "controls/ControlContainer.h"

namespace Spreadsheet::Vba::Controls {
class Frame;
}

namespace VirtualControls {

class CFrameView : public CControlContainer<CControlVba> {
public:
    explicit CFrameView(Spreadsheet::Vba::Controls::Frame* model);
    ~CFrameView() override;

    // The parent's surface shows through unless a back colour is set.
    bool IsTransparent() override;
    void Paint(DrawingLib::IDeviceContext& dc) override;

private:
    Spreadsheet::Vba::Controls::Frame* m_frame;
};

} // namespace VirtualControls
