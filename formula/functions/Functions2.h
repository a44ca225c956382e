#pragma once
// The lookup, statistical, date, financial and database function families,
// one table row per function (identifier, handler, names in registration
// order).

#include "formula/functions/FunctionTable.h"

namespace FunctionFactory {

std::span<const CFunctionEntry> LookupFunctions();
std::span<const CFunctionEntry> StatisticalFunctions();
std::span<const CFunctionEntry> DistributionFunctions();
std::span<const CFunctionEntry> RegressionFunctions();
std::span<const CFunctionEntry> DateFunctions();
std::span<const CFunctionEntry> FinancialFunctions();
std::span<const CFunctionEntry> DatabaseFunctions();

// Binds the handlers of these families to their names and identifiers.
void BindFunctions2(CRegistry& registry);

} // namespace FunctionFactory
