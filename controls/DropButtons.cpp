/*
 * Views for three controls that open a drop window: an edit field with a button, a captioned
 * button, and an image button split into a face and an arrow. None opens its window itself: the
 * first two ask through DropDown, the split button fires DropRequestId. The open state comes back
 * as the dropped flag, which painting reads. For the split button LayoutParts has to run before
 * painting and mouse handling, since both work from m_arrow.
 */
#include "controls/DropButtons.h"

#include "controls/ControlPainter.h"
#include "controls/MeasureContext.h"
#include "drawing/TextFont.h"
#include "drawing/ModelColour.h"
#include "model/ShapeStyle.h"
#include "model/vba/BarControls.h"
#include "model/vba/ListEvents.h"

namespace VirtualControls {

CComboBox::CComboBox(Spreadsheet::Vba::ControlData* model) : CControlWithDropButton<CControlVba>(model)
{
    // m_edit stays null for a model without a combo part or an edit part, so later uses test it.
    if (Spreadsheet::Vba::Controls::IComboBoxImpl* combo = ComboPart())
        if (Spreadsheet::Vba::Control* edit = combo->EditPart())
            m_edit = CreateChild(edit);
}

CComboBox::~CComboBox() = default;

void CComboBox::OnEventFired(const EventService::CEvent& event) { CControlVba::OnEventFired(event); }

void CComboBox::Paint(DrawingLib::IDeviceContext& dc)
{
    Spreadsheet::Vba::ControlData* model = Model();
    if (!model)
        return;
    auto& painter = DrawingLib::CControlPainter::Instance();
    const CRect client = GetClientRect();
    const bool enabled = model->Enabled();
    painter.DrawEditBackground(dc, client, enabled, false);
    // Drawn hot whenever the pointer is over the combo box.
    painter.DrawDropButton(dc, GetDropButtonRect(), enabled, IsHovered(), IsDropped());
    painter.DrawBorder(dc, client, enabled, IsFocused(), IsHovered(), model->BorderStyle());
}

void CComboBox::OnLButtonDown(CPoint point)
{
    Spreadsheet::Vba::ControlData* model = Model();
    // The base class would toggle the window here too, but only after RequestFocus. A press on the
    // button of a drop-down list that has an edit child skips that request; presses elsewhere go
    // on to the base class.
    if (model && model->DisplayStyle() == drop_detail::kDropDownList && m_edit &&
        drop_detail::InRect(GetDropButtonRect(), point)) {
        DropDown(!IsDropped());
        return;
    }
    CControlWithDropButton<CControlVba>::OnLButtonDown(point);
}

void CComboBox::SetFocused(bool focused, CControl* other)
{
    CControlWithDropButton<CControlVba>::SetFocused(focused, other);
    // Typing goes to the edit field.
    if (focused && m_edit)
        m_edit->RequestFocus();
}

CDropButton::CDropButton(Spreadsheet::Vba::ControlData* model) : CDropButtonBase(model) {}

CDropButton::~CDropButton() = default;

void CDropButton::Paint(DrawingLib::IDeviceContext& dc)
{
    // The button comes first, so that the glyph is drawn over it.
    CDropButtonBase::Paint(dc);
    if (Spreadsheet::Vba::ControlData* model = Model())
        DrawingLib::CControlPainter::Instance().DrawDropGlyph(dc, GetDropButtonRect(), model->Enabled(),
                                                              IsHovered(), IsDropped());
}

CSize CDropButton::GetDropWindowSize()
{
    Spreadsheet::Vba::ControlData* model = Model();
    if (!model)
        return {0, 0};
    int h = 0;
    TextDrawingUtils::CTextFont font(true);
    const auto* control = Spreadsheet::Cast::To<Spreadsheet::Vba::Control>(model);
    font.SetFont(control ? control->GetFont() : nullptr);
    MeasureOnScreen([&](DrawingLib::IDeviceContext& dc) { h = font.GetTextExtent(dc, u"AA").cy; });
    const auto n = static_cast<int>(drop_detail::RowCount(ComboPart()));
    return {model->Width(), (h * 5 / 4) * n + 4 * Spreadsheet::Defaults::LineWidth(1)};
}

CDropImageButton::CDropImageButton(Spreadsheet::Vba::Controls::DropImageButton* model)
    : CImageButton(model), m_model(model)
{
}

CDropImageButton::~CDropImageButton() = default;

const void* CDropImageButton::Cast(unsigned typeId) const
{
    if (typeId == TypeId())
        return this;
    // The drop state is a second base class with its own address inside the object, so the pointer
    // must be converted before it becomes a void pointer.
    if (typeId == CControlWithDropState::TypeId())
        return static_cast<const CControlWithDropState*>(this);
    return CImageButton::Cast(typeId);
}

void* CDropImageButton::Cast(unsigned typeId)
{
    return const_cast<void*>(static_cast<const CDropImageButton*>(this)->Cast(typeId));
}

void CDropImageButton::LayoutParts(const CRect& r)
{
    const int w = Spreadsheet::Defaults::LineWidth(1);
    const int s16 = Spreadsheet::Defaults::SmallControlSize();
    // The arrow is set first, because the face handed to the base class ends 40 short of it. With
    // y up, a smaller top and a larger bottom shrink a rectangle: for r = {0, 240, 400, 0}, w = 10
    // and s16 = 160 the arrow is {260, 220, 370, 20} and the face {40, 200, 220, 40}.
    m_arrow = {r.right - s16 / 2 - 80 + 2 * w, r.top - 2 * w, r.right - 2 * w - w, r.bottom + 2 * w};
    CImageButton::LayoutParts({r.left + 40, r.top - 40, m_arrow.left - 40, r.bottom + 40});
}

bool CDropImageButton::IsPressed() { return IsDropped() || CImageButton::IsPressed(); }

CRect CDropImageButton::ColourBarRect()
{
    if (!m_model || m_model->Colour().Type == Spreadsheet::Color::Automatic)
        return {};
    CRect image;
    GetImageRect(image);
    // The bar is a strip 40 high inside the foot of the image rectangle: for an image of {40, 200,
    // 220, 40} and a line width of 10 it is {80, 100, 180, 60}.
    const int bottom = image.bottom + 2 * Spreadsheet::Defaults::LineWidth(1);
    return {image.left + 40, bottom + 40, image.right - 40, bottom};
}

void CDropImageButton::Paint(DrawingLib::IDeviceContext& dc)
{
    CImageButton::Paint(dc);
    Spreadsheet::Vba::ControlData* model = Model();
    if (!model)
        return;
    DrawingLib::CControlPainter::CDropButtonState state;
    state.borderColour = model->BorderColor();
    const bool toggled = m_model && m_model->Toggle() && m_model->Pushed();
    // A toggle button that is pushed in shows border style 1, whatever the model asks for.
    state.borderStyle = toggled ? 1 : model->BorderStyle();
    state.mask |= 4 | 8;
    state.enabled = model->Enabled();
    state.hot = IsHovered();
    // IsHeld() and not IsPressed(), which is also true while dropped; the painter gets that state
    // separately.
    state.pressed = IsHeld();
    state.arrowHot = m_hotPart == 2;
    state.dropped = IsDropped();
    state.faceHot = m_hotPart == 1;
    DrawingLib::CControlPainter::Instance().DrawSplitButton(dc, GetClientRect(), m_arrow, state);
    if (!m_model || m_model->Colour().Type == Spreadsheet::Color::Automatic)
        return;
    const CRect bar = ColourBarRect();
    const Spreadsheet::Color& colour = m_model->Colour();
    const Spreadsheet::Book* book = m_model->GetBook();
    // Without a book only an RGB colour is known.
    std::uint32_t rgb = colour.Type == Spreadsheet::Color::Rgb ? colour.Clr & 0xFFFFFF : 0;
    // With a book its answer replaces the fallback, for RGB colours too.
    if (book)
        rgb = DrawingLib::ResolveModelColour(*book, colour);
    dc.FillRect(bar, rgb);
}

void CDropImageButton::OnLButtonDown(CPoint point) { CImageButton::OnLButtonDown(point); }

void CDropImageButton::OnLButtonUp(CPoint point)
{
    CImageButton::OnLButtonUp(point);
    if (drop_detail::InRect(m_arrow, point))
        Sender().FireEvent(Events::Control::CBase(Events::Control::DropRequestId, this));
}

void CDropImageButton::OnMouseMove(CPoint point)
{
    CImageButton::OnMouseMove(point);
    CRect image;
    GetImageRect(image);
    // The image wins where the two rectangles overlap. A repaint is asked for only when the part
    // changes, not on each move.
    const int part = drop_detail::InRect(image, point) ? 1 : drop_detail::InRect(m_arrow, point) ? 2 : 0;
    if (part != m_hotPart) {
        m_hotPart = part;
        Invalidate();
    }
}

void CDropImageButton::Invalidate()
{
    CImageButton::Invalidate();
    // Only leaving the control ends the part's highlight: repaints for
    // other reasons keep it.
    if (!IsHovered())
        m_hotPart = 0;
}

void CDropImageButton::OnEventFired(const EventService::CEvent& event)
{
    CImageButton::OnEventFired(event);
    namespace Types = Spreadsheet::Vba::EventTypes;
    const EventService::EventId id = event.GetId();
    if (id == Types::DropImageButton_ColorChanged) {
        Invalidate();
    } else if (id == Types::DropImageButton_DroppedDownChanged && m_model) {
        // The model leads here: its flag is copied to the view only when the two differ, so a
        // state that already agrees is not announced again. OnDropStateChanged does nothing in
        // this class; the Invalidate call below asks for the repaint.
        if (m_model->DroppedDown() != IsDropped()) {
            SetDropped(m_model->DroppedDown());
            OnDropStateChanged();
        }
        Invalidate();
    }
}

} // namespace VirtualControls
