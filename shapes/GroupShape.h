#pragma once
// The view of a group: no painting of its own; its children are the views
// of the group's members, placed inside it from the group's child space.

#include "shapes/ShapeControl.h"

namespace ShapeUI {

class CGroup : public CControl<VirtualControls::CControlVba, Spreadsheet::Shapes::Group> {
public:
    using Base = CControl<VirtualControls::CControlVba, Spreadsheet::Shapes::Group>;
    explicit CGroup(Spreadsheet::Shapes::Group* group) : Base(group) {}

    // The host paints the children.
    void Paint(DrawingLib::IDeviceContext& /*dc*/) override {}
    // Makes the members' views, then places them.
    void OnAttach() override;
    void OnDetach() override;
    void OnSizeChanged() override;
    void OnZoomChanged() override;

    // Places and sizes every member view from the child space.
    void LayoutChildren();
};

} // namespace ShapeUI
