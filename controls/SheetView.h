#pragma once
// The common base of the views that show a sheet: binds to the sheet its
// control model names, follows the model's, the sheet's, the book's and
// the application's events, keeps exactly one child view per shown shape,
// places those views and paints them.

#include "controls/ControlContainer.h"
#include "controls/ControlVba.h"

#include <vector>

namespace DrawingLib {
class IDeviceContext;
}
namespace Spreadsheet {
class Sheet;
class View;
namespace Shapes {
class Shape;
}
namespace Vba::Controls {
class SheetView;
}
} // namespace Spreadsheet

namespace ShapeUI {

// What the sheet view writes into a shape view: its place on the sheet
// view (units, y up) and the zoom. Shape views extend it.
class CControlImpl {
public:
    virtual ~CControlImpl() = default;
    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<CControlImpl>(); }

    virtual void OnPlacementChanged() {}
    virtual void OnZoomChanged() {}

    int x = 0;
    int y = 0;
    double zoom = 1.0;
};

} // namespace ShapeUI

namespace VirtualControls {

class CSheetView : public CControlWithScrollbars<CControlVba> {
public:
    using Base = CControlWithScrollbars<CControlVba>;

    explicit CSheetView(Spreadsheet::Vba::Controls::SheetView* model);
    ~CSheetView() override;

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<CSheetView>(); }
    const void* Cast(unsigned typeId) const override
    {
        return typeId == TypeId() ? this : Base::Cast(typeId);
    }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : Base::Cast(typeId); }

    Spreadsheet::Vba::Controls::SheetView* ControlModel() const { return m_controlModel; }
    Spreadsheet::Sheet* GetSheet() const { return m_sheet; }
    bool IsLayoutCurrent() const { return m_layoutCurrent; }
    // The shape part of a view, or null.
    static ShapeUI::CControlImpl* ShapePart(CControl* view);

    // Operations the derived views change.
    virtual void OnLayoutAttached() {}
    virtual void OnScreenUpdatingChanged(bool /*on*/) {}
    virtual void OnProtectionChanged() {}
    virtual void OnUnbindSheet() {}
    virtual void OnBindSheet() { RemoveShapeViews(); }
    // The sheet's shapes to show, in order.
    virtual void CollectChildren(std::vector<Spreadsheet::Shapes::Shape*>& shapes);
    virtual void RebuildChildViews();
    virtual bool IsShapeVisible(Spreadsheet::Shapes::Shape* shape);
    virtual CRect GetShapeRect(Spreadsheet::Shapes::Shape* /*shape*/) { return {}; }
    // Each visible child at its place, its sub-layer before it.
    virtual void DrawChildren(DrawingLib::IDeviceContext& dc);
    virtual void LayoutView() { m_layoutCurrent = true; }
    // The derived views size their scroll bars here.
    virtual void UpdateHorizontalScrollbar() {}
    virtual void UpdateVerticalScrollbar() {}

    // The control.
    void OnEventFired(const EventService::CEvent& event) override;
    std::uint32_t GetCursor(CPoint /*point*/) override { return 0x7F00; }
    // The shape views are drawn by DrawChildren, beneath what the view
    // draws over them.
    bool PaintsChild(CControl* child) override { return ShapePart(child) != nullptr; }
    void OnAttach() override;
    void OnSizeChanged() override { LayoutView(); }
    void OnHorizontalScrollbarCreated() override { UpdateHorizontalScrollbar(); }
    void OnVerticalScrollbarCreated() override { UpdateVerticalScrollbar(); }

protected:
    void BindSheet(Spreadsheet::Sheet* sheet);
    // Lays out now, or marks the layout as due while screen updating is off.
    void LayoutWhenAllowed();
    void RemoveShapeViews();
    void DrawChild(DrawingLib::IDeviceContext& dc, CControl* child);

private:
    void WatchViewSettings(Spreadsheet::View* view);
    void WatchLayout(const EventService::CSender* layout);

    Spreadsheet::Vba::Controls::SheetView* m_controlModel;
    Spreadsheet::Sheet* m_sheet = nullptr;
    bool m_layoutCurrent = false;
    Spreadsheet::View* m_viewSettings = nullptr;
    const EventService::CSender* m_layoutSender = nullptr;
    const EventService::CSender* m_bookSender = nullptr;
};

} // namespace VirtualControls
