#pragma once
// The shared-string table of a save, built from the strings the book's cells
// hold now.

#include "storage/xls/SstRecords.h"
#include "storage/xls/Substream.h"

#include "foundation/BulkAllocator.h"

#include <cstdint>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

namespace Spreadsheet {
class Book;
class Cell;
class Datasheet;
} // namespace Spreadsheet

namespace Xls::Save {

// The texts of the book's string cells (formula results aside), each
// distinct text numbered once in the order the sheet writers meet them.
// A cell of rich text takes a string of its own, with its runs, numbered
// once per rich text and cell format. The views point into the cells'
// values, which a save does not change.
class CStringTable {
public:
    static constexpr std::uint32_t NoIndex = 0xFFFFFFFFu;

    // Throws CAssertException for a missing book. Collecting again starts
    // over. Fonts the runs of rich texts need and the book's font table
    // lacks are added to it. The number of distinct texts, when known (the file's own table
    // gives it), sizes the tables once instead of growing them text by text;
    // it is a hint only, never followed past a quarter million.
    void Collect(Spreadsheet::Book* book, std::uint32_t expectedTexts = 0);
    // The number of the cell's text, or NoIndex for a text not collected.
    // Asked in the order the cells were collected, each answer comes from
    // that walk once the texts compare equal; any other cell is looked up
    // by its text.
    std::uint32_t Index(const Spreadsheet::Cell& cell) const;

    const std::vector<std::u16string_view>& Texts() const noexcept { return m_texts; }
    std::uint32_t TotalCount() const noexcept { return m_total; }
    std::uint32_t UniqueCount() const noexcept { return static_cast<std::uint32_t>(m_texts.size()); }
    // The runs of the strings of rich-text cells, in the order of their
    // numbers.
    const std::vector<Records::CRichRuns>& RichRuns() const noexcept { return m_rich; }
    // The formula cells of a worksheet the walk met, in its order, or null
    // for a sheet it did not walk: the save's other passes over formulas
    // take them from here instead of walking every cell again.
    const Utils::BulkVector<const Spreadsheet::Cell*>* FormulaCells(const Spreadsheet::Datasheet& sheet) const;

private:
    // The number of a text met before, found by where its characters lie:
    // the cells a load filled from one shared string share those characters,
    // so each cell costs one probe of a table of the distinct places, and
    // only a place not met before has its text hashed. A text no other value
    // holds cannot be met at its place again and stays out of the table.
    // The table is open addressed and grows at half full.
    struct CSeenText {
        const char16_t* data = nullptr;
        std::uint32_t size = 0;
        std::uint32_t number = 0;
    };
    std::uint32_t Number(std::u16string_view text, bool shared);
    // The number of the cell's rich text, numbered here when first met;
    // NoIndex for a cell without one, or whose runs cannot be written.
    std::uint32_t RichNumber(Spreadsheet::Book& book, const Spreadsheet::Cell& cell);
    // The number RichNumber gave the cell, NoIndex for none.
    std::uint32_t FoundRichNumber(const Spreadsheet::Cell& cell) const;
    bool IsRich(std::uint32_t number) const;
    CSeenText& SeenSlot(const char16_t* data, std::uint32_t size);
    // The distinct texts by their characters, open addressed as well: a
    // slot holds the text's hash and its number plus one (0: empty). No
    // node is allocated per text, as a table of 100,000 texts would be.
    struct CTextSlot {
        std::size_t hash = 0;
        std::uint32_t numberPlusOne = 0;
    };
    // The slot holding the text, or the empty one where it belongs.
    std::size_t TextSlot(std::u16string_view text, std::size_t hash) const;

    // The tables reach megabytes for a book of many texts: a save fills
    // them fresh each time, and whole huge pages are much cheaper to take
    // from the system than many small ones.
    Utils::BulkVector<CSeenText> m_seen;
    std::size_t m_seenCount = 0;
    std::vector<std::u16string_view> m_texts;
    Utils::BulkVector<CTextSlot> m_byText;
    // The numbers of the string cells in the order collected.
    Utils::BulkVector<std::uint32_t> m_walk;
    mutable std::size_t m_next = 0;
    std::uint32_t m_total = 0;
    std::vector<std::pair<const Spreadsheet::Datasheet*, Utils::BulkVector<const Spreadsheet::Cell*>>> m_formulaCells;
    std::vector<Records::CRichRuns> m_rich;
    // The number of each rich text met, by the text and the cell's format
    // and partial format (its runs are written over their font).
    std::map<std::pair<const void*, std::uint32_t>, std::uint32_t> m_richNumbers;
};

// Appends a new SST that writes the collected strings with the runs of the
// rich ones (phonetic data of loaded strings is not written back) and the
// ExtSST that indexes it, filled while the SST is written. The SST points
// to the table's texts and runs: the table must outlive the write.
void BuildSst(const CStringTable& strings, CSubstream& globals);

// Strings per ExtSST bucket for a table of that many strings.
std::uint16_t StringsPerBucket(std::uint32_t uniqueCount);

} // namespace Xls::Save
