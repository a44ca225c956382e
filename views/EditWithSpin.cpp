/*
 * Keeps a text box and a spin button showing the same whole number. A change of the spin value
 * rewrites the text, and a change of the text is parsed, cut to a whole number and clamped into
 * the spin button's range. Text that is not a number is replaced by the current spin value. Either
 * model may be null, and then nothing is synchronised.
 */
#include "views/EditWithSpin.h"

#include "foundation/NumberText.h"
#include "model/vba/OtherControls.h"
#include "model/vba/ScrollControls.h"
#include "model/vba/VbaEvents.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace SpreadsheetControls {

namespace {

constexpr std::uint8_t kRightAligned = 4;

std::u16string DecimalText(std::uint32_t value)
{
    // Decimal digits are plain ASCII, so widening each char gives the right UTF-16 text.
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

} // namespace

CEditWithSpin::~CEditWithSpin() = default;

CEditWithSpin::SpinModel* CEditWithSpin::AsSpin(Spreadsheet::Vba::ControlData* model)
{
    return Spreadsheet::Cast::To<Spreadsheet::Vba::Controls::SpinButton>(model);
}

CEditWithSpin::TextModel* CEditWithSpin::AsText(Spreadsheet::Vba::ControlData* model)
{
    return Spreadsheet::Cast::To<Spreadsheet::Vba::Controls::TextBox>(model);
}

void CEditWithSpin::Attach()
{
    if (m_text && m_text->TextAlign() != kRightAligned)
        m_text->SetTextAlign(kRightAligned);
    UpdateText();
}

void CEditWithSpin::UpdateText()
{
    if (m_spin && m_text)
        m_text->SetText(DecimalText(m_spin->SpinValue()));
}

void CEditWithSpin::OnEventFired(const EventService::CEvent& event)
{
    namespace Types = Spreadsheet::Vba::EventTypes;
    const EventService::EventId id = event.GetId();
    if (id == Types::Scrollbar_ValueChanged) {
        UpdateText();
    } else if (id == Types::TextBox_TextChanged && m_text) {
        const std::u16string& text = m_text->Text();
        if (m_spin && Utils::IsNumber(text)) {
            // Thousands separators count: "1,500" is 1500; fractions are cut.
            const double number = std::trunc(Utils::ParseNumber(text));
            // The upper bound is raised to Min when Max is smaller, because std::clamp needs
            // ordered bounds: Min 10 and Max 5 give 10. Clamping happens in double, before the
            // cast, since converting a negative or too large double to an unsigned integer is
            // undefined. With a range of 0 to 100, -3.7 becomes 0 and 250.9 becomes 100.
            const double clamped = std::clamp(number, double(m_spin->Min()), double(std::max(m_spin->Max(), m_spin->Min())));
            m_spin->SetSpinValue(static_cast<std::uint32_t>(clamped));
        } else if (m_spin) {
            UpdateText();
        }
    }
}

} // namespace SpreadsheetControls
