/*
 * Lays out a fixed palette of colour swatches, paints it and turns a click into a new colour on
 * the model. The swatches are built when the control is attached and again when the model's second
 * colour changes; painting and hit testing both work from that one list. Mouse moves keep a
 * pointer to the swatch under the pointer, which is valid only until the next build. The spacing
 * in Paint repeats the arithmetic of BuildSwatches, so the two must be changed together.
 */
#include "controls/ColorPicker.h"

#include "controls/ControlPainter.h"
#include "drawing/DeviceContext.h"
#include "drawing/ModelColour.h"
#include "drawing/TextFont.h"
#include "foundation/Units.h"
#include "model/ShapeStyle.h"
#include "model/vba/BarControls.h"
#include "model/vba/ListEvents.h"

namespace VirtualControls {
namespace color_picker_detail {

// Shades of each theme column, from the top row down.
constexpr double kTints[4][6] = {
    {0, -0.0499893185216834, -0.1499984740745262, -0.249977111117893, -0.3499862666707358, -0.499984740745262},
    {0, 0.499984740745262, 0.3499862666707358, 0.249977111117893, 0.1499984740745262, -0.0499893185216834},
    {0, -0.0999786370433668, -0.249977111117893, -0.499984740745262, -0.749992370372631, -0.8999908444471572},
    {0, 0.7999816888943144, 0.5999938962981048, 0.3999755851924192, -0.249977111117893, -0.499984740745262},
};

constexpr std::uint32_t kStandard[10] = {0x0000C0, 0x0000FF, 0x00C0FF, 0x00FFFF, 0x50D092,
                                         0x50B000, 0xF0B000, 0xC07000, 0x602000, 0xA03070};

int W() { return Spreadsheet::Defaults::LineWidth(1); }
int S16() { return Spreadsheet::Defaults::SmallControlSize(); }
int C() { return Utils::PixelsToHiEnglishX(12); }

// Y grows upward, so bottom is the smaller bound; points on any of the four edges count as inside.
bool Contains(const CRect& r, CPoint p) { return r.bottom <= p.y && p.y <= r.top && r.left <= p.x && p.x <= r.right; }
CRect Grown(const CRect& r, int by) { return {r.left - by, r.top + by, r.right + by, r.bottom - by}; }

} // namespace color_picker_detail

namespace ColorPicker {

void CControlData::BuildSwatches(const Spreadsheet::Color& automatic)
{
    using namespace color_picker_detail;
    // m_hot points into m_swatches, so it must be dropped before the list is emptied and refilled.
    m_hot = nullptr;
    m_swatches.clear();
    const int w = W(), s16 = S16(), c = C();
    m_swatches.push_back({true, automatic, {40, -40, 40 + s16, -(40 + s16)}});
    const int g = -(w + s16 + 120);
    for (int k = 0; k < 10; ++k) {
        const int left = 40 + k * (c + 40);
        for (int j = 0; j < 6; ++j) {
            // The top row stands 40 apart from the shades below it, and those touch each other.
            // With c = 300, row 0 starts at g, row 1 at g - 340 and row 2 at g - 640.
            const int top = g - (j > 0 ? 40 : 0) - j * c;
            // Columns 0 to 2 each have their own row of tints; columns 3 to 9 share the last one.
            m_swatches.push_back({j == 0, Spreadsheet::Color::FromTheme(std::uint32_t(k), kTints[std::min(k, 3)][j]),
                                  {left, top, left + c, top - c}});
        }
    }
    for (int i = 0; i < 10; ++i) {
        const int left = 40 + i * (c + 40);
        // The theme grid ends at g - 40 - 6 * c, which leaves a gap of 80 + w for the second
        // dividing line.
        const int top = g - 6 * c - w - 120;
        m_swatches.push_back({true, Spreadsheet::Color::FromRgb(kStandard[i]), {left, top, left + c, top - c}});
    }
}

// Touching shades share an edge, and a point on it goes to the upper one because that was added
// first.
const Swatch* CControlData::SwatchAt(CPoint point) const
{
    for (const Swatch& swatch : m_swatches)
        if (color_picker_detail::Contains(swatch.rect, point))
            return &swatch;
    return nullptr;
}

void CControlData::SetHot(const Swatch* hot)
{
    if (hot == m_hot)
        return;
    m_hot = hot;
    OnHotChanged();
}

} // namespace ColorPicker

CColorPicker::CColorPicker(Spreadsheet::Vba::Controls::ColorPicker* model) : CControlVba(model), m_picker(model) {}

CColorPicker::~CColorPicker() = default;

void CColorPicker::OnAttach()
{
    CControlVba::OnAttach();
    BuildSwatches(m_picker ? m_picker->SecondColour() : Spreadsheet::Color{});
}

void CColorPicker::OnEventFired(const EventService::CEvent& event)
{
    CControlVba::OnEventFired(event);
    namespace Types = Spreadsheet::Vba::EventTypes;
    const EventService::EventId id = event.GetId();
    if (id == Types::ColorPicker_SecondColorChanged && m_picker) {
        // The second colour is stored in the automatic swatch, so the list has to be rebuilt; the
        // other changes need only a repaint.
        BuildSwatches(m_picker->SecondColour());
        Invalidate();
    } else if (id == Types::ColorPicker_ColorChanged || id == Types::ColorPicker_TextChanged) {
        Invalidate();
    }
}

void CColorPicker::Invalidate()
{
    CControlVba::Invalidate();
    // Once the pointer has left, no swatch may stay highlighted.
    if (!IsHovered() && Hot())
        SetHot(nullptr);
}

void CColorPicker::Paint(DrawingLib::IDeviceContext& dc)
{
    using namespace color_picker_detail;
    if (!m_picker)
        return;
    const int w = W(), s16 = S16(), c = C();
    dc.FillRect(GetClientRect(), 0xFAFAFA);
    if (const Spreadsheet::Book* book = m_picker->GetBook()) {
        for (const ColorPicker::Swatch& swatch : Swatches()) {
            if (!(swatch.colour == Spreadsheet::Color{}))
                dc.FillRect(swatch.rect, DrawingLib::ResolveModelColour(*book, swatch.colour));
            // The hot swatch is recognised by its address, hence the loop by reference. Its
            // highlight frame, drawn after the loop, covers the same ring of width w around the
            // swatch.
            if (swatch.framed && &swatch != Hot())
                dc.FrameRect(Grown(swatch.rect, w), w, 0xDDDCDA);
        }
    }
    if (Hot())
        dc.FrameRect(Grown(Hot()->rect, w), w, 0xBF6408);
    const int right = GetWidth() - 40;
    const int first = -(s16 + 80);
    dc.DrawLine({40, first}, {right, first}, w, 0xDDDCDA, 0);
    const int second = first - 6 * c - w - 120;
    dc.DrawLine({40, second}, {right, second}, w, 0xDDDCDA, 0);
    // The caption starts 40 to the right of the automatic swatch, so nothing is drawn until the
    // swatches have been built.
    if (!m_picker->Text().empty() && !Swatches().empty()) {
        TextDrawingUtils::CTextFont font(true);
        font.SetFont(m_picker->GetFont());
        font.DrawInRect(dc, {Swatches()[0].rect.right + 40, 0, GetWidth(), -(s16 + 80)}, m_picker->Text(), 1, 2);
    }
    DrawingLib::CControlPainter::Instance().DrawBorder(dc, GetClientRect(), true, false, IsHovered(), GetBorderStyle());
}

void CColorPicker::OnLButtonDown(CPoint point)
{
    CControlVba::OnLButtonDown(point);
    SetCapture(true);
}

void CColorPicker::OnLButtonUp(CPoint point)
{
    SetCapture(false);
    CControlVba::OnLButtonUp(point);
    // The swatch under the release point counts, not the one pressed. Releasing outside every
    // swatch, or on the colour already set, leaves the model alone.
    const ColorPicker::Swatch* swatch = SwatchAt(point);
    if (swatch && m_picker && !(swatch->colour == m_picker->Colour()))
        m_picker->SetColour(swatch->colour);
}

void CColorPicker::OnMouseMove(CPoint point) { SetHot(SwatchAt(point)); }

} // namespace VirtualControls
