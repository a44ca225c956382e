#pragma once
// A DrawingML chart part read into the chart area of its graphic frame (or
// chart sheet): the area's look, title, legend, 3-D view and plot with its
// bar, line, pie, 3-D pie and scatter groups, their series and the axes the
// groups are bound to. Reading only: the save keeps chart parts as they are.

#include "storage/xlsx/PartXml.h"

#include <cstdint>
#include <string_view>

class CXlsmStgLoader;

namespace Spreadsheet::Charts {
class Area;
class Axis;
class Chart;
struct ManualLayout;
} // namespace Spreadsheet::Charts

namespace Xlsm::Xml {
// The chart extensions of the 2012 format (label ranges).
inline constexpr std::string_view Chart2012Ns = "http://schemas.microsoft.com/office/drawing/2012/chart";
} // namespace Xlsm::Xml

namespace Xlsm::Load::Charts {

// Data points past this index are not kept: a hostile index would
// otherwise ask for billions of empty slots.
inline constexpr int32_t kMaxDataPointIndex = 65535;

// The chart space of the part into the area; a part without c:chartSpace
// or c:chart leaves the area as it is.
void ChartPart(CXlsmStgLoader& loader, const Xml::CPart& part, Spreadsheet::Charts::Area& area);

// The manual layout of a c:layout element; all zero without one.
Spreadsheet::Charts::ManualLayout ManualLayout(const Xml::CElement& layout);

// One c:ser element appended to the group's series.
void Serie(CXlsmStgLoader& loader, const Xml::CElement& element, Spreadsheet::Charts::Chart& group);

// Every child of an axis element (c:valAx, c:catAx, c:dateAx) into the
// axis. A date setting on an axis that is no date axis is reported on the
// book's console and skipped.
void Axis(CXlsmStgLoader& loader, const Xml::CElement& element, Spreadsheet::Charts::Axis& axis);

// The val attribute read as a 32-bit integer the lenient way.
int32_t Value(const Xml::CElement& element);
// The val attribute as a Boolean: true for "1" and "true", and true when
// the element has no val.
bool Flag(const Xml::CElement& element);
// The val attribute equals the text, ignoring case.
bool ValueIs(const Xml::CElement& element, std::string_view text);
// An axis id of the val attribute: a 32-bit word, of which larger decimal
// texts keep the low 32 bits.
int32_t AxisId(const Xml::CElement& element);

} // namespace Xlsm::Load::Charts
