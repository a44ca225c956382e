#pragma once
// The Theme element: the palette that indexed colours use and the theme
// colours, each list read entry by entry from index 0.

#include "storage/xml/load/LoadContext.h"

namespace Spreadsheet::Theme {
class Theme;
} // namespace Spreadsheet::Theme

namespace XmlStorage::Load {

// Reads the element, whose name was just read, into the theme. Entries past
// the last child keep their values.
void ReadTheme(Parser& parser, Spreadsheet::Theme::Theme& theme);

} // namespace XmlStorage::Load
