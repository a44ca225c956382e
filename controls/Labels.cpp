/*
 * Draws the small text and picture controls and turns presses on some of them into clicks on their
 * models. Labels and links leave the text to the shared caption painter. An image makes its
 * picture once, on attach, and only draws it afterwards. The image button splits its client area
 * into an icon and a caption rectangle on attach and on a size change, and painting relies on
 * those stored rectangles. Heights run upwards, so top is the larger value and moving down
 * subtracts.
 */
#include "controls/Labels.h"

#include "controls/MeasureContext.h"
#include "drawing/TextFont.h"
#include "foundation/Units.h"
#include "model/ControlShapes.h"
#include "model/vba/BarControls.h"
#include "model/vba/OtherControls.h"

#include <algorithm>

namespace VirtualControls {
namespace labels_detail {

bool ValidImage(std::uint32_t id) { return id != Utils::Invalid<std::uint32_t>; }

// An icon's side in units, or 0 without an icon.
int ImageSide(std::uint32_t id)
{
    if (!ValidImage(id))
        return 0;
    return Utils::PixelsToHiEnglishY(DrawingLib::GetImageSizeById(id));
}

} // namespace labels_detail

// ---- Label ----------------------------------------------------------------------

CLabel::CLabel(Spreadsheet::Vba::ControlData* model) : CControlWithAlignment<CCaptionPainter<CControlVba>>(model) {}

CLabel::~CLabel() = default;

void CLabel::Paint(DrawingLib::IDeviceContext& dc)
{
    if (Spreadsheet::Vba::ControlData* model = Model(); model && (model->SetMask() & Spreadsheet::Vba::SetMask_BackColor))
        dc.FillRect(GetClientRect(), model->BackColor());
    DrawCaption(dc);
}

bool CLabel::WordWrap() { return Model() ? Model()->WordWrap() : true; }

void CLabel::GetTextRect(CRect& rect)
{
    rect = GetClientRect();
    rect.left += 40;
    rect.right -= 40;
}

// ---- Hyperlink ------------------------------------------------------------------

CHyperlink::CHyperlink(Spreadsheet::Vba::Controls::Hyperlink* model) : CLabel(model), m_link(model) {}

CHyperlink::~CHyperlink() = default;

// Skips the label's fill, so a back colour set in the model does not show behind a link.
void CHyperlink::Paint(DrawingLib::IDeviceContext& dc) { DrawCaption(dc); }

void CHyperlink::OnLButtonDown(CPoint point)
{
    CControl::OnLButtonDown(point);
    m_pressed = true;
    RequestFocus();
    // The capture brings the release here even when the mouse has left the link, so OnLButtonUp
    // can clear the pressed state.
    SetCapture(true);
}

void CHyperlink::OnLButtonUp(CPoint point)
{
    CControl::OnLButtonUp(point);
    m_pressed = false;
    SetCapture(false);
    // Only a release inside the link is a click; dragging out before letting go cancels it. Click
    // comes last, so whatever it sets off finds the capture released and the link no longer
    // pressed.
    if (m_link && caption_detail::InRect(GetClientRect(), point))
        m_link->Click();
}

std::uint32_t CHyperlink::GetCursor(CPoint /*point*/) { return kHandCursor; }

// ---- Image ----------------------------------------------------------------------

CImage::CImage(Spreadsheet::Vba::ControlData* model, Spreadsheet::Vba::Controls::ImageImpl* picture)
    : CControlVba(model), m_part(picture)
{
}

CImage::~CImage() = default;

std::uint8_t CImage::PictureSizeMode() { return m_part ? m_part->SizeMode() : 0; }

void CImage::Paint(DrawingLib::IDeviceContext& dc)
{
    if (m_picture)
        dc.DrawImage(m_picture, GetClientRect());
}

void CImage::OnAttach()
{
    CControlVba::OnAttach();
    // Without picture data m_picture stays null, and Paint then draws nothing.
    if (!m_part || m_part->PictureData().empty())
        return;
    m_picture = DrawingLib::Image::CPainter::Instance().CreateContext(m_part->PictureData());
    if (!m_picture)
        return;
    m_picture->sizeMode = PictureSizeMode();
    // A picture on a sheet shows the part of it its file cut out; a form's
    // image keeps no crop of its own and shows whole.
    if (dynamic_cast<const Spreadsheet::Shapes::Image*>(m_part)) {
        const auto side = [this](unsigned i) { return static_cast<std::int32_t>(m_part->PictureValue(i)); };
        m_picture->crop = {side(0), side(1), side(2), side(3)};
    }
}

CImageVba::CImageVba(Spreadsheet::Vba::Controls::Image* model) : CImage(model, model), m_image(model) {}

void CImageVba::OnLButtonDown(CPoint point)
{
    // Click is raised on the press itself, not on the release as for a hyperlink, so dragging away
    // does not cancel it.
    CImage::OnLButtonDown(point);
    if (m_image)
        m_image->OnClick();
}

// ---- Image button ---------------------------------------------------------------

CImageButton::CImageButton(Spreadsheet::Vba::Controls::ImageButton* model) : Base(model), m_imageButton(model) {}

CImageButton::~CImageButton() = default;

bool CImageButton::HasCaption() const { return m_imageButton && !m_imageButton->Caption().empty(); }

int CImageButton::VerticalAlignment() { return HasCaption() ? 1 : 2; }

void CImageButton::AdjustPaintState(DrawingLib::CControlPainter::CState& state)
{
    if (IsFocused())
        state.hot = true;
}

// An image alone fills the whole rectangle; with a caption it takes the top strip and the text
// goes below it. For r from 1000 down to 0 and an icon side of 333, the icon spans 1000 to 667 and
// the caption 627 to 40, the 40s being the gaps above and below the text.
void CImageButton::LayoutParts(const CRect& r)
{
    const std::uint32_t image = m_imageButton ? m_imageButton->Image() : Utils::Invalid<std::uint32_t>;
    if (!labels_detail::ValidImage(image)) {
        m_imageRect = {};
        m_captionRect = {r.left, r.top - 40, r.right, r.bottom + 40};
    } else if (HasCaption()) {
        const int b = labels_detail::ImageSide(image);
        m_imageRect = {r.left, r.top, r.right, r.top - b};
        m_captionRect = {r.left, r.top - b - 40, r.right, r.bottom + 40};
    } else {
        m_imageRect = r;
        m_captionRect = {};
    }
}

void CImageButton::Paint(DrawingLib::IDeviceContext& dc)
{
    Base::Paint(dc);
    if (!m_imageButton)
        return;
    std::uint32_t image = m_imageButton->Image();
    if (labels_detail::ValidImage(image)) {
        // Without a disabled image, the image itself stands for it.
        if (!IsEnabled() && labels_detail::ValidImage(m_imageButton->ImageDisabled()))
            image = m_imageButton->ImageDisabled();
        DrawingLib::DrawImageById(image, dc, m_imageRect, HasCaption() ? 0x12 : 0x22);
    }
    // Drawn last, so it lies over the main image in the same rectangle.
    if (labels_detail::ValidImage(m_imageButton->ThirdImage()))
        DrawingLib::DrawImageById(m_imageButton->ThirdImage(), dc, m_imageRect, 0x12);
}

void CImageButton::OnAttach()
{
    Base::OnAttach();
    LayoutParts(GetClientRect());
}

void CImageButton::OnSizeChanged()
{
    Base::OnSizeChanged();
    LayoutParts(GetClientRect());
}

// The width is the wider of icon and caption, the height is their sum, and each gets a margin of
// 80. A caption of 500 by 150 with a small icon of 160 gives 500 + 80 = 580 wide and 150 + 40 +
// 160 + 80 = 430 high.
CSize GetNaturalSize(const Spreadsheet::Vba::Controls::ImageButton& model)
{
    const int s16 = Spreadsheet::Defaults::SmallControlSize();
    const std::uint32_t image = model.Image();
    const bool valid = labels_detail::ValidImage(image);
    const bool large = valid && DrawingLib::GetImageSizeById(image) == 32;
    // A 32 pixel image counts as two small sizes plus a line width; any other valid image counts
    // as one small size, whatever its real size.
    const int c = !valid ? 0 : large ? Spreadsheet::Defaults::LineWidth(1) + 2 * s16 : s16;
    int cx = 0, cy = 0;
    if (!model.Caption().empty()) {
        TextDrawingUtils::CTextFont font(true);
        font.SetFont(model.GetFont());
        MeasureOnScreen([&](DrawingLib::IDeviceContext& dc) {
            const CSize extent = font.GetTextExtent(dc, model.Caption());
            cx = extent.cx;
            cy = extent.cy;
        });
        cy += 40;
    }
    return {std::max(cx, c) + 80, cy + c + 80};
}

} // namespace VirtualControls
