#include "workbook/extractors/SharedStrings.h"

#include "foundation/Assert.h"
#include "workbook/extractors/StringCells.h"

namespace SpreadsheetExtractors {

void CSharedStrings::Collect(Spreadsheet::Book* book)
{
    Utils::Assert(book != nullptr, u"Collect: Book is NULL");
    m_strings.clear();
    m_indexes.clear();
    m_total = 0;
    // Grouped by a view of each cell's own text first: a million string
    // cells hold far fewer distinct texts, and only those are copied and
    // sorted.
    std::unordered_map<std::u16string_view, std::vector<const Spreadsheet::Cell*>> byText;
    ForEachStringCell(*book, [&](const Spreadsheet::Cell& cell) {
        byText[cell.Value().GetString()].push_back(&cell);
        ++m_total;
    });
    for (auto& [text, cells] : byText)
        m_strings.emplace(std::u16string(text), std::move(cells));
    m_unique = static_cast<std::uint32_t>(m_strings.size());
    m_indexes.reserve(m_total);
    std::uint32_t number = 0;
    for (const auto& [text, cells] : m_strings) {
        for (const Spreadsheet::Cell* cell : cells)
            m_indexes[cell] = number;
        ++number;
    }
}

std::uint32_t CSharedStrings::Index(const Spreadsheet::Cell* cell) const
{
    const auto found = m_indexes.find(cell);
    return found == m_indexes.end() ? NoIndex : found->second;
}

} // namespace SpreadsheetExtractors
