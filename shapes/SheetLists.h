#pragma once
// List boxes, combo boxes, cell drop-downs, scroll bars and spinners on a
// sheet: the toolkit's controls fed from the shape models, on the
// shape-view base.

#include "controls/DropButtons.h"
#include "controls/DropControls.h"
#include "controls/ListBox.h"
#include "controls/Scrollbar.h"
#include "controls/SpinButton.h"
#include "model/ControlShapes.h"
#include "shapes/ShapeControl.h"

namespace ShapeUI {

class CListBox : public CControl<VirtualControls::CListBox, Spreadsheet::Shapes::Shape> {
public:
    using Base = CControl<VirtualControls::CListBox, Spreadsheet::Shapes::Shape>;
    explicit CListBox(Spreadsheet::Shapes::Shape* shape) : Base(shape) {}
    void OnSizeChanged() override;
    bool IsShapeControl() override { return true; }
};

// The combo box of sheets is the shape base over the toolkit's combo box;
// a new size only moves its shadows.
using CComboBox = CControl<VirtualControls::CComboBox, Spreadsheet::Shapes::Shape>;

// The arrow that opens a cell's list of allowed values.
class CDataSelection : public CControl<VirtualControls::CDropControlImpl<VirtualControls::CControlVba>,
                                       Spreadsheet::Shapes::DataSelection> {
public:
    using Base =
        CControl<VirtualControls::CDropControlImpl<VirtualControls::CControlVba>, Spreadsheet::Shapes::DataSelection>;
    explicit CDataSelection(Spreadsheet::Shapes::DataSelection* shape) : Base(shape) {}

    // The arrow and the border only; the shape's geometry is not drawn.
    void Paint(DrawingLib::IDeviceContext& dc) override;
    void OnLButtonDown(CPoint point) override;
    void OnMouseMove(CPoint point) override;
    void Invalidate() override;
    CSize GetDropWindowSize() override;
    bool IsShapeControl() override { return true; }
    bool IsHot() const { return m_hot; }

private:
    bool m_hot = false;
};

class CScrollbar : public CControl<VirtualControls::CScrollbar, Spreadsheet::Shapes::Scroll> {
public:
    using Base = CControl<VirtualControls::CScrollbar, Spreadsheet::Shapes::Scroll>;
    explicit CScrollbar(Spreadsheet::Shapes::Scroll* shape) : Base(shape) {}

    std::uint32_t GetMin() override;
    std::uint32_t GetMax() override;
    void SetValue(std::uint32_t value) override;
    std::uint32_t GetValue() override;
    std::uint32_t GetSmallChange() override;
    std::uint32_t GetLargeChange() override;
    bool IsProportionalThumb() override;
    bool IsVertical() override;
    // The shape model keeps no marked ranges.
    std::uint32_t GetCentreMarkColor() override { return 0; }
    Marks GetCentreMarks() override { return {}; }
    std::uint32_t GetEdgeMarkColor() override { return 0; }
    Marks GetEdgeMarks() override { return {}; }

    void OnEventFired(const EventService::CEvent& event) override;
    void OnSizeChanged() override;
    bool IsShapeControl() override { return true; }
};

class CSpinButton : public CControl<VirtualControls::CSpinButton, Spreadsheet::Shapes::Spin> {
public:
    using Base = CControl<VirtualControls::CSpinButton, Spreadsheet::Shapes::Spin>;
    explicit CSpinButton(Spreadsheet::Shapes::Spin* shape) : Base(shape) {}

    std::uint32_t GetMax() override;
    std::uint32_t GetMin() override;
    void SetValue(std::uint32_t value) override;
    std::uint32_t GetValue() override;
    std::uint32_t GetSmallChange() override;
    bool IsVertical() override;

    void OnEventFired(const EventService::CEvent& event) override;
    void OnSizeChanged() override;
    bool IsShapeControl() override { return true; }
};

} // namespace ShapeUI
