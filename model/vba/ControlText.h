#pragma once
// The text of a control that shows one: a text box's Text or a label's
// Caption. Combo-like controls keep their text in such an edit part.

#include <string>

namespace Spreadsheet::Vba {

class Control;

// Empty for a null control or one of another kind.
std::u16string ControlText(const Control* control);
// Ignored for a null control or one of another kind.
void SetControlText(Control* control, const std::u16string& text);

} // namespace Spreadsheet::Vba
