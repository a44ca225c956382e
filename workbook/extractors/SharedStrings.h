#pragma once
// The shared-string table the file writers store: every string held by a
// cell without a formula, numbered in ascending order of its UTF-16 code
// units; after them, one entry for each rich text of the cells, so that its
// runs are written with it.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Spreadsheet {
class Book;
class Cell;
namespace RichText {
class Text;
}
} // namespace Spreadsheet

namespace SpreadsheetExtractors {

class CSharedStrings {
public:
    static constexpr std::uint32_t NoIndex = 0xFFFFFFFFu;

    // Throws CAssertException for a missing book. Collecting again starts over.
    void Collect(Spreadsheet::Book* book);
    // The number of the cell's string, or NoIndex for a cell that holds no
    // string or has a formula. Cheapest when asked in the order the cells
    // were collected (sheet by sheet, row by row); not for use from more
    // than one thread at a time.
    std::uint32_t Index(const Spreadsheet::Cell* cell) const;

    // The distinct texts in their numbers' order: views of the cells' own
    // texts, valid while those cells keep their values (through a save).
    const std::vector<std::u16string_view>& Strings() const noexcept { return m_texts; }
    std::uint32_t TotalCount() const noexcept { return m_total; }
    std::uint32_t UniqueCount() const noexcept { return static_cast<std::uint32_t>(m_texts.size()); }
    // The rich text whose runs entry `number` is written as; null for a
    // plain entry.
    const Spreadsheet::RichText::Text* RichText(std::uint32_t number) const noexcept
    {
        return number >= m_firstRich && number - m_firstRich < m_rich.size() ? m_rich[number - m_firstRich] : nullptr;
    }

private:
    // The number of the text that starts at the key (a text block the
    // cells share), by open addressing: a million distinct texts cost one
    // probe each, where a node per text would cost an allocation and cache
    // misses.
    struct Slot {
        const char16_t* key = nullptr;
        std::uint32_t number = 0;
    };
    Slot& SlotOf(const char16_t* key) const;
    const Slot* FindSlot(const char16_t* key) const;
    void Grow() const;
    // Puts every collected cell's text in the table: a text only one cell
    // holds is numbered without it, and is looked up there only when a
    // writer asks out of walk order.
    void HashEveryCell() const;

    // The collected cells in walk order with their numbers: a writer that
    // asks in that order is answered without a probe into the table.
    struct Walked {
        const Spreadsheet::Cell* cell = nullptr;
        std::uint32_t number = 0;
    };

    std::vector<std::u16string_view> m_texts;
    // The rich entries follow the plain ones, from m_firstRich on.
    std::vector<const Spreadsheet::RichText::Text*> m_rich;
    std::uint32_t m_firstRich = 0;
    // The entry of each rich text met; NoIndex for one whose runs do not
    // make up its cell's string.
    std::unordered_map<const Spreadsheet::RichText::Text*, std::uint32_t> m_richNumbers;
    mutable std::vector<Slot> m_slots;
    std::vector<Walked> m_walk;
    mutable std::size_t m_next = 0;
    mutable bool m_everyCellHashed = true;
    std::uint32_t m_total = 0;
};

} // namespace SpreadsheetExtractors
