/*
 * Computes day counts, coupon dates, bond figures, working days and rates from plain numbers,
 * without any shared state. Coupon dates are found by stepping back from maturity, and the coupon
 * functions all rest on that one search, so they agree about which period holds the settlement.
 * Price builds on these functions, and Yield inverts Price by bisection. DatedRate tries Newton's
 * method first and bisects when that fails. Failed searches come back as an empty optional, while
 * the coupon functions answer an impossible schedule with maturity or 0.
 */
#include "formula/functions/FinancialRoutines.h"

#include "formula/SerialDate.h"

#include <algorithm>
#include <cmath>

namespace FunctionFactory::Finance {

namespace {

// 31 December 9999, the last day a serial date can name.
constexpr int kLastSerial = 2958465;

// DayCount and YearFraction overwrite these fields to fit 30-day months, so a value may name a day
// that does not exist, such as 30 February. Such a value is fit for subtracting fields, not for
// turning back into a serial.
struct CDate {
    int year = 1900, month = 1, day = 0;
};

CDate Split(int serial)
{
    CDate d;
    Utils::SerialToDate(serial, d.year, d.month, d.day);
    return d;
}

// DateToSerial takes the month first; this wrapper puts the year first.
int Serial(int year, int month, int day) { return static_cast<int>(Utils::DateToSerial(month, year, day)); }

bool IsLeap(int year) { return Utils::DaysInMonth(2, year, false) == 29; }

bool IsMonthEnd(int serial)
{
    const CDate d = Split(serial);
    return d.day == Utils::DaysInMonth(d.month, d.year, false);
}

// The k-th coupon date before maturity. Each date is stepped from the
// maturity itself, so that a clipped day (31 to 30) does not drift, and a
// maturity at a month's end keeps its coupons at months' ends.
int CouponBack(int maturity, int k, int frequency)
{
    // Three coupons back at frequency 2 is -18 months. The frequency must have been checked, since
    // 0 would divide by zero here.
    const int months = -k * (12 / frequency);
    // A maturity on 28 February 2023 at frequency 2 has its previous coupon on 31 August 2022, not
    // on the 28th.
    if (IsMonthEnd(maturity))
        return static_cast<int>(Utils::EndOfMonthAfter(maturity, months));
    return static_cast<int>(Utils::AddMonths(maturity, months));
}

// The number of coupon periods from the previous coupon date to maturity:
// the smallest k whose coupon date is not after the settlement.
int PeriodsBack(int maturity, int settlement, int frequency)
{
    const CDate m = Split(maturity), s = Split(settlement);
    // Whole months give an estimate that the loops then correct by real dates. For maturity 15
    // November 2025, settlement 20 January 2024 and frequency 2, 22 months give 22 / 6 - 1 = 2;
    // the first loop moves on to 4, whose date is 15 November 2023.
    const int months = (m.year - s.year) * 12 + m.month - s.month;
    int k = std::max(0, months / (12 / frequency) - 1);
    while (CouponBack(maturity, k, frequency) > settlement)
        ++k;
    // Steps back if the estimate began too far, so that k is the smallest that fits. It stops at
    // 0, which is maturity itself.
    while (k > 0 && CouponBack(maturity, k - 1, frequency) <= settlement)
        --k;
    return k;
}

} // namespace

bool IsFrequency(int frequency) { return frequency == 1 || frequency == 2 || frequency == 4; }
bool IsBasis(int basis) { return basis >= 0 && basis <= 4; }

double DayCount(int a, int b, int basis)
{
    if (a > b)
        std::swap(a, b);
    // Every basis except the two 30/360 ones counts calendar days here; they differ only in the
    // length of the year.
    if (basis != 0 && basis != 4)
        return b - a;
    const CDate first = Split(a);
    CDate last = Split(b);
    // US 30/360: an end on the last day of February counts as its 30th.
    if (basis == 0 && last.month == 2 && last.day == Utils::DaysInMonth(2, last.year, false))
        last.day = 30;
    // Months count 30 days each: 15 January to 28 February 2023 is 30 + 30 - 15 = 45 in basis 0,
    // where the end was moved to the 30th, and 43 in basis 4.
    const double count = ((last.year - first.year) * 12.0 + last.month - first.month) * 30.0 + last.day - first.day;
    return count < 0 ? 0 : count;
}

int YearDays(int basis)
{
    switch (basis) {
    case 0:
    case 2:
    case 4: return 360;
    case 3: return 365;
    // CouponDays does not use this length, as it counts the real period for basis 1.
    case 1: return 366;
    default: return 0;
    }
}

int CouponPrevious(int maturity, int settlement, int frequency)
{
    // The frequency is tested before PeriodsBack divides by it. A settlement that falls on a
    // coupon date is its own previous coupon.
    if (settlement >= maturity || !IsFrequency(frequency))
        return maturity;
    return CouponBack(maturity, PeriodsBack(maturity, settlement, frequency), frequency);
}

int CouponNext(int maturity, int settlement, int frequency)
{
    if (settlement >= maturity || !IsFrequency(frequency))
        return maturity;
    // One period nearer to maturity than the previous coupon, so the date lies strictly after the
    // settlement. Since settlement is before maturity, PeriodsBack gives at least 1 and the index
    // cannot go negative.
    return CouponBack(maturity, PeriodsBack(maturity, settlement, frequency) - 1, frequency);
}

int CouponCount(int maturity, int settlement, int frequency)
{
    if (settlement >= maturity || !IsFrequency(frequency))
        return 0;
    // The periods back to the previous coupon equal the coupons still to be paid, the one at
    // maturity included.
    return PeriodsBack(maturity, settlement, frequency);
}

double CouponDaysBefore(int maturity, int settlement, int frequency, int basis)
{
    if (settlement >= maturity)
        return 0;
    return DayCount(settlement, CouponPrevious(maturity, settlement, frequency), basis);
}

double CouponDays(int maturity, int settlement, int frequency, int basis)
{
    if (settlement >= maturity || !IsFrequency(frequency))
        return 0;
    // Basis 1 takes the real length of the period around the settlement; the others take an even
    // share of the year, which need not be whole: 365 / 4 = 91.25.
    if (basis == 1) {
        const int previous = CouponPrevious(maturity, settlement, frequency);
        return DayCount(previous, CouponNext(maturity, settlement, frequency), basis);
    }
    return static_cast<double>(YearDays(basis)) / frequency;
}

double CouponDaysNext(int maturity, int settlement, int frequency, int basis)
{
    if (settlement >= maturity)
        return 0;
    // In the 30/360 bases the rest of the period is found by subtraction, so days before and days
    // after add up to the period exactly. The other bases count calendar days, and the two parts
    // may then differ from CouponDays, as a half-year of 184 days does from 180 in basis 2.
    if (basis == 0 || basis == 4)
        return CouponDays(maturity, settlement, frequency, basis) -
               CouponDaysBefore(maturity, settlement, frequency, basis);
    return DayCount(CouponNext(maturity, settlement, frequency), settlement, basis);
}

double Duration(int maturity, int settlement, int frequency, int basis, double couponRate, double yield)
{
    const int n = CouponCount(maturity, settlement, frequency);
    const double years = YearFraction(maturity, settlement, basis);
    // The shift o places coupon k at k + o periods from settlement. With 2.25 years left at
    // frequency 2, n is 5 and o is 4.5 - 5 = -0.5, so the first coupon is half a period away.
    const double f = frequency, q = 1 + yield / f, o = years * f - n, c = couponRate * 100 / f;
    double weighted = 0, plain = 0;
    for (int k = 1; k < n; ++k) {
        const double discount = std::pow(q, k + o);
        weighted += (k + o) * c / discount;
        plain += c / discount;
    }
    // The last coupon is paid together with the redemption of 100, so it is left out of the loop.
    // The ratio of the sums is in periods, and dividing by f turns it into years.
    const double last = std::pow(q, n + o);
    weighted += (c + 100) * (n + o) / last;
    plain += (c + 100) / last;
    return weighted / plain / f;
}

double Price(int maturity, int settlement, int frequency, int basis, double rate, double yield, double redemption)
{
    const double e = CouponDays(maturity, settlement, frequency, basis);
    const double dsc = CouponDaysNext(maturity, settlement, frequency, basis);
    const double a = CouponDaysBefore(maturity, settlement, frequency, basis);
    const int n = CouponCount(maturity, settlement, frequency);
    // The next coupon is t periods away and the redemption n - 1 + t. Coupons are reckoned on a
    // face value of 100, whatever the redemption.
    const double t = dsc / e, q = 1 + yield / frequency, c = rate * 100 / frequency;
    // The interest accrued since the last coupon, c * a / e, is taken off, since the buyer
    // receives the whole next coupon. On a coupon date, with rate and yield both 0.05 and
    // redemption 100, the result is 100.
    double price = redemption / std::pow(q, n - 1 + t) - c * a / e;
    for (int k = 0; k < n; ++k)
        price += c / std::pow(q, k + t);
    return price;
}

std::optional<double> Yield(int maturity, int settlement, int frequency, int basis, double rate, double price,
                            double redemption)
{
    // The price falls as the yield rises: bracket the target, then bisect.
    auto at = [&](double y) { return Price(maturity, settlement, frequency, basis, rate, y, redemption); };
    double lo = 0, hi = 1;
    // A price above the one at yield 0 needs a negative yield: two years of 0.05 coupons with
    // redemption 100 are worth 110 at yield 0, so a price of 112 lies below it. The negated
    // comparison also rejects a price that is not a number.
    if (at(lo) < price) {
        lo = -0.99 * frequency;  // a yield of -frequency makes the discount infinite
        if (!(at(lo) >= price))
            return std::nullopt;
    }
    while (at(hi) > price) {
        hi *= 2;
        if (hi > 1e6)
            return std::nullopt;
    }
    // Throughout, the price at lo is not below the target and the price at hi is not above it.
    for (int i = 0; i < 200 && hi - lo > 1e-15; ++i) {
        const double mid = (lo + hi) / 2;
        if (at(mid) > price)
            lo = mid;
        else
            hi = mid;
    }
    const double y = (lo + hi) / 2;
    if (!std::isfinite(y))
        return std::nullopt;
    return y;
}

double PresentValue(double periods, bool paymentsAtStart, double rate, double payment, double futureValue)
{
    if (rate == 0)
        return -(periods * payment + futureValue);
    const double discount = std::pow(1 + rate, -periods);
    // The first payment is made at once and counts in full; the others form a series one period
    // shorter. Two payments of -100 at 0.1 are worth 100 + 90.91 = 190.91 at the start of periods
    // and 173.55 at the end.
    if (paymentsAtStart)
        return -(payment * (1 - std::pow(1 + rate, 1 - periods)) / rate + futureValue * discount + payment);
    return -(payment * (1 - discount) / rate + futureValue * discount);
}

std::optional<int> WorkdayAfter(int days, int start, const std::set<int>& holidays)
{
    const int step = days < 0 ? -1 : 1;
    // Widened before the sign is turned, because the smallest int has no positive counterpart.
    int64_t left = days < 0 ? -int64_t{days} : days;
    int serial = start;
    // The start itself is not tested, so 0 days returns it even on a weekend. From serial 6, a
    // Friday, one day passes over 7 and 8 and gives 9, the Monday.
    while (left > 0) {
        serial += step;
        if (serial < 0 || serial > kLastSerial)
            return std::nullopt;
        const int weekday = ((serial - 1) % 7 + 7) % 7;  // 0 Sunday
        if (weekday != 0 && weekday != 6 && holidays.count(serial) == 0)
            --left;
    }
    return serial;
}

std::optional<double> DatedRate(const std::vector<double>& values, const std::vector<double>& dates, double guess)
{
    if (values.size() < 2 || values.size() != dates.size())
        return std::nullopt;
    const bool anyPositive = std::any_of(values.begin(), values.end(), [](double v) { return v > 0; });
    const bool anyNegative = std::any_of(values.begin(), values.end(), [](double v) { return v < 0; });
    // Without both signs the sum cannot reach zero at a rate above -1, and neither search could
    // succeed.
    if (!anyPositive || !anyNegative)
        return std::nullopt;
    auto value = [&](double x) {
        double f = values[0];
        for (size_t i = 1; i < values.size(); ++i)
            f += values[i] / std::pow(1 + x, (dates[i] - dates[0]) / 365);
        return f;
    };
    double x = guess;
    for (int i = 0; i < 100; ++i) {
        // The first value is not discounted and adds nothing to the slope; the others have
        // exponents in years of 365 days, counted from the first date, which need not be the
        // earliest.
        double f = values[0], slope = 0;
        for (size_t k = 1; k < values.size(); ++k) {
            const double d = (dates[k] - dates[0]) / 365;
            f += values[k] / std::pow(1 + x, d);
            slope -= values[k] * d / std::pow(1 + x, d + 1);
        }
        if (!std::isfinite(f) || !std::isfinite(slope) || slope == 0)
            break;
        const double next = x - f / slope;
        if (!std::isfinite(next) || next <= -1)
            break;
        if (std::fabs(next - x) <= 1e-10 || std::fabs(f) <= 1e-10)
            return next;
        x = next;
    }
    // Newton's method wandered off: bisect over a bracket with a sign change.
    double lo = -0.999999, hi = 1;
    double flo = value(lo);
    // An infinite or undefined value at the lower end stops the loop at once, and the check after
    // it returns none.
    while (std::isfinite(flo) && (flo > 0) == (value(hi) > 0)) {
        hi *= 2;
        if (hi > 1e9)
            return std::nullopt;
    }
    if (!std::isfinite(flo))
        return std::nullopt;
    for (int i = 0; i < 300 && hi - lo > 1e-15; ++i) {
        const double mid = (lo + hi) / 2;
        const double fm = value(mid);
        if ((fm > 0) == (flo > 0))
            lo = mid, flo = fm;
        else
            hi = mid;
    }
    return (lo + hi) / 2;
}

double YearFraction(int a, int b, int basis)
{
    if (a == b)
        return 0;
    // The order does not matter to the result; Duration passes maturity first.
    if (a > b)
        std::swap(a, b);
    CDate first = Split(a), last = Split(b);
    switch (basis) {
    case 2: return (b - a) / 360.0;
    case 3: return (b - a) / 365.0;
    case 0:
    case 4: {
        // US 30/360: when both dates end a February the end counts as its 30th too.
        const bool firstEndsFebruary = first.month == 2 && first.day == Utils::DaysInMonth(2, first.year, false);
        if (basis == 0 && firstEndsFebruary && last.month == 2 &&
            last.day == Utils::DaysInMonth(2, last.year, false))
            last.day = 30;
        // The start is clipped before the end is examined, since the rule for an end on the 31st
        // asks whether the start now stands on the 30th.
        if (first.day == 31)
            first.day = 30;
        if (basis == 0 && firstEndsFebruary)
            first.day = 30;
        if (last.day == 31) {
            // In basis 0 an end on the 31st moves to the 1st of the next month unless the start is
            // the 30th: 15 January to 31 March counts 76 days, against 75 in basis 4.
            if (basis == 0 && first.day != 30) {
                last.day = 1;
                if (++last.month > 12)
                    last.month = 1, ++last.year;
            } else {
                last.day = 30;
            }
        }
        return (((last.year - first.year) * 12.0 + last.month - first.month) * 30 + last.day - first.day) / 360;
    }
    case 1: {
        // Within one year: that year's length, 366 when a 29 February lies in
        // the span; longer spans: the mean length of the years they touch.
        const bool withinYear = first.year == last.year ||
                                (last.year == first.year + 1 &&
                                 (first.month > last.month || (first.month == last.month && first.day >= last.day)));
        if (withinYear) {
            double length = 365;
            if (first.year == last.year) {
                // Inside one calendar year the length depends on the year alone: 1 March to 1
                // September 2024 is 184 / 366.
                if (IsLeap(first.year))
                    length = 366;
            } else if ((IsLeap(first.year) && first.month <= 2) ||
                       (IsLeap(last.year) && (last.month > 2 || (last.month == 2 && last.day == 29)))) {
                length = 366;
            }
            return (b - a) / length;
        }
        // From 1 January 2023 to 1 July 2025 the three years touched have 1096 days, a mean of
        // 365.33, and 912 days give about 2.496.
        const double days = Serial(last.year + 1, 1, 1) - Serial(first.year, 1, 1);
        return (b - a) / (days / (last.year - first.year + 1));
    }
    default: return 0;
    }
}

} // namespace FunctionFactory::Finance
