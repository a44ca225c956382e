/*
 * Default value reading behind a function's references: a name becomes its value, shifted to the
 * formula's home, while a table or plain area becomes the value of its first cell, and a missing
 * book gives empty values.
 */
#include "formula/CallContext.h"

#include "formula/ParserBook.h"
#include "formula/functions/LookupIndex.h"
#include "formula/functions/SheetCells.h"

namespace FunctionFactory {

const ISheetCells* IBookValues::AsSheetCells() const { return dynamic_cast<const ISheetCells*>(this); }

const ILookupStamp* IBookValues::AsLookupStamp() const { return dynamic_cast<const ILookupStamp*>(this); }

const FormulaParser::IParserBook* IBookValues::AsParserBook() const
{
    return dynamic_cast<const FormulaParser::IParserBook*>(this);
}

_st_variant NameValueFrom(const _st_variant& value, const _st_ref& home)
{
    const _st_ref* area = value.GetRef();
    if (!area || !area->IsArea() || !home.IsArea() || !home.range.IsValid())
        return value;
    return area->ResolveAround(_st_ref(home.sheet, home.range.first.row, home.range.first.column));
}

_st_variant CCallContext::ReferenceValue(const _st_ref& reference)
{
    // For a name, the sheet field carries the name's index rather than a sheet number.
    if (reference.IsName())
        return NameValueFrom(book != nullptr ? book->NameValue(reference.sheet) : _st_variant(), home);
    _st_ref area = reference;
    if (reference.IsTable())
        area = book != nullptr ? book->ResolveReference(reference, home) : _st_ref();
    // An area that cannot be used reads as empty, not as an error.
    if (!area.IsArea() || !area.IsValid())
        return {};
    // A virtual call, so a derived context that overrides CellValueAt sees this read too.
    return CellValueAt(area.GetFirstCell());
}

_st_variant CCallContext::CellValueAt(const _st_address& address)
{
    const _st_variant* value = book != nullptr ? book->CellValueAt(address) : nullptr;
    return value != nullptr ? *value : _st_variant();
}

} // namespace FunctionFactory
