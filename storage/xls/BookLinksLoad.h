#pragma once
// Load steps over the globals substream: the book's external links from the
// SupBook records and its defined names from the Lbl records.

#include "storage/xls/Substream.h"

namespace Xls::Load {

struct CContext;

// From the first SupBook on, each SupBook with a path becomes a workbook
// link and each add-in SupBook an add-in link; ExternName, XCT, CRN,
// ExternSheet and Continue records are passed over, any other record ends
// the walk. Fills the context's SupBook-to-link positions.
void ExternalLinks(CContext& context, const CSubstream& globals);
// Every Lbl record becomes a defined name of the book or of its sheet, with
// its formula as text.
void DefinedNames(CContext& context, const CSubstream& globals);

} // namespace Xls::Load
