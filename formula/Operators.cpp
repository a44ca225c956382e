#include "formula/Operators.h"

#include "formula/AreaList.h"
#include "formula/Arguments.h"

#include "foundation/NumberText.h"
#include "foundation/VariantArray.h"

#include <cmath>
#include <vector>

namespace FunctionFactory::Operators {

namespace {

bool ReferencePair(CCallContext& c, _st_ref& a, _st_ref& b)
{
    return GetReference(0, c, a) && GetReference(1, c, b);
}

} // namespace

uint8_t Percent(CCallContext& c)
{
    double number;
    if (!c.ResultIsError() && GetNumber(0, c, number))
        *c.result = number * 0.01;
    return 0;
}

uint8_t Range(CCallContext& c)
{
    _st_ref a, b;
    if (!ReferencePair(c, a, b))
        return 0;
    if (!a.Extend(b)) {
        c.SetError(Spreadsheet::ErrorValue);
        return 0;
    }
    *c.result = a;
    c.OfferReference(a, {0xFFFF, 0, 0x1FF});
    return 0;
}

namespace {

// The areas of operand i of a reference operator; false with the error set.
bool OperandAreas(CCallContext& c, uint32_t i, std::vector<_st_ref>& areas)
{
    const _st_variant& operand = ArgumentAt(c, i);
    if (operand.IsError()) {
        *c.result = operand;
        return false;
    }
    if (!AreasOf(c, operand, areas)) {
        c.SetError(Spreadsheet::ErrorRef);
        return false;
    }
    return true;
}

} // namespace

// Every pair of areas on one sheet contributes its overlap; no overlap at
// all is #NULL!, operands on different sheets #REF!.
uint8_t Intersect(CCallContext& c)
{
    std::vector<_st_ref> left, right;
    if (!OperandAreas(c, 0, left) || !OperandAreas(c, 1, right))
        return 0;
    std::vector<_st_ref> overlaps;
    bool sameSheet = false;
    for (const _st_ref& a : left)
        for (const _st_ref& b : right) {
            if (a.sheet != b.sheet)
                continue;
            sameSheet = true;
            const _st_range overlap = a.range.Intersection(b.range);
            if (overlap.IsValid())
                overlaps.push_back(_st_ref(a.sheet, overlap));
        }
    if (overlaps.empty()) {
        c.SetError(sameSheet ? Spreadsheet::ErrorNull : Spreadsheet::ErrorRef);
        return 0;
    }
    *c.result = MakeAreaList(overlaps);
    return 0;
}

// A list of the areas in order, not the box around them: SUM((A1:A2,A5:A6))
// adds four cells. The areas must share one sheet.
uint8_t Union(CCallContext& c)
{
    std::vector<_st_ref> areas;
    if (!OperandAreas(c, 0, areas) || !OperandAreas(c, 1, areas))
        return 0;
    for (const _st_ref& area : areas)
        if (area.sheet != areas.front().sheet) {
            c.SetError(Spreadsheet::ErrorRef);
            return 0;
        }
    *c.result = MakeAreaList(areas);
    return 0;
}

} // namespace FunctionFactory::Operators
