#pragma once
// Formulas a save writes back as the source file wrote them: those of cells
// whose formula the book could not compile (a reference across several
// sheets, say), which keep the file's value. The save's re-read of the
// source keeps their Formula records; the save writes their tokens back with
// the sheet-table entries and name numbers of the new file.

#include "storage/xls/Reader.h"
#include "storage/xls/Substream.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace Spreadsheet {
class Book;
class Datasheet;
class Names;
}

namespace Xls::Records {
class CLbl;
}

namespace Xls::Save {

struct CContext;

class CKeptFormulas : public Load::CPassedFormulas {
public:
    // The cells of the book's worksheets whose formula text it could not
    // compile; the book is asked, too, for the cells of formulas the load
    // could not read at all (which kept only their value).
    void WantUnreadCells(Spreadsheet::Book& book);
    // The sheet whose substream is re-read next.
    void SetSheet(std::uint16_t tabId);
    // Whether records of formulas the load could not read are kept.
    bool KeepsUnreadable() const { return m_keepsUnreadable; }
    void Passed(const std::uint8_t* body, std::uint16_t size) override;
    // The old file's sheet-table entries, from its re-read globals, and the
    // tokens of the names the book kept uncomputed (matched by their text
    // and sheet, as the file may have been saved since with other numbers).
    void ReadOldLinks(const CSubstream& globals);
    // The ranges of several sheets (first and last tab identifier) the kept
    // tokens refer to: the new sheet table gets an entry for each. Those of
    // linked workbooks (the new SupBook's index, first and last sheet) go to
    // linkRanges when given. bookEntry, when given, is set when a reference
    // goes through the file's entry of no particular sheet: the new table
    // then needs the book's entry before it is written.
    std::set<std::pair<std::uint16_t, std::uint16_t>> SheetRanges(
        std::set<std::tuple<std::uint16_t, std::uint16_t, std::uint16_t>>* linkRanges = nullptr,
        bool* bookEntry = nullptr) const;

    // The kept Formula record body of a cell, null when there is none.
    const std::vector<std::uint8_t>* Find(std::uint16_t tabId, std::uint16_t row, std::uint16_t column) const;
    // Rewrites the tokens of a kept body for the new file: false when a
    // token names what the new file does not hold in the same way (another
    // workbook, a name no longer there, sheets in another order) or the
    // formula is part of a shared or array formula.
    bool Rewrite(std::vector<std::uint8_t>& body, CContext& context) const;

    // The records a sheet keeps as they were name cells and names through
    // the old sheet table and the old list of names: its charts' series and
    // labels (BRAI), its validations' formulas (DV) and its objects' macros,
    // linked cells and ranges (Obj). Their 3-D references and names get the
    // new table's entries (the whole book's added when needed) and the new
    // names' positions, or become reference errors where the new file holds
    // no such entry or name.
    void RewriteKeptReferences(CSubstream& records, CContext& context) const;

    // A kept name's tokens followed by their extra data.
    struct CNameTokens {
        std::vector<std::uint8_t> bytes;
        std::uint16_t tokenBytes = 0;
    };
    // The kept tokens of the name of this identifier, rewritten for the new
    // file as Rewrite does; false when there are none or they cannot be.
    bool RewrittenName(std::uint16_t identifier, CContext& context, CNameTokens& out) const;

private:
    // An entry of the old sheet table: the book's own sheets from one place
    // of the old sheet list to another, sheets of the workbook of one of
    // the book's links (its position), or anything else.
    struct COldEntry {
        bool ownSheets = false;
        bool ownBook = false; // the whole book (its names)
        int link = -1;
        int addin = -1; // the position of the add-in link of this entry's SupBook
        std::uint16_t firstItab = 0;
        std::uint16_t lastItab = 0;
    };
    static std::uint64_t Key(std::uint16_t tabId, std::uint16_t row, std::uint16_t column)
    {
        return std::uint64_t{tabId} << 32 | std::uint32_t{row} << 16 | column;
    }
    bool NewEntry(std::uint16_t ixti, const CContext& context, std::uint16_t& entry) const;
    // NewEntry, and for a reference through the file's entry of no
    // particular sheet, the new file's entry of the book (made if need be).
    bool NewReferenceEntry(std::uint16_t ixti, CContext& context, std::uint16_t& entry) const;
    static bool NewLinkEntry(const COldEntry& old, const CContext& context, std::uint16_t& entry);
    // A PtgNameX's entry and name index rewritten in place for the new
    // file, by one rule for every kept formula (a cell's, a name's, a
    // validation's, a chart's): a linked book's name or an add-in's function
    // keeps its place in that link's list; a name of the book itself, its
    // new Lbl position through the new entry of the book or of the sheet
    // the open read it on (the first of the entry's sheets). False when the
    // new file has no such name or entry.
    bool RewriteNameX(std::uint8_t* p, CContext& context) const;
    bool RewriteTokens(std::uint8_t* p, std::uint8_t* end, CContext& context) const;
    void RewriteKeptTokens(std::uint8_t* p, std::uint8_t* end, CContext& context) const;
    void AddSheetRanges(const std::uint8_t* p, const std::uint8_t* end,
                        std::set<std::pair<std::uint16_t, std::uint16_t>>& ranges,
                        std::set<std::tuple<std::uint16_t, std::uint16_t, std::uint16_t>>* linkRanges,
                        bool* bookEntry) const;
    // What KeepOldName looks names up in while the old names are read.
    struct COldNameIndex {
        // Of each collection, its names without a readable formula by text.
        std::map<const Spreadsheet::Names*, std::map<std::u16string, std::uint16_t>> unreadByText;
    };
    void KeepOldName(const Records::CLbl& lbl, COldNameIndex& index);

    // Whether the cell, which has no formula, is the one the load left the
    // value of the unreadable formula of this body.
    bool HoldsUnreadable(const Spreadsheet::Datasheet& sheet, const std::uint8_t* body, std::uint16_t size) const;

    Spreadsheet::Book* m_book = nullptr;
    const Spreadsheet::Datasheet* m_sheet = nullptr;
    bool m_keepsUnreadable = false;
    std::set<std::uint64_t> m_wanted;
    std::map<std::uint64_t, std::vector<std::uint8_t>> m_kept;
    std::map<std::uint16_t, CNameTokens> m_keptNames;
    std::vector<COldEntry> m_oldEntries;
    // The old file's sheets, by their place in its sheet list.
    std::vector<std::uint16_t> m_oldTabs;
    std::uint16_t m_tabId = 0;
};

} // namespace Xls::Save
