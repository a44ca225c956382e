/*
 * Lays a label's rich text out afresh whenever it paints, to the current client rectangle and the
 * model's word-wrap setting, so no layout is kept between paints and a change event needs only a
 * repaint.
 */
#include "controls/RichTextLabel.h"

#include "drawing/RichText.h"
#include "model/Book.h"
#include "model/RichText.h"
#include "model/vba/BarControls.h"
#include "model/vba/ListEvents.h"

namespace VirtualControls {

CRichTextLabel::CRichTextLabel(Spreadsheet::Vba::Controls::RichTextLabel* model) : CControlVba(model), m_label(model)
{
}

CRichTextLabel::~CRichTextLabel() = default;

void CRichTextLabel::Paint(DrawingLib::IDeviceContext& dc)
{
    // A label without a model or without text paints nothing.
    if (!m_label || !m_label->Text())
        return;
    const CRect client = GetClientRect();
    TextDrawingUtils::CTextFormat format(m_label->GetBook(), client);
    format.wordWrap = m_label->WordWrap();
    TextDrawingUtils::CRichTextLayout layout;
    layout.Layout(dc, format, *m_label->Text());
    layout.Draw({0, 0}, &client, dc);
}

void CRichTextLabel::OnEventFired(const EventService::CEvent& event)
{
    CControlVba::OnEventFired(event);
    if (event.GetId() == Spreadsheet::Vba::EventTypes::RichTextLabel_Changed)
        Invalidate();
}

} // namespace VirtualControls
