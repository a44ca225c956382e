#pragma once
// The device pen style a cell border's edge is drawn with, the same on the
// grid and on paper.

#include "model/Border.h"
#include "model/ShapeStyle.h"

namespace DrawingLib {

// The model keeps one broken line for every dashed, dotted and dash-dot kind
// of a file: it is drawn dotted (pen style 2); every other edge is solid.
inline int BorderPenStyle(const Spreadsheet::BorderElement& edge)
{
    return edge.Style() == Spreadsheet::BorderElement::Dashed ? 2 : 0;
}

// The width of an edge in thousandths of an inch. A broken line is as wide
// as a thin one: its dashes are as long as it is wide, and a hairline's
// would run together into a solid line on paper.
inline int BorderLineWidth(const Spreadsheet::BorderElement& edge)
{
    const bool broken = edge.Style() == Spreadsheet::BorderElement::Dashed;
    return Spreadsheet::Defaults::LineWidth(broken ? Spreadsheet::BorderElement::Thin : edge.Style());
}

} // namespace DrawingLib
