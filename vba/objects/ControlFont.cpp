/*
 * Gives VBA named access to a font: reads and writes compare the name without regard to case and
 * go straight to the shared model font. Nothing is cached, so a write shows in the next read.
 */
#include "vba/objects/ControlFont.h"

#include "foundation/CharCase.h"

namespace VBE {

// Two bases mean the void pointer must carry the address of the CVbObject part, which the
// static_cast supplies.
const void* CControlFont::Cast(unsigned typeId) const
{
    return typeId == Spreadsheet::Cast::TypeIdOf<CVbObject>() ? static_cast<const CVbObject*>(this) : nullptr;
}

void* CControlFont::Cast(unsigned typeId)
{
    return typeId == Spreadsheet::Cast::TypeIdOf<CVbObject>() ? static_cast<CVbObject*>(this) : nullptr;
}

bool CControlFont::GetProperty(const std::u16string& name, _st_variant& result)
{
    if (Utils::EqualsNoCase(name, u"bold")) {
        // Only a weight of exactly 700 reads as bold; 600 gives False.
        result = m_font->Weight() == 700;
        return true;
    }
    if (Utils::EqualsNoCase(name, u"height")) {
        result = m_font->Height();
        return true;
    }
    if (Utils::EqualsNoCase(name, u"underline")) {
        result = m_font->Underline();
        return true;
    }
    return false;
}

bool CControlFont::SetProperty(const std::u16string& name, const _st_variant& value)
{
    if (Utils::EqualsNoCase(name, u"bold")) {
        m_font->SetWeight(value.ToBool() ? 700 : 400);
    } else if (Utils::EqualsNoCase(name, u"height")) {
        const double height = value.ToDouble();
        // A height the font cannot hold is refused rather than wrapped.
        if (height >= 0 && height < 2147483648.0) {
            m_font->SetHeight(static_cast<std::int32_t>(height));
            m_font->SetFlags(2);
        }
    } else if (Utils::EqualsNoCase(name, u"underline")) {
        m_font->SetUnderline(value.ToBool());
    }
    // Unknown names and refused heights also count as handled.
    return true;
}

} // namespace VBE
