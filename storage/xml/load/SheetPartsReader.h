#pragma once
// Small children of a sheet: Protection, OleObjects, BgPicture, TabColor.

#include "storage/xml/load/LoadContext.h"

namespace XmlStorage::Load {

// Replaces the sheet's protection with the last Datasheet child's options;
// without one the sheet gets unprotected options of its kind.
void ReadProtection(Parser& parser, Spreadsheet::Sheet& sheet);
// Appends one object per Object child.
void ReadOleObjects(Parser& parser, Spreadsheet::Sheet& sheet);
// The hexadecimal text replaces the picture; an empty element keeps it.
void ReadBackgroundPicture(Parser& parser, Spreadsheet::Sheet& sheet);
void ReadTabColor(Parser& parser, Spreadsheet::Sheet& sheet);

} // namespace XmlStorage::Load
