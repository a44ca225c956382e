// The arithmetic and concatenation operators: a fold over the operands for
// single values, element by element when an operand is an array (or, in
// array mode, a multi-cell reference). An element that fails gives an error
// in its own place; the other elements keep their results.

#include "formula/Arguments.h"
#include "formula/ValueText.h"
#include "formula/functions/Elementwise.h"
#include "formula/functions/FunctionTable.h"
#include "formula/functions/Handlers.h"
#include "formula/functions/NumberRules.h"

#include <cmath>

namespace FunctionFactory {

namespace {

using Rule = _st_variant (*)(double a, double b);

_st_variant Add(double a, double b) { return NumberResult(a + b); }
_st_variant Subtract(double a, double b) { return NumberResult(a - b); }
_st_variant Multiply(double a, double b) { return NumberResult(a * b); }

_st_variant Divide(double a, double b)
{
    if (b == 0)
        return _st_variant::Error(Spreadsheet::ErrorDiv0);
    return NumberResult(a / b);
}

} // namespace

_st_variant PowerRule(double a, double b)
{
    if (a == 0 && b == 0)
        return _st_variant::Error(Spreadsheet::ErrorNum);
    if (a == 0)
        return b < 0 ? _st_variant::Error(Spreadsheet::ErrorDiv0) : _st_variant(0.0);
    if (b == 0)
        return _st_variant(1.0);
    // A negative base with a fractional exponent has no real result.
    return NumberResult(std::pow(a, b));
}

namespace {

bool AnyElementwise(CCallContext& c)
{
    for (uint32_t i = 0; i < c.ArgumentCount(); ++i)
        if (IsElementwiseOperand(c, ArgumentAt(c, i)))
            return true;
    return false;
}

// Combines the operands left to right, element by element.
void FoldElementwise(CCallContext& c, Rule rule, bool negateSingle)
{
    if (c.ArgumentCount() == 1) {
        EvaluateEachElement(c, ArgumentAt(c, 0), [&](const _st_variant& e, _st_variant& out) {
            double x = 0;
            if (ElementNumber(e, c.DateOffset(), x, out))
                out = negateSingle ? -x : x;
        });
        return;
    }
    // Each step reads the one before from the result, taken out of it, so
    // that no array is copied between steps.
    const _st_variant* first = &ArgumentAt(c, 0);
    _st_variant so_far;
    for (uint32_t i = 1; i < c.ArgumentCount(); ++i) {
        EvaluatePairElementwise(c, *first, ArgumentAt(c, i), [&](const _st_variant& x, const _st_variant& y, _st_variant& out) {
            double a = 0, b = 0;
            if (!ElementNumber(x, c.DateOffset(), a, out) || !ElementNumber(y, c.DateOffset(), b, out))
                return;
            out = rule(a, b);
        });
        if (!c.CanContinue() || c.result->GetShortArray() == nullptr || i + 1 == c.ArgumentCount())
            return;
        so_far = std::move(*c.result);
        first = &so_far;
    }
}

void Arithmetic(CCallContext& c, Rule rule, bool negateSingle)
{
    if (c.ArgumentCount() == 0) {
        c.SetError(Spreadsheet::ErrorValue);
        return;
    }
    if (AnyElementwise(c)) {
        FoldElementwise(c, rule, negateSingle);
        return;
    }
    double v = 0;
    if (!GetNumber(0, c, v))
        return;
    if (c.ArgumentCount() == 1) {
        *c.result = negateSingle ? -v : v;
        return;
    }
    for (uint32_t i = 1; i < c.ArgumentCount(); ++i) {
        double w = 0;
        if (!GetNumber(i, c, w))
            return;
        const _st_variant step = rule(v, w);
        if (step.IsError()) {
            *c.result = step;
            return;
        }
        v = step.ToDouble();
    }
    *c.result = v;
}

uint8_t Plus(CCallContext& c)
{
    if (c.ArgumentCount() == 1 && !AnyElementwise(c)) {
        // A prefix plus hands its operand on unchanged.
        *c.result = ArgumentAt(c, 0);
        return 0;
    }
    Arithmetic(c, Add, false);
    return 0;
}

uint8_t Minus(CCallContext& c)
{
    Arithmetic(c, Subtract, true);
    return 0;
}

uint8_t Times(CCallContext& c)
{
    Arithmetic(c, Multiply, false);
    return 0;
}

uint8_t Over(CCallContext& c)
{
    Arithmetic(c, Divide, false);
    return 0;
}

uint8_t Power(CCallContext& c)
{
    Arithmetic(c, PowerRule, false);
    return 0;
}

// The text of an element: numbers and Booleans by their display text.
bool ElementText(const _st_variant& element, std::u16string& out, _st_variant& error)
{
    if (element.IsError()) {
        error = element;
        return false;
    }
    if (element.IsString())
        out += element.GetString();
    else if (!element.IsEmpty())
        Utils::AppendValueText(element, out);
    return true;
}

uint8_t Concat(CCallContext& c)
{
    if (c.ArgumentCount() == 0) {
        c.SetError(Spreadsheet::ErrorValue);
        return 0;
    }
    if (AnyElementwise(c)) {
        _st_variant so_far = ArgumentAt(c, 0);
        if (c.ArgumentCount() == 1) {
            const _st_variant* operand = &so_far;
            EvaluateElementwise(c, &operand, 1, [&](const _st_variant* e) {
                std::u16string text;
                _st_variant error;
                return ElementText(e[0], text, error) ? _st_variant(text) : error;
            });
            return 0;
        }
        for (uint32_t i = 1; i < c.ArgumentCount(); ++i) {
            const _st_variant* operands[] = {&so_far, &ArgumentAt(c, i)};
            EvaluateElementwise(c, operands, 2, [&](const _st_variant* e) {
                std::u16string text;
                _st_variant error;
                if (!ElementText(e[0], text, error) || !ElementText(e[1], text, error))
                    return error;
                if (text.size() > kMaxTextLength)
                    return _st_variant::Error(Spreadsheet::ErrorValue);
                return _st_variant(text);
            });
            if (!c.CanContinue() || c.result->GetShortArray() == nullptr)
                return 0;
            so_far = *c.result;
        }
        return 0;
    }
    std::u16string joined;
    for (uint32_t i = 0; i < c.ArgumentCount(); ++i) {
        std::u16string text;
        if (!RequireText(i, c, text))
            return 0;
        joined += text;
        if (joined.size() > kMaxTextLength) {
            c.SetError(Spreadsheet::ErrorValue);
            return 0;
        }
    }
    *c.result = joined;
    return 0;
}

const CFunctionEntry kOperators[] = {
    {1, Plus, {"+"}},
    {2, Minus, {"-"}},
    {3, Times, {"*"}},
    {4, Over, {"/"}},
    {5, Power, {"^"}},
    {8, Concat, {"&"}},
};

} // namespace

// POWER is the ^ operator under a function name.
uint8_t PowerFunction(CCallContext& c)
{
    if (c.ArgumentCount() != 2) {
        c.SetError(Spreadsheet::ErrorValue);
        return 0;
    }
    return Power(c);
}

std::span<const CFunctionEntry> OperatorFunctions() { return kOperators; }

} // namespace FunctionFactory
