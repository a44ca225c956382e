/*
 * Fills a registry from the tables of all function families, so a new row in a table is registered
 * without any change here.
 */
#include "formula/functions/FunctionTable.h"

namespace FunctionFactory {

void BindWorksheetFunctions(CRegistry& registry)
{
    // Names are registered in row order; unused name slots are null and skipped.
    for (const auto family :
         {OperatorFunctions(), ComparisonFunctions(), MathFunctions(), AggregateFunctions(), LogicalFunctions(), InformationFunctions(),
          TextFunctions(), LookupFunctions(), StatisticalFunctions(), DistributionFunctions(), RegressionFunctions(),
          DateFunctions(), FinancialFunctions(), DatabaseFunctions()})
        for (const CFunctionEntry& entry : family)
            for (const char* name : entry.names)
                if (name != nullptr)
                    registry.Register(name, entry.handler, entry.id);
}

} // namespace FunctionFactory
