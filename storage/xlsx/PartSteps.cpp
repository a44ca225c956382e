// The steps whose parts have no reader or writer yet: each leaves the book
// and the package as they are, so the parts pass through a save unchanged.

#include "storage/xlsx/PartSteps.h"

namespace Xlsm {

void Load::SharedStrings(CXlsmStgLoader&, const std::string&) {}
void Load::Theme(CXlsmStgLoader&, const std::string&) {}
void Load::Styles(CXlsmStgLoader&, const std::string&) {}
void Load::Worksheet(CXlsmStgLoader&, Spreadsheet::Sheet&, const std::u16string&, const std::string&) {}
void Load::Chartsheet(CXlsmStgLoader&, Spreadsheet::Sheet&, const std::u16string&, const std::string&) {}
void Load::ExternalReferences(CXlsmStgLoader&, const Xml::CElement&) {}

void Save::Styles(CRoot&, Spreadsheet::Book&) {}
void Save::SharedStrings(CRoot&, Spreadsheet::Book&) {}
void Save::Worksheet(CDataFile&, Spreadsheet::Sheet&) {}

} // namespace Xlsm
