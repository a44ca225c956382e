#pragma once
// Package paths: where a relationship's target lies and where a part's
// relationships are. Load and save resolve targets the same way.

#include <string>
#include <string_view>

namespace Xlsm {

// The package path of a target relative to the part that names it: relative
// ("worksheets/sheet1.xml"), with "../" steps, or absolute ("/xl/..."). Empty
// when the target climbs above the package root or is empty.
std::u16string ResolveTarget(std::u16string_view sourcePart, std::u16string_view target);

namespace Load {
// "_rels/" inserted after the last "/" and ".rels" appended:
// xl/workbook.xml -> xl/_rels/workbook.xml.rels.
std::u16string RelsPath(std::u16string_view partPath);
} // namespace Load

} // namespace Xlsm
