#pragma once
// The one colour reader of the package load: SpreadsheetML's colour
// attributes (indexed, rgb, theme, tint) on an element, and DrawingML's
// colour children (srgbClr, schemeClr, sysClr) with their modifiers. The
// reader changes only what it finds, so callers start from the colour a
// missing one means (normally the automatic colour).

#include "storage/xlsx/PartXml.h"

#include "model/Color.h"

#include <cstdint>
#include <string_view>

namespace Xlsm::Xml {
inline constexpr std::string_view DrawingNs = "http://schemas.openxmlformats.org/drawingml/2006/main";
inline constexpr std::string_view ChartNs = "http://schemas.openxmlformats.org/drawingml/2006/chart";
} // namespace Xlsm::Xml

namespace Xlsm::Load {

namespace Impl {
// The colour of the element: its own attributes first, then its colour
// children in the vocabulary ns (DrawingNs, or MainNs for SpreadsheetML).
// True when a colour was found.
bool ReadColor(const Xml::CElement& element, std::string_view ns, Spreadsheet::Color& color);
// A colour name ("windowText", "red", "none") or a "#" hexadecimal colour;
// only the text before the first blank counts. False for anything else,
// the colour unchanged.
bool ColorName(std::string_view text, Spreadsheet::Color& color);
// The scheme index of a schemeClr value; all ones for a name not known.
uint32_t SchemeIndex(std::string_view name);
} // namespace Impl

// One SpreadsheetML colour attribute; true when it gave the colour itself
// (indexed, rgb or theme), false for tint and the rest.
bool ColorAttribute(Spreadsheet::Color& color, std::string_view name, std::string_view value);
// RRGGBB (a leading "#" skipped) as 0x00BBGGRR. Three digits are the short
// form with each digit doubled; other lengths of leading digits give 0.
uint32_t HexColor(std::string_view text);
// A decimal integer the way colour texts are read: digits accumulate, a "-"
// anywhere makes it negative, other characters are passed over; the result
// is held within the 32-bit range.
int32_t LooseInteger(std::string_view text);

} // namespace Xlsm::Load
