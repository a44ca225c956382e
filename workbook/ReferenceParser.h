#pragma once
// Reads reference text typed by users or passed from VBA into references: a
// sheet-qualified area with absolute parts, a defined name, a structured
// reference into a table, or an area on a sheet of an external link given by
// its position in brackets. It keeps the sheets and the defined names of its
// book by name, and its tables by name, following the book's events.

#include "foundation/CellReference.h"
#include "foundation/EventReceiver.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Spreadsheet {
class Book;
class DefinedName;
class Names;
class Sheet;
namespace Tables {
class Table;
}
} // namespace Spreadsheet

namespace WbLib {

class CReferenceParser : public EventService::CReceiver {
public:
    // The parser's own failure; Parse catches it and answers the none
    // reference.
    class CException {
    public:
        explicit CException(std::u16string message) : m_message(std::move(message)) {}
        const std::u16string& Message() const noexcept { return m_message; }

    private:
        std::u16string m_message;
    };

    struct Token {
        enum Kind : std::uint8_t { Word = 1, SheetName, Bang, Open, Close, Comma, Colon, RefError };
        std::u16string_view text;
        Kind kind;
    };

    // Table special-item bits of a table reference's last-row field.
    enum : std::uint8_t { ItemAll = 1, ItemColumn = 2, ItemData = 4, ItemHeaders = 8, ItemThisRow = 0x10, ItemTotals = 0x20 };

    explicit CReferenceParser(Spreadsheet::Book& book);
    ~CReferenceParser() override;
    CReferenceParser(const CReferenceParser&) = delete;
    CReferenceParser& operator=(const CReferenceParser&) = delete;

    static std::vector<Token> Tokenize(std::u16string_view text);

    enum Options : unsigned {
        // A defined name holding a reference gives that reference; otherwise
        // a name gives its name reference.
        FollowNames = 1,
        // A single cell needs its column letters and its row digits ("B"
        // alone is no cell), as in formula text, where such a word is a name.
        WholeCells = 2,
        // The default reference's cell is the cell of the formula read: a
        // structured reference without a table name ("[Amount]") means the
        // table holding that cell.
        InsideTable = 4,
    };

    // The sheet of the default reference is the sheet of unqualified text.
    _st_ref Parse(std::u16string_view text, const _st_ref& defaultReference, unsigned options = FollowNames) const;
    // Book scope first, then the sheet's; a name reference or none.
    _st_ref FindName(std::u16string_view text, std::uint16_t sheet) const;
    // Whether a name filed since the parser was made reads as a cell of the
    // wide grid (an .xls book's "TAX1"): such a word may mean the name, so
    // formula texts cannot be told apart by their shape alone.
    bool HasCellLikeNames() const { return m_cellLikeNames; }
    // The message of the failure that made the last Parse answer none.
    const std::u16string& LastError() const noexcept { return m_lastError; }

    // The name of the book or of any of its sheets with the identifier;
    // the book's first, then the first sheet's by tab.
    Spreadsheet::DefinedName* NameById(std::uint16_t identifier) const;
    Spreadsheet::Tables::Table* TableById(std::uint16_t id) const;
    Spreadsheet::Tables::Table* TableByName(std::u16string_view name) const;

    void OnEventFired(const EventService::CEvent& event) override;

private:
    using Key = std::pair<std::u16string, std::uint16_t>; // upper-case text, scope sheet

    struct Cursor;
    std::optional<_st_ref> ReadExternal(Cursor& cursor, _st_ref working) const;
    std::optional<_st_ref> ReadName(std::u16string_view word, const _st_ref& working, bool followNames) const;
    std::optional<_st_ref> ReadStructured(Cursor& cursor) const;
    // The bracketed items after a table's name, the cursor at the first '['.
    std::optional<_st_ref> ReadTableItems(Cursor& cursor, const Spreadsheet::Tables::Table& table) const;
    // The column of the table with the name, or -1: the first so named.
    std::int32_t ColumnOf(const Spreadsheet::Tables::Table& table, std::u16string_view name) const;
    // The table on the reference's sheet whose range holds its first cell.
    const Spreadsheet::Tables::Table* TableAround(const _st_ref& cell) const;
    _st_ref ReadArea(Cursor& cursor, _st_ref working, bool wholeCells = false) const;
    // The plain cell word ("B7", "$C$12") alone, as the long way reads it;
    // none when the text is anything else or a name or table could be called
    // so, and for a word the long way refuses.
    std::optional<_st_ref> ReadPlainCell(std::u16string_view text, std::uint16_t sheet, unsigned options) const;

    void AddSheet(Spreadsheet::Sheet& sheet);
    void RemoveSheet(const Spreadsheet::Sheet& sheet);
    // Files the sheet under its name as it stands now; unfiles a sheet
    // index without a walk of every sheet's entry.
    void FileSheet(const Spreadsheet::Sheet& sheet);
    void UnfileSheet(std::uint16_t index);
    void AddName(Spreadsheet::DefinedName& name);
    void RemoveName(const Spreadsheet::DefinedName& name);
    // Files the table under its name as it stands now (again after a rename).
    void AddTable(Spreadsheet::Tables::Table& table);
    void RemoveTable(const Spreadsheet::Tables::Table& table);

    Spreadsheet::Book& m_book;
    std::map<std::u16string, std::uint16_t> m_sheets;
    std::unordered_map<std::uint16_t, std::u16string> m_sheetKeys;  // the key each sheet index is filed under
    std::map<Key, Spreadsheet::DefinedName*> m_names;
    // The key each name is held under, so that removing one (and adding
    // one, which removes it first) finds it without walking every name.
    std::unordered_map<const Spreadsheet::DefinedName*, Key> m_nameKeys;
    // Every name by identifier and the collection holding it, and the key
    // each name is held under: a file may give one identifier to a name of
    // every sheet, and each add, removal and look-up then stays a search.
    using NameIdKey = std::pair<std::uint16_t, const Spreadsheet::Names*>;
    std::map<NameIdKey, Spreadsheet::DefinedName*> m_nameIds;
    std::unordered_map<const Spreadsheet::DefinedName*, NameIdKey> m_nameIdKeys;
    // Tables by upper-case name; a book's table names are unique, but a file
    // may repeat one, and then the first by tab and place is meant. Each
    // table is its own entry, so that telling one from many, adding and
    // removing are searches however many tables share the name.
    std::set<std::pair<std::u16string, Spreadsheet::Tables::Table*>> m_tables;
    std::unordered_map<const Spreadsheet::Tables::Table*, std::u16string> m_tableKeys;
    // Tables by identifier, as found: a table's identifier is set after it
    // joins its sheet and announces nothing, so a table found is filed
    // under the identifier it had and checked again at each use.
    mutable std::unordered_map<std::uint16_t, Spreadsheet::Tables::Table*> m_tableIds;
    // Each followed table's columns by upper-case name, as last read: a
    // column's name is a plain field, so each answer is checked against
    // the column and a miss reads the columns again.
    mutable std::unordered_map<const Spreadsheet::Tables::Table*, std::unordered_map<std::u16string, std::int32_t>>
        m_tableColumns;
    mutable std::unordered_map<const Spreadsheet::Tables::Table*, std::uint16_t> m_tableIdKeys;
    bool m_cellLikeNames = false;
    mutable std::u16string m_lastError;
};

} // namespace WbLib
