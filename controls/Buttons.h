#pragma once
// The button, check-box and option-button views of form models.

#include "controls/CaptionMixins.h"

namespace Spreadsheet::Vba::Controls {
class Button;
class Checkbox;
class OptionButton;
} // namespace Spreadsheet::Vba::Controls

namespace VirtualControls {

// The command button of user forms (and the toggle button, which shares
// its model class).
class CCommandButton : public CButton<CCaptionPainter<CControlVba>> {
public:
    explicit CCommandButton(Spreadsheet::Vba::Controls::Button* model);
    // The model's picture position (above the caption unless it says).
    std::uint32_t PicturePosition() override;
    bool PaintsItsWholeArea() override;

private:
    Spreadsheet::Vba::Controls::Button* m_buttonModel;
};

using CFormChoiceBase = CControlWithAlignment<CCaptionPainter<CControlVba>>;

class CCheckBoxControl : public CCheckbox<CButton<CFormChoiceBase>> {
public:
    explicit CCheckBoxControl(Spreadsheet::Vba::Controls::Checkbox* model);
    ~CCheckBoxControl() override;
    std::uint8_t IsChecked() override;
    void OnEventFired(const EventService::CEvent& event) override;

private:
    Spreadsheet::Vba::Controls::Checkbox* m_box;
};

class COptionButtonControl : public COptionButton<CButton<CFormChoiceBase>> {
public:
    explicit COptionButtonControl(Spreadsheet::Vba::Controls::OptionButton* model);
    ~COptionButtonControl() override;
    std::uint8_t IsChecked() override;
    void OnEventFired(const EventService::CEvent& event) override;

private:
    Spreadsheet::Vba::Controls::OptionButton* m_option;
};

} // namespace VirtualControls
