// Where the grid places the sheet's shapes: anchors read against the
// visible rows and columns, grouped shapes scaled into their group.

#include "views/DatasheetView.h"

#include "controls/ShapeAnchors.h"
#include "model/Datasheet.h"
#include "model/ShapeList.h"
#include "model/ShapeStyle.h"
#include "foundation/Units.h"

#include <algorithm>

namespace VirtualControls {

namespace {

namespace DV = DatasheetViewUtils;

// Sizes from a file can be anything; drawing computes in int.
constexpr double kCoordinateLimit = 1 << 26;
// Groups inside groups deeper than this are not followed.
constexpr int kGroupDepthLimit = 64;
// The geometry of a straight line.
constexpr std::int32_t kLineGeometry = 11;

int ClampedCoordinate(double v) { return static_cast<int>(std::clamp(v, -kCoordinateLimit, kCoordinateLimit)); }

CRect Clamped(const CRect& r)
{
    return {ClampedCoordinate(r.left), ClampedCoordinate(r.top), ClampedCoordinate(r.right),
            ClampedCoordinate(r.bottom)};
}

// The grid as the anchor visitors read it: rows and columns by their
// numbers, hidden ones without size.
class CGridAnchorSite {
public:
    explicit CGridAnchorSite(CDatasheetView& view) : m_view(view) {}

    CRect RangeToRect(const _st_range& range) { return m_view.RangeToRect(range); }
    int GetRowHeight(std::int32_t row)
    {
        Spreadsheet::Datasheet* sheet = m_view.worksheet;
        if (!sheet || row < 0 || row >= CDatasheetView::kRowLimit || sheet->GetRows().IsHidden(row))
            return 0;
        const std::int32_t position = sheet->VisibleRows().Position(row);
        return position < 0 ? 0 : m_view.GetRowHeight(position);
    }
    int GetColumnWidth(std::int32_t column)
    {
        Spreadsheet::Datasheet* sheet = m_view.worksheet;
        if (!sheet || column < 0 || column >= CDatasheetView::kColumnLimit || sheet->GetColumns().IsHidden(column))
            return 0;
        const std::int32_t position = sheet->VisibleColumns().Position(column);
        return position < 0 ? 0 : m_view.GetColumnWidth(position);
    }
    double GetZoom() { return m_view.GetZoom(); }
    // The frozen panes end where the first scrolling row (column) begins.
    std::int32_t GetFrozenRows()
    {
        const std::int32_t frozen = m_view.GetFrozenRows();
        return frozen > 0 && m_view.worksheet ? std::max(m_view.worksheet->VisibleRows().Item(frozen), 0) : 0;
    }
    std::int32_t GetFrozenColumns()
    {
        const std::int32_t frozen = m_view.GetFrozenColumns();
        return frozen > 0 && m_view.worksheet ? std::max(m_view.worksheet->VisibleColumns().Item(frozen), 0) : 0;
    }
    _st_range GetVisibleRange() { return m_view.GetVisibleRange(); }
    bool IsRangeVisible(const _st_range& range) { return m_view.IsRangeVisible(range); }

private:
    CDatasheetView& m_view;
};

// A flat line still needs room for its stroke.
void GiveLineRoom(const Spreadsheet::Shapes::Shape& shape, CRect& r)
{
    if (!Spreadsheet::Cast::To<Spreadsheet::Shapes::Text>(&shape) || shape.GetStyle().Geometry() != kLineGeometry)
        return;
    const Spreadsheet::Shapes::Style::Line* line = shape.GetStyle().GetLine();
    if (!line || (line->GetFlags() & Spreadsheet::Shapes::Style::Line::NoLine))
        return;
    const double width = line->width != 0 ? line->width : Utils::PixelsToHiEnglishX(1);
    if (r.right == r.left)
        r.right = ClampedCoordinate(r.left + 2.0 * width);
    else if (r.top == r.bottom)
        r.bottom = ClampedCoordinate(r.top - 2.0 * width);
}

} // namespace

bool CDatasheetView::IsShapeVisible(Spreadsheet::Shapes::Shape* shape)
{
    if (!shape || !shape->Visible() || !shape->GetAnchor())
        return false;
    CGridAnchorSite site(*this);
    DV::CIsShapeVisible<CGridAnchorSite> visible(site);
    shape->GetAnchor()->Accept(visible);
    return visible.Visible();
}

CRect CDatasheetView::GetShapeRect(Spreadsheet::Shapes::Shape* shape) { return ShapeRectAt(shape, 0); }

CRect CDatasheetView::ShapeRectAt(Spreadsheet::Shapes::Shape* shape, int depth)
{
    if (!shape || depth > kGroupDepthLimit)
        return {};
    const Spreadsheet::Shapes::Transformation& t = shape->GetTransformation();
    if (Spreadsheet::Anchors::Anchor* anchor = shape->GetAnchor()) {
        CGridAnchorSite site(*this);
        DV::CShapeRectGetter<CGridAnchorSite> getter(site, t.extentWidth, t.extentHeight);
        anchor->Accept(getter);
        return Clamped(getter.Rect());
    }
    Spreadsheet::Shapes::Group* group = shape->GetGroup();
    if (!group || group == shape)
        return {};
    const CRect g = ShapeRectAt(group, depth + 1);
    const Spreadsheet::Shapes::Transformation& c = group->GetTransformation();
    // A group without a child space has no room for its members.
    if (c.childExtentWidth == 0 || c.childExtentHeight == 0)
        return {g.left, g.top, g.left, g.top};
    const double width = double(g.right) - g.left;
    const double height = double(g.bottom) - g.top; // negative: y runs up
    CRect r;
    r.left = ClampedCoordinate(g.left + width * (double(t.offsetX) - c.childOffsetX) / c.childExtentWidth);
    r.right = ClampedCoordinate(r.left + width * t.extentWidth / c.childExtentWidth);
    r.top = ClampedCoordinate(g.top + height * (double(t.offsetY) - c.childOffsetY) / c.childExtentHeight);
    r.bottom = ClampedCoordinate(r.top + height * t.extentHeight / c.childExtentHeight);
    GiveLineRoom(*shape, r);
    return r;
}

} // namespace VirtualControls
