/*
 * Shows a grouped shape by making one child view for each member and placing it inside the group's
 * rectangle. Attaching creates the children and lays them out; a change of size lays them out
 * again, and a change of zoom is handed down to them. LayoutChildren maps each member from the
 * group's child space to view coordinates.
 */
#include "shapes/GroupShape.h"

#include "model/ShapeList.h"
#include "shapes/Lines.h"
#include "shapes/ShapeGeometry.h"

namespace ShapeUI {

namespace group_shape_detail {

// start + span * part / whole, truncated and held inside the integer range.
int Scaled(int start, int span, double part, double whole)
{
    // With start 100, span 500, part 30 and whole 200 the result is 100 + 75 = 175. The sum is
    // formed in double, so it cannot overflow before it is clamped.
    return ClampCoordinate(start + double(TruncateToInt(span * part / whole)));
}

// An unchanged zoom is skipped, so OnZoomChanged runs only for a real change.
void TakeZoom(VirtualControls::CControl* child, double zoom)
{
    CControlImpl* part = VirtualControls::CSheetView::ShapePart(child);
    if (part && part->zoom != zoom) {
        part->zoom = zoom;
        part->OnZoomChanged();
    }
}

} // namespace group_shape_detail

void CGroup::OnAttach()
{
    Base::OnAttach();
    if (Spreadsheet::Shapes::Group* group = ShapeModel())
        for (const auto& member : group->Members()) {
            // A member that already has a view is passed over, so attaching again makes no
            // duplicates.
            if (!member || FindChild(member.Get()))
                continue;
            group_shape_detail::TakeZoom(CreateChild(member.Get()), zoom);
        }
    LayoutChildren();
}

void CGroup::OnDetach()
{
    Base::OnDetach();
    if (Spreadsheet::Shapes::Group* group = ShapeModel())
        for (const auto& member : group->Members())
            if (member)
                RemoveChild(member.Get());
}

void CGroup::OnSizeChanged()
{
    Base::OnSizeChanged();
    LayoutChildren();
}

void CGroup::OnZoomChanged()
{
    for (std::size_t i = 0; i < GetChildCount(); ++i)
        group_shape_detail::TakeZoom(GetChild(i), zoom);
}

void CGroup::LayoutChildren()
{
    Spreadsheet::Shapes::Group* group = ShapeModel();
    if (!group)
        return;
    const Spreadsheet::Shapes::Transformation& g = group->GetTransformation();
    const CRect r = ClampRect(GetClientRect());
    for (std::size_t i = 0; i < GetChildCount(); ++i) {
        VirtualControls::CControl* child = GetChild(i);
        CControlImpl* part = VirtualControls::CSheetView::ShapePart(child);
        auto* shape = Spreadsheet::Cast::To<Spreadsheet::Shapes::Shape>(VirtualControls::GetModel(child));
        if (!part || !shape)
            continue;
        const Spreadsheet::Shapes::Transformation& c = shape->GetTransformation();
        CRect placed{r.left, r.top, r.left, r.top};
        // A group without a child space has nowhere to put its members:
        // they get no room and draw nothing.
        if (g.childExtentWidth != 0 && g.childExtentHeight != 0) {
            const int width = r.right - r.left;
            // Negative, because heights grow upwards. With top 0, bottom -1000 and a child height
            // of 2000, a member 500 down and 400 high gets top -250 and bottom -450.
            const int height = r.bottom - r.top;
            placed.left = group_shape_detail::Scaled(r.left, width, double(c.offsetX) - g.childOffsetX,
                                                     g.childExtentWidth);
            placed.right = group_shape_detail::Scaled(placed.left, width, c.extentWidth, g.childExtentWidth);
            placed.top = group_shape_detail::Scaled(r.top, height, double(c.offsetY) - g.childOffsetY,
                                                    g.childExtentHeight);
            placed.bottom = group_shape_detail::Scaled(placed.top, height, c.extentHeight, g.childExtentHeight);
            const Spreadsheet::Shapes::Style::Line* line = shape->GetStyle().GetLine();
            if (Spreadsheet::Cast::To<Spreadsheet::Shapes::Text>(shape) &&
                shape->GetStyle().Geometry() == GeometryKind::Line && line &&
                line->GetColor().Type != Spreadsheet::Color::Automatic) {
                // A flat line still needs room for its stroke.
                const int u = EffectiveLineWidth(*shape);
                // A line with no width is widened by 2 * u; otherwise one with no height is
                // extended downwards by as much.
                if (placed.right == placed.left)
                    placed.right = ClampCoordinate(double(placed.left) + 2.0 * u);
                else if (placed.bottom == placed.top)
                    placed.bottom = ClampCoordinate(double(placed.top) - 2.0 * u);
            }
        }
        // The position is stored before OnPlacementChanged runs, and a child that has not moved is
        // not notified.
        if (placed.left != part->x || placed.top != part->y) {
            part->x = placed.left;
            part->y = placed.top;
            part->OnPlacementChanged();
        }
        group_shape_detail::TakeZoom(child, zoom);
        // The differences are taken in double because two clamped coordinates can lie further
        // apart than an int can hold.
        child->SetSize(TruncateToInt(double(placed.right) - placed.left),
                       TruncateToInt(double(placed.top) - placed.bottom));
    }
}

} // namespace ShapeUI
