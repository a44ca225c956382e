// Math and trigonometry functions of one or two numbers, rounding and
// number text. The aggregates over ranges are in Aggregates.cpp.

#include "formula/Arguments.h"
#include "formula/NumberReader.h"
#include "formula/functions/Elementwise.h"
#include "formula/functions/FunctionTable.h"
#include "formula/functions/Handlers.h"
#include "formula/functions/NumberRules.h"

#include "foundation/NumberText.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <random>

namespace FunctionFactory {

namespace {

using Error = Spreadsheet::ErrorCode;

// Reads one number argument (exactly one argument).
bool OneNumber(CCallContext& c, double& x)
{
    return ArgumentCountIn(c, 1, 1) && GetNumber(0, c, x);
}

void Write(CCallContext& c, double x) { *c.result = NumberResult(x); }

// A one-number function with an optional domain check.
uint8_t Unary(CCallContext& c, double (*f)(double), bool (*inDomain)(double) = nullptr)
{
    double x = 0;
    if (!OneNumber(c, x))
        return 0;
    if (inDomain != nullptr && !inDomain(x)) {
        c.SetError(Error::ErrorNum);
        return 0;
    }
    Write(c, f(x));
    return 0;
}

bool UnitInterval(double x) { return x >= -1 && x <= 1; }
bool Positive(double x) { return x > 0; }

uint8_t Abs(CCallContext& c) { return Unary(c, [](double x) { return std::fabs(x); }); }
uint8_t Acos(CCallContext& c) { return Unary(c, [](double x) { return std::acos(x); }, UnitInterval); }
uint8_t Asin(CCallContext& c) { return Unary(c, [](double x) { return std::asin(x); }, UnitInterval); }
uint8_t Atan(CCallContext& c) { return Unary(c, [](double x) { return std::atan(x); }); }
uint8_t Cos(CCallContext& c) { return Unary(c, [](double x) { return std::cos(x); }); }
uint8_t Sin(CCallContext& c) { return Unary(c, [](double x) { return std::sin(x); }); }
uint8_t Tan(CCallContext& c) { return Unary(c, [](double x) { return std::tan(x); }); }
uint8_t Exp(CCallContext& c) { return Unary(c, [](double x) { return std::exp(x); }); }
uint8_t Ln(CCallContext& c) { return Unary(c, [](double x) { return std::log(x); }, Positive); }
uint8_t Log10(CCallContext& c) { return Unary(c, [](double x) { return std::log10(x); }, Positive); }
uint8_t Degrees(CCallContext& c) { return Unary(c, [](double x) { return x * 180 / std::numbers::pi; }); }
uint8_t Radians(CCallContext& c) { return Unary(c, [](double x) { return x / 180 * std::numbers::pi; }); }
uint8_t Sign(CCallContext& c) { return Unary(c, [](double x) { return x > 0 ? 1.0 : x < 0 ? -1.0 : 0.0; }); }
uint8_t Int(CCallContext& c) { return Unary(c, [](double x) { return std::floor(x); }); }
uint8_t SqrtPi(CCallContext& c)
{
    return Unary(c, [](double x) { return std::sqrt(x * std::numbers::pi); }, [](double x) { return x >= 0; });
}

uint8_t Log(CCallContext& c)
{
    double x = 0, base = 10;
    if (!ArgumentCountIn(c, 1, 2) || !GetNumber(0, c, x) || !GetNumber(1, c, base, true))
        return 0;
    if (x <= 0 || base <= 0 || base == 1) {
        c.SetError(Error::ErrorNum);
        return 0;
    }
    Write(c, std::log(x) / std::log(base));
    return 0;
}

uint8_t Pi(CCallContext& c)
{
    *c.result = std::numbers::pi;
    return 0;
}

// Square root, element by element in array mode.
_st_variant SqrtOf(const _st_variant& value, double dateOffset)
{
    double x = 0;
    _st_variant error;
    if (!ElementNumber(value, dateOffset, x, error))
        return error;
    return x < 0 ? _st_variant::Error(Error::ErrorNum) : _st_variant(std::sqrt(x));
}

uint8_t Sqrt(CCallContext& c)
{
    if (!ArgumentCountIn(c, 1, 1))
        return 0;
    if (ElementwiseApplies(c, 1)) {
        EvaluateArgumentsElementwise(c, 1, [&c](const _st_variant* e) { return SqrtOf(e[0], c.DateOffset()); });
        return 0;
    }
    double x = 0;
    if (!GetNumber(0, c, x))
        return 0;
    *c.result = SqrtOf(x, c.DateOffset());
    return 0;
}

// The quotient of a number by its significance, taken as whole when it is
// within two units of its last place of a whole number: 0.3 / 0.1 is 3, but
// the quotients of large numbers keep their fractions.
double StepQuotient(double x, double step)
{
    const double q = x / step;
    const double whole = std::nearbyint(q);
    if (std::fabs(q - whole) <= 2 * std::numeric_limits<double>::epsilon() * std::fabs(q))
        return whole;
    return q;
}

// x rounded to a multiple of step: q whole gives x itself, so that a number
// already on a multiple comes back unchanged.
void WriteMultiple(CCallContext& c, double x, double step, bool up)
{
    const double q = StepQuotient(x, step);
    // A significance so small that the count of its multiples overflows.
    if (!std::isfinite(q)) {
        c.SetError(Error::ErrorNum);
        return;
    }
    if (q == std::floor(q)) {
        Write(c, x);
        return;
    }
    Write(c, (up ? std::ceil(q) : std::floor(q)) * step);
}

// CEILING and FLOOR round toward plus and minus infinity to a multiple of a
// significance of the number's sign (a negative number may also take a
// positive one); a positive number with a negative significance is #NUM!.
// CEILING of a zero significance is 0; FLOOR divides by it. The optional
// mode of books that give one turns a negative number the other way: away
// from zero for CEILING with a negative mode and a positive significance,
// toward zero for FLOOR with a positive mode and a negative significance.
uint8_t Multiple(CCallContext& c, bool up)
{
    // The mode counts by its sign, a fraction included.
    double x = 0, s = 1, mode = 0;
    if (!ArgumentCountIn(c, 1, 3) || !GetNumber(0, c, x) || !GetNumber(1, c, s, true) || !GetNumber(2, c, mode, true))
        return 0;
    if (x == 0) {
        *c.result = 0.0;
        return 0;
    }
    if (s == 0) {
        if (up)
            *c.result = 0.0;
        else
            c.SetError(Error::ErrorDiv0);
        return 0;
    }
    if (x > 0 && s < 0) {
        c.SetError(Error::ErrorNum);
        return 0;
    }
    const bool turned = x < 0 && (up ? s > 0 && mode < 0 : s < 0 && mode > 0);
    WriteMultiple(c, x, s, turned ? !up : up);
    return 0;
}

uint8_t Ceiling(CCallContext& c) { return Multiple(c, true); }
uint8_t Floor(CCallContext& c) { return Multiple(c, false); }

// CEILING.MATH and FLOOR.MATH: the sign of the significance does not count;
// up is toward +infinity (down toward -infinity), and a mode other than 0
// turns negative numbers the other way (away from zero for CEILING.MATH,
// toward zero for FLOOR.MATH). A significance whose multiples cannot be
// counted (1E-307 beside a whole number) is #NUM!.
uint8_t MultipleMath(CCallContext& c, bool up)
{
    double x = 0, s = 1, mode = 0;
    if (!ArgumentCountIn(c, 1, 3) || !GetNumber(0, c, x) || !GetNumber(1, c, s, true) || !GetNumber(2, c, mode, true))
        return 0;
    const double b = std::fabs(s);
    if (b == 0 || x == 0) {
        *c.result = 0.0;
        return 0;
    }
    WriteMultiple(c, x, b, x < 0 && mode != 0 ? !up : up);
    return 0;
}

uint8_t CeilingMath(CCallContext& c) { return MultipleMath(c, true); }
uint8_t FloorMath(CCallContext& c) { return MultipleMath(c, false); }

// EVEN and ODD round away from zero to the next even or odd integer.
uint8_t Parity(CCallContext& c, bool even)
{
    double x = 0;
    if (!OneNumber(c, x))
        return 0;
    const double a = std::ceil(ToSignificant15(std::fabs(x)));
    double n = a;
    const bool isEven = std::fmod(a, 2) == 0;
    if (even && !isEven)
        n = a + 1;
    if (!even && (isEven))
        n = a + 1;
    Write(c, x < 0 ? -n : n);
    return 0;
}

uint8_t Even(CCallContext& c) { return Parity(c, true); }
uint8_t Odd(CCallContext& c) { return Parity(c, false); }

// Factorials up to 170 are exact products; beyond that a double overflows.
bool Factorial(double n, double& out)
{
    if (n < 0 || n > 170)
        return false;
    out = 1;
    for (int i = 2; i <= static_cast<int>(n); ++i)
        out *= i;
    return true;
}

uint8_t Fact(CCallContext& c)
{
    double x = 0;
    if (!OneNumber(c, x))
        return 0;
    double f = 0;
    if (!Factorial(std::trunc(x), f)) {
        c.SetError(Error::ErrorNum);
        return 0;
    }
    *c.result = f;
    return 0;
}

uint8_t Combin(CCallContext& c)
{
    double n = 0, k = 0;
    if (!ArgumentCountIn(c, 2, 2) || !GetNumber(0, c, n) || !GetNumber(1, c, k))
        return 0;
    n = std::trunc(n);
    k = std::trunc(k);
    if (n < 0 || k < 0 || k > n) {
        c.SetError(Error::ErrorNum);
        return 0;
    }
    // With k at most half of n the result is at least 2^k: beyond 1024
    // steps it cannot be a double, and the loop stays short.
    k = std::min(k, n - k);
    if (k > 1024) {
        c.SetError(Error::ErrorNum);
        return 0;
    }
    // The running product stays an integer at every step.
    double r = 1;
    for (int i = 1; i <= static_cast<int>(k) && std::isfinite(r); ++i)
        r = std::round(r * (n - k + i) / i);
    Write(c, r);
    return 0;
}

uint8_t IsParity(CCallContext& c, bool even)
{
    double x = 0;
    if (!OneNumber(c, x))
        return 0;
    const bool isEven = std::fmod(std::trunc(x), 2) == 0;
    *c.result = even == isEven;
    return 0;
}

uint8_t IsEven(CCallContext& c) { return IsParity(c, true); }
uint8_t IsOdd(CCallContext& c) { return IsParity(c, false); }

uint8_t Mod(CCallContext& c)
{
    double x = 0, d = 0;
    if (!ArgumentCountIn(c, 2, 2) || !GetNumber(0, c, x) || !GetNumber(1, c, d))
        return 0;
    // No remainder comes from a divisor of 0: the argument is refused.
    if (d == 0) {
        c.SetError(Error::ErrorValue);
        return 0;
    }
    // Whole numbers a double holds exactly have an exact remainder: the
    // quotient rounded to fifteen digits would lose their last digits
    // (=MOD(2^52+1,3) is 2).
    constexpr double kExactWholes = 9007199254740992.0;  // 2^53
    if (x == std::trunc(x) && d == std::trunc(d) && std::fabs(x) < kExactWholes && std::fabs(d) < kExactWholes) {
        double r = std::fmod(x, d);
        if (r != 0 && (r < 0) != (d < 0))
            r += d;
        Write(c, r);
        return 0;
    }
    double r = x - d * std::floor(ToSignificant15(x / d));
    // A remainder of the wrong sign comes from a quotient rounded up to a
    // whole number. Within a few units of the dividend's last place it is
    // that rounding of a quotient that was whole, and there is none
    // (=MOD(34964.2,0.1) is 0, not a whole divisor less a trace). Beyond
    // that the fifteen-digit rounding overshot by a whole divisor
    // (=MOD(1E+15,7) came out -1, =MOD(769095345417863.5,5) -1.5); there
    // the exact remainder, moved to the divisor's sign, is the answer.
    if ((r < 0 && d > 0) || (r > 0 && d < 0)) {
        if (std::fabs(r) < std::fabs(x) * 0x1p-50) {
            r = 0;
        } else {
            r = std::fmod(x, d);
            if ((r < 0) != (d < 0) && r != 0)
                r += d;
        }
    }
    // What is left within the dividend's own rounding (about 2^-48 of it) is
    // none; a remainder above that stays, however small beside the divisor
    // (=MOD(6.000000000001,3) is 1E-12, =MOD(7,1E+15) is 7), and so does one
    // just short of the divisor (=MOD(-2.5E-14,11) is 11 less 2.5E-14).
    if (std::fabs(r) < std::fabs(x) * 0x1p-48 || std::fabs(r) >= std::fabs(d))
        r = 0;
    Write(c, r);
    return 0;
}

// An omitted number or multiple (=MROUND(10,)) is #N/A, and a Boolean, in
// a cell or written, is #VALUE!, as the cached values of the books have it.
uint8_t MRound(CCallContext& c)
{
    double x = 0, m = 0;
    if (!ArgumentCountIn(c, 2, 2))
        return 0;
    for (uint32_t k = 0; k < 2; ++k) {
        if (ArgumentAt(c, k).IsEmpty())
            return c.SetError(Error::ErrorNA), 0;
        const _st_variant value = GetValue(k, c);
        if (c.ResultIsError())
            return 0;
        if (value.Type() == VariantType::Boolean)
            return c.SetError(Error::ErrorValue), 0;
    }
    if (!GetNumber(0, c, x) || !GetNumber(1, c, m))
        return 0;
    if (m == 0 || x == 0) {
        *c.result = 0.0;
        return 0;
    }
    if ((x > 0) != (m > 0)) {
        c.SetError(Error::ErrorNum);
        return 0;
    }
    Write(c, RoundDigits(x / m, 0, ERounding::HalfAwayFromZero) * m);
    return 0;
}

// ROUND, ROUNDUP, ROUNDDOWN and TRUNC: a number and a count of digits.
uint8_t Rounding(CCallContext& c, ERounding mode, bool digitsOptional)
{
    double x = 0;
    int32_t digits = 0;
    if (!ArgumentCountIn(c, digitsOptional ? 1 : 2, 2) || !GetNumber(0, c, x) ||
        !(digitsOptional ? OptionalInteger(1, c, digits) : GetInteger(1, c, digits)))
        return 0;
    Write(c, RoundDigits(x, digits, mode));
    return 0;
}

uint8_t Round(CCallContext& c) { return Rounding(c, ERounding::HalfAwayFromZero, false); }
uint8_t RoundUp(CCallContext& c) { return Rounding(c, ERounding::AwayFromZero, false); }
uint8_t RoundDown(CCallContext& c) { return Rounding(c, ERounding::TowardZero, false); }
uint8_t Trunc(CCallContext& c) { return Rounding(c, ERounding::TowardZero, true); }

// The number rounded and written with a fixed count of decimals, with
// thousands separators unless the third argument asks for none.
uint8_t Fixed(CCallContext& c)
{
    double x = 0;
    int32_t digits = 2;
    bool noCommas = false;
    // An empty decimals argument keeps the default of 2.
    const bool decimalsGiven = c.ArgumentCount() > 1 && !ArgumentAt(c, 1).IsEmpty();
    if (!ArgumentCountIn(c, 1, 3) || !GetNumber(0, c, x) || (decimalsGiven && !OptionalInteger(1, c, digits)) ||
        !GetBoolean(2, c, noCommas, true))
        return 0;
    if (digits > 127) {
        c.SetError(Error::ErrorValue);
        return 0;
    }
    const double rounded = RoundDigits(x, digits, ERounding::HalfAwayFromZero);
    if (!std::isfinite(rounded) || std::fabs(rounded) >= 1e300) {
        c.SetError(Error::ErrorValue);
        return 0;
    }
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%.*f", digits > 0 ? digits : 0, std::fabs(rounded));
    std::string digitsText = buffer;
    const size_t point = std::min(digitsText.find('.'), digitsText.size());
    std::u16string out;
    if (rounded < 0)
        out += u'-';
    for (size_t i = 0; i < digitsText.size(); ++i) {
        if (!noCommas && i > 0 && i < point && (point - i) % 3 == 0)
            out += u',';
        out += static_cast<char16_t>(digitsText[i]);
    }
    *c.result = out;
    return 0;
}

// One generator for the program, seeded once from the system.
std::mt19937_64& Generator()
{
    static std::mt19937_64 generator{std::random_device{}()};
    return generator;
}

uint8_t Rand(CCallContext& c)
{
    // [0, 1): 1 itself never occurs.
    *c.result = std::generate_canonical<double, 53>(Generator());
    return 0;
}

uint8_t RandBetween(CCallContext& c)
{
    double bottom = 0, top = 0;
    if (!ArgumentCountIn(c, 2, 2) || !GetNumber(0, c, bottom) || !GetNumber(1, c, top))
        return 0;
    // Both bounds round up, as the other engines do: (2.5, 2.5) gives 3.
    bottom = std::ceil(bottom);
    top = std::ceil(top);
    if (bottom > top || top - bottom >= 9007199254740992.0) {
        c.SetError(Error::ErrorNum);
        return 0;
    }
    std::uniform_int_distribution<int64_t> pick(0, static_cast<int64_t>(top - bottom));
    *c.result = bottom + static_cast<double>(pick(Generator()));
    return 0;
}

const CFunctionEntry kMath[] = {
    {200, Abs, {"ABS"}},
    {201, Acos, {"ACOS"}},
    {202, Asin, {"ASIN"}},
    {203, Atan, {"ATAN"}},
    {204, Ceiling, {"CEILING"}},
    {248, CeilingMath, {"CEILING.MATH", "_xlfn.CEILING.MATH"}},
    {205, Combin, {"COMBIN"}},
    {206, Cos, {"COS"}},
    {207, Degrees, {"DEGREES"}},
    {208, Even, {"EVEN"}},
    {209, Exp, {"EXP"}},
    {210, Fact, {"FACT"}},
    {211, Fixed, {"FIXED"}},
    {212, Floor, {"FLOOR"}},
    {249, FloorMath, {"FLOOR.MATH", "_xlfn.FLOOR.MATH"}},
    {213, Int, {"INT"}},
    {214, IsEven, {"ISEVEN"}},
    {215, IsOdd, {"ISODD"}},
    {216, Ln, {"LN"}},
    {217, Log, {"LOG"}},
    {218, Log10, {"LOG10"}},
    {223, Mod, {"MOD"}},
    {224, MRound, {"MROUND"}},
    {225, Odd, {"ODD"}},
    {226, Pi, {"PI"}},
    {227, PowerFunction, {"POWER"}},
    {229, Radians, {"RADIANS"}},
    {230, Rand, {"RAND"}},
    {231, RandBetween, {"RANDBETWEEN"}},
    {232, Round, {"ROUND"}},
    {233, RoundDown, {"ROUNDDOWN"}},
    {234, RoundUp, {"ROUNDUP"}},
    {235, Sign, {"SIGN"}},
    {236, Sin, {"SIN"}},
    {242, Sqrt, {"SQRT"}},
    {243, SqrtPi, {"SQRTPI"}},
    {245, Tan, {"TAN"}},
    {246, Trunc, {"TRUNC"}},
};

} // namespace

std::span<const CFunctionEntry> MathFunctions() { return kMath; }

} // namespace FunctionFactory
