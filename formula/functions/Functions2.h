#pragma once
// Binding of the lookup, statistical, date, financial and database function
// families to the registry. Each family keeps one table row per function:
// the name it is written back with, its identifier and its handler.

#include "formula/FunctionRegistry.h"

#include <cstddef>
#include <cstdint>

namespace FunctionFactory {

struct CFunctionRow {
    const char* name;
    uint16_t id;
    Handler handler;
};

template <size_t N>
void BindRows(CRegistry& registry, const CFunctionRow (&rows)[N])
{
    for (const CFunctionRow& row : rows)
        registry.Register(row.name, row.handler, row.id);
}

void RegisterLookupFunctions(CRegistry& registry);
void RegisterStatisticalFunctions(CRegistry& registry);
void RegisterDateFunctions(CRegistry& registry);
void RegisterFinancialFunctions(CRegistry& registry);
void RegisterDatabaseFunctions(CRegistry& registry);

inline void RegisterFunctions2(CRegistry& registry)
{
    RegisterLookupFunctions(registry);
    RegisterStatisticalFunctions(registry);
    RegisterDateFunctions(registry);
    RegisterFinancialFunctions(registry);
    RegisterDatabaseFunctions(registry);
}

} // namespace FunctionFactory
