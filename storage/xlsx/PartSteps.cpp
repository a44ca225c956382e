// The steps whose parts have no reader yet: each leaves the book as it is.

#include "storage/xlsx/PartSteps.h"

namespace Xlsm {

void Load::ExternalReferences(CXlsmStgLoader&, const Xml::CElement&) {}

} // namespace Xlsm
