// Financial functions: coupon schedules, bond price, yield and duration,
// present and future values, payments, net present values and internal
// rates of return. Invalid or unsolvable input gives #NUM!.

#include "formula/Arguments.h"
#include "formula/functions/FinancialRoutines.h"
#include "formula/functions/FunctionTable.h"
#include "formula/functions/HandlerResult.h"
#include "formula/functions/ArgumentLists.h"
#include "formula/functions/Criteria.h"
#include "formula/functions/Gather.h"
#include "formula/functions/Handlers.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace FunctionFactory {

namespace {


using Spreadsheet::ErrorNum;
using Spreadsheet::ErrorValue;

// Settlement and maturity, and from the given positions the frequency and
// the optional basis, checked: settlement before maturity, frequency 1, 2
// or 4, basis 0 to 4. The dates are kept as serials of the 1900 calendar,
// whatever the book's date system, for the coupon schedule's months.
struct CBond {
    int settlement = 0, maturity = 0, frequency = 0, basis = 0;
};

// Callers return 0 on false and set nothing themselves, so a new check added here must set its own
// error, as the range check does. The frequency's position is passed in because it follows a
// different number of arguments in each function: 2 for the coupon functions, 4 for the durations,
// 5 for price and yield. The basis is always read from the position after it.
bool GetBond(CCallContext& c, uint32_t frequencyAt, CBond& bond)
{
    int32_t settlement, maturity, frequency, basis = 0;
    if (!GetInteger(0, c, settlement) || !GetInteger(1, c, maturity) || !GetInteger(frequencyAt, c, frequency) ||
        !OptionalInteger(frequencyAt + 1, c, basis))
        return false;
    // The test runs on the serials as entered, before the offset is added. Settlement equal to
    // maturity is refused too, so the coupon routines always have at least one coupon ahead.
    if (settlement < 0 || settlement >= maturity || !Finance::IsFrequency(frequency) || !Finance::IsBasis(basis)) {
        c.SetError(ErrorNum);
        return false;
    }
    const int offset = static_cast<int>(c.DateOffset());
    bond = {settlement + offset, maturity + offset, frequency, basis};
    return true;
}

// A basis that is not given stays 0, from the initial value in GetBond.
uint8_t CoupDays(CCallContext& c)
{
    CBond b;
    return GetBond(c, 2, b) ? SetNumber(c, Finance::CouponDays(b.maturity, b.settlement, b.frequency, b.basis)) : 0;
}

uint8_t CoupDayBs(CCallContext& c)
{
    CBond b;
    return GetBond(c, 2, b) ? SetNumber(c, Finance::CouponDaysBefore(b.maturity, b.settlement, b.frequency, b.basis))
                            : 0;
}

uint8_t CoupDaysNc(CCallContext& c)
{
    CBond b;
    return GetBond(c, 2, b) ? SetNumber(c, Finance::CouponDaysNext(b.maturity, b.settlement, b.frequency, b.basis))
                            : 0;
}

uint8_t CoupNum(CCallContext& c)
{
    CBond b;
    return GetBond(c, 2, b) ? SetNumber(c, Finance::CouponCount(b.maturity, b.settlement, b.frequency)) : 0;
}

// The routine works in the serials GetBond shifted to the 1900 calendar, so the offset is taken
// off again to give a date in the book's own system. CoupPcd does the same; the functions that
// return day counts or the number of coupons need no such step.
uint8_t CoupNcd(CCallContext& c)
{
    CBond b;
    return GetBond(c, 2, b) ? SetNumber(c, Finance::CouponNext(b.maturity, b.settlement, b.frequency) - c.DateOffset()) : 0;
}

uint8_t CoupPcd(CCallContext& c)
{
    CBond b;
    return GetBond(c, 2, b) ? SetNumber(c, Finance::CouponPrevious(b.maturity, b.settlement, b.frequency) - c.DateOffset()) : 0;
}

// DURATION and MDURATION: settlement; maturity; coupon; yield; frequency; basis.
bool GetDuration(CCallContext& c, double& duration, double& yield, int& frequency)
{
    // The yield and frequency go back to the caller as well, since MDuration needs both to convert
    // the duration. Zero is accepted for the coupon and the yield; only negative values are
    // refused.
    double coupon;
    CBond b;
    if (!GetNumber(2, c, coupon) || !GetNumber(3, c, yield) || !GetBond(c, 4, b))
        return false;
    if (coupon < 0 || yield < 0) {
        c.SetError(ErrorNum);
        return false;
    }
    frequency = b.frequency;
    duration = Finance::Duration(b.maturity, b.settlement, b.frequency, b.basis, coupon, yield);
    return true;
}

uint8_t DurationFn(CCallContext& c)
{
    double duration, yield;
    int frequency;
    return GetDuration(c, duration, yield, frequency) ? SetNumber(c, duration) : 0;
}

uint8_t MDuration(CCallContext& c)
{
    double duration, yield;
    int frequency;
    return GetDuration(c, duration, yield, frequency) ? SetNumber(c, duration / (yield / frequency + 1)) : 0;
}

uint8_t PriceFn(CCallContext& c)
{
    double rate, yield, redemption;
    CBond b;
    if (!GetNumber(2, c, rate) || !GetNumber(3, c, yield) || !GetNumber(4, c, redemption) || !GetBond(c, 5, b))
        return 0;
    // A zero rate or zero yield is valid, but the redemption must be above zero.
    if (rate < 0 || yield < 0 || redemption <= 0)
        return ErrorResult(c, ErrorNum);
    return SetNumber(c, Finance::Price(b.maturity, b.settlement, b.frequency, b.basis, rate, yield, redemption));
}

uint8_t YieldFn(CCallContext& c)
{
    double rate, price, redemption;
    CBond b;
    if (!GetNumber(2, c, rate) || !GetNumber(3, c, price) || !GetNumber(4, c, redemption) || !GetBond(c, 5, b))
        return 0;
    if (rate < 0 || price <= 0 || redemption <= 0)
        return ErrorResult(c, ErrorNum);
    // The solver searches for the yield and may find none, for instance when the price is out of
    // reach of the rates it tries; the empty result then becomes #NUM!.
    const std::optional<double> y =
        Finance::Yield(b.maturity, b.settlement, b.frequency, b.basis, rate, price, redemption);
    return y ? SetNumber(c, *y) : ErrorResult(c, ErrorNum);
}

// Zeros count for neither sign and an empty list gives false. With flows of one sign the sum of
// discounted values cannot cross zero at a rate above -1, so Irr stops before searching.
bool HasBothSigns(const std::vector<double>& values)
{
    return std::any_of(values.begin(), values.end(), [](double v) { return v > 0; }) &&
           std::any_of(values.begin(), values.end(), [](double v) { return v < 0; });
}

uint8_t Irr(CCallContext& c)
{
    double guess = 0.1;
    if (c.ArgumentCount() < 1)
        return ErrorResult(c, ErrorValue);
    // The guess is read before the flows, so an error in it is reported first; when it is left
    // out, 0.1 stands.
    if (!GetNumber(1, c, guess, true))
        return 0;
    std::vector<double> flows;
    if (!NumbersOf(c, 0, kAnyFunction, flows))
        return 0;
    if (!HasBothSigns(flows))
        return ErrorResult(c, ErrorNum);
    // Net value of the flows at rate x. The first flow has exponent 0 and is not discounted,
    // unlike in Npv, where the first value is already one period away.
    auto value = [&flows](double x) {
        double f = 0;
        for (size_t i = 0; i < flows.size(); ++i)
            f += flows[i] / std::pow(1 + x, static_cast<double>(i));
        return f;
    };
    // A guess of -1 would make 1 + x zero and every later flow a division by zero, so the search
    // starts from 0 instead.
    double x = guess == -1 ? 0 : guess;
    // Newton's method from the guess.
    for (int iteration = 0; iteration < 50; ++iteration) {
        // Here f is the net value and d its derivative by the rate. For flows -100 and 110 and x =
        // 0, f is 10 and d is -110, so the next x is 10 / 110, about 0.0909, on the way to 0.1.
        double f = 0, d = 0;
        for (size_t i = 0; i < flows.size(); ++i) {
            f += flows[i] / std::pow(1 + x, static_cast<double>(i));
            d -= static_cast<double>(i) * flows[i] / std::pow(1 + x, static_cast<double>(i) + 1);
        }
        // A zero slope or an overflowed sum gives no usable step; leaving the loop hands over to
        // the bisection rather than failing.
        if (d == 0 || !std::isfinite(f) || !std::isfinite(d))
            break;
        const double next = x - f / d;
        if (!std::isfinite(next) || next <= -1)
            break;
        const double step = std::fabs(next - x);
        x = next;
        // From a guess of 0, a result within 1e-7 of zero is returned as exactly 0, which hides
        // the rounding left by the iteration.
        if (step <= 1e-10)
            return SetNumber(c, guess == 0 && std::fabs(x) < 1e-7 ? 0 : x);
    }
    // Where it wanders off (below -1, or without settling), the rate is
    // bisected in the first bracket above -1 whose ends differ in sign.
    double lo = -0.999999, hi = 1;
    // At this end 1 + x is about 1e-6, so long lists can overflow: position 52 divides by about
    // 1e-312. No sign can be compared with an infinite value, hence the check that follows.
    double flo = value(lo);
    if (!std::isfinite(flo))
        return ErrorResult(c, ErrorNum);
    // The upper end doubles from 1 until the signs differ. The last one tried is 2^29, about
    // 5.4e8, as the next doubling passes 1e9 and gives up.
    while ((value(hi) > 0) == (flo > 0)) {
        hi *= 2;
        if (hi > 1e9)
            return ErrorResult(c, ErrorNum);
    }
    // The value at lo keeps the sign of flo throughout, so the sign change stays between lo and
    // hi. From a rate of 8 upwards neighbouring doubles lie more than 1e-15 apart, and it is the
    // cap of 300 steps that ends the loop.
    for (int i = 0; i < 300 && hi - lo > 1e-15; ++i) {
        const double mid = (lo + hi) / 2;
        const double fm = value(mid);
        if ((fm > 0) == (flo > 0))
            lo = mid, flo = fm;
        else
            hi = mid;
    }
    return SetNumber(c, (lo + hi) / 2);
}

uint8_t Npv(CCallContext& c)
{
    double rate;
    if (c.ArgumentCount() < 2)
        return ErrorResult(c, ErrorValue);
    if (!GetNumber(0, c, rate))
        return 0;
    // All arguments after the rate fill one list, so the period number runs on from one argument
    // to the next.
    std::vector<double> values;
    for (uint32_t i = 1; i < c.ArgumentCount(); ++i)
        if (!NumbersOf(c, i, kAnyFunction, values))
            return 0;
    // Every value is divided by a power of 1 + rate.
    if (rate == -1)
        return ErrorResult(c, Spreadsheet::ErrorDiv0);
    // The first value is discounted by one full period: at a rate of 0.1, values 110 and 121 give
    // 100 + 100 = 200.
    double sum = 0;
    for (size_t k = 0; k < values.size(); ++k)
        sum += values[k] / std::pow(1 + rate, static_cast<double>(k) + 1);
    return SetNumber(c, sum);
}

// rate; periods; payment or present value; future or present value; type.
bool GetAnnuity(CCallContext& c, double& rate, double& periods, double& third, double& fourth, bool& atStart)
{
    // The fourth value and the type are optional and start at 0, which means nothing paid at the
    // other end and payments at the end of each period. Any nonzero type counts as payment at the
    // start.
    int32_t type = 0;
    fourth = 0;
    if (c.ArgumentCount() < 3) {
        c.SetError(ErrorValue);
        return false;
    }
    if (!GetNumber(0, c, rate) || !GetNumber(1, c, periods) || !GetNumber(2, c, third) ||
        !GetNumber(3, c, fourth, true) || !OptionalInteger(4, c, type))
        return false;
    atStart = type != 0;
    return true;
}

uint8_t Pmt(CCallContext& c)
{
    double rate, periods, present, future;
    bool atStart;
    if (!GetAnnuity(c, rate, periods, present, future, atStart))
        return 0;
    if (periods == 0)
        return ErrorResult(c, ErrorNum);
    // With no interest the general formula would divide by a - 1 = 0, so the total is simply
    // spread: 1000 over 10 periods gives -100.
    if (rate == 0)
        return SetNumber(c, -(present + future) / periods);
    // The present value is grown to the end and spread over the payments' own growth. At 0.1 over
    // 2 periods, a present value of 1000 gives -(1210 * 0.1) / 0.21, about -576.19. Payments at
    // the start earn one more period, hence the extra factor 1 + rate.
    const double a = std::pow(1 + rate, periods);
    return SetNumber(c, -(present * a + future) * rate / ((atStart ? 1 + rate : 1) * (a - 1)));
}

uint8_t Pv(CCallContext& c)
{
    double rate, periods, payment, future;
    bool atStart;
    if (!GetAnnuity(c, rate, periods, payment, future, atStart))
        return 0;
    return SetNumber(c, Finance::PresentValue(periods, atStart, rate, payment, future));
}

uint8_t Fv(CCallContext& c)
{
    double rate, periods, payment, present;
    bool atStart;
    if (!GetAnnuity(c, rate, periods, payment, present, atStart))
        return 0;
    // The payment sum below divides by the rate, so a zero rate is added up without interest.
    if (rate == 0)
        return SetNumber(c, -(present + periods * payment));
    // The sign is turned, so money paid out comes back positive: payments of -100 at 0.1 for 2
    // periods give -100 * 0.21 / 0.1 = -210, and the result is 210.
    const double f = std::pow(1 + rate, periods);
    const double payments = (atStart ? 1 + rate : 1) * payment * (f - 1) / rate;
    return SetNumber(c, -(payments + f * present));
}

// The values and dates of XIRR and XNPV, paired position by position, as
// the cached values of the books have them. Text or a Boolean written in an
// array is #VALUE!. In a cell, XIRR takes text or a Boolean as #VALUE! and
// passes over a pair with a blank cell; XNPV takes any of them as #NUM!.
// A date before the first day is #NUM!, and so are lists of different sizes.
bool DatedFlows(CCallContext& c, uint32_t valuesAt, bool xnpv, std::vector<double>& values,
                std::vector<double>& dates)
{
    CPositionList lists[2];
    for (uint32_t k = 0; k < 2; ++k)
        if (!PositionsOf(c, valuesAt + k, kAnyFunction, lists[k]))
            return false;
    // Full sizes are compared, blanks included, not the numbers of stored values; otherwise a
    // blank at the end of one list would look like a mismatch.
    if (lists[0].Count() != lists[1].Count()) {
        c.SetError(ErrorNum);
        return false;
    }
    // Past the stored positions of both lists every position is blank.
    const uint64_t stored = std::max(lists[0].values.size(), lists[1].values.size());
    uint32_t error = 0;
    for (uint64_t i = 0; i < stored && error == 0; ++i) {
        bool blank = false;
        // Both halves of a pair are examined before an error found here ends the loop, so the
        // date's error replaces the value's, and an error value in the date cell is returned ahead
        // of either.
        for (uint32_t k = 0; k < 2; ++k) {
            const _st_variant& v = lists[k].At(i);
            if (v.IsError()) {
                *c.result = v;
                return false;
            }
            const bool inArray = ArgumentAt(c, valuesAt + k).GetArray() != nullptr;
            const bool word = v.IsString() || v.Type() == VariantType::Boolean;
            if (word && (inArray || !xnpv))
                error = ErrorValue;
            else if (!v.IsNumber() && (xnpv || word))
                error = ErrorNum;
            else if (!v.IsNumber())
                blank = true;
        }
        // Both lists grow together, so they keep equal length and matching positions even when
        // blank pairs are passed over.
        if (error == 0 && !blank) {
            values.push_back(lists[0].At(i).ToDouble());
            dates.push_back(lists[1].At(i).ToDouble());
            if (dates.back() < 0)
                error = ErrorNum;
        }
    }
    // Blank positions past the stored ones are not visited by the loop, so for XNPV they are
    // caught here: 10 cells of which 6 are stored give #NUM!.
    if (error == 0 && xnpv && stored < lists[0].Count())
        error = ErrorNum;
    if (error != 0) {
        c.SetError(error);
        return false;
    }
    return true;
}

uint8_t Xirr(CCallContext& c)
{
    double guess = 0.1;
    if (c.ArgumentCount() < 2)
        return ErrorResult(c, ErrorValue);
    if (!GetNumber(2, c, guess, true))
        return 0;
    std::vector<double> values, dates;
    if (!DatedFlows(c, 0, false, values, dates))
        return 0;
    // Times of day are dropped so that flows are whole days apart.
    for (double& d : dates)
        d = std::trunc(d);
    const std::optional<double> rate = Finance::DatedRate(values, dates, guess);
    return rate ? SetNumber(c, *rate) : ErrorResult(c, ErrorNum);
}

uint8_t Xnpv(CCallContext& c)
{
    double rate;
    if (c.ArgumentCount() != 3)
        return ErrorResult(c, ErrorValue);
    if (!GetNumber(0, c, rate))
        return 0;
    std::vector<double> values, dates;
    if (!DatedFlows(c, 1, true, values, dates))
        return 0;
    // A negative rate has no present value here, as the books have it.
    if (rate < 0)
        return ErrorResult(c, ErrorNum);
    // Guards the reads of dates[0] and values[0] below.
    if (values.empty())
        return ErrorResult(c, ErrorNum);
    // The first pair sets day zero, and later ones are discounted by their distance in years of
    // 365 days: at 0.1, 110 dated 365 days later adds 100. A date before the first gets a negative
    // exponent and is compounded upwards.
    const double first = std::trunc(dates[0]);
    double sum = values[0];
    for (size_t i = 1; i < values.size(); ++i)
        sum += values[i] / std::pow(1 + rate, (std::trunc(dates[i]) - first) / 365);
    return SetNumber(c, sum);
}

uint8_t Effect(CCallContext& c)
{
    double rate;
    int32_t periods;
    if (!GetNumber(0, c, rate) || !GetInteger(1, c, periods))
        return 0;
    if (rate <= 0 || periods < 1)
        return ErrorResult(c, ErrorNum);
    // Compounds the rate's share per period: 0.1 in 2 periods gives 1.05 * 1.05 - 1 = 0.1025.
    return SetNumber(c, std::pow(1 + rate / periods, periods) - 1);
}

// Each row gives one name, which leaves its other name slots null; BindWorksheetFunctions skips
// those. Identifiers need not be consecutive: 713 and 716 are not used in this table.
const CFunctionEntry kFinancialFunctions[] = {
    {700, CoupDays, {"COUPDAYS"}},
    {701, CoupDayBs, {"COUPDAYBS"}},
    {702, CoupDaysNc, {"COUPDAYSNC"}},
    {703, CoupNum, {"COUPNUM"}},
    {704, CoupNcd, {"COUPNCD"}},
    {705, CoupPcd, {"COUPPCD"}},
    {706, DurationFn, {"DURATION"}},
    {707, Irr, {"IRR"}},
    {708, MDuration, {"MDURATION"}},
    {709, Npv, {"NPV"}},
    {710, Pmt, {"PMT"}},
    {711, PriceFn, {"PRICE"}},
    {712, Pv, {"PV"}},
    {714, Xirr, {"XIRR"}},
    {715, Xnpv, {"XNPV"}},
    {717, YieldFn, {"YIELD"}},
    {718, Fv, {"FV"}},
    {719, Effect, {"EFFECT"}},
};

} // namespace

std::span<const CFunctionEntry> FinancialFunctions() { return kFinancialFunctions; }

} // namespace FunctionFactory
