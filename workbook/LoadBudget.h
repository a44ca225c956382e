#pragma once
// How much one load of an .xlsx or .xls book may make. Everything the load
// makes spends one budget in bytes, by what it weighs in memory where it is
// made: cells, formulas, conditional formats, comments, validations, links,
// shapes and texts of every kind. A file of a few kilobytes must not be able
// to ask for gigabytes: a load past the budget is refused with a message
// that names what passed it. The count of cells and shared strings and the
// bytes of cells' texts keep their own older bounds beside it. The bounds
// are the book's: each book holds its own, which its loads, the data files
// it imports and the lists it fills later spend, so lowering them for one
// book changes no other.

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
// Well inside a desktop's memory, with room for the program and the views.
inline constexpr std::uint64_t DefaultLoadByteBudget = std::uint64_t{2} << 30;

// The bounds a load spends against.
struct CLoadLimits {
    std::uint64_t items = DefaultLoadItemBudget;
    // Bytes of text, counted as the book holds it (two a character).
    std::uint64_t textBytes = DefaultLoadTextBudget;
    std::uint64_t bytes = DefaultLoadByteBudget;
};
// The book's own bounds; the defaults for a book of another layer.
CLoadLimits LoadLimitsOf(const Spreadsheet::Book& book);
void SetLoadLimits(Spreadsheet::Book& book, const CLoadLimits& limits);
// A book's own load that made `bytes` bytes and `items` items into the book
// renews what the book's lists filled from ranges may take: the rest of the
// book's bounds.
void LeaveToLists(Spreadsheet::Book& book, std::uint64_t bytes, std::uint64_t items);
// A data file's import made `bytes` and `items` beside what the book's own
// load made: the lists may take what is left after both. An import replaces
// the previous import's data, so imports do not add up.
void LeaveToListsAfterImport(Spreadsheet::Book& book, std::uint64_t bytes, std::uint64_t items);

// What a load makes, each kind with what one of it weighs in memory.
enum class LoadKind : std::uint8_t {
    Cells,              // cells and shared strings, one each
    Formulas,           // a formula's text, by its bytes
    Hyperlinks,
    Comments,
    Shapes,             // shapes and controls
    Validations,
    ConditionalFormats, // formats and their rules, one each
    ListItems,          // items of lists filled from ranges
    CellTexts,          // shared strings' and cells' own texts, by bytes
    CommentTexts,       // by bytes, as the rest below
    PromptTexts,        // validations' titles, prompts and error texts
    HeaderTexts,        // page headers and footers
    LinkTexts,          // links' addresses, places and tooltips
    Names,              // defined names, one each (their formulas as formulas)
    ShapeTexts,         // the texts shapes show, by bytes
    TextRuns,           // runs of rich texts, one each (their texts by bytes)
    Count
};
// The bytes one item of the kind takes; 1 for the kinds spent by bytes.
std::uint64_t LoadWeight(LoadKind kind);
// The kind's name in a refusal ("comments").
std::u16string_view LoadKindName(LoadKind kind);

// One load's spending. Throws Serialization::CException past a budget.
class CLoadBudget {
public:
    // Against the bounds of the book the load fills (LoadLimitsOf): no load
    // spends against bounds of its own.
    explicit CLoadBudget(const Spreadsheet::Book& book);
    // Inline: a load spends one item a cell.
    void SpendItems(std::uint64_t items)
    {
        m_items += items;
        if (m_items > m_itemLimit) [[unlikely]]
            RefuseItems();
        SpendWeighed(LoadKind::Cells, items, m_cellWeight);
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
    // their rules: one item each, spent before the object is made, from the
    // same count as the cells and by their weight from the bytes.
    void SpendObjects(std::uint64_t items, LoadKind kind)
    {
        m_objects = m_objects || items != 0;
        m_items += items;
        if (m_items > m_itemLimit) [[unlikely]]
            RefuseObjects();
        Spend(kind, items);
    }
    // Shared strings' and cells' own texts also spend their own bound.
    void SpendText(std::uint64_t bytes);
    // Items of the kind, by its weight, before they are made.
    void Spend(LoadKind kind, std::uint64_t items) { SpendWeighed(kind, items, LoadWeight(kind)); }
    // A text of the kind: two bytes a character.
    void SpendChars(LoadKind kind, std::size_t characters) { Spend(kind, std::uint64_t{characters} * 2); }
    std::uint64_t Items() const noexcept { return m_items; }
    std::uint64_t Bytes() const noexcept { return m_bytes; }
    std::uint64_t ByteLimit() const noexcept { return m_byteLimit; }
    std::uint64_t ItemLimit() const noexcept { return m_itemLimit; }
    // What lists the book fills later may still take: the rest of the
    // book's bytes and items, once the load is done (LeaveToLists).
    void HandOver(Spreadsheet::Book& book) const { LeaveToLists(book, m_bytes, m_items); }

private:
    // The items' bytes against the bytes left, with no division: a load
    // spends once a cell.
    void SpendWeighed(LoadKind kind, std::uint64_t items, std::uint64_t weight)
    {
        std::uint64_t bytes = 0;
        if (__builtin_mul_overflow(items, weight, &bytes) || bytes > m_byteLimit - m_bytes) [[unlikely]]
            RefuseBytes(kind);
        m_bytes += bytes;
    }
    [[noreturn]] void RefuseItems() const;
    [[noreturn]] void RefuseObjects() const;
    [[noreturn]] void RefuseBytes(LoadKind kind) const;

    std::uint64_t m_itemLimit;
    std::uint64_t m_textLimit;
    std::uint64_t m_byteLimit;
    // LoadWeight of a cell, at hand for every cell.
    std::uint64_t m_cellWeight = LoadWeight(LoadKind::Cells);
    std::uint64_t m_items = 0;
    std::uint64_t m_text = 0;
    std::uint64_t m_bytes = 0;
    // Objects were spent: a refusal names them with the cells, whichever
    // kind passed the budget last (links are spent as their part is read,
    // before its cells are made).
    bool m_objects = false;
};

// While alive, lists the book fills from ranges during its load (as their
// controls are read) spend what the load has left so far, not the book's
// whole bounds; once the load is done, what it handed over.
class CLoadLendsToLists {
public:
    CLoadLendsToLists(Spreadsheet::Book& book, const CLoadBudget& budget);
    ~CLoadLendsToLists();
    CLoadLendsToLists(const CLoadLendsToLists&) = delete;
    CLoadLendsToLists& operator=(const CLoadLendsToLists&) = delete;

private:
    Spreadsheet::Book& m_book;
};

// What one list filled from a range holds of its book's items for lists:
// all lists of a book together (drop-downs and list boxes over a whole
// column) hold at most as many items as a load may make, and take by their
// weight no more bytes than the book's load left. The hold gives its items
// back when the list lets go of them or goes, on a sheet or not by then: it
// keeps the book's count alive for that.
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
    u"Lists filled from ranges, cut short: all lists of a book hold at most as many items as a book may have cells, "
    u"in no more memory than its load left";

} // namespace WbLib
