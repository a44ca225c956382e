#pragma once
// Graphic shapes: the small geometries that chart bars, markers, pie
// slices, sheet shapes and hatched areas are drawn as. A shape carries a
// fill and an outline and paints itself in inches through the vector
// painter; DrawShape (reached through the device context) makes the pen and
// the brush and hands them over.
//
// Coordinates are thousandths of an inch, y up. Angles of pies and arcs are
// degrees clockwise on the page from the positive x axis (90 points down);
// a positive sweep runs clockwise.

#include "drawing/Fill.h"
#include "foundation/CstSharedPtr.h"
#include "foundation/Geometry.h"
#include "platform/VectorPainter.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace DrawingLib {

class IDeviceContext;

namespace GP {
class CPainter;
}

namespace GraphicShape {

// The line style of a shape. End caps: 0 flat, 1 round, 2 square. Dash
// styles: 1 dotted, 3 and 4 dashed, 10 dash-dot-dot, others solid. A width
// of 0 is one pixel.
struct COutline {
    COutline() = default;
    COutline(std::uint32_t lineColour, std::int32_t lineWidth) : colour(lineColour), width(lineWidth) {}

    std::int32_t endCap = 1;
    std::uint32_t colour = 0;
    std::int32_t dashOffset = 0;
    bool inset = false;
    std::int32_t width = 0;
    std::int32_t dashStyle = 0;
};

} // namespace GraphicShape

// What a shape's Paint receives: the painter in charge (its graphics and
// saved window origin), the pen and brush or none, and the device
// context's origin, which shapes with their own coordinates add to them.
class CShapePainterContext {
public:
    CShapePainterContext(const GP::CPainter& painter, const Platform::Pen* pen, const Platform::Brush* brush,
                         CPoint offset)
        : m_painter(painter), m_pen(pen), m_brush(brush), m_offset(offset)
    {
    }

    const Platform::Pen* Pen() const { return m_pen; }
    const Platform::Brush* Brush() const { return m_brush; }
    CPoint Offset() const { return m_offset; }
    Platform::VectorPainter& Graphics() const;

    // A point of the shape's own, moved by the offset, in inches.
    Platform::PointF ToInchesPoint(CPoint point) const;
    // A rectangle as it is, in inches.
    Platform::RectF ToInches(const CRect& rect) const;
    // A rectangle of the shape's own, moved by the offset, in inches.
    Platform::RectF ToInchesMoved(const CRect& rect) const;

    // Fills the figures with the brush, then outlines them with the pen,
    // each when there is one.
    void FillAndOutline(const Platform::VectorPath& path) const;

private:
    const GP::CPainter& m_painter;
    const Platform::Pen* m_pen;
    const Platform::Brush* m_brush;
    CPoint m_offset;
};

namespace GraphicShape {

class CShape {
public:
    CShape() = default;
    // Shares the fill and the outline.
    CShape(const CShape&) = default;
    CShape& operator=(const CShape&) = delete;
    virtual ~CShape() = default;

    virtual bool IsClosed() const { return true; }
    virtual CstSharedPtr<CShape> Clone() const = 0;
    // Moves the shape's own coordinates; nothing for the kinds that draw
    // into the rectangle given at paint time.
    virtual void OffsetShape(const CPoint& delta);
    virtual void Paint(const CShapePainterContext& context, const CRect& rect) const = 0;
    // Whether edges are anti-aliased.
    virtual bool IsSmooth() const { return true; }
    // Polygons only.
    virtual void RotateBy(CPoint centre, double cosine, double sine);
    virtual void Rotate(CPoint centre, double radians);

    const CstSharedPtr<Fill::CFill>& GetFill() const { return m_fill; }
    void SetFill(const CstSharedPtr<Fill::CFill>& fill) { m_fill = fill; }
    const CstSharedPtr<COutline>& GetOutline() const { return m_outline; }
    void SetOutline(const CstSharedPtr<COutline>& outline) { m_outline = outline; }

private:
    CstSharedPtr<Fill::CFill> m_fill;
    CstSharedPtr<COutline> m_outline;
};

class CRectShape : public CShape {
public:
    CRectShape() = default;
    CstSharedPtr<CShape> Clone() const override;
    void Paint(const CShapePainterContext& context, const CRect& rect) const override;
    bool IsSmooth() const override { return false; }
};

class CEllipce : public CShape {
public:
    CEllipce() = default;
    CstSharedPtr<CShape> Clone() const override;
    void Paint(const CShapePainterContext& context, const CRect& rect) const override;
};

class CRoundRect : public CShape {
public:
    explicit CRoundRect(std::int32_t radius) : m_radius(radius) {}
    CstSharedPtr<CShape> Clone() const override;
    void Paint(const CShapePainterContext& context, const CRect& rect) const override;
    virtual std::int32_t GetCornerRadius(const CRect& rect) const;

private:
    std::int32_t m_radius;
};

// Rounded by half its height, whatever its radius.
class CEllipseRect : public CRoundRect {
public:
    CEllipseRect() : CRoundRect(0) {}
    CstSharedPtr<CShape> Clone() const override;
    std::int32_t GetCornerRadius(const CRect& rect) const override;
};

// Rounded top corners by one radius and bottom corners by another; a
// radius of 0 keeps those corners square.
class CRoundSameSideRect : public CShape {
public:
    CRoundSameSideRect(std::int32_t bottomRadius, std::int32_t topRadius)
        : m_bottomRadius(bottomRadius), m_topRadius(topRadius)
    {
    }
    CstSharedPtr<CShape> Clone() const override;
    void Paint(const CShapePainterContext& context, const CRect& rect) const override;

private:
    std::int32_t m_bottomRadius;
    std::int32_t m_topRadius;
};

class CPoligon : public CShape {
public:
    explicit CPoligon(bool open = false) : m_open(open) {}
    // Closed, the rectangle spanned by the two points.
    CPoligon(CPoint p1, CPoint p2);

    CstSharedPtr<CShape> Clone() const override;
    void OffsetShape(const CPoint& delta) override;
    void Paint(const CShapePainterContext& context, const CRect& rect) const override;
    void RotateBy(CPoint centre, double cosine, double sine) override;
    void Rotate(CPoint centre, double radians) override;

    void AddPoint(int x, int y) { m_vertices.push_back({x, y}); }
    // A point added to every vertex when drawn (not moved or rotated).
    void SetOrigin(CPoint origin)
    {
        m_origin = origin;
        m_hasOrigin = true;
    }
    const std::deque<CPoint>& Vertices() const { return m_vertices; }
    bool IsOpen() const { return m_open; }

private:
    std::deque<CPoint> m_vertices;
    bool m_open = false;
    bool m_hasOrigin = false;
    CPoint m_origin;
};

class CTriangle : public CPoligon {
public:
    explicit CTriangle(const CRect& r);
    CstSharedPtr<CShape> Clone() const override { return CstSharedPtr<CShape>(new CTriangle(*this)); }
};

class CDiamond : public CPoligon {
public:
    explicit CDiamond(const CRect& r);
    CstSharedPtr<CShape> Clone() const override { return CstSharedPtr<CShape>(new CDiamond(*this)); }
};

class CBentUpArrow : public CPoligon {
public:
    explicit CBentUpArrow(const CRect& r);
    CstSharedPtr<CShape> Clone() const override { return CstSharedPtr<CShape>(new CBentUpArrow(*this)); }
};

class CLeftUpArrow : public CPoligon {
public:
    explicit CLeftUpArrow(const CRect& r);
    CstSharedPtr<CShape> Clone() const override { return CstSharedPtr<CShape>(new CLeftUpArrow(*this)); }
};

// Directions: 1 left, 2 right, 3 up, 4 down; any other has no vertices.
class CArrow : public CPoligon {
public:
    explicit CArrow(std::int32_t direction) : m_direction(direction) {}
    CstSharedPtr<CShape> Clone() const override { return CstSharedPtr<CShape>(new CArrow(*this)); }
    // Adds the arrow's seven vertices for the rectangle.
    void BuildArrow(const CRect& r);

private:
    std::int32_t m_direction;
};

class CCube : public CShape {
public:
    // kx and ky: the depth as shares of the width and height.
    CCube(const CRect& r, double kx, double ky);
    CstSharedPtr<CShape> Clone() const override { return CstSharedPtr<CShape>(new CCube(*this)); }
    void OffsetShape(const CPoint& delta) override;
    void Paint(const CShapePainterContext& context, const CRect& rect) const override;

    const std::deque<CPoint>& Front() const { return m_front; }
    const std::deque<CPoint>& Side() const { return m_side; }
    const std::deque<CPoint>& Top() const { return m_top; }

private:
    std::deque<CPoint> m_front;
    std::deque<CPoint> m_side;
    std::deque<CPoint> m_top;
};

// Drawn only with an outline.
class CLine : public CShape {
public:
    CLine(CPoint start, CPoint end) : m_start(start), m_end(end) {}
    CstSharedPtr<CShape> Clone() const override { return CstSharedPtr<CShape>(new CLine(*this)); }
    void OffsetShape(const CPoint& delta) override;
    void Paint(const CShapePainterContext& context, const CRect& rect) const override;

private:
    CPoint m_start;
    CPoint m_end;
};

// The two diagonals of the paint rectangle, drawn only with an outline.
class CX : public CShape {
public:
    CX() = default;
    CstSharedPtr<CShape> Clone() const override { return CstSharedPtr<CShape>(new CX(*this)); }
    void Paint(const CShapePainterContext& context, const CRect& rect) const override;
};

// A slice of the ellipse in its own bounds (the paint rectangle is not
// used).
class CPie : public CShape {
public:
    CPie() = default;
    CPie(const CRect& bounds, double startAngle, double sweepAngle)
        : m_startAngle(startAngle), m_bounds(bounds), m_sweepAngle(sweepAngle)
    {
    }
    CstSharedPtr<CShape> Clone() const override;
    void OffsetShape(const CPoint& delta) override;
    void Paint(const CShapePainterContext& context, const CRect& rect) const override;

    double StartAngle() const { return m_startAngle; }
    const CRect& Bounds() const { return m_bounds; }
    double SweepAngle() const { return m_sweepAngle; }

private:
    double m_startAngle = 0;
    CRect m_bounds;
    double m_sweepAngle = 0;
};

class CPath : public CShape {
public:
    class CVisitor;

    class CItem {
    public:
        virtual ~CItem() = default;
        virtual void Accept(CVisitor& visitor) = 0;
        virtual void Accept(CVisitor& visitor) const = 0;
    };

    template <class Self>
    class CItemKind : public CItem {
    public:
        void Accept(CVisitor& visitor) override;
        void Accept(CVisitor& visitor) const override;
    };

    class CLine : public CItemKind<CLine> {
    public:
        CLine(CPoint fromPoint, CPoint toPoint) : from(fromPoint), to(toPoint) {}
        CPoint from;
        CPoint to;
    };

    class CCubicBezier : public CItemKind<CCubicBezier> {
    public:
        CCubicBezier(CPoint c1, CPoint c2, CPoint startPoint, CPoint endPoint)
            : control1(c1), control2(c2), start(startPoint), end(endPoint)
        {
        }
        CPoint control1;
        CPoint control2;
        CPoint start;
        CPoint end;
    };

    class CArc : public CItemKind<CArc> {
    public:
        CArc(double start, const CRect& arcBounds, double sweep)
            : startAngle(start), bounds(arcBounds), sweepAngle(sweep)
        {
        }
        double startAngle;
        CRect bounds;
        double sweepAngle;
    };

    class CClose : public CItemKind<CClose> {};

    class CVisitor {
    public:
        virtual ~CVisitor() = default;
        virtual void Visit(CLine&) {}
        virtual void Visit(CItem&) {}
        virtual void Visit(CCubicBezier&) {}
        virtual void Visit(CClose&) {}
        virtual void Visit(CArc&) {}
        virtual void Visit(const CLine&) {}
        virtual void Visit(const CItem&) {}
        virtual void Visit(const CCubicBezier&) {}
        virtual void Visit(const CClose&) {}
        virtual void Visit(const CArc&) {}
    };

    // Open: the last figure stays open unless an item closed it.
    explicit CPath(bool open = false) : m_open(open) {}
    // Shares the items, without fill and outline.
    CstSharedPtr<CShape> Clone() const override;
    bool IsClosed() const override { return !m_open; }
    // Moves the shared items, so clones move along.
    void OffsetShape(const CPoint& delta) override;
    void Paint(const CShapePainterContext& context, const CRect& rect) const override;

    void AddItem(const CstSharedPtr<CItem>& item) { m_items.push_back(item); }
    const std::vector<CstSharedPtr<CItem>>& Items() const { return m_items; }

private:
    std::vector<CstSharedPtr<CItem>> m_items;
    bool m_open = false;
};

template <class Self>
void CPath::CItemKind<Self>::Accept(CVisitor& visitor)
{
    visitor.Visit(static_cast<CItem&>(*this));
    visitor.Visit(static_cast<Self&>(*this));
}

template <class Self>
void CPath::CItemKind<Self>::Accept(CVisitor& visitor) const
{
    visitor.Visit(static_cast<const CItem&>(*this));
    visitor.Visit(static_cast<const Self&>(*this));
}

// Kind 2 a rectangle, kind 4 an ellipse, any other none.
CstSharedPtr<CShape> Create(std::int32_t kind);

} // namespace GraphicShape

// Paints the shape into the rectangle (already moved by the device
// context's origin, which comes as the offset) at the zoom.
void DrawShape(IDeviceContext& dc, const GraphicShape::CShape* shape, const CRect& rect, const CPoint& offset,
               double zoom);

// Inclusive of every edge, y up.
bool PtInRect(const CRect& rect, CPoint point);
// The largest square centred in the rectangle.
CRect CenteredSquare(const CRect& rect);
// A positive size times a zoom other than 1, truncated, never below 1.
void ScaleByZoom(int& size, double zoom);
CPoint ScalePoint(CPoint point, double zoom);

} // namespace DrawingLib
