#include "workbook/Factory.h"

namespace WbLib {

Spreadsheet::Book* CFactory::CreateBook() { return new CLayeredBook; }

} // namespace WbLib
