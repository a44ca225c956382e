/*
 * Reads and writes the text of an edit part without the caller knowing whether it is a text box or
 * a label, and instantiates the combo box for its control and button forms.
 */
#include "model/vba/ComboBoxImpl.h"
#include "model/vba/ComboBoxImplMembers.h"

#include "foundation/CharCase.h"
#include "model/Shape.h"
#include "model/vba/Buttons.h"
#include "model/vba/ControlText.h"
#include "model/vba/LayoutDefaults.h"
#include "model/vba/ListEvents.h"
#include "model/vba/OtherControls.h"
#include "model/vba/VbaFactory.h"

namespace Spreadsheet::Vba {

// The text box is tried before the label. Null or a control of another type gives an empty text,
// and SetControlText ignores both in the same way.
std::u16string ControlText(const Control* control)
{
    if (!control)
        return {};
    if (const auto* text = static_cast<const Controls::TextBox*>(control->Cast(Controls::TextBox::TypeId())))
        return text->Text();
    if (const auto* label = static_cast<const Controls::Label*>(control->Cast(Controls::Label::TypeId())))
        return label->Caption();
    return {};
}

void SetControlText(Control* control, const std::u16string& text)
{
    if (!control)
        return;
    if (auto* box = static_cast<Controls::TextBox*>(control->Cast(Controls::TextBox::TypeId())))
        box->SetText(text);
    else if (auto* label = static_cast<Controls::Label*>(control->Cast(Controls::Label::TypeId())))
        label->SetCaption(text);
}

} // namespace Spreadsheet::Vba

namespace Spreadsheet::Vba::Controls {

// These match the extern declarations in ComboBoxImpl.h, so other sources link to these copies.
template class ComboBoxImpl<Control>;
template class ComboBoxImpl<Button>;

} // namespace Spreadsheet::Vba::Controls
