/*
 * Keeps the process-wide control painter and implements a flat style of drawing for buttons,
 * edits, check boxes, arrows, scroll bars and tabs. Small colour functions turn the enabled, hot
 * and pressed flags into a colour, and the drawing methods combine these with fills, icons and
 * frames. Order matters throughout: the background goes first, and glyphs and frames are laid over
 * it. Apart from the registered painter nothing is remembered between calls, so callers pass the
 * full state each time.
 */
#include "controls/ControlPainter.h"

#include "drawing/DeviceContext.h"
#include "drawing/Fill.h"
#include "drawing/GraphicShape.h"
#include "drawing/TextFont.h"
#include "model/ShapeStyle.h"

namespace DrawingLib {
namespace control_painter_detail {

std::shared_ptr<CControlPainter>& Registered()
{
    // A local static is built at the first call, so code that runs during the start-up of another
    // source file can already use it. Returning a reference lets Instance and SetInstance work on
    // the same pointer.
    static std::shared_ptr<CControlPainter> painter;
    return painter;
}

} // namespace control_painter_detail

CControlPainter& CControlPainter::Instance()
{
    auto& painter = control_painter_detail::Registered();
    // A default painter is made on first use, and again after SetInstance was given an empty
    // pointer.
    if (!painter)
        painter = std::make_shared<CControlPainter>();
    return *painter;
}

void CControlPainter::SetInstance(std::shared_ptr<CControlPainter> painter)
{
    // The previous painter is destroyed here unless someone else shares it, which leaves
    // references from earlier Instance() calls dangling. Fetch the painter anew for each use, as
    // CControlBar::Paint does.
    control_painter_detail::Registered() = std::move(painter);
}

} // namespace DrawingLib

namespace ZivazOda {
namespace flat_painter_detail {

using DrawingLib::GraphicShape::COutline;
using DrawingLib::GraphicShape::CShape;

int L(int pixels) { return Spreadsheet::Defaults::LineWidth(pixels); }
int S() { return Spreadsheet::Defaults::SmallControlSize(); }

// A square of the side centred in the rectangle.
CRect CentredSquare(const CRect& r, int side)
{
    // For the rectangle {0, 0, 200, -100} and side 60, left is 70 and top is -20, giving {70, -20,
    // 130, -80}. A side larger than the rectangle makes the offsets negative, so the square sticks
    // out evenly.
    const int left = r.left + (r.right - r.left - side) / 2;
    const int top = r.top - (r.top - r.bottom - side) / 2;
    return {left, top, left + side, top - side};
}

// As y points up, moving inward lowers the top and raises the bottom. The amount must stay below
// half of either side, or the edges cross.
CRect Shrunk(const CRect& r, int by) { return {r.left + by, r.top - by, r.right - by, r.bottom + by}; }

// Inside the painter's methods the plain name Frame finds the member that picks a colour, so calls
// to this function there need the namespace in front.
void Frame(DrawingLib::IDeviceContext& dc, const CRect& r, std::uint32_t colour) { dc.FrameRect(r, L(1), colour); }

void Circle(DrawingLib::IDeviceContext& dc, const CRect& r, std::uint32_t fill, const std::uint32_t* outline)
{
    CstSharedPtr<CShape> circle = DrawingLib::GraphicShape::Create(4);
    circle->SetFill(CstSharedPtr<DrawingLib::Fill::CFill>(new DrawingLib::Fill::CSolid(fill)));
    // A null outline leaves the shape without one; the dot of an option button is drawn that way.
    if (outline)
        circle->SetOutline(CstSharedPtr<COutline>(new COutline(*outline, L(1))));
    dc.DrawShape(circle, r);
}

void Arrow(DrawingLib::IDeviceContext& dc, const CRect& r, bool hot, bool pressed, std::uint32_t icon)
{
    dc.FillRect(r, CControlPainter::Face(hot, pressed));
    dc.DrawIcon(r, icon, 0x22);
    // At rest Accent and Face return the same colour, so this frame cannot be told from the face;
    // it stands out once the button is hot or pressed.
    Frame(dc, r, CControlPainter::Accent(hot, pressed));
}

} // namespace flat_painter_detail

using namespace flat_painter_detail;

std::uint32_t CControlPainter::Frame(bool enabled, bool active)
{
    // Active is tested first, so a disabled control that is hot or focused still gets the active
    // colour.
    return active ? 0xBF6408 : enabled ? 0xA5A3A1 : 0xDDDCDA;
}

// Hot wins over pressed here, whereas Thumb tests pressed before hot.
std::uint32_t CControlPainter::Face(bool hot, bool pressed) { return hot ? 0xFCE5CE : pressed ? 0xDDDCDA : 0xF0F0F0; }

std::uint32_t CControlPainter::Accent(bool hot, bool pressed) { return hot || pressed ? 0xBF6408 : 0xF0F0F0; }

std::uint32_t CControlPainter::Glyph(bool enabled, bool hot, bool pressed)
{
    // Disabled comes first, so a disabled glyph keeps its grey even on the accent background.
    return !enabled ? 0xA5A3A1 : hot || pressed ? 0xFFFFFF : 0x000000;
}

std::uint32_t CControlPainter::Thumb(bool enabled, bool hot, bool pressed)
{
    return !enabled ? 0xF0F0F0 : pressed ? 0x606060 : hot ? 0xA6A6A6 : 0xCDCDCD;
}

void CControlPainter::DrawEditBackground(IDeviceContext& dc, const CRect& r, bool enabled, bool readOnly)
{
    // Read-only changes the colour of an enabled field alone; a disabled one is 0xFAFAFA either
    // way.
    dc.FillRect(r, enabled && readOnly ? 0xF5F5F5 : enabled ? 0xFFFFFF : 0xFAFAFA);
}

void CControlPainter::DrawBorder(IDeviceContext& dc, const CRect& r, bool enabled, bool focused, bool hovered,
                                 std::int32_t style)
{
    // Any other style draws nothing, whatever the focus or hover.
    if (style == 1)
        flat_painter_detail::Frame(dc, r, Frame(enabled, focused || hovered));
}

std::uint32_t CControlPainter::ButtonFace(const CState& s)
{
    // Bit 1 of the mask says that backColour is set. In DrawButton, bit 4 does the same for
    // borderColour and bit 8 for borderStyle.
    std::uint32_t colour = (s.mask & 1) ? s.backColour : Face(s.hot, s.pressed);
    // A back colour equal to the plain face still shows the press.
    if (s.pressed && (s.mask & 1) && colour == 0xF0F0F0)
        colour = s.hot ? 0xFCE5CE : 0xDDDCDA;
    // The top byte lets the background show through and makes ButtonFaceIsOpaque return false. An
    // own colour 0xF0F0F0, pressed but not hot, becomes 0xDDDCDA above and 0x32DDDCDA here.
    if (s.hot || s.pressed)
        colour |= 0x32000000;
    return colour;
}

// The face is filled first, over the whole rectangle; a transparency byte
// lets what lies beneath through.
bool CControlPainter::ButtonFaceIsOpaque(const CState& s) { return (ButtonFace(s) >> 24) == 0; }

void CControlPainter::DrawButton(IDeviceContext& dc, const CRect& r, const CState& s)
{
    dc.FillRect(r, ButtonFace(s));
    // A hot button is framed even without a border style; the control bar relies on this for its
    // hot item.
    if (((s.mask & 8) && s.borderStyle == 1) || s.hot)
        flat_painter_detail::Frame(dc, r, (s.mask & 4) ? s.borderColour : Frame(s.enabled, s.hot));
}

void CControlPainter::DrawAccentBackground(IDeviceContext& dc, const CRect& r, const CState& s)
{
    dc.FillRect(r, Accent(s.hot, s.pressed));
}

void CControlPainter::DrawDropGlyph(IDeviceContext& dc, const CRect& r, bool enabled, bool hot, bool pressed)
{
    const CRect square = CentredSquare(r, 96);
    const int w = L(2);
    auto* chevron = new DrawingLib::GraphicShape::CPoligon(true);
    // The chevron starts 24 below the top of the 96 square and is 48 deep, which leaves 24 beneath
    // it and centres it vertically.
    chevron->SetOrigin({square.left, square.top - 24});
    chevron->AddPoint(0, 0);
    chevron->AddPoint(48, -48);
    chevron->AddPoint(96 + w / 2, 0);
    CstSharedPtr<CShape> shape(chevron);
    auto* outline = new COutline(Glyph(enabled, hot, pressed), w);
    outline->endCap = 1;
    shape->SetOutline(CstSharedPtr<COutline>(outline));
    dc.DrawShape(shape, square);
}

// r is the whole button and a its arrow part, which is taken to lie at the right end: the face
// runs from r.left to a.left. Without mask bit 1 the face is not filled, and what lies beneath
// shows through.
void CControlPainter::DrawSplitButton(IDeviceContext& dc, const CRect& r, const CRect& a, const CDropButtonState& s)
{
    const bool backSet = s.mask & 1;
    std::uint32_t face = s.backColour;
    // A back colour of 0 counts as none, so pure black cannot be chosen as the face.
    if (backSet && face == 0)
        face = s.pressed ? 0xDDDCDA : 0xF0F0F0;
    const bool active = s.faceHot || s.arrowHot;
    // An open drop-down counts as active, so the border stays lit while it is shown.
    const std::uint32_t border = s.borderColour != 0 ? s.borderColour : Frame(s.enabled, active || s.dropped);
    const CRect left{r.left, r.top, a.left, r.bottom};
    if (!active && !s.dropped) {
        if (backSet)
            dc.FillRect(r, face);
    } else if (s.faceHot) {
        if (backSet) {
            // With the pointer on the face, only the face is tinted and the arrow part keeps the
            // plain colour. This case wins over an open drop-down.
            dc.FillRect(left, (s.backColour != 0 ? s.backColour : 0xFCE5CE) | 0x32000000);
            dc.FillRect(a, face);
        }
    } else {
        if (backSet)
            dc.FillRect(left, face);
        // The arrow is hot or its list is open: the arrow part takes the border colour, 0xBF6408
        // when no own border colour is set.
        dc.FillRect(a, border);
    }
    dc.DrawIcon(CPoint{a.left + (a.right - a.left - S() / 4) / 2, a.top - (a.top - a.bottom) / 2},
                s.arrowHot || s.dropped ? 59u : 58u);
    if (s.borderStyle == 1 || active || s.dropped)
        flat_painter_detail::Frame(dc, r, border);
}

void CControlPainter::DrawEllipsisButton(IDeviceContext& dc, const CRect& r, bool enabled, bool hot, bool pressed)
{
    // Filled in every state, 0xF0F0F0 at rest, unlike DrawDropButton, which leaves the background
    // alone until it is hot or pressed.
    dc.FillRect(r, Accent(hot, pressed));
    TextDrawingUtils::CTextFont font(false);
    Platform::FontSpec bold;
    bold.weight = 700;
    font.SetLogFont(bold);
    font.SetTextColour(Glyph(enabled, hot, pressed));
    font.DrawInRect(dc, r, u"...", 2, 2);
}

void CControlPainter::DrawRightButton(IDeviceContext& dc, const CRect& r, bool enabled, bool hot, bool pressed)
{
    DrawRightArrow(dc, r, enabled, hot, pressed);
}

void CControlPainter::DrawLeftButton(IDeviceContext& dc, const CRect& r, bool enabled, bool hot, bool pressed)
{
    DrawLeftArrow(dc, r, enabled, hot, pressed);
}

void CControlPainter::DrawCheckBox(IDeviceContext& dc, const CRect& r, bool enabled, bool hot, int state)
{
    const CRect square = CentredSquare(r, S());
    dc.FillRect(square, enabled && hot ? 0xFCE5CE : enabled ? 0xFFFFFF : 0xFAFAFA);
    flat_painter_detail::Frame(dc, square, Frame(enabled, hot));
    // The full rectangle is passed on, not the square: DrawCheckMark centres the same square
    // itself, so box and mark line up.
    DrawCheckMark(dc, r, enabled, hot, state);
}

void CControlPainter::DrawCheckMark(IDeviceContext& dc, const CRect& r, bool enabled, bool hot, int state)
{
    const CRect square = CentredSquare(r, S());
    // State 1 draws the tick, moved slightly left and up from the box's corner, and state 2 a
    // filled inner square. Other values leave the box empty.
    if (state == 1)
        dc.DrawIcon(CPoint{square.left - L(1), square.top + 2 * L(1)}, 35u);
    else if (state == 2)
        dc.FillRect(Shrunk(square, L(3)), Frame(enabled, hot));
}

void CControlPainter::DrawDropButton(IDeviceContext& dc, const CRect& r, bool enabled, bool hot, bool pressed)
{
    // A disabled button gets no accent, even when hot or pressed.
    if (enabled && (hot || pressed))
        dc.FillRect(r, Accent(hot, pressed));
    DrawDropGlyph(dc, r, enabled, hot, pressed);
}

void CControlPainter::DrawOptionButton(IDeviceContext& dc, const CRect& r, bool enabled, bool hot, bool checked)
{
    const CRect circle = CentredSquare(r, 120);
    const std::uint32_t frame = Frame(enabled, hot);
    Circle(dc, circle, enabled && hot ? 0xFCE5CE : !enabled ? 0xFAFAFA : 0xFFFFFF, &frame);
    // The dot goes over the filled circle, set in by L(2) on each side.
    if (checked)
        Circle(dc, Shrunk(circle, L(2)), enabled && hot ? frame : enabled ? 0x000000 : 0xFFFFFF, nullptr);
}

// The enabled flag is unnamed in all four arrow methods because Arrow has no disabled look.
void CControlPainter::DrawDownArrow(IDeviceContext& dc, const CRect& r, bool, bool hot, bool pressed)
{
    Arrow(dc, r, hot, pressed, 25);
}

void CControlPainter::DrawUpArrow(IDeviceContext& dc, const CRect& r, bool, bool hot, bool pressed)
{
    Arrow(dc, r, hot, pressed, 28);
}

void CControlPainter::DrawLeftArrow(IDeviceContext& dc, const CRect& r, bool, bool hot, bool pressed)
{
    Arrow(dc, r, hot, pressed, 26);
}

void CControlPainter::DrawRightArrow(IDeviceContext& dc, const CRect& r, bool, bool hot, bool pressed)
{
    Arrow(dc, r, hot, pressed, 27);
}

void CControlPainter::DrawScrollTrack(IDeviceContext& dc, const CRect& r) { dc.FillRect(r, 0xF0F0F0); }

void CControlPainter::DrawScrollThumb(IDeviceContext& dc, const CRect& r, bool enabled, bool hot, bool pressed)
{
    dc.FillRect(r, Thumb(enabled, hot, pressed));
}

void CControlPainter::DrawTabBaseline(IDeviceContext& dc, const CRect& r, int gapLeft, int gapRight)
{
    constexpr std::uint32_t grey = 0xA5A3A1;
    // Equal gap edges mean no gap and one unbroken line. Otherwise, with r from 0 to 1000 and a
    // gap from 200 to 400, the top line runs 0 to 200 and 400 to 1000, with uprights at 200 and
    // 400. The gap edges are in the same coordinates as r, not offsets from its left.
    if (gapLeft == gapRight) {
        dc.DrawLine({r.left, r.top}, {r.right, r.top}, L(1), grey, 0);
        return;
    }
    dc.DrawLine({r.left, r.top}, {gapLeft, r.top}, L(1), grey, 0);
    dc.DrawLine({gapLeft, r.top}, {gapLeft, r.bottom}, L(1), grey, 0);
    dc.DrawLine({gapRight, r.top}, {gapRight, r.bottom}, L(1), grey, 0);
    dc.DrawLine({gapRight, r.top}, {r.right, r.top}, L(1), grey, 0);
}

void CControlPainter::DrawTab(IDeviceContext& dc, const CRect& r, const CTabItemState& s)
{
    std::uint32_t colour;
    // An own colour hides the hot, selected and marked shades, which leaves the frame below as the
    // only sign of selection.
    if (s.mask & 1)
        colour = s.backColour;
    else if (s.selected)
        colour = s.hot ? 0xA6A6A6 : 0xCDCDCD;
    else
        colour = s.hot ? 0xBF6408 : s.marked ? 0xE1E1E1 : 0xF0F0F0;
    dc.FillRect(r, colour);
    if (s.selected)
        flat_painter_detail::Frame(dc, r, s.hot ? 0xBF6408 : 0xA5A3A1);
}

void CControlPainter::DrawSplitterBar(IDeviceContext& dc, const CRect& r, bool enabled, bool hot, bool pressed)
{
    dc.FillRectDarkUpwardDiagonal(r, Thumb(enabled, hot, pressed));
    // Passing true for active gives the accent frame even to a disabled bar.
    if (hot)
        flat_painter_detail::Frame(dc, r, Frame(enabled, true));
}

void CControlPainter::DrawEditBackgroundColor(IDeviceContext& dc, const CRect& r, bool enabled, bool readOnly,
                                              std::uint32_t colour)
{
    // The own colour applies to an editable field only; disabled and read-only fields fall back to
    // the plain shades.
    if (enabled && !readOnly)
        dc.FillRect(r, colour);
    else
        DrawEditBackground(dc, r, enabled, readOnly);
}

// The plain backgrounds are opaque; an own colour may carry a transparency
// byte.
bool CControlPainter::EditBackgroundIsOpaque(bool enabled, bool readOnly, std::uint32_t colour)
{
    // Mirrors the choice in DrawEditBackgroundColor, so the two must change together. The colour
    // 0x32FCE5CE gives false for an editable field but true for a read-only one, where it is not
    // used.
    return !(enabled && !readOnly) || (colour >> 24) == 0;
}

} // namespace ZivazOda
