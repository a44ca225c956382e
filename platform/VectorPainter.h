#pragma once
// Anti-aliased drawing in inches on a canvas: the device's top-left corner
// is 0, 0 and y grows downwards, so shapes and pictures keep their physical
// size on screens and paper alike. A painter lives for one paint.

#include "platform/Canvas.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace Platform {

class Picture;

struct RectF {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

struct PointF {
    double x = 0;
    double y = 0;
};

// A figure list in inches, y down, built the way shapes describe
// themselves. Angles are degrees clockwise on the page from the positive x
// axis, measured to the point on the ellipse; a positive sweep runs
// clockwise. Lines, arcs and curves join the figure that is open, with a
// straight line from its last point.
class VectorPath {
public:
    void AddLine(PointF from, PointF to);
    void AddBezier(PointF start, PointF control1, PointF control2, PointF end);
    void AddArc(const RectF& bounds, double startAngle, double sweepAngle);
    // Closes the open figure, if any; the next element starts a new one.
    void CloseFigure();

    // Whole closed figures of their own.
    void AddRectangle(const RectF& rect);
    void AddEllipse(const RectF& bounds);
    void AddPie(const RectF& bounds, double startAngle, double sweepAngle);
    void AddPolygon(const std::vector<PointF>& points);
    // Connected lines, left open.
    void AddLines(const std::vector<PointF>& points);

    bool Empty() const { return m_elements.empty(); }

    struct Element {
        enum Kind { Move, Line, Curve, Arc, Close } kind;
        PointF a, b, c; // Line: a; Curve: a, b, c; Arc: centre a, radii b, angles c (radians, parametric)
    };
    const std::vector<Element>& Elements() const { return m_elements; }

private:
    void JoinTo(PointF point);

    std::vector<Element> m_elements;
    bool m_open = false;
};

enum class LinearGradientMode { Horizontal, Vertical, ForwardDiagonal, BackwardDiagonal };

// How the inside of a figure is painted. Colours are 0xAARRGGBB.
struct Brush {
    enum class Kind { Solid, Linear, CentreRect, Hatched } kind = Kind::Solid;
    std::uint32_t color = 0;  // Solid; the first colour of Linear; the foreground of Hatched
    std::uint32_t color2 = 0; // the second colour of Linear; the background of Hatched
    RectF rect;               // the gradient's rectangle; its repeats tile the plane
    LinearGradientMode mode = LinearGradientMode::Vertical;
    Hatch hatch = Hatch::Cross;
    // CentreRect: colour at the centre and at the edges, and the blend of
    // the two: at each position (0 the edge, 1 the centre) the share of the
    // centre colour, linear in between.
    std::uint32_t centre = 0;
    std::uint32_t edge = 0;
    std::vector<std::pair<double, double>> blend; // position, share; empty: linear

    static Brush Solid(std::uint32_t argb);
    static Brush Linear(const RectF& rect, std::uint32_t from, std::uint32_t to, LinearGradientMode mode);
    static Brush CentreGradient(const RectF& rect, std::uint32_t centre, std::uint32_t edge,
                                std::vector<std::pair<double, double>> blend);
    static Brush Hatched(Hatch hatch, std::uint32_t foreground, std::uint32_t background);
};

enum class PenDash { Solid, Dash, Dot, DashDotDot };
enum class PenCap { Flat, Square, Round };

// A line style. Width in inches; a line thinner than a device pixel is
// drawn one pixel wide. The dash offset counts in widths of the pen.
struct Pen {
    std::uint32_t color = 0xFF000000;
    double width = 0;
    PenDash dash = PenDash::Solid;
    double dashOffset = 0;
    PenCap cap = PenCap::Flat;
    // The line lies wholly inside the figure instead of on its edge.
    bool inset = false;
};

class VectorPainter {
public:
    explicit VectorPainter(Canvas& canvas);
    ~VectorPainter();
    VectorPainter(const VectorPainter&) = delete;
    VectorPainter& operator=(const VectorPainter&) = delete;

    // Colours are 0xAARRGGBB.
    void FillRectangle(const RectF& rect, std::uint32_t argb);
    void StrokeRectangle(const RectF& rect, double width, std::uint32_t argb);
    void FillHatch(const RectF& rect, Hatch hatch, std::uint32_t foreground, std::uint32_t background);

    // Anti-aliasing of the figures that follow (on at the start).
    void SetSmoothing(bool on);
    void FillPath(const VectorPath& path, const Brush& brush);
    void StrokePath(const VectorPath& path, const Pen& pen);

    // The picture into dest, from the source rectangle in the picture's
    // pixels or all of it.
    void DrawPicture(const std::shared_ptr<const Picture>& picture, const RectF& dest,
                     const std::optional<RectF>& source = std::nullopt);

private:
    Canvas& m_canvas;
    bool m_smooth = true;
};

} // namespace Platform
