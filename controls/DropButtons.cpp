#include "controls/DropButtons.h"

#include "controls/ControlPainter.h"
#include "controls/MeasureContext.h"
#include "drawing/TextFont.h"
#include "model/ShapeStyle.h"

namespace VirtualControls {

CComboBox::CComboBox(Spreadsheet::Vba::ControlData* model) : CControlWithDropButton<CControlVba>(model)
{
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

} // namespace VirtualControls
