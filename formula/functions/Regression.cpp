// LINEST and TREND: least squares over one or more variables, with the
// regression statistics.

#include "formula/Arguments.h"
#include "formula/functions/ArgumentLists.h"
#include "formula/functions/Elementwise.h"
#include "formula/functions/FunctionTable.h"
#include "formula/functions/Gather.h"
#include "formula/functions/HandlerResult.h"

#include "foundation/VariantArray.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace FunctionFactory {

namespace {

using Spreadsheet::ErrorNA;
using Spreadsheet::ErrorNum;
using Spreadsheet::ErrorValue;

// Known values read from one area at most, and variables at most: the
// normal equations grow with the square of the variables and their
// inversion with the cube.
constexpr uint64_t kMaxValues = uint64_t{1} << 22;
constexpr size_t kMaxVariables = 64;

// A grid of values from an array or an area, with its shape.
struct CValueGrid {
    uint32_t rows = 0, columns = 0;
    std::vector<double> values;  // row by row
    double At(uint32_t r, uint32_t col) const { return values[static_cast<size_t>(r) * columns + col]; }
};

bool GetGrid(CCallContext& c, const _st_variant& argument, CValueGrid& grid)
{
    _st_ref area;
    if (ArgumentArea(c, argument, kAnyFunction, 0, area)) {
        const _st_range& r = area.range;
        if (uint64_t(r.last.row - r.first.row + 1) * uint64_t(r.last.column - r.first.column + 1) > kMaxValues)
            return false;
        grid.rows = static_cast<uint32_t>(r.last.row - r.first.row + 1);
        grid.columns = static_cast<uint32_t>(r.last.column - r.first.column + 1);
        // Positions without a stored cell read as 0; only stored cells are read.
        grid.values.assign(size_t{grid.rows} * grid.columns, 0.0);
        ForEachPosition(c, area, [&](int32_t row, int32_t column) {
            grid.values[size_t(row - r.first.row) * grid.columns + size_t(column - r.first.column)] =
                c.CellValueAt({area.sheet, {row, column}}).ToDouble();
            return c.CanContinue();
        });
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
// The variables of all observations lie in one block, observation by
// observation: a whole column is a million observations, and a block each
// would cost more than the regression.
struct CRegression {
    std::vector<double> y;
    std::vector<double> x;  // variables values per observation
    size_t variables = 0;
    bool byColumns = false;  // observations lie along a row

    const double* Observation(size_t i) const { return x.data() + i * variables; }
};

bool GetObservations(CCallContext& c, CRegression& reg)
{
    CValueGrid known;
    if (c.ArgumentCount() < 1 || !GetGrid(c, ArgumentAt(c, 0), known) || known.values.size() < 1) {
        c.SetError(ErrorNA);
        return false;
    }
    reg.y = known.values;
    reg.byColumns = known.rows == 1 && known.columns > 1;
    const size_t n = reg.y.size();
    CValueGrid xs;
    if (c.ArgumentCount() < 2 || ArgumentAt(c, 1).IsEmpty()) {
        reg.variables = 1;
        reg.x.resize(n);
        for (size_t i = 0; i < n; ++i)
            reg.x[i] = static_cast<double>(i) + 1;
        return true;
    }
    if (!GetGrid(c, ArgumentAt(c, 1), xs) || xs.values.size() % n != 0 || xs.values.empty()) {
        c.SetError(Spreadsheet::ErrorRef);
        return false;
    }
    reg.variables = xs.values.size() / n;
    if (reg.variables > kMaxVariables) {
        c.SetError(ErrorValue);
        return false;
    }
    reg.x.reserve(n * reg.variables);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < reg.variables; ++j) {
            if (reg.variables == 1)
                reg.x.push_back(xs.values[i]);
            else if (reg.byColumns)
                reg.x.push_back(xs.At(static_cast<uint32_t>(j), static_cast<uint32_t>(i)));
            else
                reg.x.push_back(xs.At(static_cast<uint32_t>(i), static_cast<uint32_t>(j)));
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
    std::vector<std::vector<double>> xtx(k, std::vector<double>(k, 0));
    std::vector<double> xty(k, 0);
    std::vector<double> r(k, 1);  // the variables, then 1 for the constant
    for (size_t i = 0; i < reg.y.size(); ++i) {
        std::copy_n(reg.Observation(i), reg.variables, r.begin());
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

// The fitted value at the point of the given variables.
double Predict(const CSolution& s, const double* x, size_t variables)
{
    double value = s.coefficients.back();
    for (size_t j = 0; j < variables; ++j)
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
            const double e = reg.y[i] - Predict(s, reg.Observation(i), k);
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
    // New points, variables by point like the observations; the known x
    // when none are given.
    CValueGrid fresh;
    const std::vector<double>* points = &reg.x;
    if (c.ArgumentCount() > 2 && !ArgumentAt(c, 2).IsEmpty()) {
        if (!GetGrid(c, ArgumentAt(c, 2), fresh) || fresh.values.size() % reg.variables != 0)
            return ErrorResult(c, Spreadsheet::ErrorRef);
        points = &fresh.values;
    }
    const size_t count = points->size() / reg.variables;
    if (count == 1)
        return SetNumber(c, Predict(s, points->data(), reg.variables));
    _st_variant out;
    _st_variant::Array& array = out.SetArray(static_cast<uint32_t>(count), 1);
    for (size_t i = 0; i < count; ++i)
        array.elements[i] = Predict(s, points->data() + i * reg.variables, reg.variables);
    *c.result = out;
    return 0;
}
const CFunctionEntry kRegressionFunctions[] = {
    {324, Linest, {"LINEST"}},
    {325, Trend, {"TREND"}},
};

} // namespace

std::span<const CFunctionEntry> RegressionFunctions() { return kRegressionFunctions; }

} // namespace FunctionFactory
