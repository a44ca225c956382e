#pragma once
// A text box and a spin button working as one numeric field: the spin
// button's value shows as decimal text, and a number typed into the text
// box sets the spin button. The owner makes it, gives it both models and
// subscribes it to them.

#include "foundation/EventReceiver.h"

#include <cstdint>

namespace Spreadsheet::Vba {
class Control;
class ControlData;
namespace Controls {
class TextBox;
template <class T>
class SpinButtonImpl;
} // namespace Controls
} // namespace Spreadsheet::Vba

namespace SpreadsheetControls {

class CEditWithSpin : public EventService::CReceiver {
public:
    using SpinModel = Spreadsheet::Vba::Controls::SpinButtonImpl<Spreadsheet::Vba::Control>;
    using TextModel = Spreadsheet::Vba::Controls::TextBox;

    CEditWithSpin() = default;
    ~CEditWithSpin() override;

    // A model seen as a spin button or a text box; null for another kind.
    static SpinModel* AsSpin(Spreadsheet::Vba::ControlData* model);
    static TextModel* AsText(Spreadsheet::Vba::ControlData* model);

    void SetSpin(SpinModel* spin) { m_spin = spin; }
    void SetText(TextModel* text) { m_text = text; }
    SpinModel* Spin() const { return m_spin; }
    TextModel* Text() const { return m_text; }

    // Right-aligns the text box and shows the value.
    void Attach();
    void UpdateText();
    void OnEventFired(const EventService::CEvent& event) override;

    std::uint8_t flag = 0;

private:
    SpinModel* m_spin = nullptr;
    TextModel* m_text = nullptr;
};

} // namespace SpreadsheetControls
