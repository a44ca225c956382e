#pragma once
// Turns a sheet shape's description (a preset geometry kind with adjust
// values, or a custom geometry of paths, and its style's fill and line)
// into a graphic shape sized to a rectangle, rotated as the shape is.

#include "drawing/GraphicShape.h"
#include "foundation/CstSharedPtr.h"
#include "foundation/Geometry.h"

#include <cstdint>
#include <string_view>

namespace DrawingLib {
class IDeviceContext;
}
namespace Spreadsheet {
class Book;
struct Color;
namespace Shapes {
class Shape;
class AdjustValueList;
namespace Path {
class Path;
}
namespace Style {
class Style;
}
} // namespace Shapes
} // namespace Spreadsheet

namespace ShapeUI {

// Geometry kinds the views treat specially.
namespace GeometryKind {
inline constexpr std::int32_t Cube = 7;
inline constexpr std::int32_t Line = 11;
inline constexpr std::int32_t Rect = 12;
inline constexpr std::int32_t RoundRect = 14;
inline constexpr std::int32_t Nothing = 17;
inline constexpr std::int32_t RoundSameSideRect = 40;
} // namespace GeometryKind

// The value of the first guide of that name (any case): the number after
// "val " in a constant guide, 0 for any other formula or a number out of
// range. In 100000ths.
std::int32_t GuideValue(const Spreadsheet::Shapes::AdjustValueList& guides, std::u16string_view name);
bool HasGuide(const Spreadsheet::Shapes::AdjustValueList& guides, std::u16string_view name);

// A model colour through the book's theme and palette; without a book an
// RGB colour is its own value and anything else black.
std::uint32_t ResolveColour(const Spreadsheet::Book* book, const Spreadsheet::Color& colour);

// The geometry of the preset kind for the rectangle with the style's fill
// and line; empty for kinds that have none. Charts use it too.
CstSharedPtr<DrawingLib::GraphicShape::CShape> MakePresetGeometry(const Spreadsheet::Book* book,
                                                                  const Spreadsheet::Shapes::Style::Style& style,
                                                                  const CRect& rect);
// Sets the fill (closed geometries only) and the outline (a line with a
// colour of its own and a width) from the style.
void ApplyStyle(const Spreadsheet::Book* book, DrawingLib::GraphicShape::CShape& geometry,
                const Spreadsheet::Shapes::Style::Style& style);
// The shape's geometry for the rectangle: its adjust values, and its
// rotation when the rectangle is the shape's own extent.
CstSharedPtr<DrawingLib::GraphicShape::CShape> MakeGeometry(const Spreadsheet::Shapes::Shape& shape,
                                                             const CRect& rect);

// One path of a custom geometry, mapped from its own extent into the
// rectangle. A path without width or height has nothing to map and gives
// an empty pointer.
// The result is a DrawingLib::GraphicShape::CPath.
CstSharedPtr<DrawingLib::GraphicShape::CShape> MakeCustomPath(const Spreadsheet::Shapes::Shape& shape,
                                                              const CRect& rect,
                                                              const Spreadsheet::Shapes::Path::Path& path);
// Draws that path in the rectangle.
void DrawCustomPath(DrawingLib::IDeviceContext& dc, const Spreadsheet::Shapes::Shape& shape, const CRect& rect,
                    const Spreadsheet::Shapes::Path::Path& path);

// A double made an int: truncated toward zero, held inside the int range,
// NaN as 0. File numbers reach geometry through it.
int TruncateToInt(double value);

// Geometry coordinates are held within this many units (some 67,000
// inches) either way, so that the figures' own integer arithmetic on a
// file's huge sizes stays inside the integer range.
inline constexpr int kMaxCoordinate = 1 << 26;
int ClampCoordinate(double value);
CRect ClampRect(const CRect& rect);
CPoint ClampPoint(double x, double y);

} // namespace ShapeUI
