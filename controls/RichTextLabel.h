#pragma once
// The view of a rich-text label: its model's rich text laid out in the
// control's rectangle and drawn (the content of rich tooltips).

#include "controls/ControlVba.h"

namespace Spreadsheet::Vba::Controls {
class RichTextLabel;
}

namespace VirtualControls {

class CRichTextLabel : public CControlVba {
public:
    explicit CRichTextLabel(Spreadsheet::Vba::Controls::RichTextLabel* model);
    ~CRichTextLabel() override;

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<CRichTextLabel>(); }
    const void* Cast(unsigned typeId) const override { return typeId == TypeId() ? this : CControlVba::Cast(typeId); }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : CControlVba::Cast(typeId); }

    bool IsTransparent() override { return true; }
    void Paint(DrawingLib::IDeviceContext& dc) override;
    void OnEventFired(const EventService::CEvent& event) override;

private:
    Spreadsheet::Vba::Controls::RichTextLabel* m_label;
};

} // namespace VirtualControls
