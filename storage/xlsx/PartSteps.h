#pragma once
// The steps of the drivers that the parts beyond the workbook part fill:
// shared strings, theme, styles, sheets and external references on load;
// styles, shared strings and worksheet data on save. Until a part has its
// reader and writer, its step leaves the book (or the package) as it is.

#include <set>
#include <string>

class CXlsmStgLoader;

namespace Spreadsheet {
class Book;
class Datasheet;
class Sheet;
} // namespace Spreadsheet

namespace SpreadsheetExtractors {
class CSharedStrings;
}

namespace Xlsm {

class CRoot;
class CDataFile;

namespace Xml {
class CElement;
}

namespace Load {
void SharedStrings(CXlsmStgLoader& loader, const std::string& text);
void Theme(CXlsmStgLoader& loader, const std::string& text);
void Styles(CXlsmStgLoader& loader, const std::string& text);
// The sheet's part, with the loader's relationship map holding its
// relationships; a part the package does not have loads nothing.
void Worksheet(CXlsmStgLoader& loader, Spreadsheet::Datasheet& sheet, const std::u16string& part);
void Chartsheet(CXlsmStgLoader& loader, Spreadsheet::Sheet& sheet, const std::u16string& part, const std::string& text);
void ExternalReferences(CXlsmStgLoader& loader, const Xml::CElement& workbook);

// The worksheet reader's calls into the readers of a sheet's tables,
// drawings, controls and OLE objects, validations, conditional formats,
// extensions, background picture and comments, in the order it makes them.
// root is the worksheet element (or chartsheet element for the drawings).
void TableParts(CXlsmStgLoader& loader, const Xml::CElement& root, Spreadsheet::Datasheet& sheet);
void SheetDrawings(CXlsmStgLoader& loader, const Xml::CElement& root, Spreadsheet::Sheet& sheet);
void ControlsAndObjects(CXlsmStgLoader& loader, const Xml::CElement& root, Spreadsheet::Datasheet& sheet);
void DataValidations(CXlsmStgLoader& loader, const Xml::CElement& root, Spreadsheet::Datasheet& sheet);
void ConditionalFormats(CXlsmStgLoader& loader, const Xml::CElement& root, Spreadsheet::Datasheet& sheet);
void SheetExtensions(CXlsmStgLoader& loader, const Xml::CElement& root, Spreadsheet::Datasheet& sheet);
void BackgroundPicture(CXlsmStgLoader& loader, const Xml::CElement& root, Spreadsheet::Datasheet& sheet);
// Every comments part the sheet's relationships name; also for a part
// without a worksheet element.
void SheetComments(CXlsmStgLoader& loader, Spreadsheet::Datasheet& sheet);
} // namespace Load

namespace Save {
void Styles(CRoot& root, Spreadsheet::Book& book);
// Collects the book's strings and rewrites the shared-strings part; the
// worksheets then write their string cells as indexes of the same table.
void SharedStrings(CRoot& root, SpreadsheetExtractors::CSharedStrings& strings, Spreadsheet::Book& book);
// droppedTables: the relationship ids of table parts the sheet no longer
// has (see MoveSourceSheetParts).
void Worksheet(CDataFile& part, const SpreadsheetExtractors::CSharedStrings& strings, Spreadsheet::Datasheet& sheet,
               const std::set<std::u16string>& droppedTables = {});
} // namespace Save

} // namespace Xlsm
