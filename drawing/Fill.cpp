/*
 * Makes the brushes with which shapes are filled. The painter of a shape puts the bounds into a
 * BrushRequest and calls MakeBrush, which leaves the brush there; solid and hatch fills ignore the
 * bounds, gradients run across them. A picture fill clears the brush instead, and DrawShape draws
 * its picture context. For a picture fill, call SetPicture before SetCrop, since the crop is
 * passed on only to a context that already exists.
 */
#include "drawing/Fill.h"

#include "drawing/DeviceContext.h"
#include "drawing/GraphicShape.h"
#include "drawing/Image.h"
#include "platform/SystemColors.h"

#include <array>

namespace DrawingLib::Fill {
namespace fill_detail {

using Platform::Hatch;

// The hatch of each pattern kind, from kind 1 on.
constexpr std::array<Hatch, 54> kPatternHatches = {
    Hatch::Percent05, Hatch::Percent10, Hatch::Percent20, Hatch::Percent25, Hatch::Percent30, Hatch::Percent40,
    Hatch::Percent50, Hatch::Percent60, Hatch::Percent70, Hatch::Percent75, Hatch::Percent80, Hatch::Percent90,
    Hatch::Horizontal, Hatch::Vertical, Hatch::LightHorizontal, Hatch::LightVertical, Hatch::DarkHorizontal,
    Hatch::DarkVertical, Hatch::NarrowHorizontal, Hatch::NarrowVertical, Hatch::DashedHorizontal,
    Hatch::DashedVertical, Hatch::Cross, Hatch::ForwardDiagonal, Hatch::BackwardDiagonal,
    Hatch::LightDownwardDiagonal, Hatch::LightUpwardDiagonal, Hatch::DarkDownwardDiagonal,
    Hatch::DarkUpwardDiagonal, Hatch::WideDownwardDiagonal, Hatch::WideUpwardDiagonal,
    Hatch::DashedDownwardDiagonal, Hatch::DashedUpwardDiagonal, Hatch::DiagonalCross, Hatch::SmallCheckerBoard,
    Hatch::LargeCheckerBoard, Hatch::SmallGrid, Hatch::LargeGrid, Hatch::DottedGrid, Hatch::SmallConfetti,
    Hatch::LargeConfetti, Hatch::HorizontalBrick, Hatch::DiagonalBrick, Hatch::SolidDiamond,
    Hatch::OutlinedDiamond, Hatch::DottedDiamond, Hatch::Plaid, Hatch::Sphere, Hatch::Weave, Hatch::Divot,
    Hatch::Shingle, Hatch::Wave, Hatch::Trellis, Hatch::ZigZag,
};

// Hatches are opaque; only a transparent background is let through.
std::shared_ptr<const Platform::Brush> HatchBrush(Hatch hatch, std::uint32_t foreground, std::uint32_t background,
                                                  bool transparent)
{
    // Masking off the transparency byte makes ToArgb give alpha 255. The background that is let
    // through is white with alpha 0.
    const std::uint32_t fore = ToArgb(foreground & 0xFFFFFF);
    const std::uint32_t back = transparent ? 0x00FFFFFF : ToArgb(background & 0xFFFFFF);
    return std::make_shared<const Platform::Brush>(Platform::Brush::Hatched(hatch, fore, back));
}

} // namespace fill_detail

Platform::Hatch HatchOfPatternKind(std::int32_t kind)
{
    // Kinds count from 1 and the table from 0: kind 1 is Percent05 and kind 54 ZigZag, while 0, 55
    // and negative kinds give the cross.
    if (kind < 1 || kind > static_cast<std::int32_t>(fill_detail::kPatternHatches.size()))
        return Platform::Hatch::Cross;
    return fill_detail::kPatternHatches[static_cast<std::size_t>(kind - 1)];
}

void CSolid::MakeBrush(BrushRequest& request) const
{
    // The transparency byte is kept here: 0x80 on top becomes alpha 255 - 128 = 127.
    request.brush = std::make_shared<const Platform::Brush>(Platform::Brush::Solid(ToArgb(m_colour)));
}

void CPattern::MakeBrush(BrushRequest& request) const
{
    request.brush = fill_detail::HatchBrush(HatchOfPatternKind(m_kind), m_foreground, m_background, m_transparent);
}

void CDiagonal::MakeBrush(BrushRequest& request) const
{
    request.brush = fill_detail::HatchBrush(Platform::Hatch::BackwardDiagonal, m_foreground, m_background,
                                            m_transparent);
}

void CGradient::MakeBrush(BrushRequest& request) const
{
    using Platform::LinearGradientMode;
    const LinearGradientMode mode = m_direction == 1   ? LinearGradientMode::BackwardDiagonal
                                    : m_direction == 2 ? LinearGradientMode::ForwardDiagonal
                                    : m_direction == 3 ? LinearGradientMode::Horizontal
                                                       : LinearGradientMode::Vertical;
    // The colours run across request.bounds, so the caller has to fill those in, in inches, before
    // asking for the brush.
    request.brush = std::make_shared<const Platform::Brush>(
        Platform::Brush::Linear(request.bounds, ToArgb(m_first), ToArgb(m_second), mode));
}

void CGradientPath::MakeBrush(BrushRequest& request) const
{
    // Positions from the edge (0) to the centre (1); the share of the
    // centre colour grows faster near the edge.
    request.brush = std::make_shared<const Platform::Brush>(Platform::Brush::CentreGradient(
        request.bounds, ToArgb(m_centre), ToArgb(m_edge), {{0.0, 0.0}, {0.3, 0.4}, {0.7, 0.8}, {1.0, 1.0}}));
}

void CBlip::SetPicture(std::span<const std::uint8_t> bytes)
{
    m_bytes.assign(bytes.begin(), bytes.end());
    // Made from the member copy rather than the caller's span, so the bytes have to be stored
    // first.
    m_context = Image::CPainter::Instance().CreateContext(m_bytes);
    if (m_context)
        m_context->sizeMode = 1; // stretched over the shape
}

void CBlip::SetCrop(const Crop& crop)
{
    m_crop = crop;
    // Filled by position, so this order has to match the fields of the context's own crop.
    if (m_context)
        m_context->crop = {crop.bottom, crop.left, crop.right, crop.top};
}

// Without a brush the shape's own painting skips the filling and adds only the outline.
void CBlip::MakeBrush(BrushRequest& request) const { request.brush.reset(); }

} // namespace DrawingLib::Fill

namespace DrawingLib {

void FillDiagonalPattern(IDeviceContext& dc, const CRect& rect)
{
    // Kind 2 is the plain rectangle, one of the kinds for which Create does not return null.
    const CstSharedPtr<GraphicShape::CShape> shape = GraphicShape::Create(2);
    // The background comes first: window colour behind, button face for the hatch, and false keeps
    // the background painted.
    shape->SetFill(CstSharedPtr<Fill::CFill>(
        new Fill::CDiagonal(Platform::GetSystemColor(Platform::kColorWindow),
                            Platform::GetSystemColor(Platform::kColorButtonFace), false)));
    dc.DrawShape(shape, rect);
}

} // namespace DrawingLib
