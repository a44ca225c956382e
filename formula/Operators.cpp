#include "formula/Operators.h"

#include "formula/Arguments.h"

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

uint8_t Intersect(CCallContext& c)
{
    _st_ref a, b;
    if (!ReferencePair(c, a, b))
        return 0;
    if (!a.Intersect(b)) {
        c.SetError(Spreadsheet::ErrorRef);
        return 0;
    }
    *c.result = a;
    return 0;
}

uint8_t Union(CCallContext& c)
{
    _st_ref a, b;
    if (!ReferencePair(c, a, b))
        return 0;
    if (!a.Extend(b)) {
        c.SetError(Spreadsheet::ErrorRef);
        return 0;
    }
    *c.result = a;
    return 0;
}

} // namespace FunctionFactory::Operators
