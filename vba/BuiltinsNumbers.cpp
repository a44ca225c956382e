// Built-ins on numbers, dates and times. Dates are serial day numbers with
// the time of day as the fraction; the calendar arithmetic is the formula
// engine's. Number arguments read numbers, dates and numeric texts.

#include "vba/Builtins.h"

#include "vba/BuiltinArguments.h"
#include "vba/BuiltinFunctions.h"
#include "vba/Engine.h"
#include "vba/ValueReaders.h"

#include "formula/NumberReader.h"
#include "formula/SerialDate.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace VBE {

namespace builtins_number_detail {

// While this holds a serial, Clock answers with it and the system time isn't read; empty means the
// real clock. PinClock sets and clears it.
std::optional<double> pinnedClock;

// A 32-bit linear congruential sequence with a fixed start, so every run
// gives the same numbers; skipping ahead composes the step, so a large
// discard count costs only its bit length.
constexpr std::uint32_t RandomMultiplier = 1664525u;
// An odd increment, together with a multiplier that leaves 1 when divided by 4, makes the sequence
// pass through all 2^32 states before it repeats. Changing either constant without keeping this
// shortens the cycle.
constexpr std::uint32_t RandomIncrement = 1013904223u;
constexpr std::uint32_t RandomStart = 0x2545F491u;
// The one state behind Rnd, shared by the whole process. Only SkipRandom moves it on and
// RestartRandomSequence sets it back.
std::uint32_t randomState = RandomStart;

// Moves the state on by count steps, using the binary digits of count. One step is x * a + c, and
// two such steps are again of that form. The pair multiplier and increment stands for 1, 2, 4, ...
// steps in turn, and the totals collect the pairs whose bit is set. For count 5, binary 101, they
// combine the 1-step and the 4-step. A count of 0 leaves the state alone.
void SkipRandom(std::uint64_t count)
{
    std::uint32_t multiplier = RandomMultiplier;
    std::uint32_t increment = RandomIncrement;
    // Multiplier 1 and increment 0 are the step that changes nothing, the right start for
    // collecting.
    std::uint32_t totalMultiplier = 1;
    std::uint32_t totalIncrement = 0;
    for (; count; count >>= 1) {
        if (count & 1) {
            totalMultiplier *= multiplier;
            totalIncrement = totalIncrement * multiplier + increment;
        }
        // Doubling a step gives a * (a * x + c) + c, so the new increment is (a + 1) * c and the
        // new multiplier a * a. The increment must be worked out first, as it needs the old
        // multiplier. Unsigned overflow wraps at 2^32, which is the modulus of the sequence.
        increment = (multiplier + 1) * increment;
        multiplier *= multiplier;
    }
    randomState = totalMultiplier * randomState + totalIncrement;
}

using namespace BuiltinArguments;

// One body for the functions of a single number. Apply is a template argument, so each instance is
// a plain function the table can hold, with a names list of its own built on first use.
template <double (*Apply)(double)>
void Unary(const CArguments& arguments, _st_variant& result)
{
    static const std::vector<std::u16string> names{u"number"};
    result = Apply(Number(Map(arguments, names)[0], 0));
}

double Absolute(double x) { return std::fabs(x); }
double ArcTangent(double x) { return std::atan(x); }
double Cosine(double x) { return std::cos(x); }
double Exponential(double x) { return std::exp(x); }
double Logarithm(double x) { return std::log(x); }
double Sine(double x) { return std::sin(x); }
double SquareRoot(double x) { return std::sqrt(x); }
double Tangent(double x) { return std::tan(x); }

// Fix cuts toward zero and Int below goes down: for -2.5 Fix gives -2 and Int gives -3.
void Fix(const CArguments& arguments, _st_variant& result)
{
    if (arguments.Count() != 1)
        return Fail(u"Fix: wrong number of arguments.");
    // Truncating -0.5 gives negative zero; adding 0.0 turns it into plain zero, so no minus sign
    // can show up later.
    result = std::trunc(Number(arguments.Value(0), 0)) + 0.0;
}

void Int(const CArguments& arguments, _st_variant& result)
{
    if (arguments.Count() != 1)
        return Fail(u"Int: wrong number of arguments.");
    // The floor of a negative zero is again negative zero, so the same addition is needed here.
    result = std::floor(Number(arguments.Value(0), 0)) + 0.0;
}

void Sgn(const CArguments& arguments, _st_variant& result)
{
    static const std::vector<std::u16string> names{u"number"};
    const double number = Number(Map(arguments, names)[0], 0);
    result = number > 0 ? 1.0 : (number < 0 ? -1.0 : 0.0);
}

void Rnd(const CArguments& arguments, _st_variant& result)
{
    static const std::vector<std::u16string> names{u"number"};
    const double skip = Number(Map(arguments, names)[0], 0);
    // The argument is a number of values to pass over: Rnd(3) skips three and returns the fourth.
    // Fractions are cut, and anything below 1, at 2^32 or above, or not a number skips nothing.
    // The bounds also keep the cast defined.
    if (skip >= 1 && skip < 4294967296.0)
        SkipRandom(static_cast<std::uint64_t>(skip));
    SkipRandom(1);
    // The top 24 bits: a value in [0, 1) that a float holds exactly.
    result = static_cast<double>(randomState >> 8) / 16777216.0;
}

// Date, Time and Now all read the time here, so pinning the clock fixes all three together.
// Without the time, a pinned serial is cut to its whole day.
double Clock(bool withTime)
{
    if (pinnedClock)
        return withTime ? *pinnedClock : std::floor(*pinnedClock);
    return Utils::CurrentSerialDate(withTime);
}

void Date(const CArguments&, _st_variant& result) { result = _st_variant(Clock(false), VariantType::Date); }
void Time(const CArguments&, _st_variant& result) { result = _st_variant(Clock(true), VariantType::Date); }
void Now(const CArguments&, _st_variant& result) { result = Clock(true); }

// Reads hours, minutes and seconds separated by colons into a fraction of a day: "1:30:15" is 3600
// + 1800 + 15 = 5415 seconds, about 0.0627. Missing parts count as 0, and parts are not limited to
// 59 or 23, so "25:00" gives more than 1.
void TimeValue(const CArguments& arguments, _st_variant& result)
{
    if (arguments.Count() != 1)
        return Fail(u"Error: TimeValue - invalid number of arguments. 1 expected.");
    _st_variant holder;
    const _st_variant* value = Readers::Resolve(arguments.Value(0), holder);
    const std::u16string_view text = value ? value->GetString() : std::u16string_view();
    double parts[3] = {0, 0, 0};
    std::size_t part = 0;
    for (char16_t c : text) {
        // Blanks are skipped wherever they stand, even between two digits.
        if (c == u' ')
            continue;
        if (c == u':') {
            ++part;
        } else if (c >= u'0' && c <= u'9') {
            // Digits after a third colon are read but not stored, which also keeps the index
            // inside the array.
            if (part < 3)
                parts[part] = parts[part] * 10 + (c - u'0');
        } else {
            // Any other character, such as the letters of "PM", ends the reading with the result
            // still Empty and no error raised.
            return;
        }
    }
    result = (parts[0] * 3600 + parts[1] * 60 + parts[2]) / 86400;
}

// The interval codes in lower case only: "yyyy" (any text starting with
// "yy"), "q", "m", "y", "d", "w", "ww", "h", "n", "s"; 0 for anything else.
int IntervalCode(const _st_variant* value)
{
    _st_variant holder;
    const _st_variant* plain = value ? Readers::Resolve(value, holder) : nullptr;
    const std::u16string_view text = plain ? plain->GetString() : std::u16string_view();
    // Every text that starts with "yy" is taken here, before the exact comparisons below.
    if (text.substr(0, 2) == u"yy")
        return 1;
    // The position in this list is the code itself, and DateAdd hands most codes straight on to
    // the formula engine. The two empty places keep "q" at 2, and the loop starts at 2 so that an
    // empty text can't match them.
    static const char16_t* const codes[] = {u"", u"", u"q", u"m", u"y", u"d", u"w", u"ww", u"h", u"n", u"s"};
    for (int code = 2; code <= 10; ++code)
        if (text == codes[code])
            return code;
    return 0;
}

void DateAdd(const CArguments& arguments, _st_variant& result)
{
    static const std::vector<std::u16string> names{u"interval", u"number", u"date"};
    const std::vector<_st_variant*> slots = Map(arguments, names);
    const int code = IntervalCode(slots[0]);
    if (!code)
        return Fail(u"DateAdd: invalid interval");
    const std::int32_t count = Whole(slots[1], 0);
    const double serial = Number(slots[2], 0);
    // Codes 6 and 7 are turned into day steps with code 5: "ww" with 2 adds 14 days. The others
    // pass through unchanged.
    switch (code) {
    // A weekday step is a day, a week seven days.
    case 6: result = Utils::DateAdd(5, count, serial); break;
    case 7: result = Utils::DateAdd(5, count * 7, serial); break;
    default: result = Utils::DateAdd(code, count, serial); break;
    }
}

// Division that rounds down, where C++ cuts toward zero. For -1 and 7 the quotient 0 is lowered by
// one to -1, so dates before day 0 fall into the right unit.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// The unit boundaries crossed from the first date to the second, negative
// when the second is earlier.
double BoundariesCrossed(int code, double first, double second)
{
    // Years down to weeks work on whole days, so the time of day has no influence on them.
    const std::int64_t firstDay = static_cast<std::int64_t>(std::floor(first));
    const std::int64_t secondDay = static_cast<std::int64_t>(std::floor(second));
    int y1 = 0, m1 = 0, d1 = 0, y2 = 0, m2 = 0, d2 = 0;
    switch (code) {
    case 1:
    case 2:
    case 3:
        Utils::SerialToDate(static_cast<double>(firstDay), y1, m1, d1);
        Utils::SerialToDate(static_cast<double>(secondDay), y2, m2, d2);
        // Only the year numbers count: from 31 December to 1 January is one year, though a single
        // day has passed.
        if (code == 1)
            return y2 - y1;
        // Quarters are numbered in one row across the years. March has (3 - 1) / 3 = 0 and April
        // 1, so going from March to April counts one.
        if (code == 2)
            return (y2 * 4 + (m2 - 1) / 3) - (y1 * 4 + (m1 - 1) / 3);
        // Months form one row too: December 2023 is 24288 and January 2024 is 24289, which makes
        // one.
        return (y2 * 12 + m2) - (y1 * 12 + m1);
    case 4:
    case 5: return static_cast<double>(secondDay - firstDay);
    // "w" counts full spans of seven days and cuts toward zero, so 13 days give 1. "ww" below
    // counts week starts instead: from serial 7 to serial 8 it gives 1.
    case 6: return static_cast<double>((secondDay - firstDay) / 7);
    // Serial 1 is a Sunday: weeks begin at serials 1, 8, 15 ...
    case 7: return static_cast<double>(FloorDiv(secondDay - 1, 7) - FloorDiv(firstDay - 1, 7));
    default: {
        // Hours, minutes and seconds count the clock units passed: 10:59 to 11:01 is one hour,
        // since 39540 / 3600 is 10 and 39660 / 3600 is 11.
        const std::int64_t unit = code == 8 ? 3600 : (code == 9 ? 60 : 1);
        // Rounding to whole seconds comes first. A full hour is often not exact as a fraction of a
        // day, and without rounding it could land just below its boundary and be counted in the
        // hour before.
        const auto a = static_cast<std::int64_t>(std::llround(first * 86400.0));
        const auto b = static_cast<std::int64_t>(std::llround(second * 86400.0));
        return static_cast<double>(FloorDiv(b, unit) - FloorDiv(a, unit));
    }
    }
}

void DateDiff(const CArguments& arguments, _st_variant& result)
{
    static const std::vector<std::u16string> names{u"interval", u"date1", u"date2", u"firstdayofweek",
                                                   u"firstweekofyear"};
    const std::vector<_st_variant*> slots = Map(arguments, names);
    const int code = IntervalCode(slots[0]);
    if (!code)
        return Fail(u"DateDiff: invalid interval");
    const double first = Number(slots[1], 0);
    const double second = Number(slots[2], 0);
    // Beyond the calendar's range nothing is counted.
    constexpr double Limit = 2958466.0;
    // Written as a negated "less than" so that a value which is not a number fails too. Past this
    // point the casts to integers in BoundariesCrossed are in range.
    if (!(std::fabs(first) < Limit && std::fabs(second) < Limit)) {
        Fail(u"DateDiff: Overflow", 6);
        return;
    }
    result = BoundariesCrossed(code, first, second);
}

void DateSerial(const CArguments& arguments, _st_variant& result)
{
    static const std::vector<std::u16string> names{u"year", u"month", u"day"};
    const std::vector<_st_variant*> slots = Map(arguments, names);
    // The slots stand in VBA's order of year, month, day, while DateToSerial wants the month
    // first; hence index 1 before index 0.
    result = Utils::DateToSerial(Whole(slots[1], 0), Whole(slots[0], 0), Whole(slots[2], 0));
}

enum class DatePart { Day, Month, Year };

// Day, Month and Year share this body. Part is fixed at compile time, so it picks both the error
// text and the returned piece, and each instance fits the table as a plain function.
template <DatePart Part>
void DatePartOf(const CArguments& arguments, _st_variant& result)
{
    if (arguments.Count() != 1) {
        return Fail(Part == DatePart::Day     ? u"Day: Invalid number of arguments"
                    : Part == DatePart::Month ? u"Month: Invalid number of arguments"
                                              : u"Year: Invalid number of arguments");
    }
    int year = 0, month = 0, day = 0;
    Utils::SerialToDate(static_cast<double>(Whole(arguments.Value(0), 0)), year, month, day);
    result = static_cast<double>(Part == DatePart::Day ? day : (Part == DatePart::Month ? month : year));
}

} // namespace builtins_number_detail

// An empty optional gives the real clock back.
void PinClock(std::optional<double> serial) { builtins_number_detail::pinnedClock = serial; }
// Puts the sequence back to its fixed start, so the next Rnd gives the first number again.
void RestartRandomSequence() { builtins_number_detail::randomState = builtins_number_detail::RandomStart; }

void ImplementNumberBuiltins(CBuiltinFunctions& table)
{
    using namespace builtins_number_detail;
    table.Implement(u"ABS", Unary<Absolute>);
    table.Implement(u"ATN", Unary<ArcTangent>);
    table.Implement(u"COS", Unary<Cosine>);
    table.Implement(u"EXP", Unary<Exponential>);
    table.Implement(u"LOG", Unary<Logarithm>);
    table.Implement(u"SIN", Unary<Sine>);
    table.Implement(u"SQR", Unary<SquareRoot>);
    table.Implement(u"TAN", Unary<Tangent>);
    table.Implement(u"FIX", Fix);
    table.Implement(u"INT", Int);
    table.Implement(u"SGN", Sgn);
    table.Implement(u"RND", Rnd);
    table.Implement(u"DATE", Date);
    table.Implement(u"TIME", Time);
    table.Implement(u"NOW", Now);
    table.Implement(u"TIMEVALUE", TimeValue);
    table.Implement(u"DATEADD", DateAdd);
    table.Implement(u"DATEDIFF", DateDiff);
    table.Implement(u"DATESERIAL", DateSerial);
    table.Implement(u"DAY", DatePartOf<DatePart::Day>);
    table.Implement(u"MONTH", DatePartOf<DatePart::Month>);
    table.Implement(u"YEAR", DatePartOf<DatePart::Year>);
}

} // namespace VBE
