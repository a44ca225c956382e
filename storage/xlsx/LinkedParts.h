#pragma once
// The parts a worksheet or the workbook names through relationships and
// that are read into the book as they stand: the tables and comments of a
// sheet, and the external workbooks that formulas refer to. The save keeps
// these parts of the source package.

#include "storage/xlsx/PartXml.h"

#include <string>

class CXlsmStgLoader;

namespace WbLib {
class CLoadBudget;
}

namespace Spreadsheet {
class Datasheet;
namespace Tables {
class Table;
}
} // namespace Spreadsheet

namespace Xlsm::Load {

// The tableParts of the worksheet element: a table per table relationship,
// appended to the sheet before its part is read.
void ReadTableParts(CXlsmStgLoader& loader, const Xml::CElement& worksheet, Spreadsheet::Datasheet& sheet);
// A table part's table element (null: nothing) read into the table.
void LoadTablePart(const Xml::CElement& root, Spreadsheet::Tables::Table& table);

// Every comments relationship of the sheet (the loader's map holds the
// sheet's relationships), in the map's order.
void LoadCommentsParts(CXlsmStgLoader& loader, Spreadsheet::Datasheet& sheet);
void LoadCommentsPart(const Xml::CPart& part, Spreadsheet::Datasheet& sheet, WbLib::CLoadBudget& budget);

// The externalReferences of the workbook element (the loader's map holds
// the workbook's relationships). Each reference takes one place in the
// book's external links, so "[n]" in formulas keeps naming the n-th: an
// external workbook becomes a workbook source, anything else (a DDE or OLE
// link, a missing part) a plain source.
void ReadExternalReferences(CXlsmStgLoader& loader, const Xml::CElement& workbook);
// One external link part (a package path); true when it held a workbook,
// which is then appended to the book's external links.
bool LoadExternalLinkPart(CXlsmStgLoader& loader, const std::u16string& part);

} // namespace Xlsm::Load
