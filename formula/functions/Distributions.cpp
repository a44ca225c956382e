// The normal and log-normal distributions, their inverses, STANDARDIZE and
// the logarithm of the gamma function, by fixed approximations.

#include "formula/Arguments.h"
#include "formula/functions/ArgumentLists.h"
#include "formula/functions/Elementwise.h"
#include "formula/functions/FunctionTable.h"
#include "formula/functions/Gather.h"
#include "formula/functions/HandlerResult.h"

#include "foundation/VariantArray.h"

#include <cmath>
#include <vector>

namespace FunctionFactory {

namespace {

using Spreadsheet::ErrorNA;
using Spreadsheet::ErrorNum;
using Spreadsheet::ErrorValue;

constexpr double kPi = 3.14159265358979323846;

// Lanczos approximation with six terms.
double LogGamma(double x)
{
    // Works in logarithms throughout, so an x such as 172, whose gamma value would overflow a
    // double, still gives a finite result. x must be above zero, because the last line divides by
    // it and takes a logarithm.
    static constexpr double kCoefficients[] = {76.18009172947146,     -86.50532032941678,
                                               24.01409824083091,     -1.231739572450155,
                                               0.001208650973866179, -5.395239384953e-06};
    double t = x + 5.5;
    // The logarithm is of t before the subtraction, that is of x + 5.5.
    t -= (x + 0.5) * std::log(t);
    double s = 1.000000000190015, y = x;
    // y is raised before each division, so the divisors run from x + 1 to x + 6 while x itself
    // stays unchanged for the final division.
    for (double coefficient : kCoefficients)
        s += coefficient / ++y;
    return -t + std::log(2.5066282746310007 * s / x);
}

// The rule for one value, shared by the single and the array path of GammaLn. An error comes back
// unchanged, so #N/A in one element stays #N/A there.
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
    // Tested before the single-value read below. Elements go to GammaLnOf as they are, so a text
    // element gives #VALUE! in its own position and the others are still computed.
    if (ElementwiseApplies(c, 1)) {
        EvaluateArgumentsElementwise(c, 1, [](const _st_variant* e) { return GammaLnOf(e[0]); });
        return 0;
    }
    // A single value reads as a number: text, a Boolean or a blank cell too.
    double x = 0;
    if (!GetNumber(0, c, x))
        return 0;
    *c.result = GammaLnOf(_st_variant(x));
    return 0;
}

// The cumulative standard normal distribution, to full double precision
// through the complementary error function.
double Phi(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

// The density at a standardized z. Callers with a spread other than 1 divide the result by that
// spread themselves.
double Density(double z) { return std::exp(-z * z / 2) / std::sqrt(2 * kPi); }

// The inverse of Phi by a rational approximation (relative error below
// 1.2e-9); p must lie in (0, 1).
double InvPhiEstimate(double p)
{
    static constexpr double a[] = {-39.69683028665376, 220.9460984245205, -275.9285104469687,
                                   138.357751867269,   -30.66479806614716, 2.506628277459239};
    static constexpr double b[] = {-54.47609879822406, 161.5858368580409, -155.6989798598866, 66.80131188771972,
                                   -13.28068155288572};
    static constexpr double cc[] = {-0.007784894002430293, -0.3223964580411365, -2.400758277161838,
                                    -2.549732539343734,    4.374664141464968,   2.938163982698783};
    static constexpr double d[] = {0.007784695709041462, 0.3224671290700398, 2.445134137142996, 3.754408661907416};
    // Gives the negative quantile of the lower tail, from q = sqrt(-2 ln p), which grows as p
    // nears 0.
    auto tail = [&](double q) {
        return (((((cc[0] * q + cc[1]) * q + cc[2]) * q + cc[3]) * q + cc[4]) * q + cc[5]) /
               ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
    };
    if (p < 0.02425)
        return tail(std::sqrt(-2 * std::log(p)));
    // The upper tail mirrors the lower one: p = 0.99 gives the same q as 0.01, and the sign turns
    // about -2.326 into 2.326.
    if (p > 0.97575)
        return -tail(std::sqrt(-2 * std::log(1 - p)));
    // The middle range is odd around 0.5: the numerator has the factor q, so p = 0.5 gives exactly
    // 0.
    const double q = p - 0.5, r = q * q;
    return (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
           (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1);
}

// The estimate refined by one Halley step to full precision.
double InvPhi(double p)
{
    const double x = InvPhiEstimate(p);
    // The error is measured as a probability. Dividing it by the density at x, written below as a
    // multiplication, turns it into the Newton step u, and the last line corrects that step for
    // the curvature.
    const double e = Phi(x) - p;
    const double u = e * std::sqrt(2 * kPi) * std::exp(x * x / 2);
    return x - u / (1 + x * u / 2);
}

bool GetNumbers(CCallContext& c, uint32_t count, double* out)
{
    // Stops at the first argument that fails, so the later entries of out stay unset and must not
    // be used after false.
    for (uint32_t i = 0; i < count; ++i)
        if (!GetNumber(i, c, out[i]))
            return false;
    return true;
}

// The cumulative flag; an empty argument ("NORM.DIST(1,0,1,)") is FALSE,
// as a missing logical argument is elsewhere.
bool GetCumulative(uint32_t i, CCallContext& c, bool& cumulative)
{
    // The index is checked first, so an argument that was not given at all goes on to GetBoolean.
    if (i < c.ArgumentCount() && ArgumentAt(c, i).IsEmpty()) {
        cumulative = false;
        return true;
    }
    return GetBoolean(i, c, cumulative);
}

uint8_t NormDist(CCallContext& c)
{
    double v[3];
    bool cumulative = false;
    if (c.ArgumentCount() != 4)
        return ErrorResult(c, ErrorValue);
    // An error already placed in the result by a failed read is kept; a failure that left none
    // becomes #VALUE!.
    if (!GetNumbers(c, 3, v) || !GetCumulative(3, c, cumulative))
        return c.ResultIsError() ? 0 : ErrorResult(c, ErrorValue);
    if (v[2] <= 0)
        return ErrorResult(c, ErrorNum);
    const double z = (v[0] - v[1]) / v[2];
    // The density is per unit of x, hence the division. With x = 12, mean 10 and deviation 2, z is
    // 1: cumulative about 0.8413, density 0.2420 / 2 = 0.1210.
    return SetNumber(c, cumulative ? Phi(z) : Density(z) / v[2]);
}

uint8_t NormInv(CCallContext& c)
{
    double v[3];
    if (c.ArgumentCount() != 3)
        return ErrorResult(c, ErrorValue);
    if (!GetNumbers(c, 3, v))
        return 0;
    // Probabilities 0 and 1 are refused because their quantiles are infinite.
    if (v[0] <= 0 || v[0] >= 1 || v[2] <= 0)
        return ErrorResult(c, ErrorNum);
    // Scales and shifts the standard quantile: 0.975 with mean 10 and deviation 2 gives about 1.96
    // * 2 + 10 = 13.92.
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
    if (!GetNumber(0, c, z) || !GetCumulative(1, c, cumulative))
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
    // Stays true when the flag is not read, which selects the cumulative branch for LOGNORMDIST.
    bool cumulative = true;
    if (c.ArgumentCount() < (readsCumulative ? 4 : 3))
        return ErrorResult(c, ErrorValue);
    if (!GetNumbers(c, 3, v))
        return 0;
    if (readsCumulative && !GetCumulative(3, c, cumulative))
        return c.ResultIsError() ? 0 : ErrorResult(c, ErrorValue);
    // x must be positive before its logarithm is taken below.
    if (v[0] <= 0 || v[2] <= 0)
        return ErrorResult(c, ErrorNum);
    const double z = (std::log(v[0]) - v[1]) / v[2];
    // The extra factor v[0] comes from the change of variable from ln x to x.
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
    // The normal quantile carried back through exp: probability 0.5 with mean 0 gives 1, whatever
    // the deviation.
    return SetNumber(c, std::exp(InvPhi(v[0]) * v[2] + v[1]));
}

uint8_t Standardize(CCallContext& c)
{
    double v[3];
    if (!GetNumbers(c, 3, v))
        return 0;
    // The same z as in NormDist: 12 with mean 10 and deviation 2 gives 1.
    return v[2] <= 0 ? ErrorResult(c, ErrorNum) : SetNumber(c, (v[0] - v[1]) / v[2]);
}
// Ids 329 to 341 are also in kSingleValueFunctions of ElementwiseCalls.cpp, so CallElementwise can
// hand their handlers one element at a time. Id 315 is not, which is why GammaLn handles arrays
// itself. A new handler that reads only single values needs its id in that list too, kept in
// ascending order for the binary search.
const CFunctionEntry kDistributionFunctions[] = {
    {315, GammaLn, {"GAMMALN"}},
    {329, NormDist, {"NORM.DIST", "_xlfn.NORM.DIST"}},
    {330, NormDist, {"NORMDIST"}},
    {331, NormInv, {"NORM.INV", "_xlfn.NORM.INV"}},
    {332, NormInv, {"NORMINV"}},
    {333, NormSDistCumulative, {"NORM.S.DIST", "_xlfn.NORM.S.DIST"}},
    {334, NormSDist, {"NORMSDIST"}},
    {335, NormSInv, {"NORM.S.INV", "_xlfn.NORM.S.INV"}},
    {336, NormSInv, {"NORMSINV"}},
    {337, LogInv, {"LOGINV"}},
    {338, LogNormDistCumulative, {"LOGNORM.DIST", "_xlfn.LOGNORM.DIST"}},
    {339, LogNormDist, {"LOGNORMDIST"}},
    {340, LogInv, {"LOGNORM.INV", "_xlfn.LOGNORM.INV"}},
    {341, Standardize, {"STANDARDIZE"}},
};

} // namespace

// The span refers to the static table, so it stays valid after the return.
std::span<const CFunctionEntry> DistributionFunctions() { return kDistributionFunctions; }

} // namespace FunctionFactory
