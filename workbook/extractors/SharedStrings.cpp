#include "workbook/extractors/SharedStrings.h"

#include "foundation/Assert.h"
#include "workbook/extractors/StringCells.h"

#include <string_view>
#include <unordered_map>
#include <vector>

namespace SpreadsheetExtractors {

void CSharedStrings::Collect(Spreadsheet::Book* book)
{
    Utils::Assert(book != nullptr, u"Collect: Book is NULL");
    m_strings.clear();
    m_indexes.clear();
    m_total = 0;
    // Grouped by each cell's text block first: cells loaded from one table
    // entry share one block, so a long text shown by thousands of cells is
    // hashed and compared once, not once per cell. Blocks are then grouped
    // by their text: a million string cells hold far fewer distinct texts,
    // and only those are copied and sorted.
    std::unordered_map<const char16_t*, std::vector<const Spreadsheet::Cell*>> byBlock;
    std::vector<std::u16string_view> blockTexts;
    ForEachStringCell(*book, [&](const Spreadsheet::Cell& cell) {
        const std::u16string_view text = cell.Value().GetString();
        auto [found, added] = byBlock.try_emplace(text.data());
        if (added)
            blockTexts.push_back(text);
        found->second.push_back(&cell);
        ++m_total;
    });
    std::unordered_map<std::u16string_view, std::vector<const Spreadsheet::Cell*>> byText;
    for (const std::u16string_view text : blockTexts) {
        std::vector<const Spreadsheet::Cell*>& cells = byBlock[text.data()];
        std::vector<const Spreadsheet::Cell*>& group = byText[text];
        if (group.empty())
            group = std::move(cells);
        else
            group.insert(group.end(), cells.begin(), cells.end());
    }
    byBlock.clear();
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
