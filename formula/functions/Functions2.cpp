/*
 * Walks the seven function tables family by family and registers each name with its row's handler
 * and identifier.
 */
#include "formula/functions/Functions2.h"

namespace FunctionFactory {

void BindFunctions2(CRegistry& registry)
{
    // Unused name slots are null and skipped, so rows may hold fewer names.
    for (const auto family :
         {LookupFunctions(), StatisticalFunctions(), DistributionFunctions(), RegressionFunctions(), DateFunctions(),
          FinancialFunctions(), DatabaseFunctions()})
        for (const CFunctionEntry& entry : family)
            for (const char* name : entry.names)
                if (name != nullptr)
                    registry.Register(name, entry.handler, entry.id);
}

} // namespace FunctionFactory
