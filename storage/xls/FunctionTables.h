#pragma once
// The BIFF8 built-in function table: names by function index, the argument
// counts of functions written with a fixed count, the functions written with
// a count of their own, and the token and argument classes the formula
// compiler gives them. The numbering is the file format's, not the formula
// engine's.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Xls::Functions {

// The index of user-defined and add-in functions, whose name a PtgName or
// PtgNameX in front of the arguments gives.
inline constexpr std::uint16_t UserDefined = 255;

struct ArgumentClassEntry {
    // One code per argument position: 0 and 3 reference, 1 value, 2 array.
    std::vector<std::uint8_t> classes;
    bool volatileMark = false;
};

// The name, or empty for an index without one.
const std::u16string& NameByIndex(std::uint16_t index);
// The index, or 255 for a name the table does not know (exact case).
std::uint16_t IndexByName(std::string_view name);
// The argument count of a function written as PtgFunc; 0 when not fixed.
std::uint8_t FixedArgumentCount(std::uint16_t index);
// Whether the function is written as PtgFuncVar with its argument count.
bool IsVariable(std::string_view name);
// 1 reference, 2 value, 3 array.
std::uint8_t ReturnClass(std::uint16_t index);
// The entry of the index; an empty one when it has none.
const ArgumentClassEntry& ArgumentClasses(std::uint16_t index);

} // namespace Xls::Functions
