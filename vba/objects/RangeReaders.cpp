/*
 * Unwraps a VBA argument to its CRange by a checked cast, on which the list and first-area readers
 * build, giving empty results for other values.
 */
#include "vba/objects/RangeReaders.h"

#include "vba/objects/Range.h"

namespace VBE {

CRange* RangeOf(const _st_variant* value)
{
    if (!value || value->Type() != VariantType::Object)
        return nullptr;
    return Spreadsheet::Cast::To<CRange>(value->GetObject());
}

const Spreadsheet::RangeList& RangeListOf(const _st_variant* value)
{
    // Static because the returned reference must outlive the call.
    static const Spreadsheet::RangeList empty;
    const CRange* range = RangeOf(value);
    return range ? range->Areas() : empty;
}

_st_ref ReferenceOf(const _st_variant* value)
{
    const CRange* range = RangeOf(value);
    return range ? range->FirstArea() : _st_ref();
}

} // namespace VBE
