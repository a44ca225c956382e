#pragma once
// Small helpers over form controls, command bars and rich text.

#include "foundation/SharedPtr.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Spreadsheet {
namespace Menu {
class Bar;
class Control;
class ControlParent;
class Controls;
} // namespace Menu
namespace RichText {
class Block;
class Item;
class Text;
} // namespace RichText
namespace Vba {
class Control;
}
} // namespace Spreadsheet

namespace SpreadsheetExtractors {

namespace Controls {
// A text box's text, a label's caption, empty for other kinds.
std::u16string Text(const Spreadsheet::Vba::Control& control);
// Sets a text box's text or a label's caption; other kinds are left alone.
void Text(Spreadsheet::Vba::Control& control, const std::u16string& text);
} // namespace Controls

// The form containing the control (the control itself when it is a form).
Spreadsheet::Vba::Control* FormOf(Spreadsheet::Vba::Control* control);
// The outermost container above the control; the control when it has none.
Spreadsheet::Vba::Control* OutermostParent(Spreadsheet::Vba::Control* control);
// The largest control id in the control and below it, at least 1.
std::uint32_t MaxControlId(const Spreadsheet::Vba::Control& control);

namespace Menu {
// The image id is kept in the control's data field.
Spreadsheet::SharedPtr<Spreadsheet::Menu::Control> AddCommand(std::u16string_view caption,
                                                              Spreadsheet::Menu::Controls& parent,
                                                              std::u16string_view tag, std::int32_t imageId);
Spreadsheet::SharedPtr<Spreadsheet::Menu::Control> AddPopup(Spreadsheet::Menu::Controls& parent,
                                                            std::u16string_view caption, std::u16string_view tag,
                                                            std::int32_t imageId);
Spreadsheet::SharedPtr<Spreadsheet::Menu::Control> AddSeparator(Spreadsheet::Menu::Controls& parent);
// The application's command bar with the name, ignoring case.
Spreadsheet::Menu::Bar* FindBar(std::u16string_view name);
// The control with the name (ignoring case) in the named bar, or in every
// bar when the bar name is empty, searched depth first into popups.
Spreadsheet::Menu::Control* FindControl(std::u16string_view barName, std::u16string_view controlName);
} // namespace Menu

namespace RichText {
// Blocks joined by "\n"; a block's non-empty item texts joined by ",";
// containers add their children's non-empty texts, each after "\n".
std::u16string PlainText(const Spreadsheet::RichText::Text& text);
std::u16string PlainText(const Spreadsheet::RichText::Block& block);
std::u16string PlainText(const Spreadsheet::RichText::Item& item);
} // namespace RichText

} // namespace SpreadsheetExtractors
