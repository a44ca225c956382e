#pragma once
// The colour palette of the colour drop-down: an automatic swatch with a
// caption, ten theme colours in six shades and ten standard colours.
// Clicking a swatch sets its model's colour.

#include "controls/ControlVba.h"
#include "model/Color.h"

#include <cstdint>
#include <vector>

namespace Spreadsheet::Vba::Controls {
class ColorPicker;
}

namespace VirtualControls {

namespace ColorPicker {

struct Swatch {
    bool framed = false;
    Spreadsheet::Color colour;
    CRect rect;
};

// The palette: its swatches and the one under the pointer.
class CControlData {
public:
    virtual ~CControlData() = default;
    virtual void OnHotChanged() = 0;

    // 71 swatches: automatic, the theme grid column by column, standard.
    void BuildSwatches(const Spreadsheet::Color& automatic);
    // The first swatch containing the point, or null.
    const Swatch* SwatchAt(CPoint point) const;
    const std::vector<Swatch>& Swatches() const { return m_swatches; }
    const Swatch* Hot() const { return m_hot; }

protected:
    void SetHot(const Swatch* hot);

private:
    std::vector<Swatch> m_swatches;
    const Swatch* m_hot = nullptr;
};

} // namespace ColorPicker

class CColorPicker : public CControlVba, public ColorPicker::CControlData {
public:
    explicit CColorPicker(Spreadsheet::Vba::Controls::ColorPicker* model);
    ~CColorPicker() override;

    void OnHotChanged() override { CControlVba::Invalidate(); }
    void OnEventFired(const EventService::CEvent& event) override;
    void Invalidate() override;
    void Paint(DrawingLib::IDeviceContext& dc) override;
    void OnLButtonDown(CPoint point) override;
    void OnLButtonUp(CPoint point) override;
    void OnMouseMove(CPoint point) override;
    void OnAttach() override;

private:
    Spreadsheet::Vba::Controls::ColorPicker* m_picker;
};

} // namespace VirtualControls
