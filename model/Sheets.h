#pragma once
// A book's sheets, by sheet index (the number references and cells store) and
// by tab position. At least one sheet stays visible.

#include "foundation/EventSender.h"
#include "foundation/Object.h"
#include "foundation/SharedPtr.h"
#include "model/Sheet.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Spreadsheet {

class Sheets : public Object {
public:
    explicit Sheets(BookServices* book);
    ~Sheets() override;

    // Appends to the tab order and stores the sheet at its sheet index,
    // holding a reference; sends Sheets_SheetAdded.
    void Add(Sheet* sheet);
    // Throws Spreadsheet::Exception when no other sheet is visible. The sheet
    // index's place stays, empty, for a later sheet.
    void Remove(Sheet* sheet);

    // By sheet index, by tab position, and by tab name ignoring case; null
    // when none.
    Sheet* Item(uint16_t sheetIndex) const;
    Sheet* Item(uint32_t position) const;
    Sheet* Item(std::u16string_view name) const;
    // The tab position, all ones when absent.
    uint32_t IndexOf(const Sheet* sheet) const;
    uint32_t Count() const { return static_cast<uint32_t>(m_tabOrder.size()); }
    // The lowest free sheet index from 1 upward; 0 is never handed out.
    uint16_t NextFreeIndex() const;

    const EventService::CSender& Sender() const { return m_sender; }

private:
    EventService::CSender m_sender;
    BookServices* m_book;
    std::vector<SharedPtr<Sheet>> m_byIndex;
    std::size_t m_heldIndexes = 0;  // the sheets of m_byIndex from index 1 on
    std::vector<Sheet*> m_tabOrder;
    // Tab names in upper case, as compared without case, and the key each
    // sheet is filed under.
    std::unordered_multimap<std::u16string, Sheet*> m_byName;
    std::unordered_map<const Sheet*, std::u16string> m_nameKeys;

    friend class Sheet;
    // Finding a sheet by name stays one look-up however many sheets the
    // book has: a sheet whose tab name changes calls this.
    void OnSheetRenamed(Sheet& sheet);
    void IndexName(Sheet& sheet);
    void UnindexName(Sheet& sheet);
};

} // namespace Spreadsheet
