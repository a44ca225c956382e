#include "model/Names.h"

#include "foundation/CharCase.h"
#include "model/BookEvents.h"
#include "model/BookServices.h"

namespace Spreadsheet {

const Book* DefinedName::GetBook() const { return m_owner ? m_owner->GetBook() : nullptr; }

Book* DefinedName::GetBook() { return m_owner ? m_owner->GetBook() : nullptr; }

void DefinedName::SetValue(const _st_variant& value)
{
    if (!(value == m_value))
        m_value = value;
}

Names::~Names()
{
    for (auto& entry : m_names)
        if (entry.second && entry.second->m_owner == this)
            entry.second->m_owner = nullptr;
}

const Book* Names::GetBook() const { return m_book ? m_book->AsBook() : nullptr; }

Book* Names::GetBook() { return m_book ? m_book->AsBook() : nullptr; }

DefinedName* Names::ItemById(std::uint16_t identifier) const
{
    auto it = m_names.find(identifier);
    return it == m_names.end() ? nullptr : it->second.Get();
}

DefinedName* Names::Find(std::u16string_view text) const
{
    for (const auto& entry : m_names)
        if (Utils::EqualsNoCase(entry.second->Name(), text))
            return entry.second.Get();
    return nullptr;
}

void Names::Add(SharedPtr<DefinedName> name)
{
    if (!name)
        return;
    name->m_owner = this;
    m_names[name->Identifier()] = name;
    FireEvent(Object_Event<DefinedName>(name.Get(), EventTypes::Names_NameAdded));
}

void Names::Remove(std::uint16_t identifier)
{
    auto it = m_names.find(identifier);
    if (it == m_names.end())
        return;
    const SharedPtr<DefinedName> held = it->second;
    m_names.erase(it);
    FireEvent(Object_Event<DefinedName>(held.Get(), EventTypes::Names_NameRemoved));
    if (held->m_owner == this)
        held->m_owner = nullptr;
}

void Names::ClearModified()
{
    Object::SetModified(false);
    for (auto& entry : m_names)
        entry.second->Object::SetModified(false);
}

} // namespace Spreadsheet
