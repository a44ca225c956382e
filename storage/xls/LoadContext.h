#pragma once
// What one .xls load hands to the worksheet, formula and style loaders.

#include "storage/xls/Record.h"
#include "storage/xls/SharedTexts.h"

#include "foundation/CellReference.h"
#include "foundation/Variant.h"
#include "workbook/LoadBudget.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Spreadsheet {
class Book;
class Sheet;
} // namespace Spreadsheet

namespace Xls::Records {
class CSST;
class CBoundSheet8;
class CRRTabId;
} // namespace Xls::Records

namespace Xls::Load {

// A number in decimal, for messages.
inline std::u16string DecimalText(long long value)
{
    const std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
}

struct CContext {
    explicit CContext(Spreadsheet::Book& book) : book(book), budget(book) {}

    Spreadsheet::Book& book;
    // The cells and shared strings the load has made, against the budget.
    WbLib::CLoadBudget budget;
    // The BoundSheet8 records taken for sheets, in record order.
    std::vector<const Records::CBoundSheet8*> boundSheets;
    const Records::CRRTabId* rrTabId = nullptr;
    const Records::CRecord* externSheet = nullptr;
    // Every SupBook record of the globals substream, in record order.
    std::vector<const Records::CRecord*> supBooks;
    // For each SupBook, the position of the external link built from it in
    // the book's list, or -1 when it made none.
    std::vector<int> supBookLinks;
    std::u16string path;
    // One entry per BoundSheet8 taken: its sheet, or null when the record's
    // type makes none (defined names find their sheet here).
    std::vector<Spreadsheet::Sheet*> sheets;
    // The code names the sheets' substreams give, applied together once
    // every substream is read.
    std::map<const Spreadsheet::Sheet*, std::u16string> codeNames;
    // For a sheet name the file gives more than once (upper case), the next
    // number to try in its " (n)" renaming: a thousand sheets of one name
    // are renamed in one pass, not each from " (2)" again.
    std::map<std::u16string, unsigned> nextSheetNumber;

    // While a sheet's own name is read, that sheet's index: a 3-D reference
    // of the name whose ExternSheet index is 0xFFFF means the sheet itself,
    // as some writers put it in print titles and filter ranges.
    std::uint16_t nameSheet = _st_ref::NoSheet;
    // A plain name spelled as a built-in one beside the file's own built-in
    // name of that text in its scope is that built-in name: its identifier
    // and the built-in one's, which formulas that used it read.
    std::map<std::uint32_t, std::uint32_t> nameTwins;
    // Whether every defined name's text reads back as that one name
    // wherever a formula's text holds it: then formulas whose tokens name
    // the same names may share one compiled form.
    bool namesReadAlone = true;

    // The shared strings as cell values, decoded while the SST was read.
    CSharedTexts sharedTexts{budget};

    // The SupBook at index i, or null past the end.
    const Records::CRecord* SupBook(std::size_t i) const { return i < supBooks.size() ? supBooks[i] : nullptr; }
};

} // namespace Xls::Load
