#pragma once
// A sheet's print settings: PageSettings (paper, orientation, margins),
// PageSetup (fitting and scale) and HeaderFooter.

#include "storage/xml/load/LoadContext.h"

namespace XmlStorage::Load {

// Replaces the sheet's page settings whole: what the element leaves out
// takes the default.
void ReadPageSettings(Parser& parser, Spreadsheet::Sheet& sheet);
// Changes only what the element carries.
void ReadPageSetup(Parser& parser, Spreadsheet::Sheet& sheet);
// Each header or footer child replaces its slot; the others keep theirs.
void ReadHeaderFooter(Parser& parser, Spreadsheet::Sheet& sheet);

} // namespace XmlStorage::Load
