#pragma once
// Drawing fills from the fills of shape styles, with the model's colours
// resolved through the book's theme. An empty result means no fill: the
// caller paints no background.

#include "drawing/Fill.h"
#include "foundation/CstSharedPtr.h"

namespace Spreadsheet {
class Book;
namespace Shapes {
class Shape;
namespace Style {
class Fill;
}
} // namespace Shapes
} // namespace Spreadsheet

namespace VirtualControls {

// The fill of the shape's style; a group fill takes the fill of the group
// the shape belongs to, up the chain of groups.
CstSharedPtr<DrawingLib::Fill::CFill> MakeFill(const Spreadsheet::Book* book, const Spreadsheet::Shapes::Shape* shape);
// A style fill on its own: a group fill gives none here.
CstSharedPtr<DrawingLib::Fill::CFill> MakeFill(const Spreadsheet::Book* book,
                                               const Spreadsheet::Shapes::Style::Fill* fill);

} // namespace VirtualControls
