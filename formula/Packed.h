#pragma once
// The packed byte form of compiled formulas. It is stored in book files, so
// it is written byte by byte, little-endian, never by copying structures.
// Items follow one another with no header, count or terminator.

#include "formula/CalcItem.h"

#include "foundation/CellReference.h"

#include <cstdint>
#include <vector>

namespace FunctionFactory {
class CRegistry;
}
namespace Spreadsheet {
class Console;
}

namespace Packed {

struct CArray {
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    // Set by a maker that looked once for the header of a name (0x15) and
    // found none, so that the many formulas sharing the bytes are not
    // searched each time one joins the engine; false when not known.
    bool namesNone = false;
    // The bytes stand in a CalculationEngine::CKeptBytes, which keeps
    // their arithmetic program in front of them for as long as they live:
    // the engine reads the bytes of a shape into a program once, and each
    // copy and calculation after finds it there without comparing bytes.
    // A flag rather than a pointer: arrays pass in two registers.
    bool kept = false;
};
static_assert(sizeof(CArray) == 16);

} // namespace Packed

namespace CalculationTree {

// Appends the packed items to out. False, with out left as it was, when a
// value has no packed form: a string above MaxStringLength units, or an
// array that is not a 0-based table of at most 256 x 256 numbers, strings,
// Booleans and errors.
bool Pack(const CItem* items, size_t count, const _st_ref& home, std::vector<uint8_t>& out);

// What unpacking checks identifiers against; each part may be absent.
struct CUnpackChecks {
    const FunctionFactory::CRegistry* registry = nullptr;  // call identifiers must name a function
    uint32_t userFunctionCount = 0xFFFFFFFF;                // bound of user-call identifiers
    Spreadsheet::Console* console = nullptr;                // where damage is reported
};

struct CUnpacked {
    CItem* items = nullptr;
    uint16_t count = 0;
    bool valid = false;
};

// Unpacks into the item table of the current nesting level, so the result
// holds only until the next unpacking at that level. Damaged bytes (a
// length, count, target or identifier that does not fit) give a single
// operand holding #VALUE!, valid false, and a console line when a console
// is given.
CUnpacked Unpack(const Packed::CArray& packed, const _st_origin& origin, const CUnpackChecks& checks = {});

// Keeps the items of the current level while they are in use: unpackings
// inside the scope (a user function that evaluates another formula while
// the first is running) fill a table of their own.
class CUnpackScope {
public:
    CUnpackScope();
    ~CUnpackScope();
    CUnpackScope(const CUnpackScope&) = delete;
    CUnpackScope& operator=(const CUnpackScope&) = delete;
};

// Makes the area references of operands (and short-circuit items) absolute
// against the origin; one moved off the sheet becomes the #REF! error.
void ResolveRelativeReferences(CItem* items, size_t count, const _st_origin& origin);

// Moves the relative parts of a reference; false when all four parts are
// absolute.
bool OffsetReference(_st_ref& ref, int32_t rows, int32_t columns);

} // namespace CalculationTree
