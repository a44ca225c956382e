/*
 * Turns a form model into a painted, clickable control by stacking templates, each deriving from
 * its parameter T. Layout is done ahead of painting: attaching, resizing and caption changes fill
 * the cached text and rectangles, and Paint only draws them. Input and event handlers call T's
 * version first, then add their own reaction. The caption layer must lie beneath the button and
 * glyph layers, since their Paint ends in its DrawCaption, and virtual hooks let outer layers
 * change what the inner ones measure and draw.
 */
#pragma once
// Template layers that each add one concern to a model-bound control:
// CCaptionPainter lays out and draws the caption (picture and text),
// CControlWithAlignment reads the text alignment from the model, CButton
// adds push-button behaviour and painting, CCheckbox and COptionButton
// draw their glyph beside the caption. The state that matters lives in
// the model; the layers react to its events.

#include "controls/ControlPainter.h"
#include "controls/ControlVba.h"
#include "drawing/CellText.h"
#include "drawing/DeviceContext.h"
#include "drawing/Image.h"
#include "foundation/SharedPtr.h"
#include "model/ShapeStyle.h"
#include "model/vba/Control.h"
#include "model/vba/ControlData.h"
#include "model/vba/ControlParts.h"
#include "model/vba/VbaEvents.h"

#include <cstdint>
#include <string>

namespace VirtualControls {

namespace caption_detail {

// The picture position that puts the picture above a centred caption.
inline constexpr std::uint32_t kPictureAbove = 0x00070001;

// The caption laid out with the model's font in the rectangle, measured on
// the screen; the text rectangle is the union of its runs.
CRect MeasureCaption(const Spreadsheet::Vba::Control& control, const std::u16string& caption, const CRect& client,
                     bool wordWrap, int horizontal, int vertical, TextDrawingUtils::CText& text);
// The model's ForeColor, or the grey of disabled text.
std::uint32_t CaptionColour(const Spreadsheet::Vba::Control& control, bool enabled);
// The result is null when the model has no picture or no context could be created, so callers must
// test it.
Spreadsheet::SharedPtr<DrawingLib::Image::CContext> LoadCaptionPicture(const Spreadsheet::Vba::Control& control);
// The picture's rectangle above a caption whose text rectangle is given.
CRect PictureAbove(const CRect& client, const CRect& textRect, int modelHeight, const DrawingLib::Image::CContext& picture);
bool InRect(const CRect& r, CPoint p);

} // namespace caption_detail

// Caches the laid-out caption and picture. What it caches goes stale when the text, font, size or
// enabled state changes, which is why the handlers below rebuild it.
template <class T>
class CCaptionPainter : public T {
public:
    // The same model pointer is passed down through all layers, and each one casts it to the part
    // it needs. A model lacking that part gives null, which later code tests for. The casts need M
    // to be a complete type where a control is constructed.
    template <class M>
    explicit CCaptionPainter(M* model)
        : T(model), m_control(dynamic_cast<Spreadsheet::Vba::Control*>(model)),
          m_caption(dynamic_cast<Spreadsheet::Vba::Controls::ControlWithCaption*>(model))
    {
    }

    virtual bool WordWrap() { return true; }
    // The alignment codes are 1 for left, 2 for centre and 3 for right, so a plain caption is
    // centred.
    virtual int HorizontalAlignment() { return 2; }
    virtual int VerticalAlignment() { return 2; }
    virtual void GetTextRect(CRect& rect) { rect = this->GetClientRect(); }
    virtual void Relayout()
    {
        LayoutCaption();
        this->Invalidate();
    }
    virtual std::uint32_t PicturePosition() { return caption_detail::kPictureAbove; }

    // The text must be measured before the picture is placed, because PictureAbove needs the
    // text's height. With another picture position the picture rectangle stays the whole client
    // area.
    void LayoutCaption()
    {
        m_textRect = m_pictureRect = this->GetClientRect();
        BuildCaption();
        if (m_picture && PicturePosition() == caption_detail::kPictureAbove)
            m_pictureRect = caption_detail::PictureAbove(this->GetClientRect(), m_textRect, this->GetHeight(), *m_picture);
    }

    void BuildCaption()
    {
        // Clearing comes before the early return, so that an emptied caption leaves neither old
        // lines to draw nor an old height to push the picture up.
        m_text.Clear();
        m_textRect = {};
        if (!m_control || !m_caption || m_caption->Caption().empty())
            return;
        m_textRect = caption_detail::MeasureCaption(*m_control, m_caption->Caption(), this->GetClientRect(), WordWrap(),
                                                    HorizontalAlignment(), VerticalAlignment(), m_text);
        // The colour is stored in the laid-out text rather than chosen while painting, so a change
        // of enabled state has to pass through here again.
        m_text.SetColour(caption_detail::CaptionColour(*m_control, this->IsEnabled()));
    }

    // Controls call it at the end of their own painting.
    void DrawCaption(DrawingLib::IDeviceContext& dc)
    {
        if (!m_caption || !m_control)
            return;
        if (m_picture)
            DrawingLib::Image::CPainter::Instance().Paint(dc, m_picture.Get(), m_pictureRect);
        // The text is drawn after the picture and so lies on top where they overlap. GetTextRect
        // is asked at paint time, which lets the glyph layers shift the text to the right.
        if (!m_text.Lines().empty()) {
            CRect at;
            GetTextRect(at);
            TextDrawingUtils::DrawText(m_text, dc, at, 1.0);
        }
    }

    // A new colour leaves the measurements valid, so the existing text is recoloured without a new
    // layout. While the control is disabled, CaptionColour still yields grey, whatever the new
    // ForeColor.
    void OnEventFired(const EventService::CEvent& event) override
    {
        T::OnEventFired(event);
        namespace Types = Spreadsheet::Vba::EventTypes;
        const EventService::EventId id = event.GetId();
        if (id == Types::Control_CaptionChanged)
            Relayout();
        else if (id == Types::Control_FontChanged)
            BuildCaption();
        else if (id == Types::Control_ForeColorChanged && m_control && !m_text.Lines().empty())
            m_text.SetColour(caption_detail::CaptionColour(*m_control, this->IsEnabled()));
    }

    void OnAttach() override
    {
        T::OnAttach();
        // The picture has to be loaded before the layout, which reads its height.
        if (m_control)
            m_picture = caption_detail::LoadCaptionPicture(*m_control);
        LayoutCaption();
    }
    void OnEnabledChanged() override
    {
        T::OnEnabledChanged();
        BuildCaption();
    }
    void OnSizeChanged() override
    {
        T::OnSizeChanged();
        LayoutCaption();
    }

    const CRect& TextRect() const { return m_textRect; }
    const CRect& PictureRect() const { return m_pictureRect; }
    const TextDrawingUtils::CText& CaptionText() const { return m_text; }

protected:
    Spreadsheet::Vba::Control* ControlPart() const { return m_control; }

private:
    // These two are views of the same model object, null where it lacks the part. They are plain
    // pointers and own nothing.
    Spreadsheet::Vba::Control* m_control;
    Spreadsheet::Vba::Controls::ControlWithCaption* m_caption;
    Spreadsheet::SharedPtr<DrawingLib::Image::CContext> m_picture;
    CRect m_pictureRect;
    TextDrawingUtils::CText m_text;
    CRect m_textRect;
};

// Overrides the caption layer's centred default, so it must wrap CCaptionPainter and not the other
// way round. BuildCaption then picks up the model's alignment through the virtual call.
template <class T>
class CControlWithAlignment : public T {
public:
    template <class M>
    explicit CControlWithAlignment(M* model)
        : T(model), m_alignment(dynamic_cast<Spreadsheet::Vba::Controls::ControlWithAlignment*>(model))
    {
    }

    // Low three bits of the model's alignment: 2 centre, 4 right, else left.
    virtual int HorizontalAlignment()
    {
        if (!m_alignment)
            return 1;
        // Higher bits are ignored: 10 & 7 is 2, which gives centre, while 6 matches no case and
        // falls back to left.
        switch (m_alignment->TextAlign() & 7) {
        case 2: return 2;
        case 4: return 3;
        default: return 1;
        }
    }

private:
    Spreadsheet::Vba::Controls::ControlWithAlignment* m_alignment;
};

// Handles two kinds of button. A momentary one keeps its pressed state in m_pressed between mouse
// down and up; a toggle keeps it in the model's Pushed, which outlasts the click.
template <class T>
class CButton : public T {
public:
    static constexpr unsigned kEnter = 13;
    static constexpr unsigned kSpace = 32;

    template <class M>
    explicit CButton(M* model) : T(model), m_button(dynamic_cast<Spreadsheet::Vba::Controls::CButtonImpl*>(model))
    {
    }

    // The face and hit rectangles are separate hooks, so a derived control can draw a smaller face
    // without shrinking the area that accepts clicks.
    virtual void GetFaceRect(CRect& rect) { rect = this->GetClientRect(); }
    virtual void GetHitRect(CRect& rect) { rect = this->GetClientRect(); }
    virtual bool IsPressed() { return m_pressed || (m_button && m_button->Toggle() && m_button->Pushed()); }
    virtual void AdjustPaintState(DrawingLib::CControlPainter::CState& /*state*/) {}
    virtual void OnPressedChanged() { this->Invalidate(); }

    bool WantsReturn() override { return true; }

    void OnEventFired(const EventService::CEvent& event) override
    {
        T::OnEventFired(event);
        namespace Types = Spreadsheet::Vba::EventTypes;
        const EventService::EventId id = event.GetId();
        if (id == Types::Button_PushedChanged || id == Types::Button_ToggleChanged)
            this->Invalidate();
    }

    // The face's colours and state as the painter sees them.
    DrawingLib::CControlPainter::CState PaintState(Spreadsheet::Vba::ControlData* model)
    {
        // The model must not be null. Mask bits 1, 4 and 8 mark the back colour, border colour and
        // border style as given; a field is filled together with its bit, and only if the model
        // has that property set.
        DrawingLib::CControlPainter::CState state;
        const std::uint32_t set = model->SetMask();
        if (set & Spreadsheet::Vba::SetMask_BackColor) {
            state.backColour = model->BackColor();
            state.mask |= 1;
        }
        if (set & Spreadsheet::Vba::SetMask_BorderColor) {
            state.borderColour = model->BorderColor();
            state.mask |= 4;
        }
        // A pushed toggle takes border style 1 even when the model sets its own style.
        if (m_button && m_button->Toggle() && m_button->Pushed()) {
            state.borderStyle = 1;
            state.mask |= 8;
        } else if (set & Spreadsheet::Vba::SetMask_BorderStyle) {
            state.borderStyle = model->BorderStyle();
            state.mask |= 8;
        }
        state.enabled = this->IsEnabled();
        state.hot = this->IsHovered();
        state.pressed = IsPressed();
        // Runs last, so that an override sees the finished state and has the final word.
        AdjustPaintState(state);
        return state;
    }

    void Paint(DrawingLib::IDeviceContext& dc) override
    {
        Spreadsheet::Vba::ControlData* model = this->Model();
        if (!model)
            return;
        CRect face;
        GetFaceRect(face);
        DrawingLib::CControlPainter::Instance().DrawButton(dc, face, PaintState(model));
        // The focus frame is inset by 40 on each side. As y grows upwards, top is lowered and
        // bottom raised: a face from 0 to -800 gets a frame from -40 to -760.
        if (this->IsFocused())
            dc.DrawFocusRect({face.left + 40, face.top - 40, face.right - 40, face.bottom + 40},
                             model->BorderColor() != 0 ? 0xFFFFFF : 0);
        this->DrawCaption(dc);
    }

    void OnLButtonDown(CPoint point) override
    {
        T::OnLButtonDown(point);
        // Form buttons take the focus when clicked.
        this->RequestFocus();
        // Toggles skip this and change on release. The test of m_pressed keeps a second
        // button-down from announcing the same press twice.
        if (!(m_button && m_button->Toggle()) && !m_pressed) {
            m_pressed = true;
            OnPressedChanged();
        }
        this->SetCapture(true);
    }

    void OnLButtonUp(CPoint point) override
    {
        T::OnLButtonUp(point);
        if (m_button && m_button->Toggle()) {
            m_button->SetPushed(!m_button->Pushed());
        } else if (m_pressed) {
            m_pressed = false;
            OnPressedChanged();
        }
        this->SetCapture(false);
        CRect hit;
        GetHitRect(hit);
        // By now the press and the capture have been given up, so code run by the click finds the
        // button released. Releasing outside the hit rectangle gives no click.
        if (caption_detail::InRect(hit, point))
            Click();
    }

    void OnKeyDown(unsigned key, unsigned repeat, unsigned flags) override
    {
        T::OnKeyDown(key, repeat, flags);
        // Enter clicks on key down and leaves a toggle's state alone, whereas space acts on key up
        // and flips it.
        if (key == kEnter)
            Click();
    }

    void OnKeyUp(unsigned key, unsigned repeat, unsigned flags) override
    {
        T::OnKeyUp(key, repeat, flags);
        if (key != kSpace)
            return;
        // The flip comes before the click, as with the mouse, so a click handler reads the new
        // state.
        if (m_button && m_button->Toggle())
            m_button->SetPushed(!m_button->Pushed());
        Click();
    }

    // Unlike IsPressed, this does not count a toggle that is merely pushed in.
    bool IsHeld() const { return m_pressed; }

protected:
    void Click()
    {
        if (m_button)
            m_button->OnClick();
    }

private:
    Spreadsheet::Vba::Controls::CButtonImpl* m_button;
    bool m_pressed = false;
};

// Replaces the button's Paint, so no face is drawn, but keeps its mouse and key handling. A
// derived class supplies the state through IsChecked.
template <class T>
class CCheckbox : public T {
public:
    using T::T;

    virtual std::uint8_t IsChecked() { return 0; }

    bool IsTransparent() override { return true; }
    void GetTextRect(CRect& rect) override
    {
        rect = this->GetClientRect();
        // The text starts after the glyph and a gap of 40: with a glyph size of 200, it begins 240
        // from the left edge.
        rect.left += Spreadsheet::Defaults::SmallControlSize() + 40;
    }
    void Paint(DrawingLib::IDeviceContext& dc) override
    {
        CRect glyph = this->GetClientRect();
        glyph.right = glyph.left + Spreadsheet::Defaults::SmallControlSize();
        DrawingLib::CControlPainter::Instance().DrawCheckBox(dc, glyph, this->IsEnabled(), this->IsHovered(),
                                                             IsChecked());
        if (this->IsFocused())
            dc.DrawFocusRect(this->GetClientRect(), 0);
        this->DrawCaption(dc);
    }
};

// Works like the check box, but its glyph has just two states and its focus frame follows the text
// instead of the whole control.
template <class T>
class COptionButton : public T {
public:
    using T::T;

    virtual std::uint8_t IsChecked() { return 0; }

    // Always left, whatever the model says.
    int HorizontalAlignment() override { return 1; }
    bool IsTransparent() override { return true; }
    void GetTextRect(CRect& rect) override
    {
        rect = this->GetClientRect();
        rect.left += Spreadsheet::Defaults::SmallControlSize() + 40;
    }
    void Paint(DrawingLib::IDeviceContext& dc) override
    {
        CRect glyph = this->GetClientRect();
        glyph.right = glyph.left + Spreadsheet::Defaults::SmallControlSize();
        DrawingLib::CControlPainter::Instance().DrawOptionButton(dc, glyph, this->IsEnabled(), this->IsHovered(),
                                                                 IsChecked() != 0);
        if (this->IsFocused()) {
            CRect focus;
            GetTextRect(focus);
            // The right edge must be computed before the left one moves. With text starting at 240
            // and 600 wide, right is 840, and widening by 80 on both sides gives a frame from 160
            // to 920.
            focus.right = focus.left + (this->TextRect().right - this->TextRect().left);
            focus.left -= 80;
            focus.right += 80;
            dc.DrawFocusRect(focus, 0);
        }
        this->DrawCaption(dc);
    }
};

} // namespace VirtualControls
