#pragma once
// The shared-string table the file writers store: every string held by a
// cell without a formula, numbered in ascending order of its UTF-16 code
// units.

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace Spreadsheet {
class Book;
class Cell;
} // namespace Spreadsheet

namespace SpreadsheetExtractors {

class CSharedStrings {
public:
    static constexpr std::uint32_t NoIndex = 0xFFFFFFFFu;

    // Throws CAssertException for a missing book. Collecting again starts over.
    void Collect(Spreadsheet::Book* book);
    // The number of the cell's string, or NoIndex for a cell not collected.
    std::uint32_t Index(const Spreadsheet::Cell* cell) const;

    const std::map<std::u16string, std::vector<const Spreadsheet::Cell*>>& Strings() const noexcept { return m_strings; }
    std::uint32_t TotalCount() const noexcept { return m_total; }
    std::uint32_t UniqueCount() const noexcept { return m_unique; }

private:
    std::map<std::u16string, std::vector<const Spreadsheet::Cell*>> m_strings;
    // Asked once per string cell while a sheet is written.
    std::unordered_map<const Spreadsheet::Cell*, std::uint32_t> m_indexes;
    std::uint32_t m_total = 0;
    std::uint32_t m_unique = 0;
};

} // namespace SpreadsheetExtractors
