// The steps whose parts have no reader yet: each leaves the book as it is.

#include "storage/xlsx/PartSteps.h"

namespace Xlsm {

void Load::BackgroundPicture(CXlsmStgLoader&, const Xml::CElement&, Spreadsheet::Datasheet&) {}

} // namespace Xlsm
