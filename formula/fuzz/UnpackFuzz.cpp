// libFuzzer entry: any bytes as a packed formula.

#include "formula/EnumCommands.h"
#include "formula/FunctionRegistry.h"
#include "formula/Packed.h"

#include "foundation/Console.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Built once and const, so the inputs share it without paying for a new registry each time.
    static const FunctionFactory::CRegistry registry;
    Spreadsheet::Console console;
    const _st_origin home(0, 4, 2);
    const CalculationTree::CUnpacked unpacked =
        CalculationTree::Unpack({data, static_cast<uint32_t>(size)}, home, {&registry, 4, &console});
    // Items are walked only after a successful unpack, and resolving uses the same home cell that
    // Unpack was given.
    if (unpacked.valid) {
        CalculationTree::ResolveRelativeReferences(unpacked.items, unpacked.count, home);
        CalculationTree::EnumCommands::CVisitor visitor;
        CalculationTree::EnumCommands::Enumerate(unpacked.items, unpacked.count, visitor);
    }
    return 0;
}
