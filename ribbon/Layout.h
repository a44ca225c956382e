#pragma once
// Automatic sizing of ribbon controls and the layout of group rows, group
// columns and tabs. Lengths are thousandths of an inch, y up: a child's Top
// is 0 or negative inside its container.

namespace Spreadsheet::Vba {
class Control;
class ControlContainer;
} // namespace Spreadsheet::Vba

namespace Ribbon {

class CControlImpl;

// Space between neighbouring controls of a row or a column.
inline constexpr int kLayoutGap = 40;

// The size a ribbon control takes by its kind and caption; nothing for a
// control without a ribbon part or with manualSize set.
void SetupControlSize(Spreadsheet::Vba::Control& control);

CControlImpl* RibbonPartOf(Spreadsheet::Vba::Control* control);
bool IsSeparator(Spreadsheet::Vba::Control* control);

// Children side by side from the first ribbon child's Left (a row), or one
// below the other from its Top (a column).
void LayoutRow(Spreadsheet::Vba::ControlContainer& container);
void LayoutColumn(Spreadsheet::Vba::ControlContainer& container);

// The tallest visible child that is no separator, less the caption's
// height when the group has a caption.
int GroupContentHeight(Spreadsheet::Vba::ControlContainer& group);
// Separators one thin line wide and the content high.
void SizeSeparators(Spreadsheet::Vba::ControlContainer& group);
// The group around its children, with room for its caption.
void AutoSizeGroup(Spreadsheet::Vba::ControlContainer& group);

// Every ribbon child of a tab as high as the tallest one.
void EqualiseTabHeights(Spreadsheet::Vba::ControlContainer& tab);
// Shows, sizes or hides the tab's scroll bar for its content.
void UpdateTabScrolling(Spreadsheet::Vba::ControlContainer& tab);
// The scroll bar moved: the groups follow it.
void ScrollTab(Spreadsheet::Vba::ControlContainer& tab);
// The tallest visible child other than the scroll bar and separators.
int TabContentHeight(Spreadsheet::Vba::ControlContainer& tab);

} // namespace Ribbon
