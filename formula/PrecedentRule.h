#pragma once
// Which reference arguments of which functions make a formula depend on the
// cells they name. A lookup's table counts only by its key column or row.

#include "foundation/CellReference.h"

#include <cstdint>

namespace CalculationEngine {

// Position given for the result of an IF.
inline constexpr uint16_t IfResultPosition = 255;

// functionId 0xFFFF: the reference is not an argument of a registered
// function. May narrow the reference; false when it is not admitted.
bool AdmitPrecedent(uint16_t functionId, uint16_t position, _st_ref& reference);

// True when AdmitPrecedent leaves out or narrows an argument that the call
// still reads cells of (the cell INDEX or OFFSET gives, the row or column
// a lookup returns from): a formula calling it must collect those reads
// as it runs.
bool ReadsBeyondAdmitted(uint16_t functionId);

} // namespace CalculationEngine
