// The steps whose parts have no reader yet: each leaves the book as it is.

#include "storage/xlsx/PartSteps.h"

namespace Xlsm {

void Load::ExternalReferences(CXlsmStgLoader&, const Xml::CElement&) {}
void Load::TableParts(CXlsmStgLoader&, const Xml::CElement&, Spreadsheet::Datasheet&) {}
void Load::SheetDrawings(CXlsmStgLoader&, const Xml::CElement&, Spreadsheet::Sheet&) {}
void Load::ControlsAndObjects(CXlsmStgLoader&, const Xml::CElement&, Spreadsheet::Datasheet&) {}
void Load::DataValidations(CXlsmStgLoader&, const Xml::CElement&, Spreadsheet::Datasheet&) {}
void Load::ConditionalFormats(CXlsmStgLoader&, const Xml::CElement&, Spreadsheet::Datasheet&) {}
void Load::SheetExtensions(CXlsmStgLoader&, const Xml::CElement&, Spreadsheet::Datasheet&) {}
void Load::BackgroundPicture(CXlsmStgLoader&, const Xml::CElement&, Spreadsheet::Datasheet&) {}
void Load::SheetComments(CXlsmStgLoader&, Spreadsheet::Datasheet&) {}

} // namespace Xlsm
