/*
 * Holds the texts that tie a menu control to a program command: a control carries one as its tag,
 * and ControlParent::FindControl finds the control again by comparing tags. That comparison is
 * exact, case included, so both sides should take the text from here rather than spell it anew. A
 * name is the shared prefix, a group and the command, parted by dots. The views point at string
 * literals, which live as long as the program.
 */
#pragma once
// Names of the program's commands, as menu controls carry them in their tag.

#include <string_view>

namespace Spreadsheet::Menu::Commands {

// Every name below spells out these seven characters again, so a change here must be repeated in
// all of them. Cutting them off FileOpen leaves File.Open.
inline constexpr std::u16string_view Prefix = u"qvrCmd.";

inline constexpr std::u16string_view FileOpen = u"qvrCmd.File.Open";
// This text is also the start of FileSaveAs, as FileExport is of FileExportAs, so a name must be
// compared whole and not by its beginning.
inline constexpr std::u16string_view FileSave = u"qvrCmd.File.Save";
inline constexpr std::u16string_view FileSaveAs = u"qvrCmd.File.SaveAs";
inline constexpr std::u16string_view FileImport = u"qvrCmd.File.Import";
inline constexpr std::u16string_view FileExport = u"qvrCmd.File.Export";
inline constexpr std::u16string_view FileExportAs = u"qvrCmd.File.ExportAs";
inline constexpr std::u16string_view FilePrintPreview = u"qvrCmd.File.PrintPreview";
inline constexpr std::u16string_view FilePrint = u"qvrCmd.File.Print";
inline constexpr std::u16string_view FileExit = u"qvrCmd.File.Exit";
inline constexpr std::u16string_view OptionsShowGridLines = u"qvrCmd.Options.ShowGridLines";
inline constexpr std::u16string_view OptionsShowHeaders = u"qvrCmd.Options.ShowHeaders";
// The two calculation names have one level more than the others, so the command is not always the
// third part.
inline constexpr std::u16string_view OptionsCalculationAutomatic = u"qvrCmd.Options.Calculation.Automatic";
inline constexpr std::u16string_view OptionsCalculationManual = u"qvrCmd.Options.Calculation.Manual";
inline constexpr std::u16string_view ViewNewWindow = u"qvrCmd.View.NewWindow";
inline constexpr std::u16string_view ToolsCalculate = u"qvrCmd.Tools.Calculate";
inline constexpr std::u16string_view ToolsCalculationInspector = u"qvrCmd.Tools.CalculationInspector";
inline constexpr std::u16string_view ToolsFormulaCollector = u"qvrCmd.Tools.FormulaCollector";
inline constexpr std::u16string_view ToolsFormulas = u"qvrCmd.Tools.Formulas";
inline constexpr std::u16string_view ToolsDependencies = u"qvrCmd.Tools.Dependencies";
inline constexpr std::u16string_view ToolsStructure = u"qvrCmd.Tools.Structure";
inline constexpr std::u16string_view ToolsConsole = u"qvrCmd.Tools.Console";
inline constexpr std::u16string_view ToolsMacros = u"qvrCmd.Tools.Macros";
inline constexpr std::u16string_view ToolsSubscriptions = u"qvrCmd.Tools.Subscriptions";
inline constexpr std::u16string_view HelpAbout = u"qvrCmd.Help.About";
inline constexpr std::u16string_view CalcInspectorGoTo = u"qvrCmd.CalcInspector.GoTo";
inline constexpr std::u16string_view CellCut = u"qvrCmd.Cell.Cut";
inline constexpr std::u16string_view CellCopy = u"qvrCmd.Cell.Copy";
inline constexpr std::u16string_view CellPaste = u"qvrCmd.Cell.Paste";
inline constexpr std::u16string_view CellClearContents = u"qvrCmd.Cell.ClearContents";
inline constexpr std::u16string_view CellClearBackground = u"qvrCmd.Cell.ClearBackground";
inline constexpr std::u16string_view CellClearAll = u"qvrCmd.Cell.ClearAll";
inline constexpr std::u16string_view TextBoxCut = u"qvrCmd.TextBox.Cut";
inline constexpr std::u16string_view TextBoxCopy = u"qvrCmd.TextBox.Copy";
inline constexpr std::u16string_view TextBoxPaste = u"qvrCmd.TextBox.Paste";
inline constexpr std::u16string_view TextBoxDelete = u"qvrCmd.TextBox.Delete";
inline constexpr std::u16string_view TextBoxSelectAll = u"qvrCmd.TextBox.SelectAll";

} // namespace Spreadsheet::Menu::Commands
