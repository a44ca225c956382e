/*
 * Stores each distinct formula's bytes once and counts their users. Intern either adds a user to
 * the entry it finds or fills one, taking a freed identifier before a new one; Release gives one
 * use back and frees the entry with the last. The map's keys are views into the entries' own
 * bytes, so a key must leave the map before its bytes go.
 */
#include "workbook/PackedFormulaTable.h"

#include "model/Exception.h"

#include "foundation/Utf.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace WbLib {

std::uint32_t CPackedFormulaTable::Intern(const std::uint8_t* bytes, std::uint32_t length)
{
    const std::string_view key(reinterpret_cast<const char*>(bytes), length);
    ++m_stamp;
    if (const auto found = m_byBytes.find(key); found != m_byBytes.end()) {
        ++m_entries[found->second].users;
        return found->second;
    }
    // Checked after the lookup, so a full table still serves bytes it holds.
    if (Full())
        throw Spreadsheet::Exception(u"Too many different formulas: the limit is " +
                                     Utils::DecodeUtf8(std::to_string(m_limit)));
    // Everything that may throw comes before the table changes.
    auto stored = CalculationEngine::CKeptBytes::Make(bytes, length);
    if (m_free.empty() && m_entries.size() == m_entries.capacity()) {
        // The free list gets room for every identifier, so that a release
        // never allocates.
        const std::size_t room = std::max<std::size_t>(16, m_entries.size() * 2);
        m_entries.reserve(room);
        m_free.reserve(room);
    }
    const auto identifier = m_free.empty() ? static_cast<std::uint32_t>(m_entries.size()) : m_free.back();
    m_byBytes.emplace(std::string_view(reinterpret_cast<const char*>(stored->Bytes()), length), identifier);
    if (m_free.empty())
        m_entries.emplace_back();
    else
        m_free.pop_back();
    CEntry& entry = m_entries[identifier];
    entry.bytes = std::move(stored);
    entry.length = length;
    // The search covers every byte, whatever its role, so false means only that a name is
    // possible.
    entry.namesNone = length == 0 || std::memchr(entry.bytes->Bytes(), 0x15, length) == nullptr;
    entry.users = 1;
    ++m_live;
    return identifier;
}

void CPackedFormulaTable::Release(std::uint32_t identifier) noexcept
{
    if (identifier >= m_entries.size())
        return;
    ++m_stamp;
    CEntry& entry = m_entries[identifier];
    // The count drops only for a live entry, so it cannot wrap below zero.
    if (!entry.bytes || entry.users == 0 || --entry.users > 0)
        return;
    m_byBytes.erase(std::string_view(reinterpret_cast<const char*>(entry.bytes->Bytes()), entry.length));
    entry.bytes.reset();
    entry.length = 0;
    // Intern leaves this number alone when it reuses the entry, so RetainKept refuses the old
    // pair.
    ++entry.generation;
    --m_live;
    m_free.push_back(identifier); // within the room Intern reserved
}

} // namespace WbLib
