/*
 * Setters for the shared control parts: each ignores an unchanged value and stores a new one
 * before calling its protected hook, so an override already reads the new state and setting the
 * same value again stays silent.
 */
#include "model/vba/ControlParts.h"

#include "foundation/Object.h"

namespace Spreadsheet::Vba::Controls {

void ControlWithCaption::SetCaption(const std::u16string& caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    OnCaptionChanged();
}

void ControlWithAlignment::SetTextAlign(std::uint8_t textAlign)
{
    if (textAlign == m_textAlign)
        return;
    m_textAlign = textAlign;
    OnAlignmentChanged();
}

void CButtonImpl::SetPushed(bool pushed)
{
    if (pushed == m_pushed)
        return;
    m_pushed = pushed;
    OnPushedChanged();
}

void CButtonImpl::SetToggle(bool toggle)
{
    if (toggle == m_toggle)
        return;
    m_toggle = toggle;
    OnToggleChanged();
}

} // namespace Spreadsheet::Vba::Controls
