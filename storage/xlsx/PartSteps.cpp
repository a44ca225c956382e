// The steps whose parts have no reader or writer yet: each leaves the book
// and the package as they are, so the parts pass through a save unchanged.

#include "storage/xlsx/PartSteps.h"

namespace Xlsm {

void Load::Worksheet(CXlsmStgLoader&, Spreadsheet::Sheet&, const std::u16string&, const std::string&) {}
void Load::Chartsheet(CXlsmStgLoader&, Spreadsheet::Sheet&, const std::u16string&, const std::string&) {}
void Load::ExternalReferences(CXlsmStgLoader&, const Xml::CElement&) {}

// The worksheets' cells still hold the source table's indexes until the
// worksheet writer rewrites them, so the table stays as the source had it;
// Save::SharedStringTable writes it once the cells follow the new order.
void Save::SharedStrings(CRoot&, Spreadsheet::Book&) {}
void Save::Worksheet(CDataFile&, Spreadsheet::Sheet&) {}

} // namespace Xlsm
