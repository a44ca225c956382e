#pragma once
// How much one load of an .xlsx or .xls book may make: its cells and shared
// strings together, and the bytes of those strings' texts. A file of a few
// kilobytes must not be able to ask for gigabytes: a load that passes either
// budget is refused with a message that names it. Process-wide, as the XML
// book's budget is, with the same default count; tests lower them.

#include "foundation/CellRange.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace Spreadsheet {
class Book;
}

namespace WbLib {

inline constexpr std::uint64_t DefaultLoadItemBudget = 8'000'000;
inline constexpr std::uint64_t DefaultLoadTextBudget = std::uint64_t{256} << 20;

std::uint64_t LoadItemBudget();
void SetLoadItemBudget(std::uint64_t items);
// Bytes of text, counted as the book holds it (two a character).
std::uint64_t LoadTextBudget();
void SetLoadTextBudget(std::uint64_t bytes);

// One load's spending. Throws Serialization::CException past a budget.
class CLoadBudget {
public:
    CLoadBudget();
    // Inline: a load spends one item a cell.
    void SpendItems(std::uint64_t items)
    {
        m_items += items;
        if (m_items > m_itemLimit) [[unlikely]]
            RefuseItems();
    }
    // A range whose every cell the load makes (an array formula's): its
    // area, spent before the cells are made, so that a range over the whole
    // sheet is refused before it costs anything.
    void SpendRange(const _st_range& range)
    {
        if (range.IsValid())
            SpendItems(std::uint64_t(range.last.row - range.first.row + 1) *
                       std::uint64_t(range.last.column - range.first.column + 1));
    }
    // Hyperlinks, comments, shapes, validations and conditional formats and
    // their rules: one item each, spent
    // before the object is made, from the same budget as the cells.
    void SpendObjects(std::uint64_t items)
    {
        m_objects = m_objects || items != 0;
        m_items += items;
        if (m_items > m_itemLimit) [[unlikely]]
            RefuseObjects();
    }
    void SpendText(std::uint64_t bytes);
    std::uint64_t Items() const noexcept { return m_items; }

private:
    [[noreturn]] void RefuseItems() const;
    [[noreturn]] void RefuseObjects() const;

    std::uint64_t m_itemLimit;
    std::uint64_t m_textLimit;
    std::uint64_t m_items = 0;
    std::uint64_t m_text = 0;
    // Objects were spent: a refusal names them with the cells, whichever
    // kind passed the budget last (links are spent as their part is read,
    // before its cells are made).
    bool m_objects = false;
};

// What one list filled from a range holds of its book's items for lists:
// all lists of a book together (drop-downs and list boxes over a whole
// column) hold at most as many items as a load may make. The hold gives its
// items back when the list lets go of them or goes, on a sheet or not by
// then: it keeps the book's count alive for that.
class CListItemsHold {
public:
    CListItemsHold() = default;
    // A copy of a list takes its own items when it fills.
    CListItemsHold(const CListItemsHold&) {}
    CListItemsHold& operator=(const CListItemsHold&)
    {
        Release();
        return *this;
    }
    ~CListItemsHold() { Release(); }

    // Holds items in all, taking only what it does not hold yet; false,
    // taking nothing, when that would pass the budget.
    bool HoldInAll(Spreadsheet::Book& book, std::uint64_t items);
    void Release();

private:
    std::shared_ptr<std::uint64_t> m_count;
    std::uint64_t m_held = 0;
};
// The note of a list cut short at the budget.
inline constexpr std::u16string_view ListItemsNote =
    u"Lists filled from ranges, cut short: all lists of a book hold at most as many items as a book may have cells";

} // namespace WbLib
