#pragma once
// The records that reach outside the book's own cells: supporting books
// (SupBook), their names (ExternName), the XTI table of 3-D references
// (ExternSheet) and the defined names (Lbl).

#include "storage/xls/BiffString.h"
#include "storage/xls/FormulaTokens.h"
#include "storage/xls/GlobalsIds.h"
#include "storage/xls/Record.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Xls::Structures {
// An entry of the ExternSheet table: a supporting book and a range of its
// sheets.
struct XTI {
    std::uint16_t iSupBook = 0;
    std::uint16_t itabFirst = 0;
    std::uint16_t itabLast = 0;
};

// What an entry of the book's own SupBook names, by the one rule the open
// and the save's kept formulas read it by: the sheets of the list from one
// end to the other, in either order (a writer that puts them reversed means
// the same sheets); both ends 0xFFFE, no particular sheet (the sheet where
// the formula is computed). Any other entry (an end past the list, one end
// alone 0xFFFE or 0xFFFF) names no sheet: its references are #REF!.
struct COwnSheets {
    enum Kind : std::uint8_t { None, Sheets, AnySheet } kind = None;
    std::uint16_t first = 0, last = 0;
};

inline COwnSheets OwnSheetsOf(const XTI& xti, std::size_t listed)
{
    if (xti.itabFirst == 0xFFFE && xti.itabLast == 0xFFFE)
        return {COwnSheets::AnySheet};
    if (xti.itabFirst >= listed || xti.itabLast >= listed)
        return {};
    return {COwnSheets::Sheets, std::min(xti.itabFirst, xti.itabLast), std::max(xti.itabFirst, xti.itabLast)};
}
} // namespace Xls::Structures

namespace Xls::Records {

class CExternName;

class CSupBook : public CRecordOf<CSupBook> {
public:
    // cch values that stand for no path.
    static constexpr std::uint16_t Self = 0x0401;
    static constexpr std::uint16_t Addin = 0x3A01;

    CSupBook() : CRecordOf(Ids::SupBook) {}
    bool IsSelf() const { return cch == Self; }
    bool IsAddin() const { return cch == Addin; }
    bool HasPath() const { return cch >= 1 && cch <= 255; }
    // Whether the sheet names follow the path (the same test on load and save).
    bool HasSheetNames() const;

    std::uint16_t ctab = 0;
    std::uint16_t cch = 0;
    CXlString virtPath; // count = cch
    std::vector<CXlString> rgst;
    // Held in memory only: the ExternName records that follow it (owned by
    // the substream that holds them all).
    std::vector<CExternName*> externNames;
};

class CExternName : public CRecordOf<CExternName> {
public:
    CExternName() : CRecordOf(Ids::ExternName) {}

    std::uint16_t flags = 0;
    // Which body the record holds: an add-in function's or a document name's.
    bool addin = false;
    // The add-in function body.
    std::uint32_t reserved = 0;
    CXlString name; // ShortXLUnicodeString
    std::vector<std::uint8_t> addinFormula; // cb bytes
    // The document-name body.
    std::uint16_t itab = 0;
    std::uint16_t reserved2 = 0;
    std::uint16_t cce = 0;
    Xls::Structures::Ext::Ptr token;
    // Body bytes after what was read (a formula this reader does not take,
    // DDE and OLE values), written back unchanged.
    std::vector<std::uint8_t> rest;
};

class CExternSheet : public CRecordOf<CExternSheet> {
public:
    CExternSheet() : CRecordOf(Ids::ExternSheet) {}
    std::vector<Xls::Structures::XTI> rgXTI;
};

class CLbl : public CRecordOf<CLbl> {
public:
    static constexpr std::uint16_t Hidden = 0x0001;
    static constexpr std::uint16_t Function = 0x0002;
    static constexpr std::uint16_t VbaProcedure = 0x0004;
    static constexpr std::uint16_t Macro = 0x0008;
    static constexpr std::uint16_t CalcExpression = 0x0010;
    static constexpr std::uint16_t BuiltIn = 0x0020;
    static constexpr std::uint16_t GroupShift = 6;
    static constexpr std::uint16_t GroupMask = 0x0FC0;
    static constexpr std::uint16_t Published = 0x2000;
    static constexpr std::uint16_t WorkbookParameter = 0x4000;

    CLbl() : CRecordOf(Ids::Lbl) {}

    std::uint16_t grbit = 0;
    std::uint8_t chKey = 0;
    std::uint8_t cch = 0;
    std::uint16_t cce = 0;
    std::uint16_t reserved3 = 0;
    std::uint16_t itab = 0;
    std::uint8_t reserved4 = 0;
    std::uint8_t reserved5 = 0;
    std::uint8_t reserved6 = 0;
    std::uint8_t reserved7 = 0;
    CXlString name; // count = cch
    Xls::Structures::NameParsedFormula formula;
    // The token list stopped at a byte no token starts with: the formula's
    // bytes are kept as read instead, and it gives no text.
    bool truncated = false;
    std::vector<std::uint8_t> rest;
};

// The book's name for a built-in name's code (0 "_xlnm.Consolidate_Area"
// ... 13 "_xlnm._FilterDatabase"); empty above 13.
std::u16string BuiltInNameText(std::uint32_t code);
// The code of a built-in name's text, with or without the "_xlnm." prefix
// and in any case, or -1.
int BuiltInNameCode(std::u16string_view text);

} // namespace Xls::Records
