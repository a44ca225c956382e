#include "workbook/PackedFormulaTable.h"

#include "model/Exception.h"

#include <algorithm>
#include <cstring>

namespace WbLib {

CPackedFormulaTable& CPackedFormulaTable::Instance()
{
    static CPackedFormulaTable table;
    return table;
}

const std::uint8_t* CPackedFormulaTable::Store(const std::uint8_t* bytes, std::uint32_t length)
{
    if (length > PageSize) {
        // A formula longer than a page gets a page of its own.
        m_pages.push_back(std::make_unique<std::uint8_t[]>(length));
        std::memcpy(m_pages.back().get(), bytes, length);
        std::uint8_t* own = m_pages.back().get();
        if (m_pages.size() >= 2)
            std::swap(m_pages[m_pages.size() - 1], m_pages[m_pages.size() - 2]); // the current page stays last
        return own;
    }
    if (m_pageUsed + length > PageSize) {
        m_pages.push_back(std::make_unique<std::uint8_t[]>(PageSize));
        m_pageUsed = 0;
    }
    std::uint8_t* place = m_pages.back().get() + m_pageUsed;
    std::memcpy(place, bytes, length);
    m_pageUsed += length;
    return place;
}

std::uint16_t CPackedFormulaTable::Intern(const std::uint8_t* bytes, std::uint32_t length)
{
    const std::string_view key(reinterpret_cast<const char*>(bytes), length);
    if (const auto found = m_byBytes.find(key); found != m_byBytes.end())
        return found->second;
    if (m_entries.size() >= Capacity)
        throw Spreadsheet::Exception(u"Too many different formulas: the limit is 65535");
    if (m_entries.size() == m_entries.capacity())
        m_entries.reserve(std::max<std::size_t>(16, m_entries.size() * 2)); // push_back below cannot throw
    const std::uint8_t* stored = Store(bytes, length);
    const auto identifier = static_cast<std::uint16_t>(m_entries.size());
    m_byBytes.emplace(std::string_view(reinterpret_cast<const char*>(stored), length), identifier);
    m_entries.push_back({stored, length});
    return identifier;
}

Packed::CArray CPackedFormulaTable::Lookup(std::uint16_t identifier) const
{
    return identifier < m_entries.size() ? m_entries[identifier] : Packed::CArray{};
}

} // namespace WbLib
