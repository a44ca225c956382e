/*
 * Holds the parts of caption handling that do not depend on the layer's template type: measuring
 * text, choosing its colour, loading the picture and placing it. The caption layer calls these and
 * keeps the results for painting.
 */
#include "controls/CaptionMixins.h"

#include "controls/MeasureContext.h"
#include "drawing/TextFont.h"
#include "foundation/Units.h"
#include "model/vba/Font.h"
#include "platform/SystemColors.h"

namespace VirtualControls::caption_detail {

CRect MeasureCaption(const Spreadsheet::Vba::Control& control, const std::u16string& caption, const CRect& client,
                     bool wordWrap, int horizontal, int vertical, TextDrawingUtils::CText& text)
{
    TextDrawingUtils::CTextFont font(true);
    font.SetWordWrap(wordWrap);
    font.SetFont(control.GetFont());
    MeasureOnScreen([&](DrawingLib::IDeviceContext& dc) {
        font.LayoutIntoText(dc, client, caption, horizontal, vertical, text);
    });
    return text.GetBounds();
}

std::uint32_t CaptionColour(const Spreadsheet::Vba::Control& control, bool enabled)
{
    return enabled ? control.ForeColor() : Platform::GetSystemColor(Platform::kColorGrayText);
}

Spreadsheet::SharedPtr<DrawingLib::Image::CContext> LoadCaptionPicture(const Spreadsheet::Vba::Control& control)
{
    if (control.Picture().empty())
        return {};
    Spreadsheet::SharedPtr<DrawingLib::Image::CContext> picture =
        DrawingLib::Image::CPainter::Instance().CreateContext(control.Picture());
    if (picture)
        picture->alignment = 2; // centred in its rectangle
    return picture;
}

CRect PictureAbove(const CRect& client, const CRect& textRect, int modelHeight, const DrawingLib::Image::CContext& picture)
{
    // Y grows upwards, so a height is top minus bottom. With a model height of 1000, text 300 high
    // and a picture 200 high, extra is 340, top is -(460 / 2) = -230 and bottom is -430. Without
    // text the gap of 40 goes too, and the picture is centred alone.
    const int textHeight = textRect.top - textRect.bottom;
    const int extra = textHeight != 0 ? textHeight + 40 : 0;
    const int pictureHeight = Utils::PixelsToHiEnglishY(picture.GetHeight());
    CRect r = client;
    r.top = -((modelHeight - extra - pictureHeight) / 2);
    r.bottom = r.top - pictureHeight;
    return r;
}

// Points on all four edges count as inside.
bool InRect(const CRect& r, CPoint p) { return r.bottom <= p.y && p.y <= r.top && r.left <= p.x && p.x <= r.right; }

} // namespace VirtualControls::caption_detail
