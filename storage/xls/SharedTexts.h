#pragma once
// The shared-string table of a load as cell values, decoded while the SST is
// read: no string object of the record is made for them, and each cell copies
// the value of its text (copies share the characters).

#include "storage/xls/SstRecords.h"

#include "foundation/SharedPtr.h"
#include "foundation/Variant.h"
#include "model/RichText.h"
#include "workbook/LoadBudget.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Spreadsheet {
class Book;
}

namespace Xls::Load {

class CSharedTexts {
public:
    // Each string is spent against the budget before it is kept, so that a
    // table of millions of strings is refused before it is held.
    explicit CSharedTexts(WbLib::CLoadBudget& budget) : m_budget(budget) {}

    // One string of the table: its characters as the record holds them
    // (8-bit, or 16-bit units with wide) and its character count. Throws
    // Serialization::CException past the budget.
    void Add(const std::uint8_t* characters, std::size_t bytes, bool wide, std::uint16_t count);
    // The formatting runs of the string added last, each spent as a run of
    // rich text. Most strings have none: only those that do are kept.
    void AddRuns(std::vector<Records::CSharedString::Run> runs);
    // The rich text of string i over the book's fonts, made the first time
    // a cell asks and then shared by every cell of that string; null for a
    // string without runs.
    Spreadsheet::SharedPtr<Spreadsheet::RichText::Text> RichText(std::size_t i, Spreadsheet::Book& book);
    // Whether any string has runs: most tables have none, and their cells
    // need not look.
    bool AnyRich() const noexcept { return !m_rich.empty(); }

    // Room for the count a table gives, up to a million: the count is the
    // file's word, the budget is spent string by string.
    void Reserve(std::size_t count) { m_values.reserve(std::min<std::size_t>(count, std::size_t{1} << 20)); }

    // Whether an SST was read.
    bool Read() const noexcept { return m_read; }
    void SetRead() noexcept { m_read = true; }
    std::size_t Size() const noexcept { return m_values.size(); }
    // The value of string i: a text, the empty one included (a cell that
    // holds it is not blank).
    const _st_variant& Value(std::size_t i) const noexcept { return m_values[i]; }

private:
    WbLib::CLoadBudget& m_budget;
    std::vector<_st_variant> m_values;
    std::u16string m_scratch;
    // The strings with runs, in the order of their numbers.
    struct CRich {
        std::size_t index = 0;
        std::vector<Records::CSharedString::Run> runs;
        Spreadsheet::SharedPtr<Spreadsheet::RichText::Text> text;
        bool made = false;
    };
    std::vector<CRich> m_rich;
    bool m_read = false;
};

} // namespace Xls::Load
