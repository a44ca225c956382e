/*
 * Turns a shape's geometry kind or custom path into a drawable figure with fill and outline.
 * MakeGeometry itself builds the kinds that depend on adjust values or rotation, leaves the others
 * to MakePresetGeometry, and may then rotate the result; MakeCustomPath runs the model's path
 * commands through CPathBuilder. The clamping helpers, which the line and shadow code uses too,
 * keep sizes read from a file within integer range. A kind without a figure yields a null pointer,
 * which callers must test.
 */
#include "shapes/ShapeGeometry.h"

#include "controls/MakeFill.h"
#include "drawing/DeviceContext.h"
#include "drawing/ModelColour.h"
#include "foundation/Units.h"
#include "model/Shape.h"
#include "model/vba/LayoutDefaults.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <string>

namespace ShapeUI {

using DrawingLib::GraphicShape::CShape;
namespace GS = DrawingLib::GraphicShape;

namespace geometry_detail {

constexpr double kPi = 3.141592653;

// Folds ASCII letters only; other characters must match exactly.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

bool SameName(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

// The first match wins, and the pointer is good only as long as the list is.
const Spreadsheet::Shapes::Guide* FindGuide(const Spreadsheet::Shapes::AdjustValueList& guides,
                                            std::u16string_view name)
{
    for (const Spreadsheet::Shapes::Guide& guide : guides)
        if (SameName(guide.name, name))
            return &guide;
    return nullptr;
}

// The integer that starts the text after leading blanks; 0 when there is
// none or it does not fit.
std::int32_t LeadingInteger(std::u16string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    std::string ascii;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        // std::from_chars reads a minus sign but no plus, so a plus is skipped and not copied.
        if (text[i] == u'-')
            ascii.push_back('-');
        ++i;
    }
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9' && ascii.size() < 40)
        ascii.push_back(char(text[i++]));
    std::int32_t value = 0;
    // Text after the digits is ignored, so -12abc gives -12. A lone sign, or 3000000000, which is
    // past the 32-bit range, gives 0.
    const auto result = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    return result.ec == std::errc() ? value : 0;
}

CstSharedPtr<CShape> Polygon(std::initializer_list<CPoint> points)
{
    auto* polygon = new GS::CPoligon(false);
    for (const CPoint& p : points)
        polygon->AddPoint(p.x, p.y);
    return CstSharedPtr<CShape>(polygon);
}

CstSharedPtr<CShape> Arrow(std::int32_t direction, const CRect& r)
{
    auto* arrow = new GS::CArrow(direction);
    arrow->BuildArrow(r);
    return CstSharedPtr<CShape>(arrow);
}

void AddArc(GS::CPath& path, const CRect& bounds, double start, double sweep)
{
    path.AddItem(CstSharedPtr<GS::CPath::CItem>(new GS::CPath::CArc(start, bounds, sweep)));
}

void AddLine(GS::CPath& path, CPoint from, CPoint to)
{
    path.AddItem(CstSharedPtr<GS::CPath::CItem>(new GS::CPath::CLine(from, to)));
}

CstSharedPtr<CShape> Brace(const CRect& r, bool left)
{
    const int w = r.right - r.left;
    // Each curve is a quarter of a circle w across, so h is its radius, and the straight stem runs
    // down the middle. With r = {0, 0, 20, -100} the stem covers y from -10 to -40 and from -60 to
    // -90, which leaves 10 on either side of the middle for the point.
    const int h = w / 2;
    const int cx = (r.left + r.right) / 2;
    const int cy = (r.top + r.bottom) / 2;
    auto* path = new GS::CPath(true);
    if (left) {
        // The left brace has its ends on the right and its point at r.left; the other branch is
        // its mirror image.
        AddArc(*path, {r.left + h, r.top, r.right + h, r.top - w}, -90, -90);
        AddLine(*path, {cx, r.top - h}, {cx, cy + h});
        AddArc(*path, {cx - w, cy + w, cx, cy}, 0, 90);
        AddArc(*path, {cx - w, cy, cx, cy - w}, -90, 90);
        AddLine(*path, {cx, cy - h}, {cx, r.bottom + h});
        AddArc(*path, {r.left + h, r.bottom + w, r.right + h, r.bottom}, 180, -90);
    } else {
        AddArc(*path, {r.left - h, r.top, r.left + h, r.top - w}, -90, 90);
        AddLine(*path, {cx, r.top - h}, {cx, cy + h});
        AddArc(*path, {cx, cy + w, cx + w, cy}, 180, -90);
        AddArc(*path, {cx, cy, cx + w, cy - w}, -90, -90);
        AddLine(*path, {cx, cy - h}, {cx, r.bottom + h});
        AddArc(*path, {r.left - h, r.bottom + w, r.left + h, r.bottom}, 0, 90);
    }
    return CstSharedPtr<CShape>(path);
}

CstSharedPtr<CShape> Preset(std::int32_t kind, const CRect& r)
{
    const int w = r.right - r.left;
    // Several kinds share one figure; a kind with no case gives null, which the callers test
    // before they apply a style.
    switch (kind) {
    case 5: return CstSharedPtr<CShape>(new GS::CBentUpArrow(r));
    case 6: return Arrow(4, r);
    case 7: return CstSharedPtr<CShape>(new GS::CCube(r, 0.8, 0.7));
    case 8:
    case 21:
    case 22:
    case 24: return CstSharedPtr<CShape>(new GS::CEllipce());
    case 9: return Arrow(1, r);
    case 10: return CstSharedPtr<CShape>(new GS::CLeftUpArrow(r));
    case 11:
    case 12:
    case 25:
    case 35:
    case 36: return CstSharedPtr<CShape>(new GS::CRectShape());
    case 13: return Arrow(2, r);
    case 14:
    case 32:
    case 37: return CstSharedPtr<CShape>(new GS::CRoundRect(60));
    case 16: return Arrow(3, r);
    case 18: return CstSharedPtr<CShape>(new GS::CTriangle(r));
    case 20: return CstSharedPtr<CShape>(new GS::CEllipseRect());
    // The top edge is full and the bottom loses a quarter at each side: with w = 100 and r.left =
    // 0 it runs from 25 to 75.
    case 23: return Polygon({{r.left, r.top}, {r.right, r.top}, {r.right - w / 4, r.bottom}, {r.left + w / 4, r.bottom}});
    case 33: {
        // Both edges are a fifth shorter than the box: with w = 100 and r.left = 0 the top runs
        // from 20 to 100 and the bottom from 0 to 80.
        const int d = TruncateToInt(w * 0.2);
        return Polygon({{r.left + d, r.top}, {r.right, r.top}, {r.right - d, r.bottom}, {r.left, r.bottom}});
    }
    case 34: {
        const int midY = r.top + (r.bottom - r.top) / 2;
        return Polygon({{r.left + w / 2, r.top}, {r.right, midY}, {r.left + w / 2, r.bottom}, {r.left, midY}});
    }
    case 38: return Brace(r, true);
    case 39: return Brace(r, false);
    default: return {};
    }
}

CPoint MapPoint(const CRect& r, const Spreadsheet::Shapes::Path::Point& p, std::int32_t width, std::int32_t height)
{
    // The caller must rule out a zero width or height, as MakeCustomPath does. The bottom is the
    // smaller coordinate, so a growing p.y moves down: 50 of 100 in a box from 0 to -60 gives -30.
    const double x = (double(r.right) - r.left) * p.x / width;
    const double y = (double(r.bottom) - r.top) * p.y / height;
    return ClampPoint(r.left + double(TruncateToInt(x)), r.top + double(TruncateToInt(y)));
}

// Builds the path items from the model's commands.
class CPathBuilder : public Spreadsheet::Visitors::Shapes::Path::Item {
public:
    CPathBuilder(GS::CPath& path, const CRect& rect, const Spreadsheet::Shapes::Path::Path& model)
        : m_path(path), m_rect(rect), m_width(model.width), m_height(model.height)
    {
    }
    // Draws nothing; it only sets where the next line or curve starts.
    void Visit(const Spreadsheet::Shapes::Path::MoveTo& item) override { m_current = Map(item.point); }
    void Visit(const Spreadsheet::Shapes::Path::LineTo& item) override
    {
        const CPoint to = Map(item.point);
        // Points that fall together after mapping would add a line without length.
        if (to == m_current)
            return;
        AddLine(m_path, m_current, to);
        m_current = to;
    }
    void Visit(const Spreadsheet::Shapes::Path::CubicBezier& item) override
    {
        const CPoint c1 = Map(item.GetPoint(0));
        const CPoint c2 = Map(item.GetPoint(1));
        const CPoint end = Map(item.GetPoint(2));
        // The start comes third, after both control points, and the end last.
        m_path.AddItem(CstSharedPtr<GS::CPath::CItem>(new GS::CPath::CCubicBezier(c1, c2, m_current, end)));
        m_current = end;
    }
    void Visit(const Spreadsheet::Shapes::Path::Close&) override
    {
        m_path.AddItem(CstSharedPtr<GS::CPath::CItem>(new GS::CPath::CClose()));
    }

private:
    CPoint Map(const Spreadsheet::Shapes::Path::Point& p) const { return MapPoint(m_rect, p, m_width, m_height); }

    // Borrowed: the path must outlive the builder.
    GS::CPath& m_path;
    CRect m_rect;
    std::int32_t m_width;
    std::int32_t m_height;
    CPoint m_current;
};

} // namespace geometry_detail

int TruncateToInt(double value)
{
    // Converting NaN or a value past the int range is undefined in C++, so these cases are settled
    // before the cast; 2.9 gives 2 and -2.9 gives -2.
    if (std::isnan(value))
        return 0;
    if (value >= double(INT_MAX))
        return INT_MAX;
    if (value <= double(INT_MIN))
        return INT_MIN;
    return static_cast<int>(value);
}

int ClampCoordinate(double value)
{
    if (std::isnan(value))
        return 0;
    // A double holds every int exactly, so ClampRect leaves a rectangle within the limit
    // unchanged.
    return TruncateToInt(std::clamp(value, double(-kMaxCoordinate), double(kMaxCoordinate)));
}

CRect ClampRect(const CRect& rect)
{
    return {ClampCoordinate(rect.left), ClampCoordinate(rect.top), ClampCoordinate(rect.right),
            ClampCoordinate(rect.bottom)};
}

CPoint ClampPoint(double x, double y) { return {ClampCoordinate(x), ClampCoordinate(y)}; }

std::int32_t GuideValue(const Spreadsheet::Shapes::AdjustValueList& guides, std::u16string_view name)
{
    const Spreadsheet::Shapes::Guide* guide = geometry_detail::FindGuide(guides, name);
    if (!guide)
        return 0;
    const std::u16string& formula = guide->formula;
    // Only a constant is understood: val 50000 gives 50000 once the first four characters are
    // skipped, and other formulas give 0. Unlike the guide's name, the prefix must be in lower
    // case.
    if (formula.size() <= 4 || formula.compare(0, 3, u"val") != 0)
        return 0;
    return geometry_detail::LeadingInteger(std::u16string_view(formula).substr(4));
}

// Tells a missing guide from one whose value is 0, which GuideValue cannot.
bool HasGuide(const Spreadsheet::Shapes::AdjustValueList& guides, std::u16string_view name)
{
    return geometry_detail::FindGuide(guides, name) != nullptr;
}

// Without a book only a plain RGB colour can be resolved; the other kinds come out as 0.
std::uint32_t ResolveColour(const Spreadsheet::Book* book, const Spreadsheet::Color& colour)
{
    if (book)
        return DrawingLib::ResolveModelColour(*book, colour);
    return colour.Type == Spreadsheet::Color::Rgb ? colour.Clr : 0;
}

void ApplyStyle(const Spreadsheet::Book* book, CShape& geometry, const Spreadsheet::Shapes::Style::Style& style)
{
    if (geometry.IsClosed() && style.GetFill())
        geometry.SetFill(VirtualControls::MakeFill(book, style.GetFill()));
    // A width of 0 means no outline here, whereas MakeCustomPath uses the default width for it.
    const Spreadsheet::Shapes::Style::Line* line = style.GetLine();
    if (line && line->GetColor().Type != Spreadsheet::Color::Automatic && line->width != 0)
        geometry.SetOutline(
            CstSharedPtr<GS::COutline>(new GS::COutline(ResolveColour(book, line->GetColor()), line->width)));
}

CstSharedPtr<CShape> MakePresetGeometry(const Spreadsheet::Book* book, const Spreadsheet::Shapes::Style::Style& style,
                                        const CRect& target)
{
    CstSharedPtr<CShape> geometry = geometry_detail::Preset(style.Geometry(), ClampRect(target));
    if (geometry)
        ApplyStyle(book, *geometry, style);
    return geometry;
}

CstSharedPtr<CShape> MakeGeometry(const Spreadsheet::Shapes::Shape& shape, const CRect& target)
{
    const CRect rect = ClampRect(target);
    const Spreadsheet::Book* book = shape.GetBook();
    const Spreadsheet::Shapes::Style::Style& style = shape.GetStyle();
    const Spreadsheet::Shapes::Transformation& t = shape.GetTransformation();
    const std::int32_t kind = style.Geometry();
    const Spreadsheet::Shapes::AdjustValueList& guides = shape.AdjustValues();
    CstSharedPtr<CShape> geometry;
    if (kind == GeometryKind::Cube) {
        // An adj of 25000 gives the pair 0.25 and 0.75; without the guide it is 0.8 and 0.2.
        const double a = (HasGuide(guides, u"adj") ? GuideValue(guides, u"adj") : 80000) / 100000.0;
        geometry = CstSharedPtr<CShape>(new GS::CCube(rect, a, 1 - a));
    } else if (t.rotation != 0 && kind == GeometryKind::Rect) {
        // Only a rotated rectangle is built from its corners; an upright one is left to
        // MakePresetGeometry.
        geometry = geometry_detail::Polygon(
            {{rect.left, rect.top}, {rect.right, rect.top}, {rect.right, rect.bottom}, {rect.left, rect.bottom}});
    } else if (kind == GeometryKind::RoundSameSideRect) {
        // The radii are shares of the shorter side: in a box of 100 by 60 an adj1 of 50000 gives
        // 30, and a missing guide gives 0.
        const double m = std::min(rect.right - rect.left, rect.top - rect.bottom);
        const int r1 = TruncateToInt(GuideValue(guides, u"adj1") / 100000.0 * m);
        const int r2 = TruncateToInt(GuideValue(guides, u"adj2") / 100000.0 * m);
        geometry = CstSharedPtr<CShape>(new GS::CRoundSameSideRect(r2, r1));
    }
    // MakePresetGeometry applies the style itself, so either branch does it once.
    if (geometry)
        ApplyStyle(book, *geometry, style);
    else
        geometry = MakePresetGeometry(book, style, rect);

    // Turned only when the target has exactly the shape's own extent; a target of another size
    // stays upright.
    if (geometry && t.rotation != 0 && rect.right - rect.left == Utils::EmuToHiEnglish(t.extentWidth) &&
        rect.top - rect.bottom == Utils::EmuToHiEnglish(t.extentHeight)) {
        const CPoint centre{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
        // The stored angle is clockwise in 60000ths of a degree while y grows upwards, so 5400000
        // becomes 270 degrees.
        geometry->Rotate(centre, (360 - t.rotation / 60000.0) * geometry_detail::kPi / 180);
    }
    return geometry;
}

CstSharedPtr<CShape> MakeCustomPath(const Spreadsheet::Shapes::Shape& shape, const CRect& rect,
                                    const Spreadsheet::Shapes::Path::Path& path)
{
    // A path without an extent of its own maps nowhere.
    if (path.width == 0 || path.height == 0)
        return {};
    auto* items = new GS::CPath(false);
    // Takes ownership at once; items remains as the typed pointer that the builder needs.
    CstSharedPtr<CShape> geometry(items);
    geometry_detail::CPathBuilder builder(*items, rect, path);
    for (const auto& item : path)
        if (item)
            static_cast<const Spreadsheet::Shapes::Path::Item&>(*item).Accept(builder);

    const Spreadsheet::Book* book = shape.GetBook();
    geometry->SetFill(VirtualControls::MakeFill(book, &shape));
    const Spreadsheet::Shapes::Style::Line* line = shape.GetStyle().GetLine();
    if (line && line->GetColor().Type != Spreadsheet::Color::Automatic) {
        const int width = line->width != 0 ? line->width : Spreadsheet::Defaults::LineWidth(1);
        geometry->SetOutline(
            CstSharedPtr<GS::COutline>(new GS::COutline(ResolveColour(book, line->GetColor()), width)));
    }
    return geometry;
}

void DrawCustomPath(DrawingLib::IDeviceContext& dc, const Spreadsheet::Shapes::Shape& shape, const CRect& rect,
                    const Spreadsheet::Shapes::Path::Path& path)
{
    // The rectangle can go in unclamped because MapPoint computes in doubles and clamps each
    // point.
    CstSharedPtr<CShape> geometry = MakeCustomPath(shape, rect, path);
    if (geometry)
        dc.DrawShape(geometry, ClampRect(rect));
}

} // namespace ShapeUI
