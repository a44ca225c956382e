#pragma once
// Bounds shared by the parser, the packed form and the calculation engine.

#include <cstdint>

namespace CalculationTree {

// Items of one compiled formula; every operand and argument count fits in
// the 16 bits of an item's count field below it.
inline constexpr uint16_t MaxItems = 1000;
// Nesting of brackets, calls and prefix operators the parser follows.
inline constexpr uint32_t MaxNesting = 255;
// UTF-16 units of a string value in the packed form.
inline constexpr uint16_t MaxStringLength = 4095;

} // namespace CalculationTree
