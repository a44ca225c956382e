#pragma once
// The workbook part (xl/workbook.xml): its sheets, defined names, windows
// and calculation settings are read into the book; on save its defined
// names are rewritten and its sheet list leads to the worksheet parts.

#include "storage/xlsx/PartXml.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CXlsmStgLoader;

namespace Spreadsheet {
class Book;
}

namespace SpreadsheetExtractors {
class CSharedStrings;
}

namespace Xlsm {

class CRoot;

// The sheet index of each `sheet` element, in order: its sheetId when that
// is 1 to 65534 and not taken by an earlier element, else the lowest index
// no usable sheetId of the list takes; 0 when none is left. Load and save
// agree through it.
std::vector<uint16_t> SheetIndexes(const std::vector<Xml::CElement>& sheetElements);

namespace Load {
void Workbook(CXlsmStgLoader& loader, const std::string& text);
void Sheet(CXlsmStgLoader& loader, const Xml::CElement& sheet, uint16_t index);
// The visibility a `sheet` element's state gives, as the load reads it: 1
// for "hidden", 2 for "veryHidden" (either in any letter case), else 0.
uint8_t SheetVisibility(const Xml::CElement& sheet);
void DefinedNames(CXlsmStgLoader& loader, const Xml::CElement& definedNames);
void DefinedName(CXlsmStgLoader& loader, const Xml::CElement& definedName);
void WorkbookView(Spreadsheet::Book& book, const Xml::CElement& workbookView);
void CalcPr(Spreadsheet::Book& book, const Xml::CElement& calcPr);
// The calculation mode a calcPr gives, as the load reads it: its calcMode
// attribute (the name in any letter case, the last one written) gives
// manual for "manual" and automatic for "auto" (either in any letter case);
// any other value, or none, leaves `mode` as it was. `attribute` gets the
// name as the source spelled it, if any.
int32_t CalcMode(const Xml::CElement& calcPr, int32_t mode, std::string* attribute = nullptr);
// The workbook's code name (workbookPr's codeName, as localized programs
// write it) names the book's document module, so the project's module of
// that name loads as the book's; empty keeps "ThisWorkbook".
void CodeName(Spreadsheet::Book& book, const std::u16string& codeName);
} // namespace Load

namespace Save {
void DefinedNames(CRoot& root, Spreadsheet::Book& book);
// Worksheet parts whose sheet the book no longer has, and macro sheets,
// are left in the package; their string cells then take their texts from
// sourceStrings (the source's table) inline, as the rewritten table no
// longer holds them.
void Sheets(CRoot& root, const SpreadsheetExtractors::CSharedStrings& strings, Spreadsheet::Book& book,
            const std::vector<std::u16string>* sourceStrings = nullptr);
// Whether the package has parts of cells (worksheets, macro sheets) whose
// sheet the book does not hold: only then is the source's table read for
// them.
bool LeavesWorksheets(CRoot& root, Spreadsheet::Book& book);
// The application properties' sheet titles by the sheets' names now.
void AppProperties(CRoot& root, Spreadsheet::Book& book);
// The book's calculation mode into calcPr, where it differs from what the
// source's calcMode reads as (a calcPr added in its place when none).
void CalcMode(CRoot& root, Spreadsheet::Book& book);
} // namespace Save

} // namespace Xlsm
