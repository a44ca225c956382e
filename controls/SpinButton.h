#pragma once
// A pair of arrow buttons that step a value between bounds, one step a
// press. The upper (or left) part increases, the lower (or right) part
// decreases. Where the value lives is up to the binding.

#include "controls/ControlVba.h"

#include <cstdint>

namespace Spreadsheet::Vba {
class Control;
namespace Controls {
template <class T>
class SpinButtonImpl;
}
} // namespace Spreadsheet::Vba

namespace VirtualControls {

class CSpinButton : public CControlVba {
public:
    enum Part { NoPart = -1, FirstPart = 1, SecondPart = 2 };

    explicit CSpinButton(Spreadsheet::Vba::ControlData* model);
    ~CSpinButton() override;

    virtual std::uint32_t GetMax() { return 0; }
    virtual std::uint32_t GetMin() { return 0; }
    virtual void SetValue(std::uint32_t /*value*/) {}
    virtual std::uint32_t GetValue() { return 0; }
    virtual std::uint32_t GetSmallChange() { return 0; }
    virtual bool IsVertical() { return false; }

    void OnEventFired(const EventService::CEvent& event) override;
    void Invalidate() override;
    void Paint(DrawingLib::IDeviceContext& dc) override;
    void OnLButtonDown(CPoint point) override;
    void OnLButtonUp(CPoint point) override;
    void OnMouseMove(CPoint point) override;
    void OnSizeChanged() override;

    const CRect& FirstPartRect() const { return m_first; }
    const CRect& SecondPartRect() const { return m_second; }
    bool IsPressed() const { return m_pressed; }
    int HotPart() const { return m_hot; }

private:
    void UpdateParts();

    bool m_partsValid = false;
    int m_minimumHeight = 10;
    CRect m_first;
    CRect m_second;
    int m_hot = NoPart;
    bool m_pressed = false;
    CPoint m_press;
};

// The SpinButton of user forms.
class CSpinButtonControl : public CSpinButton {
public:
    using Model = Spreadsheet::Vba::Controls::SpinButtonImpl<Spreadsheet::Vba::Control>;
    explicit CSpinButtonControl(Model* model);

    std::uint32_t GetMax() override;
    std::uint32_t GetMin() override;
    void SetValue(std::uint32_t value) override;
    std::uint32_t GetValue() override;
    std::uint32_t GetSmallChange() override;
    bool IsVertical() override;

private:
    Model* m_spin;
};

} // namespace VirtualControls
