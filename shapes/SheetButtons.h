#pragma once
// Buttons, check boxes and option buttons placed on a sheet: the toolkit's
// button behaviour over the shape's rich-text caption, on the shape-view
// base. They take their click from the release only, so a press never
// follows the hyperlink of a group they belong to.

#include "controls/CaptionMixins.h"
#include "model/ControlShapes.h"
#include "shapes/ShapeControl.h"
#include "shapes/TextPainter.h"

namespace ShapeUI {

using CSheetTextPainter = CTextPainter<VirtualControls::CControlVba, Spreadsheet::Vba::ControlData>;
using CSheetButtonBase = VirtualControls::CButton<CSheetTextPainter>;

class CButton : public CControl<CSheetButtonBase, Spreadsheet::Shapes::Button> {
public:
    using Base = CControl<CSheetButtonBase, Spreadsheet::Shapes::Button>;
    explicit CButton(Spreadsheet::Shapes::Button* shape) : Base(shape) {}

    void OnLButtonDown(CPoint point) override { CSheetButtonBase::OnLButtonDown(point); }
    void OnSizeChanged() override;
    void OnZoomChanged() override { LayoutText(); }
    // The control data's fore colour, when it sets one, colours the
    // caption; the text follows the shape's zoom.
    void AdjustTextFormat(TextDrawingUtils::CTextFormat& format) override;
    bool IsShapeControl() override { return true; }
};

class CCheckbox : public CControl<VirtualControls::CCheckbox<CSheetButtonBase>, Spreadsheet::Shapes::Checkbox> {
public:
    using Base = CControl<VirtualControls::CCheckbox<CSheetButtonBase>, Spreadsheet::Shapes::Checkbox>;
    explicit CCheckbox(Spreadsheet::Shapes::Checkbox* shape) : Base(shape) {}

    void OnLButtonDown(CPoint point) override { CSheetButtonBase::OnLButtonDown(point); }
    void OnEventFired(const EventService::CEvent& event) override;
    void OnSizeChanged() override;
    void OnZoomChanged() override { LayoutText(); }
    void AdjustTextFormat(TextDrawingUtils::CTextFormat& format) override;
    int HorizontalAlignment() override { return 1; }
    int VerticalAlignment() override { return 2; }
    std::uint8_t IsChecked() override;
    bool IsTransparent() override { return true; }
    bool IsShapeControl() override { return true; }
};

class CRadioButton
    : public CControl<VirtualControls::COptionButton<CSheetButtonBase>, Spreadsheet::Shapes::RadioButton> {
public:
    using Base = CControl<VirtualControls::COptionButton<CSheetButtonBase>, Spreadsheet::Shapes::RadioButton>;
    explicit CRadioButton(Spreadsheet::Shapes::RadioButton* shape) : Base(shape) {}

    void OnLButtonDown(CPoint point) override { CSheetButtonBase::OnLButtonDown(point); }
    void OnEventFired(const EventService::CEvent& event) override;
    void OnSizeChanged() override;
    void OnZoomChanged() override { LayoutText(); }
    void AdjustTextFormat(TextDrawingUtils::CTextFormat& format) override;
    int HorizontalAlignment() override { return 1; }
    int VerticalAlignment() override { return 2; }
    std::uint8_t IsChecked() override;
    bool IsTransparent() override { return true; }
    bool IsShapeControl() override { return true; }
};

} // namespace ShapeUI
