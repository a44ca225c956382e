/*
 * Works out how chart series look and draws their marks: model styles and automatic theme colours
 * become fills, outlines, markers, strokes, legend keys, label texts and fonts. Looks are layered,
 * with an automatic colour at the bottom, the series' style over it and a data point's style on
 * top. An automatic colour is a theme colour picked by an index or by a count that passes over
 * series bringing a colour of their own. Line charts paint in two stages: a series' marks are
 * built once from the model, then drawn at its points and segments, with an optional step between
 * that changes the line ends. Colours are resolved through the book the group or series belongs
 * to.
 */
#include "charts/SeriesLook.h"

#include "charts/ChartData.h"

#include "controls/MakeFill.h"
#include "drawing/DefaultFonts.h"
#include "drawing/DeviceContext.h"
#include "drawing/ModelColour.h"
#include "drawing/RichText.h"
#include "drawing/TextFont.h"
#include "foundation/Assert.h"
#include "foundation/CastVisitor.h"
#include "foundation/Units.h"
#include "foundation/Utf.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/ChartArea.h"
#include "model/ChartPlot.h"
#include "model/FormattedValue.h"
#include "model/NumberFormats.h"
#include "model/ShapeStyle.h"
#include "model/Style.h"
#include "platform/Canvas.h"
#include "workbook/BookImpl.h"
#include "workbook/ReferenceParser.h"
#include "workbook/extractors/Controls.h"
#include "workbook/extractors/Lookups.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace ChartUI {

namespace C = Spreadsheet::Charts;
namespace GS = DrawingLib::GraphicShape;
using Spreadsheet::Shapes::Style::Style;

namespace {

// The modulus at which automatic colours start again.
constexpr int ThemeColourCount = 12;

// Null both for a position past the end and for an empty entry, so callers need only one test.
const C::Serie* SerieAt(const C::Series& series, unsigned p)
{
    return p < series.Count() ? series.Item(p).Get() : nullptr;
}

// A negative q means no particular point and gives null, as does a q past the last point. A point
// that exists gives its style even when that style sets nothing, so callers must still ask it for
// a fill or a line.
const Style* DataPointStyle(const C::Serie& serie, int q)
{
    if (q < 0 || static_cast<unsigned>(q) >= serie.Points().Count())
        return nullptr;
    const C::DataPoint* point = serie.Points().Item(static_cast<unsigned>(q)).Get();
    return point ? &point->GetStyle() : nullptr;
}

// An empty pointer means that the style has no fill to offer; callers take it as the sign to fall
// back on another colour or to leave the shape as it is.
FillPtr StyleFill(const Spreadsheet::Book* book, const Style* style)
{
    return style && style->GetFill() ? VirtualControls::MakeFill(book, style->GetFill()) : FillPtr();
}

bool HasOwnFill(const Style* style) { return style && style->GetFill(); }

bool IsAutomatic(const Spreadsheet::Color& colour) { return colour.Type == Spreadsheet::Color::Automatic; }

// The line of a style whose colour is its own, not automatic.
bool HasOwnLineColour(const Style* style)
{
    return style && style->GetLine() && !IsAutomatic(style->GetLine()->GetColor());
}

FillPtr Solid(std::uint32_t colour) { return FillPtr(new DrawingLib::Fill::CSolid(colour)); }

// Without a book a theme colour cannot be looked up, so the result is 0.
std::uint32_t Resolve(const Spreadsheet::Book* book, const Spreadsheet::Color& colour)
{
    return book ? DrawingLib::ResolveModelColour(*book, colour) : 0;
}

bool IsPie(const C::Chart& group)
{
    // The flag is only ever raised, so visits for other kinds of the same group, before or after,
    // do not change the answer.
    struct : Spreadsheet::Visitors::Chart {
        void Visit(const C::Chart1D&) override { pie = true; }
        bool pie = false;
    } visitor;
    group.Accept(visitor);
    return visitor.pie;
}

bool IsLine(const C::Chart& group)
{
    struct : Spreadsheet::Visitors::Chart {
        void Visit(const C::Line&) override { line = true; }
        bool line = false;
    } visitor;
    group.Accept(visitor);
    return visitor.line;
}

// Symbol 1 square, 2 circle, 3 diamond, 4 triangle, 5 x; none otherwise.
ShapePtr MarkerShape(std::int32_t symbol, const CRect& rect)
{
    switch (symbol) {
    case 1: return GS::Create(2);
    case 2: return GS::Create(4);
    case 3: return ShapePtr(new GS::CDiamond(rect));
    case 4: return ShapePtr(new GS::CTriangle(rect));
    case 5: return ShapePtr(new GS::CX);
    default: return {};
    }
}

bool MarkerHasOwnFill(const C::Serie* serie)
{
    // A missing series or marker counts as having no fill of its own, so it takes up an automatic
    // colour number.
    const C::Marker* marker = serie ? serie->GetMarker().Get() : nullptr;
    return marker && HasOwnFill(marker->style.Get());
}

// The number of a series' automatic colour: how many series of the whole
// chart stand before it by their index without a colour of their own, as
// its legend counts them, whatever group each belongs to (a line over
// columns takes the colour after theirs). A series outside a chart counts
// the series of its group before it.
template <class OwnColour>
int AutomaticColourNumber(const C::Chart& group, unsigned p, OwnColour&& ownColour)
{
    // Example: series with indexes 0 and 1 are columns and index 2 is a line. Asked for the line,
    // both columns count and the number is 2; if column 1 has its own colour, the number is 1. The
    // comparison by index is strict, so the series never counts itself, nor another one with the
    // same index.
    const C::Serie* serie = SerieAt(group.GetSeries(), p);
    const C::Plot* plot = group.GetPlot();
    int n = 0;
    // Here positions in the group stand in for indexes. The second bound on j keeps the walk
    // inside the group when p lies past its end.
    if (!serie || !plot) {
        for (unsigned j = 0; j < p && j < group.GetSeries().Count(); ++j)
            n += !ownColour(group.GetSeries().Item(j).Get());
        return n;
    }
    for (const Spreadsheet::SharedPtr<C::Chart>& other : *plot)
        if (other)
            for (const Spreadsheet::SharedPtr<C::Serie>& before : other->GetSeries())
                if (before && before->index < serie->index)
                    n += !ownColour(before.Get());
    return n;
}

// An outline of the colour and width in the dash the model's line names
// (solid without one).
OutlinePtr LineOutline(std::uint32_t colour, std::int32_t width, const Spreadsheet::Shapes::Style::Line* line)
{
    auto* outline = new GS::COutline(colour, width);
    if (line)
        outline->dashStyle = line->dash;
    return OutlinePtr(outline);
}

} // namespace

std::int32_t LineWidth(int pixels) { return Utils::PixelsToHiEnglishX(pixels) + 1; }

Spreadsheet::Color GetAutoColor(int count)
{
    // Count 0 gives theme colour 4, 7 gives 11 and 8 wraps round to 0. The second addition brings
    // a negative remainder back into range: -5 gives -1, then 11. The sum is made in 64 bits so
    // that a count near the largest int does not overflow.
    const auto value = static_cast<int>(((static_cast<std::int64_t>(count) + 4) % ThemeColourCount + ThemeColourCount) %
                                        ThemeColourCount);
    return Spreadsheet::Color(Spreadsheet::Color::ThemeColor, static_cast<std::uint32_t>(value));
}

std::uint32_t AutoColour(const Spreadsheet::Book* book, int count) { return Resolve(book, GetAutoColor(count)); }

FillPtr MakeFill(const C::Chart& group, unsigned p, int q)
{
    const Spreadsheet::Book* book = group.GetBook();
    const C::Series& series = group.GetSeries();
    const C::Serie* first = SerieAt(series, 0);
    const C::Serie* serie = SerieAt(series, p);
    // For a p past the last series the first series supplies the index to count up to; an empty
    // entry within the range supplies none, and the count stays 0.
    const C::Serie* named = p < series.Count() ? serie : first;
    const int m = named ? named->index : 0;
    // Positions past the last series count without walking them: an index
    // from a file can be two thousand million.
    const int walked = std::min<int>(m, static_cast<int>(series.Count()));
    // Example: index 5 with two series gives walked = 2 and k = 3 for the positions beyond them.
    // The loop adds one for each of the two without a fill, so k ends at 5, or at 4 if one has its
    // own.
    int k = m > walked ? m - walked : 0;
    for (int j = 0; j < walked; ++j) {
        const C::Serie* other = SerieAt(series, static_cast<unsigned>(j));
        if (!other || !HasOwnFill(other->style.Get()))
            ++k;
    }
    // The count k is used only here, where there is no series to ask. An existing series without a
    // fill takes its colour from its own index below.
    if (!serie)
        return Solid(AutoColour(book, k));
    FillPtr fill = StyleFill(book, serie->style.Get());
    // A point with a fill of its own shows it; one without keeps the series'
    // look, so an exploded or outlined point does not lose its colour.
    if (const Style* point = DataPointStyle(*serie, q); HasOwnFill(point))
        fill = StyleFill(book, point);
    // Reached when neither the point nor the series gave a fill, which also covers a model fill
    // that yields none. The result is therefore never empty.
    if (!fill)
        fill = Solid(AutoColour(book, serie->index));
    return fill;
}

OutlinePtr MakeStyleLine(const Spreadsheet::Book* book, const Style* style)
{
    return MakeBoxLine(book, style ? style->GetLine() : nullptr);
}

OutlinePtr MakeBoxLine(const Spreadsheet::Book* book, const Spreadsheet::Shapes::Style::Line* line)
{
    if (!line)
        return {};
    // A line of automatic colour is drawn only when the model marks it as the default line. It is
    // then gray and one pixel wide whatever width the model holds, but keeps the model's dash.
    if (IsAutomatic(line->GetColor())) {
        if (!(line->GetFlags() & Spreadsheet::Shapes::Style::Line::DefaultLine))
            return {};
        return LineOutline(Resolve(book, Spreadsheet::Color::FromRgb(DefaultGray)), LineWidth(1), line);
    }
    return LineOutline(Resolve(book, line->GetColor()), line->width, line);
}

OutlinePtr MakeOutline(const C::Chart& group, unsigned p, int q)
{
    const Spreadsheet::Book* book = group.GetBook();
    const C::Series& series = group.GetSeries();
    // In a pie p numbers the slices, not the series: the styles are those of the first series'
    // points, q is not used, and the series' own line reaches slice 0 alone.
    if (IsPie(group)) {
        const C::Serie* first = SerieAt(series, 0);
        if (!first)
            return {};
        OutlinePtr outline = p == 0 ? MakeStyleLine(book, first->style.Get()) : OutlinePtr();
        if (const Style* point = DataPointStyle(*first, static_cast<int>(p)))
            outline = MakeStyleLine(book, point);
        return outline;
    }
    const C::Serie* serie = SerieAt(series, p);
    if (!serie)
        return {};
    OutlinePtr outline = MakeStyleLine(book, serie->style.Get());
    // A point's style replaces the series' outline as a whole: a point without a line ends up
    // without an outline. This differs from MakeFill, where a point without a fill keeps the
    // series' one.
    if (const Style* point = DataPointStyle(*serie, q))
        outline = MakeStyleLine(book, point);
    return outline;
}

void ApplyFillAndOutline(const C::Chart& group, GS::CShape& shape, unsigned p, int q)
{
    if (FillPtr fill = MakeFill(group, p, q))
        shape.SetFill(fill);
    // With no outline to apply, the shape keeps the one it already has.
    if (OutlinePtr outline = MakeOutline(group, p, q))
        shape.SetOutline(outline);
}

// Sets only the parts the style has and leaves the others on the shape untouched. The legend
// relies on this: it puts the automatic fill on first and lays the styles over it, the strongest
// last. The result tells whether anything was set.
bool ApplyBoxStyle(const Spreadsheet::Book* book, GS::CShape& shape, const Style* style)
{
    bool set = false;
    if (FillPtr fill = StyleFill(book, style)) {
        shape.SetFill(fill);
        set = true;
    }
    if (OutlinePtr outline = MakeStyleLine(book, style)) {
        shape.SetOutline(outline);
        set = true;
    }
    return set;
}

void DrawBox(DrawingLib::IDeviceContext& dc, const Spreadsheet::Book* book, const CRect& rect, const Style* style,
             bool rounded)
{
    if (!style)
        return;
    const Spreadsheet::Shapes::Style::Line* line = style->GetLine();
    // The same condition under which MakeBoxLine returns an outline; the two must stay in step, or
    // a box would be skipped although it has a visible border, or be drawn with nothing to show.
    const bool drawableLine = line && (!IsAutomatic(line->GetColor()) ||
                                       (line->GetFlags() & Spreadsheet::Shapes::Style::Line::DefaultLine));
    if (!style->GetFill() && !drawableLine)
        return;
    ShapePtr shape = rounded ? ShapePtr(new GS::CRoundRect(60)) : ShapePtr(new GS::CRectShape);
    ApplyBoxStyle(book, *shape, style);
    dc.DrawShape(shape, rect);
}

// The result does not depend on a position, so one call serves all points and segments of a
// series. Without a book or a series the marks come back as they were constructed.
SeriesMarks MakeSeriesMarks(const C::Chart* group, double zoom, unsigned p)
{
    SeriesMarks marks;
    const Spreadsheet::Book* book = group ? group->GetBook() : nullptr;
    if (!book)
        return marks;
    const C::Series& series = group->GetSeries();
    const C::Serie* serie = SerieAt(series, p);
    if (!serie)
        return marks;

    // Markers and lines are counted separately, because a series may have its own marker fill but
    // an automatic line colour, or the reverse.
    int k = AutomaticColourNumber(*group, p, MarkerHasOwnFill);
    const C::Marker* marker = serie->GetMarker().Get();
    // No marker in the model means the default one, an automatic square. A marker that is present
    // but has a symbol outside 1 to 5 or no positive size sets nothing, so a series can switch its
    // markers off this way.
    if (!marker) {
        marks.symbol = 1;
        marks.half = LineWidth(3);
        marks.markerFill = Solid(AutoColour(book, k));
    } else if (marker->symbol >= 1 && marker->symbol <= 5 && marker->size > 0) {
        marks.symbol = marker->symbol;
        marks.half = marker->size;
        marks.markerFill = StyleFill(book, marker->style.Get());
        if (!marks.markerFill)
            marks.markerFill = Solid(AutoColour(book, k));
        marks.markerOutline = MakeStyleLine(book, marker->style.Get());
    }
    // Squares, circles and crosses paint into the rectangle they are given;
    // diamonds and triangles keep their own corners.
    if (marks.symbol == 1 || marks.symbol == 2 || marks.symbol == 5) {
        // For these three symbols MarkerShape ignores the rectangle, so an empty one will do and
        // the same shape can be drawn at every point.
        ShapePtr shape = MarkerShape(marks.symbol, {});
        shape->SetFill(marks.markerFill);
        if (marks.markerOutline)
            shape->SetOutline(marks.markerOutline);
        marks.marker = shape;
    }

    // k is counted afresh, now over the series without a line colour of their own.
    k = AutomaticColourNumber(*group, p, [](const C::Serie* other) {
        return HasOwnLineColour(other ? other->style.Get() : nullptr);
    });
    std::uint32_t colour = AutoColour(book, k);
    std::int32_t width = LineWidth(2);
    const Spreadsheet::Shapes::Style::Line* line = serie->style ? serie->style->GetLine() : nullptr;
    if (line) {
        // Leaving before marks.line is set makes DrawSegmentOf draw nothing, while the marker
        // prepared above is kept.
        if (line->GetFlags() & Spreadsheet::Shapes::Style::Line::NoLine)
            return marks;
        // A model width of 0 stands for the default of two pixels, so the zoom has something to
        // scale.
        width = static_cast<std::int32_t>((line->width ? line->width : LineWidth(2)) * zoom);
        if (!IsAutomatic(line->GetColor()))
            colour = Resolve(book, line->GetColor());
    }
    marks.line = LineOutline(colour, width, line);
    return marks;
}

void DrawMarkerOf(const SeriesMarks& marks, DrawingLib::IDeviceContext& dc, int x, int y)
{
    if (marks.symbol == 0)
        return;
    const int s = marks.half;
    // The vertical axis runs upwards, so top is the larger value: a half size of 3 at (100, 50)
    // gives left 97, top 53, right 103 and bottom 47.
    const CRect rect{x - s, y + s, x + s, y - s};
    if (marks.marker) {
        dc.DrawShape(marks.marker, rect);
        return;
    }
    // Only diamonds and triangles come this far; their corners are fixed when they are made, so
    // each point needs a new shape.
    ShapePtr shape = MarkerShape(marks.symbol, rect);
    if (!shape)
        return;
    shape->SetFill(marks.markerFill);
    if (marks.markerOutline)
        shape->SetOutline(marks.markerOutline);
    dc.DrawShape(shape, rect);
}

void DrawSegmentOf(const SeriesMarks& marks, DrawingLib::IDeviceContext& dc, CPoint from, CPoint to)
{
    if (!marks.line)
        return;
    ShapePtr segment(new GS::CLine(from, to));
    segment->SetOutline(marks.line);
    // The shape keeps the direction of the segment, while the bounding rectangle has to be
    // ordered, with left below right and top above bottom, whichever way the segment runs.
    dc.DrawShape(segment, CRect{std::min(from.x, to.x), std::max(from.y, to.y), std::max(from.x, to.x),
                                std::min(from.y, to.y)});
}

// Gives the line flat ends where the series' own square markers hide them, so that the picture
// stays the same. Each test below rules out a case where the change could show. Call it after
// MakeSeriesMarks and before the segments are drawn.
void FlattenSegmentEndsUnderMarkers(SeriesMarks& marks, DrawingLib::IDeviceContext& dc)
{
    // Only the unsmoothed square covers whole pixels in one colour.
    if (!marks.line || marks.symbol != 1 || marks.markerOutline || !marks.markerFill)
        return;
    const GS::COutline& line = *marks.line;
    if (line.endCap == 0 || line.dashStyle != 0 || line.inset || (line.colour >> 24) != 0)
        return;
    // Only a solid fill of exactly the line's colour hides the ends; with another colour or kind
    // of fill the round part could be told apart from the marker.
    Utils::CCastVisitor<DrawingLib::Fill::CSolid, DrawingLib::Fill::CVisitor> solid;
    marks.markerFill->Accept(solid);
    if (!solid.Result() || solid.Result()->Colour() != line.colour)
        return;
    // The widths below are those of a device that does not scale pens.
    const auto* device = dynamic_cast<const DrawingLib::CDeviceContext*>(&dc);
    const Platform::Canvas* canvas = dc.GetDC();
    // The last test also keeps the division below from a zero resolution.
    if (!device || device->Zoom() != 1.0 || !canvas || !(canvas->DevicePerInch() > 0))
        return;
    const double pixel = 1000.0 / canvas->DevicePerInch();
    const double width = std::max({static_cast<double>(line.width), pixel, 1000.0 / Utils::GetScreenDpi(true)});
    // A round end reaches half the width from its point and its smoothing a
    // pixel further; the marker's own pixels may begin a pixel inside its
    // edge.
    if (marks.half < width / 2 + 2 * pixel)
        return;
    // The outline is shared through its pointer, so a changed copy takes its place instead of
    // being altered where it is.
    auto flat = new GS::COutline(line);
    flat->endCap = 0;
    marks.line = OutlinePtr(flat);
}

void DrawMarker(const C::Chart* group, DrawingLib::IDeviceContext& dc, unsigned p, int x, int y)
{
    Utils::Assert(group != nullptr, u"DrawMarker: Chart is NULL");
    const Spreadsheet::Book* book = group->GetBook();
    Utils::Assert(book != nullptr, u"DrawMarker: Book is NULL");
    const C::Series& series = group->GetSeries();
    Utils::Assert(p < series.Count(), u"DrawMarker: Invalid Serie index");
    Utils::Assert(series.Item(p).Get() != nullptr, u"DrawSerie: Invalid Serie object");
    // The zoom affects only the width of the line, which is not drawn here, so 1.0 will do.
    DrawMarkerOf(MakeSeriesMarks(group, 1.0, p), dc, x, y);
}

void DrawSerieLine(const C::Chart* group, double zoom, DrawingLib::IDeviceContext& dc, unsigned p, CPoint from,
                   CPoint to)
{
    // Builds the whole set of marks for a single segment. Code that draws many segments of a
    // series should keep the result of MakeSeriesMarks and call DrawSegmentOf.
    DrawSegmentOf(MakeSeriesMarks(group, zoom, p), dc, from, to);
}

void DrawLegendMarker(DrawingLib::IDeviceContext& dc, const std::vector<LegendEntry>& entries, unsigned entry, int x,
                      int y)
{
    const C::Serie* serie = entry < entries.size() ? entries[entry].serie : nullptr;
    const Spreadsheet::Book* book = serie ? serie->GetBook() : nullptr;
    if (!book && !entries.empty() && entries.front().serie)
        book = entries.front().serie->GetBook();
    Utils::Assert(book != nullptr, u"DrawMarker: Book is NULL");
    Utils::Assert(serie != nullptr, u"DrawMarker: Invalid Serie object");
    const C::Marker* marker = serie->GetMarker().Get();
    if (!marker || marker->size <= 0)
        return;
    // Half of the size is taken in whole numbers: a size of 7 gives 3, and so a marker 6 across.
    const int h = marker->size / 2;
    const CRect rect{x - h, y + h, x + h, y - h};
    ShapePtr shape = MarkerShape(marker->symbol, rect);
    if (!shape)
        return;
    int k = 0;
    // Counts the legend entries listed before this one, by their place in the list and not by
    // series index.
    for (unsigned j = 0; j < entry; ++j)
        if (!MarkerHasOwnFill(entries[j].serie))
            ++k;
    // The automatic fill goes on first, so that a fill in the marker's style can replace it.
    shape->SetFill(Solid(AutoColour(book, k)));
    ApplyBoxStyle(book, *shape, marker->style.Get());
    dc.DrawShape(shape, rect);
}

void DrawLegendKey(DrawingLib::IDeviceContext& dc, const std::vector<LegendEntry>& entries, unsigned entry,
                   const CRect& key, double zoom)
{
    const C::Serie* serie = entry < entries.size() ? entries[entry].serie : nullptr;
    const C::Chart* group = serie ? serie->GetGroup() : nullptr;
    const Spreadsheet::Book* book = serie ? serie->GetBook() : nullptr;
    // Past this test entry is known to be in range, since an entry out of range has no series and
    // so no group. The accesses to entries[entry] below depend on it.
    if (!group || !book)
        return;
    // How many leading entries to look at when counting automatic colours. A negative index gives
    // 0 and an index beyond the legend stops at its size, so the loops never read past the
    // entries.
    const unsigned limit = std::min(static_cast<unsigned>(std::max(serie->index, 0)),
                                    static_cast<unsigned>(entries.size()));
    const C::Marker* marker = serie->GetMarker().Get();
    const bool hasMarker = marker && marker->size != 0;
    if (IsLine(*group)) {
        int n = 0;
        for (unsigned j = 0; j < limit; ++j)
            if (!entries[j].serie || !HasOwnLineColour(entries[j].serie->style.Get()))
                ++n;
        const int c = (key.top + key.bottom) / 2;
        const Spreadsheet::Shapes::Style::Line* line = serie->style ? serie->style->GetLine() : nullptr;
        const std::uint32_t colour =
            line && !IsAutomatic(line->GetColor()) ? Resolve(book, line->GetColor()) : AutoColour(book, n);
        const std::int32_t width = static_cast<std::int32_t>((serie->style ? (line ? line->width : 0) : 2) * zoom);
        ShapePtr stroke(new GS::CLine(CPoint{key.left, c}, CPoint{key.right, c}));
        stroke->SetOutline(LineOutline(colour, width, line));
        dc.DrawShape(stroke, CRect{key.left, c, key.right, c});
        if (hasMarker)
            DrawLegendMarker(dc, entries, entry, (key.left + key.right) / 2, c);
        return;
    }
    CRect square = key;
    const int width = key.right - key.left;
    const int height = key.top - key.bottom;
    // The key becomes a square centred along its longer side. A key 40 wide and 10 high moves its
    // left edge in by 15 and sets the right edge 10 further on.
    if (width < height) {
        square.top -= (height - width) / 2;
        square.bottom = square.top - width;
    } else {
        square.left += (width - height) / 2;
        square.right = square.left + height;
    }
    if (const int slice = entries[entry].slice; slice >= 0) {
        // The slice's colour, as the pie draws it.
        ShapePtr box(new GS::CRectShape);
        // Three layers, each replacing only what it sets: the automatic colour of the slice
        // number, the series' style, then the style of the slice's own point.
        box->SetFill(Solid(AutoColour(book, slice)));
        ApplyBoxStyle(book, *box, serie->style.Get());
        ApplyBoxStyle(book, *box, DataPointStyle(*serie, slice));
        dc.DrawShape(box, square);
        return;
    }
    if (hasMarker) {
        DrawLegendMarker(dc, entries, entry, (square.left + square.right) / 2, (square.top + square.bottom) / 2);
        return;
    }
    int n = 0;
    for (unsigned j = 0; j < limit; ++j)
        if (!entries[j].serie || !HasOwnFill(entries[j].serie->style.Get()))
            ++n;
    ShapePtr box(new GS::CRectShape);
    box->SetFill(Solid(AutoColour(book, n)));
    if (IsPie(*group)) {
        // A pie entry without a slice number stands for the point at the series' index, and as in
        // MakeOutline the series' style applies to number 0 alone. DataPointStyle turns away a
        // negative index.
        const int c = serie->index;
        if (c == 0)
            ApplyBoxStyle(book, *box, serie->style.Get());
        if (const Style* point = DataPointStyle(*serie, c))
            ApplyBoxStyle(book, *box, point);
    } else if (static_cast<unsigned>(std::max(serie->index, 0)) < entries.size()) {
        ApplyBoxStyle(book, *box, serie->style.Get());
    }
    dc.DrawShape(box, square);
}

std::u16string GetDefaultSerieName(const C::Serie& serie)
{
    const C::Chart* group = serie.GetGroup();
    if (group && IsPie(*group)) {
        // A pie series is named after the category at its position in the group; without such a
        // category the name is empty.
        const unsigned position = group->GetSeries().IndexOf(&serie);
        const C::DataSet* categories = serie.Categories().Get();
        if (position == Utils::Invalid<unsigned> || !categories || position >= categories->PointCount())
            return {};
        return categories->Point(position).ToString();
    }
    // The number shown starts at 1, so index 0 reads "Serie 1". Widening before the addition keeps
    // the largest int from overflowing.
    return u"Serie " + Utils::DecodeUtf8(std::to_string(static_cast<long long>(serie.index) + 1));
}

namespace {

// The range part of a label: the cell beside the category's position in a
// one-row or one-column range.
bool RangePart(const C::Serie& serie, const C::DataLabels::Labels& labels, const _st_variant& category,
               std::u16string& part)
{
    auto* book = const_cast<Spreadsheet::Book*>(serie.GetBook());
    const auto* logic = book ? Spreadsheet::Cast::To<WbLib::CBookImpl>(book) : nullptr;
    if (!logic || labels.range.empty())
        return false;
    const _st_ref parsed = logic->ReferenceParser().Parse(labels.range, _st_ref());
    const _st_ref area = SpreadsheetExtractors::ResolveReference(book, parsed, _st_ref());
    if (!area.IsArea() || area.IsRefError() || !area.range.IsValid())
        return false;
    const C::DataSet* categories = serie.Categories().Get();
    // The position is found by comparing category values, so when a category is repeated its first
    // occurrence decides the cell for all of them.
    unsigned m = 0;
    const unsigned count = categories ? categories->PointCount() : ChartLib::PointCount(serie);
    for (; m < count; ++m)
        if (ChartLib::PointCategory(serie, m) == category)
            break;
    if (m == count)
        return false;
    const _st_range& r = area.range;
    // With the range D2:D5 the third category has m = 2 and reads D4; with B1:E1 it reads D1. The
    // column test comes first, so a single cell counts as a column.
    _st_point cell;
    if (r.first.column == r.last.column)
        cell = {r.first.row + static_cast<std::int32_t>(m), r.first.column};
    else if (r.first.row == r.last.row)
        cell = {r.first.row, r.first.column + static_cast<std::int32_t>(m)};
    else
        return false;
    const Spreadsheet::Cell* found = SpreadsheetExtractors::CellByRef(book, _st_address(area.sheet, cell));
    // A missing cell gives an empty text but still counts as a part, unlike the failures above,
    // which leave the part out of the label.
    part = found ? found->Value().ToString() : std::u16string();
    return true;
}

std::u16string ValuePart(const C::Serie& serie, const C::DataLabels::Labels& labels, const _st_variant& value)
{
    auto* book = const_cast<Spreadsheet::Book*>(serie.GetBook());
    if (!book)
        return value.ToString();
    Spreadsheet::FormattedValue formatted;
    // A linked format comes from the cell behind the first reference of the series' values, so all
    // labels of the series share it. If there is no such cell or it has no number format, format 0
    // is used. An unlinked format is the code stored with the labels.
    if (labels.numberFormat.linked) {
        std::uint16_t format = Utils::Invalid<std::uint16_t>;
        C::DataSetRef* data = ChartLib::AsReference(serie.Values().Get());
        if (data && !data->References().empty()) {
            const _st_ref area =
                SpreadsheetExtractors::ResolveReference(book, data->References().front(), _st_ref());
            const Spreadsheet::Cell* cell = area.IsArea() ? SpreadsheetExtractors::CellByRef(book, area) : nullptr;
            if (cell && cell->StyleIndex() != Spreadsheet::Cell::NoIndex &&
                cell->StyleIndex() < book->Styles().Count()) {
                const Spreadsheet::Style* style = book->Styles().Item(cell->StyleIndex());
                if (style && style->numFmt != Spreadsheet::Style::None)
                    format = style->numFmt;
            }
        }
        book->FormatValue(formatted, format == Utils::Invalid<std::uint16_t> ? 0 : format, value);
    } else {
        book->GetNumberFormats().FormatByText(formatted, labels.numberFormat.code, value, book->UsesDate1904());
    }
    return formatted.Text();
}

} // namespace

std::u16string GetLabelText(const C::Serie& serie, const _st_variant& category, const _st_variant& value)
{
    const C::DataLabels::Labels* labels = serie.Labels().Get();
    if (!labels)
        return {};
    std::u16string text;
    const auto append = [&](const std::u16string& part) {
        // The separator depends on the text gathered so far, not on the new part: an empty first
        // part leaves no separator in front, but an empty later part still adds one.
        if (!text.empty())
            text += labels->separator;
        text += part;
    };
    std::u16string part;
    // The order of the parts is fixed whatever the flags: range, series name, category, value.
    // Flags 0x02 and 0x40 with the separator "; " turn category North and value 12 into "North;
    // 12".
    if ((labels->flags & 0x80) && RangePart(serie, *labels, category, part))
        append(part);
    if (labels->flags & 0x20) {
        std::u16string name = SpreadsheetExtractors::RichText::PlainText(serie.Name());
        append(name.empty() ? GetDefaultSerieName(serie) : name);
    }
    if (labels->flags & 0x02)
        append(category.ToString());
    if (labels->flags & 0x40)
        append(ValuePart(serie, *labels, value));
    return CutLabelText(std::move(text));
}

std::u16string CutLabelText(std::u16string text)
{
    if (text.size() > MaxLabelChars) {
        // Never between the halves of a surrogate pair.
        std::size_t end = MaxLabelChars;
        if (text[end - 1] >= 0xD800 && text[end - 1] <= 0xDBFF)
            --end;
        text.resize(end);
    }
    return text;
}

void BoundTextHeight(Platform::FontSpec& font)
{
    // Heights of either sign occur, so the size is bounded and the sign kept. A height of 0, which
    // means the interface font's, passes unchanged.
    font.height = std::clamp(font.height, -double(MaxTextPoints), double(MaxTextPoints));
}

void ApplyTextProps(const Spreadsheet::RichText::Text* props, TextDrawingUtils::CTextFont& font,
                    const Spreadsheet::Book* book)
{
    if (!props)
        return;
    TextDrawingUtils::CTextFormat format(book, CRect());
    format.font = font.LogFont();
    format.textColour = font.TextColour();
    for (const Spreadsheet::SharedPtr<Spreadsheet::RichText::Block>& block : *props) {
        if (!block)
            continue;
        for (const Spreadsheet::SharedPtr<Spreadsheet::RichText::Item>& item : *block)
            if (item) {
                // All items write into the same format, so where two set the same property the
                // later one wins.
                format.ApplyStyle(item->GetStyle(), nullptr);
                // Set after the item's style, so that a bold item is bold even if its style names
                // another weight.
                if (item->GetKind() == Spreadsheet::RichText::Item::KindBold)
                    format.font.weight = 700;
            }
    }
    // Bounded once, after the last item, because each style may change the height.
    BoundTextHeight(format.font);
    font.SetLogFont(format.font);
    font.SetTextColour(format.textColour);
}

void ZoomFont(TextDrawingUtils::CTextFont& font, double zoom)
{
    // Also turns away NaN, which fails the comparison with 0, so the font is left alone for every
    // zoom that cannot scale it.
    if (zoom == 1.0 || !(zoom > 0.0) || !std::isfinite(zoom))
        return;
    Platform::FontSpec logFont = font.LogFont();
    // Without a height of its own the font draws at the interface font's,
    // so that is the height to zoom.
    if (logFont.height == 0) {
        TextDrawingUtils::InitDefaultFonts();
        logFont.height = TextDrawingUtils::UiFont().height;
    }
    // The clamp keeps the conversion to int within range for very large zooms.
    const double scaled = std::clamp(logFont.height * zoom, -1e6, 1e6);
    const int height = static_cast<int>(scaled);
    // A height that shrinks to 0 would switch the font to the interface font's height, so it stops
    // at 1 with its sign: -11 at a zoom of 0.05 gives -0.55, then 0, and becomes -1.
    logFont.height = height != 0 ? height : (logFont.height < 0 ? -1 : logFont.height > 0 ? 1 : 0);
    font.SetLogFont(logFont);
}

void ApplyRunStyle(const Spreadsheet::RichText::Style& style, TextDrawingUtils::CTextFont& font,
                   const Spreadsheet::Book* book)
{
    TextDrawingUtils::CTextFormat format(book, CRect());
    format.font = font.LogFont();
    format.textColour = font.TextColour();
    // The default font has to be applied before the run's style, which would otherwise be
    // overwritten by it.
    if (style.defRPr)
        format.ApplyDefaultFont(nullptr);
    format.ApplyStyle(style, nullptr);
    BoundTextHeight(format.font);
    font.SetLogFont(format.font);
    font.SetTextColour(format.textColour);
}

} // namespace ChartUI
