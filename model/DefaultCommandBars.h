#pragma once
// The command bars the application starts with: the classic menu bar and
// the context menus of cells, text boxes and the calculation inspector.

namespace Spreadsheet::Menu {

class Bars;
class ControlFactory;

// Empties the bars, then appends "Worksheet Menu Bar".
void BuildClassicBar(Bars& bars, ControlFactory& factory);
// Appends the hidden context bars "CalcInspector", "Cell" and "TextBox".
void BuildContextBars(Bars& bars, ControlFactory& factory);

} // namespace Spreadsheet::Menu
