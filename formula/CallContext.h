#pragma once
// The one object a worksheet function or operator receives: its arguments,
// the formula's home, the values behind references, and the place its
// result goes. The calculation engine derives its own context from this one
// to learn precedents and collect the references a formula uses.

#include "formula/SerialDate.h"
#include "formula/functions/FunctionRef.h"
#include "foundation/CellReference.h"
#include "foundation/Variant.h"

#include <cstdint>
#include <string>
#include <vector>

namespace FunctionFactory {

// How a cell is shown, as CELL describes it.
struct CCellLook {
    enum class Horizontal : uint8_t { General, Left, Center, Right, Other };
    std::u16string numberFormat;  // the code; "General" for the general format
    Horizontal horizontal = Horizontal::General;
    bool locked = true;
    int32_t width = -1;  // in whole characters; -1 where the sheet's standard width applies
};

class ILookupStamp;
class ISheetCells;

} // namespace FunctionFactory

namespace FormulaParser {
class IParserBook;
} // namespace FormulaParser

namespace FunctionFactory {

// What argument access needs of the book; the workbook layer implements it.
class IBookValues {
public:
    virtual ~IBookValues() = default;
    // The stored value of the cell at an address; null when no cell is there.
    virtual const _st_variant* CellValueAt(const _st_address& address) const = 0;
    // The value a defined name stands for, following names that only name another.
    virtual _st_variant NameValue(uint16_t nameIndex) const = 0;
    // A defined name or table reference as the plain area it stands for,
    // relative to the home reference; #REF! when it cannot be resolved.
    virtual _st_ref ResolveReference(const _st_ref& ref, const _st_ref& home) const = 0;
    // The path of the file the book was loaded from; empty when it has none.
    virtual std::u16string SourcePath() const { return {}; }
    // The book counts its dates from 1904 (see Utils::DateSystemOffset).
    virtual bool UsesDate1904() const { return false; }
    // How the cell at an address is shown; false when the book cannot tell.
    virtual bool CellLookAt(const _st_address& /*address*/, CCellLook& /*look*/) const { return false; }
    // The book's used ranges and its lookup indexes when it offers them,
    // else null. Lookups and conditional functions ask on every call; the
    // defaults cross-cast, which walks the type names of the book's whole
    // hierarchy, so a book that offers them answers with itself.
    virtual const ISheetCells* AsSheetCells() const;
    virtual const ILookupStamp* AsLookupStamp() const;
    // The book's reader of reference text (INDIRECT), else null; likewise.
    virtual const FormulaParser::IParserBook* AsParserBook() const;
};

// Why a reference is offered to the precedent rule.
struct CReferenceInfo {
    uint16_t functionId = 0xFFFF;
    uint16_t position = 0;
    uint16_t flags = 0;
};

class CCallContext {
public:
    explicit CCallContext(const IBookValues* book = nullptr) : book(book) {}
    virtual ~CCallContext() = default;
    CCallContext(const CCallContext&) = delete;
    CCallContext& operator=(const CCallContext&) = delete;

    // Records a reference the formula used.
    virtual void AddReference(const _st_ref& /*reference*/, const CReferenceInfo& /*info*/) {}
    // Offers a reference to the precedent rule.
    virtual void OfferReference(const _st_ref& /*reference*/, const CReferenceInfo& /*info*/) {}
    // A name's value, or the value of the first cell of the area a reference
    // stands for; empty when there is none.
    virtual _st_variant ReferenceValue(const _st_ref& reference);
    // The stored value of a cell, empty when none. The engine overrides this
    // to notice precedents not yet calculated.
    virtual _st_variant CellValueAt(const _st_address& address);
    // Hands visit the value of every cell of the area that holds one, as
    // CellValueAt reads it, row by row and left to right. The engine reads
    // a larger area in one walk of the book's stored cells, not a search per
    // position. Gives false when visit did.
    using CellValueVisit = CFunctionRef<bool(const _st_point& at, const _st_variant& value)>;
    virtual bool ForEachCellValue(const _st_ref& area, CellValueVisit visit);
    // False when the calculation must stop for a pending precedent.
    virtual bool CanContinue() { return true; }
    virtual void Prepared() {}

    uint16_t ArgumentCount() const { return static_cast<uint16_t>(arguments.size()); }
    // Sets an error as the result (through an alias to its target).
    void SetError(uint32_t code) { *result = static_cast<Spreadsheet::ErrorCode>(code); }
    bool ResultIsError() const { return result->IsError(); }
    // What the book's serials need added to be serials of the 1900 calendar.
    double DateOffset() const { return Utils::DateSystemOffset(book && book->UsesDate1904()); }
    // The book's used ranges and lookup indexes; null when it offers none.
    const ISheetCells* BookSheetCells() const { return book ? book->AsSheetCells() : nullptr; }
    const ILookupStamp* BookLookupStamp() const { return book ? book->AsLookupStamp() : nullptr; }

    uint8_t arrayMode = 0;  // element by element instead of implicit intersection
    // The caller keeps only the result's first value: the call gives a cell
    // formula's result, which an array or area cannot be.
    bool firstValueOnly = false;
    _st_ref home;            // the formula's origin; a name reference for a name's formula
    _st_point currentCell;   // the cell of an array formula's extent being evaluated
    const IBookValues* book;
    std::vector<_st_variant*> arguments;
    _st_variant* result = nullptr;
};

// A name's value as the formula at `home` reads it: the relative parts of
// its area count from that cell (a name keeps its references as written),
// around the sheet's edges: a part one row above reads the last row from
// the first, as files that store such offsets mean it.
// A home of several cells (an array formula's extent) counts from its
// first; a name's own formula has no cell, and keeps them.
_st_variant NameValueFrom(const _st_variant& value, const _st_ref& home);

} // namespace FunctionFactory
