#pragma once
// The group box: a thin border whose top edge is broken by the caption.
// One template serves the sheet's group box (caption from the shape's rich
// text) and the user form's frame (caption string, child controls). The
// frame itself never takes the mouse: what lies inside it or under it does.

#include "controls/ControlVba.h"
#include "controls/MeasureContext.h"
#include "drawing/DeviceContext.h"
#include "model/ShapeStyle.h"
#include "model/vba/ControlData.h"
#include "model/vba/ControlParts.h"

#include <cstdint>

namespace VirtualControls {

namespace frame_detail {

inline constexpr int kCaptionIndent = 200;
inline constexpr int kCaptionMargin = 60;
inline constexpr std::uint32_t kDefaultBorderColour = 0xA5A3A1;
inline constexpr std::uint8_t kSingleBorder = 1;
inline constexpr std::uint32_t kCaptionAtBottom = 4;

// 2 centre, 4 right, anything else left.
inline int AlignmentOf(std::uint32_t value)
{
    switch (value) {
    case 2: return 2;
    case 4: return 3;
    default: return 1;
    }
}

// The border around r with its top broken between boxLeft and boxRight;
// nothing unless the border is single.
void PaintFrame(DrawingLib::IDeviceContext& dc, const Spreadsheet::Vba::ControlData& model, CRect r, int captionHeight,
                int boxLeft, int boxRight);

} // namespace frame_detail

template <class T, class U>
class CFrame : public T {
public:
    template <class M>
    explicit CFrame(M* model) : T(model), m_frame(model)
    {
    }

    U* FrameModel() const { return m_frame; }

    CPoint GetClientOffset() override { return m_childOffset; }
    bool IsTransparent() override { return true; }
    bool AcceptsMouse() override { return false; }

    int HorizontalAlignment() override
    {
        if constexpr (requires(U& u) { u.TextAlign(); })
            return m_frame ? frame_detail::AlignmentOf(static_cast<std::uint32_t>(m_frame->TextAlign()) & 0xFF) : 1;
        else
            return 1;
    }
    int VerticalAlignment() override
    {
        return CaptionPlacement() == frame_detail::kCaptionAtBottom ? 3 : 1;
    }

    void GetTextRect(CRect& rect) override
    {
        rect = this->GetClientRect();
        const int horizontal = HorizontalAlignment();
        if (horizontal == 1)
            rect.left += frame_detail::kCaptionIndent;
        else if (horizontal == 3)
            rect.right -= frame_detail::kCaptionIndent;
        rect.left += frame_detail::kCaptionMargin;
        rect.right -= frame_detail::kCaptionMargin;
    }

    void Paint(DrawingLib::IDeviceContext& dc) override { PaintFrame(dc); }

protected:
    // Where the caption sits on a form frame: 1 at the top, 4 at the bottom.
    virtual std::uint32_t CaptionPlacement() { return 1; }

    void PaintFrame(DrawingLib::IDeviceContext& dc)
    {
        Spreadsheet::Vba::ControlData* model = this->Model();
        if (!model)
            return;
        CRect r = this->GetClientRect();
        if (model->SetMask() & Spreadsheet::Vba::SetMask_BackColor)
            dc.FillRect(r, model->BackColor());
        CRect captionRect;
        GetTextRect(captionRect);
        int width = 0;
        int height = 0;
        bool hasCaption = true;
        if constexpr (requires(T& t) { t.LaidOutText(); }) {
            const CSize extent = this->LaidOutText().GetExtent();
            width = extent.cx;
            height = extent.cy;
        } else {
            const CRect& text = this->TextRect();
            hasCaption = !this->CaptionText().Lines().empty();
            width = text.right - text.left;
            height = text.top - text.bottom;
        }
        this->DrawCaption(dc);
        const int boxLeft = captionRect.left;
        const int boxRight = hasCaption ? boxLeft + width + 2 * frame_detail::kCaptionMargin : boxLeft;
        frame_detail::PaintFrame(dc, *model, r, height, boxLeft, boxRight);
    }

    void SetChildOffset(CPoint offset) { m_childOffset = offset; }

private:
    U* m_frame;
    CPoint m_childOffset{0, 0};
};

} // namespace VirtualControls
