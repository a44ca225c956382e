#pragma once
// The combo box (an edit child with a drop button at its right end that
// opens the drop list) and the drop button (a captioned push button whose
// drop glyph opens a list of items).

#include "controls/CaptionMixins.h"
#include "controls/DropControls.h"
#include "controls/Labels.h"

namespace Spreadsheet::Vba::Controls {
class DropImageButton;
}

namespace VirtualControls {

namespace Events::Control {
// A drop image button's arrow was clicked: its owner opens or closes the
// drop window.
inline const EventService::EventType DropRequestId;
} // namespace Events::Control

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

// A split button: a press on the face clicks, a release on the arrow asks
// the owner for the drop window; a colour bar under the image shows the
// colour the button applies.
class CDropImageButton : public CImageButton, public CControlWithDropState {
public:
    explicit CDropImageButton(Spreadsheet::Vba::Controls::DropImageButton* model);
    ~CDropImageButton() override;

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<CDropImageButton>(); }
    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;

    void OnEventFired(const EventService::CEvent& event) override;
    void Invalidate() override;
    void Paint(DrawingLib::IDeviceContext& dc) override;
    void OnLButtonDown(CPoint point) override;
    void OnLButtonUp(CPoint point) override;
    void OnMouseMove(CPoint point) override;
    void GetHitRect(CRect& rect) override { GetImageRect(rect); }
    bool IsPressed() override;
    void LayoutParts(const CRect& r) override;
    void OnDropStateChanged() override {}

    const CRect& ArrowRect() const { return m_arrow; }
    // 0 none, 1 the image part, 2 the arrow.
    int HotPart() const { return m_hotPart; }
    // The bar under the image, or an empty rectangle without a colour.
    CRect ColourBarRect();

private:
    CRect m_arrow;
    Spreadsheet::Vba::Controls::DropImageButton* m_model;
    int m_hotPart = 0;
};

} // namespace VirtualControls
