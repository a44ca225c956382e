#pragma once
// The one rule by which a value is true or false, for IF and the logical
// functions: empty, 0 and FALSE are false, other numbers true, the texts
// "TRUE" and "FALSE" (any case) are that Boolean, other text is #VALUE!, and
// an error stays that error.

#include <cstdint>

class _st_variant;

namespace CalculationEngine {

enum class Truth : uint8_t { False, True, Error };

// errorCode receives the error of an error result.
Truth TruthOf(const _st_variant& value, uint32_t& errorCode);

} // namespace CalculationEngine
