#pragma once
// How a series looks and what its labels say: automatic colours, fills and
// outlines of bars and boxes, markers, series lines, legend keys, the
// default series name and the text of data labels. The chart-group views,
// the legend and the axis labels share these.

#include "drawing/Fill.h"
#include "drawing/GraphicShape.h"
#include "drawing/RichText.h"
#include "foundation/CstSharedPtr.h"
#include "foundation/Geometry.h"
#include "foundation/Variant.h"
#include "model/Color.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace DrawingLib {
class IDeviceContext;
}
namespace TextDrawingUtils {
class CTextFont;
}
namespace Spreadsheet {
class Book;
namespace RichText {
class Style;
class Text;
} // namespace RichText
namespace Shapes::Style {
class Line;
class Style;
} // namespace Shapes::Style
namespace Charts {
class Chart;
class Serie;
} // namespace Charts
} // namespace Spreadsheet

namespace ChartUI {

using FillPtr = CstSharedPtr<DrawingLib::Fill::CFill>;
using OutlinePtr = CstSharedPtr<DrawingLib::GraphicShape::COutline>;
using ShapePtr = CstSharedPtr<DrawingLib::GraphicShape::CShape>;

// The grey of default box lines, 0xA5A3A1.
inline constexpr std::uint32_t DefaultGray = 0xA5A3A1;

// k pixels as a line width in thousandths of an inch, plus one so that it
// never rounds away: 1 for box lines, 2 for series lines, 3 for markers.
std::int32_t LineWidth(int pixels);

// The theme colour n + 4 (accent1 for n = 0), wrapping after the twelve
// theme colours.
Spreadsheet::Color GetAutoColor(int count);
// The same resolved by the book's theme (0 without a book).
std::uint32_t AutoColour(const Spreadsheet::Book* book, int count);

// The fill of series position p (point q, or -1 for the series): the
// point's own fill, else the series' fill, else the automatic colour of the
// series' index.
FillPtr MakeFill(const Spreadsheet::Charts::Chart& group, unsigned p, int q);
// The outline of series position p (point q or -1); pies take p as the
// point of their first series.
OutlinePtr MakeOutline(const Spreadsheet::Charts::Chart& group, unsigned p, int q);
// The box-line rule: an automatic colour gives a line only with the
// default flag (one pixel of DefaultGray); any other colour its own width.
OutlinePtr MakeStyleLine(const Spreadsheet::Book* book, const Spreadsheet::Shapes::Style::Style* style);
// The same rule for a line on its own.
OutlinePtr MakeBoxLine(const Spreadsheet::Book* book, const Spreadsheet::Shapes::Style::Line* line);
// A bar's look.
void ApplyFillAndOutline(const Spreadsheet::Charts::Chart& group, DrawingLib::GraphicShape::CShape& shape, unsigned p,
                         int q);

// Fill and line of a style onto a shape; whether either was set.
bool ApplyBoxStyle(const Spreadsheet::Book* book, DrawingLib::GraphicShape::CShape& shape,
                   const Spreadsheet::Shapes::Style::Style* style);
// A box from a style, drawn only when it has a fill or a drawable line;
// rounded boxes have corners of radius 60.
void DrawBox(DrawingLib::IDeviceContext& dc, const Spreadsheet::Book* book, const CRect& rect,
             const Spreadsheet::Shapes::Style::Style* style, bool rounded);

// The marker of series position p around (x, y).
void DrawMarker(const Spreadsheet::Charts::Chart* group, DrawingLib::IDeviceContext& dc, unsigned p, int x, int y);
// The segment of series position p between two points, its width scaled by
// the zoom of the group's view.
void DrawSerieLine(const Spreadsheet::Charts::Chart* group, double zoom, DrawingLib::IDeviceContext& dc, unsigned p,
                   CPoint from, CPoint to);

// The look of one series' markers and segments, worked out once for all of
// its points: a chart of thousands of points would otherwise ask the model
// the same questions at every one of them.
struct SeriesMarks {
    std::int32_t symbol = 0; // MarkerShape's symbols; 0: no marker
    int half = 0;            // half the marker's side
    FillPtr markerFill;
    OutlinePtr markerOutline;
    ShapePtr marker; // shared by every point when the kind paints into the rectangle it is given
    OutlinePtr line; // null: no line
};
// Series position p of the group; the line's width scaled by the zoom of the
// group's view.
SeriesMarks MakeSeriesMarks(const Spreadsheet::Charts::Chart* group, double zoom, unsigned p);
void DrawMarkerOf(const SeriesMarks& marks, DrawingLib::IDeviceContext& dc, int x, int y);
void DrawSegmentOf(const SeriesMarks& marks, DrawingLib::IDeviceContext& dc, CPoint from, CPoint to);
// Segments get flat ends when a square marker, drawn at both ends before
// the segment in the same opaque colour, covers every pixel a round end
// and its smoothing could touch: the picture stays the same and a round
// end is the costlier half of stroking a short segment.
void FlattenSegmentEndsUnderMarkers(SeriesMarks& marks, DrawingLib::IDeviceContext& dc);

// One legend entry: its series, its laid-out text and its rectangle
// relative to the legend's top-left corner; a pie's entries stand for the
// slices of its series, each with the slice's index.
struct LegendEntry {
    Spreadsheet::Charts::Serie* serie = nullptr;
    CstSharedPtr<TextDrawingUtils::CRichTextLayout> text;
    CRect rect;
    int slice = -1;
};

void DrawLegendKey(DrawingLib::IDeviceContext& dc, const std::vector<LegendEntry>& entries, unsigned entry,
                   const CRect& key, double zoom);
void DrawLegendMarker(DrawingLib::IDeviceContext& dc, const std::vector<LegendEntry>& entries, unsigned entry, int x,
                      int y);

// "Serie " and the index + 1; for a pie series its own category at its
// position in the group.
std::u16string GetDefaultSerieName(const Spreadsheet::Charts::Serie& serie);
// The data label of a point: range, series name, category and value as the
// label's flags ask, joined by its separator.
std::u16string GetLabelText(const Spreadsheet::Charts::Serie& serie, const _st_variant& category,
                            const _st_variant& value);

// A label's text (a data label, an axis label) is cut to this many
// characters before it is measured or drawn: laying out text costs more
// than its length, and a cell's text can be 32,767 characters long.
inline constexpr std::size_t MaxLabelChars = 255;
std::u16string CutLabelText(std::u16string text);

// A chart's text sizes come from its file and can be anything: they are
// held to the largest size a font can be given in the program, in points,
// so that a damaged size never lays out or draws glyphs inches tall.
inline constexpr int MaxTextPoints = 409;
void BoundTextHeight(Platform::FontSpec& font);
// Text properties, or one run style, applied to a font, its size bounded.
void ApplyTextProps(const Spreadsheet::RichText::Text* props, TextDrawingUtils::CTextFont& font,
                    const Spreadsheet::Book* book);
void ApplyRunStyle(const Spreadsheet::RichText::Style& style, TextDrawingUtils::CTextFont& font,
                   const Spreadsheet::Book* book);
// The font's height (the interface font's when it has none of its own)
// times the zoom of the view it draws in, never rounded away to no height;
// a zoom that is not a finite positive number leaves it.
void ZoomFont(TextDrawingUtils::CTextFont& font, double zoom);

} // namespace ChartUI
