#pragma once
// Day counts by basis, coupon schedules and the price, yield, duration and
// rate solvers behind the financial and date functions. Dates are whole
// serial days; maturity comes before settlement. Frequency is 1, 2 or 4 and
// basis 0 (US 30/360), 1 (actual/actual), 2 (actual/360), 3 (actual/365) or
// 4 (European 30/360); callers check both with IsFrequency and IsBasis.

#include <optional>
#include <set>
#include <vector>

namespace FunctionFactory::Finance {

bool IsFrequency(int frequency);
bool IsBasis(int basis);

// Days between two serials in either order; never negative.
double DayCount(int a, int b, int basis);
// 360 for bases 0, 2 and 4, 365 for 3, 366 for 1, 0 otherwise.
int YearDays(int basis);

int CouponPrevious(int maturity, int settlement, int frequency);
int CouponNext(int maturity, int settlement, int frequency);
int CouponCount(int maturity, int settlement, int frequency);
double CouponDaysBefore(int maturity, int settlement, int frequency, int basis);
double CouponDays(int maturity, int settlement, int frequency, int basis);
double CouponDaysNext(int maturity, int settlement, int frequency, int basis);

double Duration(int maturity, int settlement, int frequency, int basis, double couponRate, double yield);
double Price(int maturity, int settlement, int frequency, int basis, double rate, double yield, double redemption);
// The yield at which Price gives the price; none when no yield is found.
std::optional<double> Yield(int maturity, int settlement, int frequency, int basis, double rate, double price,
                            double redemption);

double PresentValue(double periods, bool paymentsAtStart, double rate, double payment, double futureValue);

// The serial the given number of working days (Monday to Friday, not a
// holiday) after the start, or before it for a negative number; none when
// that leaves the calendar.
std::optional<int> WorkdayAfter(int days, int start, const std::set<int>& holidays);

// The annual rate at which the dated values are worth nothing at the first
// date; none when there is no such rate or it cannot be found.
std::optional<double> DatedRate(const std::vector<double>& values, const std::vector<double>& dates, double guess);

double YearFraction(int a, int b, int basis);

} // namespace FunctionFactory::Finance
