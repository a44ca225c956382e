#pragma once
// Fills: how the inside of a graphic shape is painted. Small immutable
// objects shared by their painters; a shape asks its fill for a brush over
// its bounds when it is drawn, except for picture fills, which hand over
// their picture.
//
// Colours are 0xTTBBGGRR (transparency on top, 0 opaque). Solid and
// gradient fills honour the transparency; hatch fills are always opaque,
// though their background may be left out altogether.

#include "foundation/CstSharedPtr.h"
#include "foundation/Geometry.h"
#include "drawing/Image.h"
#include "foundation/SharedPtr.h"
#include "platform/VectorPainter.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace DrawingLib {

class IDeviceContext;

namespace Fill {

class CVisitor;

// What MakeBrush works on: the bounds in inches (as GP::CPainter::ToInches
// gives them) in, the brush out; a kind without a brush leaves it empty.
struct BrushRequest {
    std::shared_ptr<const Platform::Brush> brush;
    Platform::RectF bounds;
};

class CFill {
public:
    virtual ~CFill() = default;
    // Visit the base, then the kind, with the same constness.
    virtual void Accept(CVisitor& visitor) = 0;
    virtual void Accept(CVisitor& visitor) const = 0;
    virtual void MakeBrush(BrushRequest& request) const = 0;
};

class CSolid;
class CPattern;
class CGradientPath;
class CGradient;
class CDiagonal;
class CBlip;

class CVisitor {
public:
    virtual ~CVisitor() = default;
    virtual void Visit(CSolid&) {}
    virtual void Visit(CPattern&) {}
    virtual void Visit(CGradientPath&) {}
    virtual void Visit(CGradient&) {}
    virtual void Visit(CFill&) {}
    virtual void Visit(CDiagonal&) {}
    virtual void Visit(CBlip&) {}
    virtual void Visit(const CSolid&) {}
    virtual void Visit(const CPattern&) {}
    virtual void Visit(const CGradientPath&) {}
    virtual void Visit(const CGradient&) {}
    virtual void Visit(const CFill&) {}
    virtual void Visit(const CDiagonal&) {}
    virtual void Visit(const CBlip&) {}
};

template <class Self>
class CFillKind : public CFill {
public:
    void Accept(CVisitor& visitor) override
    {
        visitor.Visit(static_cast<CFill&>(*this));
        visitor.Visit(static_cast<Self&>(*this));
    }
    void Accept(CVisitor& visitor) const override
    {
        visitor.Visit(static_cast<const CFill&>(*this));
        visitor.Visit(static_cast<const Self&>(*this));
    }
};

class CSolid : public CFillKind<CSolid> {
public:
    explicit CSolid(std::uint32_t colour) : m_colour(colour) {}
    std::uint32_t Colour() const { return m_colour; }
    void MakeBrush(BrushRequest& request) const override;

private:
    std::uint32_t m_colour;
};

// Pattern kinds 1 to 54 follow the preset pattern names of the drawing
// markup (pct5 … zigZag); any other kind is a cross hatch.
class CPattern : public CFillKind<CPattern> {
public:
    CPattern(std::uint32_t background, std::uint32_t foreground, std::int32_t kind, bool transparentBackground)
        : m_background(background), m_foreground(foreground), m_kind(kind), m_transparent(transparentBackground)
    {
    }
    std::uint32_t Background() const { return m_background; }
    std::uint32_t Foreground() const { return m_foreground; }
    std::int32_t Kind() const { return m_kind; }
    bool TransparentBackground() const { return m_transparent; }
    void MakeBrush(BrushRequest& request) const override;

private:
    std::uint32_t m_background;
    std::uint32_t m_foreground;
    std::int32_t m_kind;
    bool m_transparent;
};

// The hatch style of a pattern kind.
Platform::Hatch HatchOfPatternKind(std::int32_t kind);

class CDiagonal : public CFillKind<CDiagonal> {
public:
    CDiagonal(std::uint32_t background, std::uint32_t foreground, bool transparentBackground)
        : m_background(background), m_foreground(foreground), m_transparent(transparentBackground)
    {
    }
    std::uint32_t Background() const { return m_background; }
    std::uint32_t Foreground() const { return m_foreground; }
    bool TransparentBackground() const { return m_transparent; }
    void MakeBrush(BrushRequest& request) const override;

private:
    std::uint32_t m_background;
    std::uint32_t m_foreground;
    bool m_transparent;
};

// Directions: 1 backward diagonal (top-right to bottom-left), 2 forward
// diagonal (top-left to bottom-right), 3 horizontal, any other vertical.
class CGradient : public CFillKind<CGradient> {
public:
    CGradient(std::uint32_t first, std::uint32_t second, std::int32_t direction)
        : m_first(first), m_second(second), m_direction(direction)
    {
    }
    std::uint32_t First() const { return m_first; }
    std::uint32_t Second() const { return m_second; }
    std::int32_t Direction() const { return m_direction; }
    void MakeBrush(BrushRequest& request) const override;

private:
    std::uint32_t m_first;
    std::uint32_t m_second;
    std::int32_t m_direction;
};

// From the edge colour at the bounds to the centre colour at their centre.
class CGradientPath : public CFillKind<CGradientPath> {
public:
    CGradientPath(std::uint32_t centre, std::uint32_t edge) : m_centre(centre), m_edge(edge) {}
    std::uint32_t Centre() const { return m_centre; }
    std::uint32_t Edge() const { return m_edge; }
    void MakeBrush(BrushRequest& request) const override;

private:
    std::uint32_t m_centre;
    std::uint32_t m_edge;
};

// A picture drawn stretched over the shape; it makes no brush.
class CBlip : public CFillKind<CBlip> {
public:
    struct Crop {
        std::int32_t bottom = 0;
        std::int32_t left = 0;
        std::int32_t right = 0;
        std::int32_t top = 0;
    };

    // Keeps the bytes and makes a stretching picture context of them
    // through the registered image painter.
    void SetPicture(std::span<const std::uint8_t> bytes);
    // Fractions of the picture in 1/100000.
    void SetCrop(const Crop& crop);

    const Spreadsheet::SharedPtr<Image::CContext>& Context() const { return m_context; }
    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }
    const Crop& GetCrop() const { return m_crop; }
    void MakeBrush(BrushRequest& request) const override;

private:
    Spreadsheet::SharedPtr<Image::CContext> m_context;
    std::vector<std::uint8_t> m_bytes;
    Crop m_crop;
};

} // namespace Fill

// The rectangle hatched with the button-face colour over the window colour.
void FillDiagonalPattern(IDeviceContext& dc, const CRect& rect);

} // namespace DrawingLib
