#pragma once
// Builders and row layouts for the program's own dialogs, which are trees
// of control models made in code; the views follow from the models.
// Lengths are thousandths of an inch, y up.

#include "foundation/SharedPtr.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace Spreadsheet::Vba {
class Control;
namespace Controls {
class Button;
class TextBox;
class Label;
class Tree;
class List;
class ControlWithColumns;
} // namespace Controls
} // namespace Spreadsheet::Vba

namespace VirtualForm {

using Spreadsheet::SharedPtr;
namespace Controls = Spreadsheet::Vba::Controls;

SharedPtr<Controls::Button> CreateButton(const std::u16string& caption, const std::u16string& name, int left, int top,
                                         int width, int height, bool isDefault);
SharedPtr<Controls::TextBox> CreateTextBox(const std::u16string& text, int left, int top, int width, int height,
                                           bool locked, bool multiLine);
SharedPtr<Controls::Label> CreateLabel(const std::u16string& caption, int left, int top, int width, int height,
                                       std::uint8_t textAlign);
SharedPtr<Controls::Tree> CreateTree(const std::u16string& name);
SharedPtr<Controls::List> CreateList(const std::u16string& name);
// Appends a column; without a width it sizes itself.
void AddColumn(const std::u16string& caption, Controls::ControlWithColumns& model, std::optional<int> width);

// Styles: 1 the highlighted default button, 2 bold only, kNoStyle back to
// the model's defaults; any other changes nothing.
inline constexpr std::uint32_t kNoStyle = 0xFFFFFFFFu;
void SetButtonStyle(Controls::Button& button, std::uint32_t style);

using Row = std::deque<Spreadsheet::Vba::Control*>;
// Side by side, centred in the available width; tops unchanged.
void CentreRow(const Row& models, int left, int width, int gap);
// Rows one below the other, centred in the available height from the
// container's top edge; each model centred in its row.
void CentreRows(const std::deque<Row>& rows, int height, int gap);
// Every Top set to top; with 0, to the first model's Top.
void AlignTops(const Row& models, int top);

} // namespace VirtualForm
