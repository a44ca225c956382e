#pragma once
// The base of every view of a sheet's drawing layer: pictures, text boxes,
// groups, connectors, charts and the form controls on sheets. The view
// template CControl<T, U> puts the shape part (placement, zoom, shadow
// extent) beside the toolkit control T that gives the view its behaviour,
// and U is the model shape kind it shows. It paints the shape's geometry
// under what T paints, draws the outer shadows as a sub-layer the sheet view
// paints first, follows hyperlinks on a click and shows the hand over them.

#include "controls/ControlVba.h"
#include "controls/SheetView.h"
#include "foundation/Geometry.h"
#include "model/Shape.h"
#include "model/ShapeEvents.h"

#include <cstdint>
#include <utility>

namespace DrawingLib {
class IDeviceContext;
}
namespace Spreadsheet::Shapes::Effects {
class OuterShadow;
}

namespace ShapeUI {

inline constexpr std::uint32_t kCursorHand = 0x7F89;
inline constexpr std::uint32_t kCursorArrow = 0x7F00;

// The zoom of the view's shape part; 1 for a view without one.
double ZoomOf(VirtualControls::CControl& view);

// Where one outer shadow falls, in the client coordinates of a view whose
// client rectangle is given (y up).
CRect ShadowRect(const Spreadsheet::Shapes::Effects::OuterShadow& shadow, const CRect& client, double zoom);
// Every outer shadow of the shape together with the client's top-left
// corner; all zeros for a shape without shadows or an empty client.
CRect SubLayerRect(const Spreadsheet::Shapes::Shape& shape, const CRect& client, double zoom);
// Paints the outer shadows in list order: blurred ones fade from their
// colour to white, sharp ones are filled.
void DrawShadows(DrawingLib::IDeviceContext& dc, const Spreadsheet::Shapes::Shape& shape, const CRect& client,
                 double zoom);

// The first shape with a hyperlink from the shape up through its groups;
// null when none has one.
Spreadsheet::Shapes::Shape* LinkedShape(Spreadsheet::Shapes::Shape* shape);
// A click: the hyperlinked shape up the group chain is clicked, else the
// shape itself.
void ClickShape(Spreadsheet::Shapes::Shape* shape);
// The hand over a shape that itself or through a group has a hyperlink.
std::uint32_t ShapeCursor(Spreadsheet::Shapes::Shape* shape);

// The shape's fill and outline in the view's client rectangle: nothing
// when "filled" is off, a line with its ends for the line kind, the
// geometry otherwise, and the diagonal placeholder where a kind has none.
void PaintShapeGeometry(DrawingLib::IDeviceContext& dc, Spreadsheet::Shapes::Shape& shape,
                        VirtualControls::CControl& view);

template <class T, class U>
class CControl : public T, public CControlImpl {
public:
    // T is built over the model; views whose T takes more than the model
    // pass T's own arguments after the shape.
    explicit CControl(U* shape) : T(shape), m_shape(shape) {}
    template <class A0, class... A>
    CControl(U* shape, A0&& first, A&&... rest)
        : T(std::forward<A0>(first), std::forward<A>(rest)...), m_shape(shape)
    {
    }

    U* ShapeModel() const { return m_shape; }

    const void* Cast(unsigned typeId) const override
    {
        if (typeId == CControlImpl::TypeId())
            return static_cast<const CControlImpl*>(this);
        return T::Cast(typeId);
    }
    void* Cast(unsigned typeId) override
    {
        if (typeId == CControlImpl::TypeId())
            return static_cast<CControlImpl*>(this);
        return T::Cast(typeId);
    }

    void OnEventFired(const EventService::CEvent& event) override
    {
        T::OnEventFired(event);
        if (event.GetId() == Spreadsheet::Shapes::EventTypes::Shape_SizeChanged) {
            const auto* shapeEvent = dynamic_cast<const Spreadsheet::Shapes::Event*>(&event);
            if (shapeEvent && shapeEvent->GetShape() == m_shape)
                this->OnSizeChanged();
        }
    }
    // The place the host wrote, not the model's Left and Top.
    int GetLeft() override { return x; }
    int GetTop() override { return y; }
    // The geometry first, then what T paints on it.
    void Paint(DrawingLib::IDeviceContext& dc) override
    {
        PaintShape(dc);
        T::Paint(dc);
    }
    void OnLButtonDown(CPoint point) override
    {
        ClickShape(m_shape);
        T::OnLButtonDown(point);
    }
    std::uint32_t GetCursor(CPoint /*point*/) override { return ShapeCursor(m_shape); }
    void OnAttach() override
    {
        T::OnAttach();
        CalculateSubLayer();
    }
    void OnSizeChanged() override { CalculateSubLayer(); }
    bool HasSubLayer() override { return !(m_subLayer == CRect{}); }
    CRect GetSubLayerRect() override { return m_subLayer; }
    void DrawSubLayer(DrawingLib::IDeviceContext& dc) override
    {
        if (m_shape)
            DrawShadows(dc, *m_shape, this->GetClientRect(), zoom);
    }

    virtual void PaintShape(DrawingLib::IDeviceContext& dc)
    {
        if (m_shape)
            PaintShapeGeometry(dc, *m_shape, *this);
    }

    void OnPlacementChanged() override { this->Invalidate(); }

protected:
    void CalculateSubLayer()
    {
        m_subLayer = m_shape ? SubLayerRect(*m_shape, this->GetClientRect(), zoom) : CRect{};
    }

private:
    U* m_shape;
    CRect m_subLayer;
};

} // namespace ShapeUI
