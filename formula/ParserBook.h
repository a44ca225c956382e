#pragma once
// What the formula parser needs of its book: reading reference texts and
// writing diagnostics. The workbook layer implements it over its reference
// parser and console.

#include "foundation/CellReference.h"
#include "foundation/StringRef.h"

namespace Spreadsheet {
class Console;
}

namespace FormulaParser {

class IParserBook {
public:
    virtual ~IParserBook() = default;

    // A reference text read with a default sheet: an area (its sheet left
    // 0xFFFF when the text names none), a defined-name or table reference,
    // or the #REF! reference when the text is not a reference.
    virtual _st_ref ReferenceFromText(Utils::CStringRef text, uint16_t defaultSheet) const = 0;
    // The same for a reference in the formula of the origin's cell, where a
    // structured reference without a table name means that cell's table.
    virtual _st_ref ReferenceInFormula(Utils::CStringRef text, const _st_origin& origin) const
    {
        return ReferenceFromText(text, origin.sheet);
    }
    // The same for a text read on its own, without a default sheet.
    virtual _st_ref ReferenceFromText(Utils::CStringRef text) const = 0;
    // The book's console; null when the book has none.
    virtual Spreadsheet::Console* GetConsole() const = 0;
};

} // namespace FormulaParser
