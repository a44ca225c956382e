#pragma once
// The save's new globals substream: built from the old one (re-read from the
// copy being rewritten) and the book. Records the program does not regenerate
// are copied in place; those it regenerates are dropped and written new.

#include "storage/xls/Record.h"
#include "storage/xls/Substream.h"
#include "storage/xls/SharedStrings.h"

#include <cstdint>
#include <map>
#include <set>
#include <string_view>
#include <tuple>
#include <vector>

namespace Spreadsheet {
class Book;
class Sheet;
}

namespace Xls {
class CComStreamWrapper;
namespace Records {
class CExternSheet;
}
}

namespace Xls::Save {

// One sheet of the saved file, in BoundSheet8 order: a sheet of the book, or
// a sheet the book does not hold (a macro sheet, a VBA module sheet) whose
// old BoundSheet8 record and substream are written back unchanged.
struct CSheetEntry {
    std::uint16_t tabId = 0;
    const Spreadsheet::Sheet* sheet = nullptr;
    Records::Ptr keptBoundSheet;
    // The kept sheet's substream among the re-read ones.
    std::size_t keptSubstream = 0;
};

// What one save hands to the globals rewrite, the sheet writers and the
// formula compiler.
class CKeptFormulas;

struct CContext {
    CComStreamWrapper* stream = nullptr;
    Spreadsheet::Book* book = nullptr;
    CStringTable strings;
    // The sheets written, in order; when empty the rewrite takes the book's.
    std::vector<CSheetEntry> sheetList;
    // Set by the rewrite: the new ExternSheet and RRTabId records.
    Records::Ptr externSheet;
    // The new ExternSheet's table while the globals are made, so that the
    // names' formulas can add the entry of the whole book, which they alone
    // need, before it is written; that entry's index once added.
    Records::CExternSheet* externSheetTable = nullptr;
    std::uint16_t xtiOfBook = 0xFFFF;
    Records::Ptr rrTabId;
    // Look-up caches of the formula compiler.
    std::map<std::uint16_t, std::uint16_t> xtiBySheet;
    std::map<std::uint16_t, std::uint16_t> tabBySheet;
    std::map<std::uint16_t, std::uint16_t> xtiBySupBook;
    // The entry of each sheet of another workbook, by its SupBook's index
    // and the sheet's place in that SupBook's list: every one is in the
    // table, as the cells' formulas are written after it.
    std::map<std::pair<std::uint16_t, std::uint16_t>, std::uint16_t> xtiByExternalSheet;
    // A defined name's identifier to its 1-based Lbl position, which PtgName
    // holds (set by AppendNames).
    std::map<std::uint16_t, std::uint16_t> lblByName;
    // The new SupBook records in the order written, the book's own first.
    std::vector<Records::Ptr> supBooks;
    // Formulas written back as the source file wrote them, null for none;
    // the ranges of several sheets (first and last tab identifier) their
    // tokens name, and the new sheet-table entry of each.
    const CKeptFormulas* keptFormulas = nullptr;
    std::set<std::pair<std::uint16_t, std::uint16_t>> sheetRanges;
    std::map<std::pair<std::uint16_t, std::uint16_t>, std::uint16_t> xtiBySheetRange;
    // Whether kept tokens refer through the entry of no particular sheet of
    // the book: the new table holds the book's entry from the start.
    bool keptBookEntry = false;
    // Likewise the ranges of several sheets of linked workbooks (the new
    // SupBook's index, the first and the last sheet).
    using CLinkSheets = std::tuple<std::uint16_t, std::uint16_t, std::uint16_t>;
    std::set<CLinkSheets> linkSheetRanges;
    std::map<CLinkSheets, std::uint16_t> xtiByLinkSheetRange;
    // The array and shared formulas written as their cells' values (the
    // format cannot hold them), by sheet and first cell.
    std::set<std::tuple<std::uint16_t, std::int32_t, std::int32_t>> formulasAsValues;
    // Whether the saved file keeps a VBA project: its ObProj record stays.
    bool hasVbaProject = false;
};

// Builds the new globals substream into out. Throws CAssertException
// "Save:Globals: Book is NULL" without a book. The strings of the context
// must have been collected.
void Globals(CContext& context, const CSubstream& old, CSubstream& out);

// Whether a book's code name is written as a CodeName record.
bool WritesCodeName(std::u16string_view codeName);

// The parts that other record families regenerate; each appends its new
// records to out.
void AppendFormatting(CContext& context, CSubstream& out);
void AppendPalette(CContext& context, CSubstream& out);
void AppendExternalReferences(CContext& context, CSubstream& out);
void AppendNames(CContext& context, CSubstream& out);

// The sheet table's count is 16 bits: it holds no more entries than this.
inline constexpr std::size_t MaxSheetTableEntries = 0xFFFF;
// The entry of the whole book in the new sheet table, added on first use
// (a name that refers to itself and a kept object's macro need it, nothing
// else); 0xFFFF when the table is full.
std::uint16_t OwnBookEntry(CContext& context);

} // namespace Xls::Save
