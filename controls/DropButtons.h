#pragma once
// The combo box (an edit child with a drop button at its right end that
// opens the drop list) and the drop button (a captioned push button whose
// drop glyph opens a list of items).

#include "controls/CaptionMixins.h"
#include "controls/DropControls.h"

namespace VirtualControls {

class CComboBox : public CControlWithDropButton<CControlVba> {
public:
    explicit CComboBox(Spreadsheet::Vba::ControlData* model);
    ~CComboBox() override;

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<CComboBox>(); }
    const void* Cast(unsigned typeId) const override
    {
        return typeId == TypeId() ? this : CControlWithDropButton<CControlVba>::Cast(typeId);
    }
    void* Cast(unsigned typeId) override
    {
        return typeId == TypeId() ? this : CControlWithDropButton<CControlVba>::Cast(typeId);
    }

    CControl* EditChild() const { return m_edit; }

    void OnEventFired(const EventService::CEvent& event) override;
    void Paint(DrawingLib::IDeviceContext& dc) override;
    void OnLButtonDown(CPoint point) override;
    void SetFocused(bool focused, CControl* other) override;

private:
    CControl* m_edit = nullptr;
};

using CDropButtonBase = CControlWithDropButton<CButton<CCaptionPainter<CControlWithAlignment<CControlVba>>>>;

class CDropButton : public CDropButtonBase {
public:
    explicit CDropButton(Spreadsheet::Vba::ControlData* model);
    ~CDropButton() override;

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<CDropButton>(); }
    const void* Cast(unsigned typeId) const override
    {
        return typeId == TypeId() ? this : CDropButtonBase::Cast(typeId);
    }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : CDropButtonBase::Cast(typeId); }

    void Paint(DrawingLib::IDeviceContext& dc) override;
    // As wide as the button; each item a quarter taller than a line.
    CSize GetDropWindowSize() override;
};

} // namespace VirtualControls
