// Statistical functions: averages, counts, conditional counts and averages,
// order statistics, spread, regression, frequency and the normal and
// log-normal distributions.

#include "formula/Arguments.h"
#include "formula/functions/Functions2.h"
#include "formula/functions/HandlerResult.h"
#include "formula/functions/ArgumentLists.h"
#include "formula/functions/Criteria.h"
#include "formula/functions/Elementwise.h"
#include "formula/functions/Gather.h"
#include "formula/functions/Handlers.h"

#include "foundation/VariantArray.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace FunctionFactory {

namespace {

// Gathering tag of the shared helpers, which serve several functions.
constexpr uint16_t kAnyFunction = 0xFFFF;

using Spreadsheet::ErrorDiv0;
using Spreadsheet::ErrorNA;
using Spreadsheet::ErrorNum;
using Spreadsheet::ErrorValue;

constexpr double kPi = 3.14159265358979323846;

// The numbers of every argument from the given one on.
bool AllNumbers(CCallContext& c, std::vector<double>& out, uint32_t from = 0)
{
    for (uint32_t i = from; i < c.ArgumentCount(); ++i)
        if (!NumbersOf(c, i, kAnyFunction, out))
            return false;
    return true;
}

// Numbers and dates of every argument by an argument visit: an error given
// directly ends the function with it.
bool VisitNumbers(CCallContext& c, std::vector<double>& out)
{
    for (uint32_t i = 0; i < c.ArgumentCount(); ++i) {
        const bool go = VisitArgument(c, i, kAnyFunction, [&](const _st_variant& v, EValueOrigin) {
            if (v.IsNumber())
                out.push_back(v.ToDouble());
            return true;
        });
        if (!go || c.ResultIsError())
            return false;
    }
    return true;
}

uint8_t Average(CCallContext& c)
{
    std::vector<double> numbers;
    if (!AllNumbers(c, numbers))
        return 0;
    if (numbers.empty())
        return ErrorResult(c, ErrorDiv0);
    double sum = 0;
    for (double v : numbers)
        sum += v;
    return SetNumber(c, sum / static_cast<double>(numbers.size()));
}

uint8_t AverageA(CCallContext& c)
{
    double sum = 0;
    uint32_t count = 0;
    for (uint32_t i = 0; i < c.ArgumentCount(); ++i) {
        const bool go = VisitArgument(c, i, kAnyFunction, [&](const _st_variant& v, EValueOrigin) {
            if (v.IsNumber() || v.Type() == VariantType::Boolean)
                sum += v.ToDouble(), ++count;
            else if (v.IsString())
                ++count;
            return true;
        });
        if (!go || c.ResultIsError())
            return 0;
    }
    return count == 0 ? ErrorResult(c, ErrorDiv0) : SetNumber(c, sum / count);
}

// A criteria argument: text through the criteria syntax, other values by
// equality.
bool GetCriteria(uint32_t i, CCallContext& c, std::vector<CCriteria>& out)
{
    const _st_variant value = GetValue(i, c);
    if (value.IsError()) {
        *c.result = value;
        return false;
    }
    out.push_back(value.IsString() ? CCriteria::FromText(value.GetString()) : CCriteria::FromValue(value));
    return true;
}

// Sum and count of the average values at the positions where every criteria
// accepts its range's value; the lists pair by position.
struct CPairedRanges {
    std::vector<std::vector<_st_variant>> ranges;
    std::vector<CCriteria> criteria;
};

bool GetPairs(CCallContext& c, uint32_t from, CPairedRanges& pairs)
{
    for (uint32_t i = from; i + 1 < c.ArgumentCount(); i += 2) {
        if (!GetCriteria(i + 1, c, pairs.criteria))
            return false;
        pairs.ranges.emplace_back();
        if (!ValuesOf(c, i, kAnyFunction, pairs.ranges.back()))
            return false;
    }
    return true;
}

bool AllMatch(const CPairedRanges& pairs, size_t k)
{
    for (size_t r = 0; r < pairs.ranges.size(); ++r)
        if (!pairs.criteria[r].Matches(pairs.ranges[r][k]))
            return false;
    return true;
}

size_t ShortestLength(const CPairedRanges& pairs, size_t limit)
{
    for (const auto& range : pairs.ranges)
        limit = std::min(limit, range.size());
    return limit;
}

uint8_t AverageIf(CCallContext& c)
{
    if (c.ArgumentCount() < 2 || c.ArgumentCount() > 3)
        return ErrorResult(c, ErrorValue);
    CPairedRanges pairs;
    if (!GetPairs(c, 0, pairs))
        return 0;
    std::vector<_st_variant> averaged;
    if (!ValuesOf(c, c.ArgumentCount() == 3 ? 2 : 0, kAnyFunction, averaged))
        return 0;
    double sum = 0;
    uint32_t count = 0;
    const size_t n = ShortestLength(pairs, averaged.size());
    for (size_t k = 0; k < n; ++k)
        if (averaged[k].IsNumber() && AllMatch(pairs, k))
            sum += averaged[k].ToDouble(), ++count;
    return count == 0 ? ErrorResult(c, ErrorDiv0) : SetNumber(c, sum / count);
}

uint8_t AverageIfs(CCallContext& c)
{
    if (c.ArgumentCount() < 3 || c.ArgumentCount() % 2 == 0)
        return ErrorResult(c, ErrorValue);
    CPairedRanges pairs;
    std::vector<_st_variant> averaged;
    if (!GetPairs(c, 1, pairs) || !ValuesOf(c, 0, kAnyFunction, averaged))
        return 0;
    double sum = 0;
    uint32_t count = 0;
    const size_t n = ShortestLength(pairs, averaged.size());
    for (size_t k = 0; k < n; ++k)
        if (averaged[k].IsNumber() && AllMatch(pairs, k))
            sum += averaged[k].ToDouble(), ++count;
    return count == 0 ? ErrorResult(c, ErrorDiv0) : SetNumber(c, sum / count);
}

uint8_t CountBy(CCallContext& c, bool anyValue)
{
    uint32_t count = 0;
    for (uint32_t i = 0; i < c.ArgumentCount(); ++i) {
        const bool go = VisitArgument(c, i, kAnyFunction, [&](const _st_variant& v, EValueOrigin) {
            if (anyValue ? !(v.IsEmpty() || (v.IsString() && v.GetString().empty())) : v.IsNumber())
                ++count;
            return true;
        });
        if (!go || c.ResultIsError())
            return 0;
    }
    return SetNumber(c, count);
}

uint8_t Count(CCallContext& c) { return CountBy(c, false); }
uint8_t CountA(CCallContext& c) { return CountBy(c, true); }

// Cells that hold nothing or the empty text; text counts as not blank.
uint8_t CountBlank(CCallContext& c)
{
    _st_ref area;
    if (!ArgumentArea(c, ArgumentAt(c, 0), 306, 0, area))
        return ErrorResult(c, ErrorValue);
    const _st_range& r = area.range;
    double blank = 0;
    for (int32_t row = r.first.row; row <= r.last.row; ++row)
        for (int32_t column = r.first.column; column <= r.last.column; ++column) {
            const _st_variant v = c.CellValueAt({area.sheet, {row, column}});
            if (v.IsEmpty() || (v.IsString() && v.GetString().empty()))
                ++blank;
        }
    return SetNumber(c, blank);
}

uint8_t CountIf(CCallContext& c)
{
    if (c.ArgumentCount() != 2)
        return ErrorResult(c, ErrorValue);
    std::vector<CCriteria> criteria;
    if (!GetCriteria(1, c, criteria))
        return 0;
    uint32_t count = 0;
    VisitArgument(c, 0, kAnyFunction, [&](const _st_variant& v, EValueOrigin) {
        if (criteria.front().Matches(v))
            ++count;
        return true;
    });
    return c.ResultIsError() ? 0 : SetNumber(c, count);
}

uint8_t CountIfs(CCallContext& c)
{
    if (c.ArgumentCount() == 0 || c.ArgumentCount() % 2 != 0)
        return ErrorResult(c, ErrorValue);
    CPairedRanges pairs;
    if (!GetPairs(c, 0, pairs))
        return 0;
    uint32_t count = 0;
    const size_t n = ShortestLength(pairs, SIZE_MAX);
    for (size_t k = 0; k < n; ++k)
        if (AllMatch(pairs, k))
            ++count;
    return SetNumber(c, count);
}

// Known y and known x gathered separately and paired by position.
bool GetPairedLists(CCallContext& c, uint32_t yAt, std::vector<double>& y, std::vector<double>& x)
{
    if (!NumbersOf(c, yAt, kAnyFunction, y) || !NumbersOf(c, yAt + 1, kAnyFunction, x))
        return false;
    if (y.size() != x.size() || y.empty()) {
        c.SetError(ErrorNA);
        return false;
    }
    return true;
}

struct CFit {
    double slope = 0, intercept = 0;
};

// Least squares through the means; false without spread in x.
bool FitLine(const std::vector<double>& y, const std::vector<double>& x, CFit& fit)
{
    const double n = static_cast<double>(x.size());
    double mx = 0, my = 0;
    for (size_t i = 0; i < x.size(); ++i)
        mx += x[i], my += y[i];
    mx /= n, my /= n;
    double sxy = 0, sxx = 0;
    for (size_t i = 0; i < x.size(); ++i)
        sxy += (x[i] - mx) * (y[i] - my), sxx += (x[i] - mx) * (x[i] - mx);
    if (sxx == 0)
        return false;
    fit.slope = sxy / sxx;
    fit.intercept = my - fit.slope * mx;
    return true;
}

uint8_t LineFunction(CCallContext& c, int part)
{
    const uint32_t yAt = part == 2 ? 1 : 0;
    if (c.ArgumentCount() != yAt + 2)
        return ErrorResult(c, ErrorNA);
    double x0 = 0;
    if (part == 2 && !GetNumber(0, c, x0))
        return 0;
    std::vector<double> y, x;
    if (!GetPairedLists(c, yAt, y, x))
        return 0;
    CFit fit;
    if (!FitLine(y, x, fit))
        return ErrorResult(c, ErrorDiv0);
    return SetNumber(c, part == 0 ? fit.intercept : part == 1 ? fit.slope : fit.intercept + fit.slope * x0);
}

uint8_t Forecast(CCallContext& c) { return LineFunction(c, 2); }
uint8_t Intercept(CCallContext& c) { return LineFunction(c, 0); }
uint8_t Slope(CCallContext& c) { return LineFunction(c, 1); }

uint8_t OrderStatistic(CCallContext& c, bool largest)
{
    if (c.ArgumentCount() != 2)
        return ErrorResult(c, ErrorNA);
    double k;
    std::vector<double> numbers;
    if (!GetNumber(1, c, k) || !NumbersOf(c, 0, kAnyFunction, numbers))
        return 0;
    k = std::ceil(k);
    if (k < 1 || k > static_cast<double>(numbers.size()))
        return ErrorResult(c, ErrorNum);
    std::sort(numbers.begin(), numbers.end());
    const size_t at = static_cast<size_t>(k) - 1;
    return SetNumber(c, largest ? numbers[numbers.size() - 1 - at] : numbers[at]);
}

uint8_t Large(CCallContext& c) { return OrderStatistic(c, true); }
uint8_t Small(CCallContext& c) { return OrderStatistic(c, false); }

uint8_t Median(CCallContext& c)
{
    std::vector<double> numbers;
    if (!AllNumbers(c, numbers))
        return 0;
    if (numbers.empty())
        return ErrorResult(c, ErrorNum);
    std::sort(numbers.begin(), numbers.end());
    const size_t n = numbers.size();
    return SetNumber(c, n % 2 ? numbers[n / 2] : (numbers[n / 2 - 1] + numbers[n / 2]) / 2);
}

// Lanczos approximation with six terms.
double LogGamma(double x)
{
    static constexpr double kCoefficients[] = {76.18009172947146,     -86.50532032941678,
                                               24.01409824083091,     -1.231739572450155,
                                               0.001208650973866179, -5.395239384953e-06};
    double t = x + 5.5;
    t -= (x + 0.5) * std::log(t);
    double s = 1.000000000190015, y = x;
    for (double coefficient : kCoefficients)
        s += coefficient / ++y;
    return -t + std::log(2.5066282746310007 * s / x);
}

_st_variant GammaLnOf(const _st_variant& value)
{
    if (value.IsError())
        return value;
    if (!value.IsNumber())
        return _st_variant(ErrorValue);
    if (value.ToDouble() <= 0)
        return _st_variant(ErrorNum);
    return _st_variant(LogGamma(value.ToDouble()));
}

uint8_t GammaLn(CCallContext& c)
{
    if (c.ArgumentCount() != 1)
        return ErrorResult(c, ErrorValue);
    if (ElementwiseApplies(c, 1)) {
        EvaluateArgumentsElementwise(c, 1, [](const _st_variant* e) { return GammaLnOf(e[0]); });
        return 0;
    }
    const _st_variant v = GetValue(0, c);
    if (c.ResultIsError())
        return 0;
    *c.result = GammaLnOf(v);
    return 0;
}

uint8_t Percentile(CCallContext& c)
{
    if (c.ArgumentCount() != 2)
        return ErrorResult(c, ErrorNA);
    double k;
    std::vector<double> v;
    if (!GetNumber(1, c, k) || !NumbersOf(c, 0, kAnyFunction, v))
        return 0;
    if (v.empty() || k < 0 || k > 1)
        return ErrorResult(c, ErrorNum);
    std::sort(v.begin(), v.end());
    const double rank = k * static_cast<double>(v.size() - 1);
    const size_t below = static_cast<size_t>(std::floor(rank));
    if (below + 1 >= v.size())
        return SetNumber(c, v.back());
    return SetNumber(c, v[below] + (rank - static_cast<double>(below)) * (v[below + 1] - v[below]));
}

// Truncation to a number of decimals, forgiving the last bits of a quotient
// such as 0.49999999999999994 for one half.
double TruncateDigits(double value, int digits)
{
    const double scale = std::pow(10.0, digits);
    return std::trunc(value * scale * (1 + 1e-12)) / scale;
}

uint8_t PercentRank(CCallContext& c)
{
    if (c.ArgumentCount() < 2)
        return ErrorResult(c, ErrorNA);
    double x;
    int32_t digits = 3;
    std::vector<double> v;
    if (!GetNumber(1, c, x) || !OptionalInteger(2, c, digits) || !NumbersOf(c, 0, kAnyFunction, v))
        return 0;
    if (digits < 1)
        return ErrorResult(c, ErrorNum);
    std::sort(v.begin(), v.end());
    // Outside its data a value has no rank.
    if (v.empty() || x < v.front() || x > v.back())
        return ErrorResult(c, ErrorNA);
    if (v.size() == 1)
        return SetNumber(c, 1);
    const double n1 = static_cast<double>(v.size() - 1);
    auto rank = [&](double value) {
        return static_cast<double>(std::lower_bound(v.begin(), v.end(), value) - v.begin()) / n1;
    };
    const auto at = std::lower_bound(v.begin(), v.end(), x);
    if (*at == x)
        return SetNumber(c, TruncateDigits(rank(x), digits));
    const double hi = *at, lo = *(at - 1);
    return SetNumber(c, TruncateDigits((x - lo) / (hi - lo) * (rank(hi) - rank(lo)) + rank(lo), digits));
}

// Variance of the numbers of every argument; sample forms need two numbers.
uint8_t Spread(CCallContext& c, bool sample, bool root)
{
    std::vector<double> v;
    if (!VisitNumbers(c, v))
        return 0;
    if (v.size() < (sample ? 2u : 1u))
        return ErrorResult(c, ErrorDiv0);
    double mean = 0;
    for (double x : v)
        mean += x;
    mean /= static_cast<double>(v.size());
    double squares = 0;
    for (double x : v)
        squares += (x - mean) * (x - mean);
    const double variance = squares / static_cast<double>(sample ? v.size() - 1 : v.size());
    return SetNumber(c, root ? std::sqrt(variance) : variance);
}

uint8_t StDev(CCallContext& c) { return Spread(c, true, true); }
uint8_t StDevP(CCallContext& c) { return Spread(c, false, true); }
uint8_t Var(CCallContext& c) { return Spread(c, true, false); }
uint8_t VarP(CCallContext& c) { return Spread(c, false, false); }

// The numbers sharing the highest count above one, in order of first
// appearance.
bool Modes(CCallContext& c, std::vector<double>& modes)
{
    std::vector<double> v;
    if (!VisitNumbers(c, v))
        return false;
    std::map<double, uint32_t> counts;
    uint32_t best = 1;
    for (double x : v)
        best = std::max(best, ++counts[x]);
    std::map<double, bool> listed;
    for (double x : v)
        if (counts[x] == best && best > 1 && !listed[x])
            modes.push_back(x), listed[x] = true;
    if (modes.empty()) {
        c.SetError(ErrorNA);
        return false;
    }
    return true;
}

uint8_t Mode(CCallContext& c)
{
    std::vector<double> modes;
    return Modes(c, modes) ? SetNumber(c, modes.front()) : 0;
}

uint8_t ModeMult(CCallContext& c)
{
    std::vector<double> modes;
    if (!Modes(c, modes))
        return 0;
    if (modes.size() == 1)
        return SetNumber(c, modes.front());
    _st_variant out;
    _st_variant::Array& array = out.SetArray(static_cast<uint32_t>(modes.size()), 1);
    for (size_t i = 0; i < modes.size(); ++i)
        array.elements[i] = modes[i];
    *c.result = out;
    return 0;
}

// The cumulative standard normal distribution by a Chebyshev fit of the
// complementary error function (absolute error below 1.2e-7).
double Phi(double x)
{
    const double z = x / std::sqrt(2.0), a = std::fabs(z), t = 1 / (1 + 0.5 * a);
    const double e =
        t * std::exp(-a * a - 1.26551223 +
                     t * (1.00002368 +
                          t * (0.37409196 +
                               t * (0.09678418 +
                                    t * (-0.18628806 +
                                         t * (0.27886807 +
                                              t * (-1.13520398 + t * (1.48851587 + t * (-0.82215223 + t * 0.17087277)))))))));
    return z >= 0 ? 1 - e / 2 : 1 - (2 - e) / 2;
}

double Density(double z) { return std::exp(-z * z / 2) / std::sqrt(2 * kPi); }

// The inverse of Phi by a rational approximation (relative error below
// 1.2e-9); p must lie in (0, 1).
double InvPhi(double p)
{
    static constexpr double a[] = {-39.69683028665376, 220.9460984245205, -275.9285104469687,
                                   138.357751867269,   -30.66479806614716, 2.506628277459239};
    static constexpr double b[] = {-54.47609879822406, 161.5858368580409, -155.6989798598866, 66.80131188771972,
                                   -13.28068155288572};
    static constexpr double cc[] = {-0.007784894002430293, -0.3223964580411365, -2.400758277161838,
                                    -2.549732539343734,    4.374664141464968,   2.938163982698783};
    static constexpr double d[] = {0.007784695709041462, 0.3224671290700398, 2.445134137142996, 3.754408661907416};
    auto tail = [&](double q) {
        return (((((cc[0] * q + cc[1]) * q + cc[2]) * q + cc[3]) * q + cc[4]) * q + cc[5]) /
               ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
    };
    if (p < 0.02425)
        return tail(std::sqrt(-2 * std::log(p)));
    if (p > 0.97575)
        return -tail(std::sqrt(-2 * std::log(1 - p)));
    const double q = p - 0.5, r = q * q;
    return (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
           (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1);
}

bool GetNumbers(CCallContext& c, uint32_t count, double* out)
{
    for (uint32_t i = 0; i < count; ++i)
        if (!GetNumber(i, c, out[i]))
            return false;
    return true;
}

uint8_t NormDist(CCallContext& c)
{
    double v[3];
    bool cumulative = false;
    if (c.ArgumentCount() != 4)
        return ErrorResult(c, ErrorValue);
    if (!GetNumbers(c, 3, v) || !GetBoolean(3, c, cumulative))
        return c.ResultIsError() ? 0 : ErrorResult(c, ErrorValue);
    if (v[2] <= 0)
        return ErrorResult(c, ErrorNum);
    const double z = (v[0] - v[1]) / v[2];
    return SetNumber(c, cumulative ? Phi(z) : Density(z) / v[2]);
}

uint8_t NormInv(CCallContext& c)
{
    double v[3];
    if (c.ArgumentCount() != 3)
        return ErrorResult(c, ErrorValue);
    if (!GetNumbers(c, 3, v))
        return 0;
    if (v[0] <= 0 || v[0] >= 1 || v[2] <= 0)
        return ErrorResult(c, ErrorNum);
    return SetNumber(c, InvPhi(v[0]) * v[2] + v[1]);
}

uint8_t NormSDist(CCallContext& c)
{
    double z;
    if (c.ArgumentCount() != 1)
        return ErrorResult(c, ErrorValue);
    return GetNumber(0, c, z) ? SetNumber(c, Phi(z)) : 0;
}

uint8_t NormSDistCumulative(CCallContext& c)
{
    double z;
    bool cumulative = false;
    if (c.ArgumentCount() != 2)
        return ErrorResult(c, ErrorValue);
    if (!GetNumber(0, c, z) || !GetBoolean(1, c, cumulative))
        return c.ResultIsError() ? 0 : ErrorResult(c, ErrorValue);
    return SetNumber(c, cumulative ? Phi(z) : Density(z));
}

uint8_t NormSInv(CCallContext& c)
{
    double p;
    if (c.ArgumentCount() != 1)
        return ErrorResult(c, ErrorValue);
    if (!GetNumber(0, c, p))
        return 0;
    return p <= 0 || p >= 1 ? ErrorResult(c, ErrorNum) : SetNumber(c, InvPhi(p));
}

// LOGNORMDIST is always cumulative; LOGNORM.DIST reads its fourth argument.
uint8_t LogNormal(CCallContext& c, bool readsCumulative)
{
    double v[3];
    bool cumulative = true;
    if (c.ArgumentCount() < (readsCumulative ? 4 : 3))
        return ErrorResult(c, ErrorValue);
    if (!GetNumbers(c, 3, v))
        return 0;
    if (readsCumulative && !GetBoolean(3, c, cumulative))
        return c.ResultIsError() ? 0 : ErrorResult(c, ErrorValue);
    if (v[0] <= 0 || v[2] <= 0)
        return ErrorResult(c, ErrorNum);
    const double z = (std::log(v[0]) - v[1]) / v[2];
    return SetNumber(c, cumulative ? Phi(z) : Density(z) / (v[0] * v[2]));
}

uint8_t LogNormDist(CCallContext& c) { return LogNormal(c, false); }
uint8_t LogNormDistCumulative(CCallContext& c) { return LogNormal(c, true); }

uint8_t LogInv(CCallContext& c)
{
    double v[3];
    if (c.ArgumentCount() < 3)
        return ErrorResult(c, ErrorValue);
    if (!GetNumbers(c, 3, v))
        return 0;
    if (v[0] <= 0 || v[0] >= 1 || v[2] <= 0)
        return ErrorResult(c, ErrorNum);
    return SetNumber(c, std::exp(InvPhi(v[0]) * v[2] + v[1]));
}

uint8_t Standardize(CCallContext& c)
{
    double v[3];
    if (!GetNumbers(c, 3, v))
        return 0;
    return v[2] <= 0 ? ErrorResult(c, ErrorNum) : SetNumber(c, (v[0] - v[1]) / v[2]);
}

uint8_t Frequency(CCallContext& c)
{
    if (c.ArgumentCount() != 2)
        return ErrorResult(c, ErrorNA);
    std::vector<double> data, bins;
    for (uint32_t i = 0; i < 2; ++i) {
        std::vector<double>& out = i == 0 ? data : bins;
        const bool go = VisitArgument(c, i, kAnyFunction, [&](const _st_variant& v, EValueOrigin) {
            if (v.IsNumber())
                out.push_back(v.ToDouble());
            return true;
        });
        if (!go || c.ResultIsError())
            return 0;
    }
    std::sort(bins.begin(), bins.end());
    bins.erase(std::unique(bins.begin(), bins.end()), bins.end());
    std::vector<double> counts(bins.size() + 1, 0);
    for (double x : data)
        ++counts[static_cast<size_t>(std::lower_bound(bins.begin(), bins.end(), x) - bins.begin())];
    if (bins.empty())
        return SetNumber(c, counts.front());
    // One row per bin, as the counts sit beside a column of bins.
    _st_variant out;
    _st_variant::Array& array = out.SetArray(static_cast<uint32_t>(counts.size()), 1);
    for (size_t i = 0; i < counts.size(); ++i)
        array.elements[i] = counts[i];
    *c.result = out;
    return 0;
}

uint8_t Rank(CCallContext& c)
{
    if (c.ArgumentCount() < 2)
        return ErrorResult(c, ErrorNA);
    double x;
    int32_t order = 0;
    std::vector<double> v;
    if (!GetNumber(0, c, x) || !OptionalInteger(2, c, order) || !NumbersOf(c, 1, kAnyFunction, v))
        return 0;
    std::sort(v.begin(), v.end());
    if (order != 0) {
        const auto at = std::find(v.begin(), v.end(), x);
        return at == v.end() ? ErrorResult(c, ErrorNA) : SetNumber(c, static_cast<double>(at - v.begin()) + 1);
    }
    const auto at = std::find(v.rbegin(), v.rend(), x);
    return at == v.rend() ? ErrorResult(c, ErrorNA) : SetNumber(c, static_cast<double>(at - v.rbegin()) + 1);
}

// A grid of values from an array or an area, with its shape.
struct CGrid {
    uint32_t rows = 0, columns = 0;
    std::vector<double> values;  // row by row
    double At(uint32_t r, uint32_t col) const { return values[static_cast<size_t>(r) * columns + col]; }
};

bool GetGrid(CCallContext& c, const _st_variant& argument, CGrid& grid)
{
    _st_ref area;
    if (ArgumentArea(c, argument, kAnyFunction, 0, area)) {
        const _st_range& r = area.range;
        grid.rows = static_cast<uint32_t>(r.last.row - r.first.row + 1);
        grid.columns = static_cast<uint32_t>(r.last.column - r.first.column + 1);
        for (int32_t row = r.first.row; row <= r.last.row; ++row)
            for (int32_t column = r.first.column; column <= r.last.column; ++column)
                grid.values.push_back(c.CellValueAt({area.sheet, {row, column}}).ToDouble());
        return true;
    }
    if (const _st_variant::Array* array = argument.GetArray()) {
        grid.rows = array->Rows(), grid.columns = array->Columns();
        for (const _st_variant& v : array->elements)
            grid.values.push_back(v.ToDouble());
        return true;
    }
    if (argument.IsNumber()) {
        grid.rows = grid.columns = 1;
        grid.values.push_back(argument.ToDouble());
        return true;
    }
    return false;
}

// Observations as rows of variables, from known y and known x; known x
// defaults to 1, 2, 3 ... for a single variable.
struct CRegression {
    std::vector<double> y;
    std::vector<std::vector<double>> x;  // per observation
    size_t variables = 0;
    bool byColumns = false;  // observations lie along a row
};

bool GetObservations(CCallContext& c, CRegression& reg)
{
    CGrid known;
    if (c.ArgumentCount() < 1 || !GetGrid(c, ArgumentAt(c, 0), known) || known.values.size() < 1) {
        c.SetError(ErrorNA);
        return false;
    }
    reg.y = known.values;
    reg.byColumns = known.rows == 1 && known.columns > 1;
    const size_t n = reg.y.size();
    CGrid xs;
    if (c.ArgumentCount() < 2 || ArgumentAt(c, 1).IsEmpty()) {
        reg.variables = 1;
        for (size_t i = 0; i < n; ++i)
            reg.x.push_back({static_cast<double>(i) + 1});
        return true;
    }
    if (!GetGrid(c, ArgumentAt(c, 1), xs) || xs.values.size() % n != 0 || xs.values.empty()) {
        c.SetError(Spreadsheet::ErrorRef);
        return false;
    }
    reg.variables = xs.values.size() / n;
    for (size_t i = 0; i < n; ++i) {
        std::vector<double> row;
        for (size_t j = 0; j < reg.variables; ++j) {
            if (reg.variables == 1)
                row.push_back(xs.values[i]);
            else if (reg.byColumns)
                row.push_back(xs.At(static_cast<uint32_t>(j), static_cast<uint32_t>(i)));
            else
                row.push_back(xs.At(static_cast<uint32_t>(i), static_cast<uint32_t>(j)));
        }
        reg.x.push_back(row);
    }
    return true;
}

// Inverts a square matrix by Gauss-Jordan elimination with partial
// pivoting; false when it is singular.
bool Invert(std::vector<std::vector<double>>& m)
{
    const size_t k = m.size();
    std::vector<std::vector<double>> inv(k, std::vector<double>(k, 0));
    for (size_t i = 0; i < k; ++i)
        inv[i][i] = 1;
    for (size_t col = 0; col < k; ++col) {
        size_t pivot = col;
        for (size_t r = col + 1; r < k; ++r)
            if (std::fabs(m[r][col]) > std::fabs(m[pivot][col]))
                pivot = r;
        if (!(std::fabs(m[pivot][col]) > 1e-12))
            return false;
        std::swap(m[col], m[pivot]);
        std::swap(inv[col], inv[pivot]);
        const double p = m[col][col];
        for (size_t j = 0; j < k; ++j)
            m[col][j] /= p, inv[col][j] /= p;
        for (size_t r = 0; r < k; ++r) {
            if (r == col || m[r][col] == 0)
                continue;
            const double f = m[r][col];
            for (size_t j = 0; j < k; ++j)
                m[r][j] -= f * m[col][j], inv[r][j] -= f * inv[col][j];
        }
    }
    m = inv;
    return true;
}

struct CSolution {
    std::vector<double> coefficients;  // variables in order, then the intercept
    std::vector<std::vector<double>> inverse;
};

bool Solve(const CRegression& reg, bool constant, CSolution& s)
{
    const size_t k = reg.variables + (constant ? 1 : 0);
    auto row = [&](size_t i) {
        std::vector<double> r = reg.x[i];
        if (constant)
            r.push_back(1);
        return r;
    };
    std::vector<std::vector<double>> xtx(k, std::vector<double>(k, 0));
    std::vector<double> xty(k, 0);
    for (size_t i = 0; i < reg.y.size(); ++i) {
        const std::vector<double> r = row(i);
        for (size_t a = 0; a < k; ++a) {
            xty[a] += r[a] * reg.y[i];
            for (size_t b = 0; b < k; ++b)
                xtx[a][b] += r[a] * r[b];
        }
    }
    if (!Invert(xtx))
        return false;
    s.inverse = xtx;
    s.coefficients.assign(k, 0);
    for (size_t a = 0; a < k; ++a)
        for (size_t b = 0; b < k; ++b)
            s.coefficients[a] += xtx[a][b] * xty[b];
    if (!constant)
        s.coefficients.push_back(0);
    return true;
}

double Predict(const CSolution& s, const std::vector<double>& x)
{
    double value = s.coefficients.back();
    for (size_t j = 0; j < x.size(); ++j)
        value += s.coefficients[j] * x[j];
    return value;
}

uint8_t Linest(CCallContext& c)
{
    CRegression reg;
    bool constant = true, stats = false;
    if (!GetObservations(c, reg) || !GetBoolean(2, c, constant, true) || !GetBoolean(3, c, stats, true))
        return 0;
    CSolution s;
    if (!Solve(reg, constant, s))
        return ErrorResult(c, ErrorNA);
    const size_t k = reg.variables, columns = k + 1;
    _st_variant out;
    _st_variant::Array& array = out.SetArray(stats ? 5 : 1, static_cast<uint32_t>(columns));
    for (size_t j = 0; j < k; ++j)
        array.At(0, static_cast<int32_t>(j)) = s.coefficients[k - 1 - j];
    array.At(0, static_cast<int32_t>(k)) = s.coefficients[k];
    if (stats) {
        const double n = static_cast<double>(reg.y.size());
        double syy = 0, sy = 0, residual = 0;
        for (size_t i = 0; i < reg.y.size(); ++i) {
            const double e = reg.y[i] - Predict(s, reg.x[i]);
            syy += reg.y[i] * reg.y[i], sy += reg.y[i], residual += e * e;
        }
        const double total = constant ? syy - sy * sy / n : syy;
        const double regression = total - residual;
        const double df = n - static_cast<double>(k) - (constant ? 1 : 0);
        const double mse = df > 0 ? residual / df : 0;
        for (int32_t r = 1; r < 5; ++r)
            for (int32_t j = 0; j < static_cast<int32_t>(columns); ++j)
                array.At(r, j) = Spreadsheet::ErrorNA;
        for (size_t j = 0; j < k; ++j)
            array.At(1, static_cast<int32_t>(j)) = std::sqrt(s.inverse[k - 1 - j][k - 1 - j] * mse);
        if (constant)
            array.At(1, static_cast<int32_t>(k)) = std::sqrt(s.inverse[k][k] * mse);
        array.At(2, 0) = total != 0 ? regression / total : 1.0;
        array.At(2, 1) = std::sqrt(mse);
        array.At(3, 0) = mse > 0 ? (regression / static_cast<double>(k)) / mse : 0.0;
        array.At(3, 1) = df;
        array.At(4, 0) = regression;
        array.At(4, 1) = residual;
    }
    *c.result = out;
    return 0;
}

uint8_t Trend(CCallContext& c)
{
    CRegression reg;
    bool constant = true;
    if (!GetObservations(c, reg) || !GetBoolean(3, c, constant, true))
        return 0;
    CSolution s;
    if (!Solve(reg, constant, s))
        return ErrorResult(c, ErrorNA);
    CGrid fresh;
    std::vector<std::vector<double>> points;
    if (c.ArgumentCount() > 2 && !ArgumentAt(c, 2).IsEmpty()) {
        if (!GetGrid(c, ArgumentAt(c, 2), fresh) || fresh.values.size() % reg.variables != 0)
            return ErrorResult(c, Spreadsheet::ErrorRef);
        const size_t count = fresh.values.size() / reg.variables;
        for (size_t i = 0; i < count; ++i) {
            std::vector<double> x;
            for (size_t j = 0; j < reg.variables; ++j)
                x.push_back(reg.variables == 1 ? fresh.values[i] : fresh.values[i * reg.variables + j]);
            points.push_back(x);
        }
    } else {
        points = reg.x;
    }
    if (points.size() == 1)
        return SetNumber(c, Predict(s, points.front()));
    _st_variant out;
    _st_variant::Array& array = out.SetArray(static_cast<uint32_t>(points.size()), 1);
    for (size_t i = 0; i < points.size(); ++i)
        array.elements[i] = Predict(s, points[i]);
    *c.result = out;
    return 0;
}

const CFunctionEntry kFunctions[] = {
    {300, Average, {"AVERAGE"}},
    {301, AverageA, {"AVERAGEA"}},
    {302, AverageIf, {"AVERAGEIF"}},
    {303, AverageIfs, {"AVERAGEIFS"}},
    {304, Count, {"COUNT"}},
    {305, CountA, {"COUNTA"}},
    {306, CountBlank, {"COUNTBLANK"}},
    {307, CountIf, {"COUNTIF"}},
    {308, CountIfs, {"COUNTIFS"}},
    {309, Forecast, {"FORECAST"}},
    {310, Large, {"LARGE"}},
    {311, Median, {"MEDIAN"}},
    {312, Small, {"SMALL"}},
    {313, Intercept, {"INTERCEPT"}},
    {314, Slope, {"SLOPE"}},
    {315, GammaLn, {"GAMMALN"}},
    {316, Percentile, {"PERCENTILE"}},
    {317, PercentRank, {"PERCENTRANK"}},
    {318, StDev, {"STDEV"}},
    {319, StDevP, {"_xlfn.STDEV.P", "STDEV.P"}},
    {320, StDev, {"_xlfn.STDEV.S", "STDEV.S"}},
    {321, Var, {"VAR"}},
    {322, VarP, {"VAR.P", "_xlfn.VAR.P"}},
    {323, Var, {"VAR.S", "_xlfn.VAR.S"}},
    {324, Linest, {"LINEST"}},
    {325, Trend, {"TREND"}},
    {326, Mode, {"MODE"}},
    {327, Mode, {"MODE.SNGL", "_xlfn.MODE.SNGL"}},
    {328, ModeMult, {"MODE.MULT", "_xlfn.MODE.MULT"}},
    {329, NormDist, {"_xlfn.NORM.DIST"}},
    {330, NormDist, {"NORMDIST"}},
    {331, NormInv, {"_xlfn.NORM.INV"}},
    {332, NormInv, {"NORMINV"}},
    {333, NormSDistCumulative, {"_xlfn.NORM.S.DIST"}},
    {334, NormSDist, {"NORMSDIST"}},
    {335, NormSInv, {"_xlfn.NORM.S.INV"}},
    {336, NormSInv, {"NORMSINV"}},
    {337, LogInv, {"LOGINV"}},
    {338, LogNormDistCumulative, {"_xlfn.LOGNORM.DIST"}},
    {339, LogNormDist, {"LOGNORMDIST"}},
    {340, LogInv, {"_xlfn.LOGNORM.INV"}},
    {341, Standardize, {"STANDARDIZE"}},
    {342, Frequency, {"FREQUENCY"}},
    {110, Rank, {"RANK"}},
};

} // namespace

std::span<const CFunctionEntry> StatisticalFunctions() { return kFunctions; }

} // namespace FunctionFactory
