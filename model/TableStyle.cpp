/*
 * Keeps a style's name and its formats by element kind.
 */
#include "model/TableStyle.h"

namespace Spreadsheet::Tables {

void Style::SetName(const std::u16string& name)
{
    if (name == m_name)
        return;
    m_name = name;
    // Runs after the name is stored, so an override reads the new one.
    OnNameChanged();
}

SharedPtr<Spreadsheet::Object> Style::Element(std::int32_t kind) const
{
    // find adds no empty entry for an unset kind, as operator[] would.
    const auto found = m_elements.find(kind);
    return found == m_elements.end() ? SharedPtr<Spreadsheet::Object>() : found->second;
}

void Style::SetElement(std::int32_t kind, SharedPtr<Spreadsheet::Object> format)
{
    m_elements[kind] = std::move(format);
}

} // namespace Spreadsheet::Tables
