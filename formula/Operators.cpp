#include "formula/Operators.h"

#include "formula/AreaList.h"
#include "formula/Arguments.h"

#include "foundation/NumberText.h"
#include "foundation/VariantArray.h"

#include <cmath>
#include <vector>

namespace FunctionFactory::Operators {

uint32_t PowerOf(double base, double exponent, double& out)
{
    if (base == 0) {
        if (exponent < 0)
            return Spreadsheet::ErrorDiv0;
        if (exponent == 0)
            return Spreadsheet::ErrorNum;
        out = 0;
        return 0;
    }
    if (exponent == 0) {
        out = 1;
        return 0;
    }
    const double result = std::pow(base, exponent);
    if (!std::isfinite(result))
        return Spreadsheet::ErrorNum;  // a root of a negative number, or overflow
    out = result;
    return 0;
}

namespace {

constexpr int64_t kMaxElements = 1 << 20;

// One pair of the power operator; errors of the operands pass through.
_st_variant PowerPair(const _st_variant& a, const _st_variant& b)
{
    if (a.IsError())
        return a;
    if (b.IsError())
        return b;
    auto number = [](const _st_variant& v, double& out) {
        if (v.IsNumber() || v.Type() == VariantType::Boolean || v.IsEmpty()) {
            out = v.ToDouble();
            return true;
        }
        if (v.IsString() && Utils::IsNumber(v.GetString())) {
            out = Utils::ParseNumber(v.GetString());
            return true;
        }
        return false;
    };
    double x, y, result;
    if (!number(a, x) || !number(b, y))
        return _st_variant::Error(Spreadsheet::ErrorValue);
    const uint32_t error = PowerOf(x, y, result);
    return error != 0 ? _st_variant::Error(error) : _st_variant(result);
}

bool ReferencePair(CCallContext& c, _st_ref& a, _st_ref& b)
{
    return GetReference(0, c, a) && GetReference(1, c, b);
}

} // namespace

uint8_t Power(CCallContext& c)
{
    const _st_variant a = GetValueKeepArray(0, c);
    if (c.ResultIsError())
        return 0;
    const _st_variant b = GetValueKeepArray(1, c);
    if (c.ResultIsError())
        return 0;
    if (!IsMultiCell(c, a) && !IsMultiCell(c, b)) {
        *c.result = PowerPair(Dereference(a, c, true), Dereference(b, c, true));
        return 0;
    }
    CExtent rows, columns;
    GrowExtent(a, c, rows, columns);
    GrowExtent(b, c, rows, columns);
    // Whole columns in array mode would ask for billions of elements.
    if (int64_t{rows.last + 1} * (columns.last + 1) > kMaxElements) {
        c.SetError(Spreadsheet::ErrorValue);
        return 0;
    }
    _st_variant out;
    _st_variant::Array& array = out.SetArray(static_cast<uint32_t>(rows.last + 1), static_cast<uint32_t>(columns.last + 1));
    for (int32_t r = 0; r <= rows.last && c.CanContinue(); ++r)
        for (int32_t k = 0; k <= columns.last; ++k)
            array.At(r, k) = PowerPair(ElementAt(a, c, r, k), ElementAt(b, c, r, k));
    *c.result = std::move(out);
    return 0;
}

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
