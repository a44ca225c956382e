#pragma once
// The worksheet functions by family: one row per function with its
// identifier, its handler and the names it is registered under (in the
// order the registry takes them, so the last name is the one formulas are
// written back with).

#include "formula/FunctionRegistry.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace FunctionFactory {

struct CFunctionEntry {
    uint16_t id;
    Handler handler;
    const char* names[3];
};

std::span<const CFunctionEntry> OperatorFunctions();
std::span<const CFunctionEntry> ComparisonFunctions();
std::span<const CFunctionEntry> MathFunctions();
std::span<const CFunctionEntry> AggregateFunctions();
std::span<const CFunctionEntry> LogicalFunctions();
std::span<const CFunctionEntry> InformationFunctions();
std::span<const CFunctionEntry> TextFunctions();
std::span<const CFunctionEntry> LookupFunctions();
std::span<const CFunctionEntry> StatisticalFunctions();
std::span<const CFunctionEntry> DistributionFunctions();
std::span<const CFunctionEntry> RegressionFunctions();
std::span<const CFunctionEntry> DateFunctions();
std::span<const CFunctionEntry> FinancialFunctions();
std::span<const CFunctionEntry> DatabaseFunctions();

// Binds the handlers of every family to their names and identifiers; every
// registry does this when it is built.
void BindWorksheetFunctions(CRegistry& registry);

} // namespace FunctionFactory
