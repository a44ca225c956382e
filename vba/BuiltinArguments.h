#pragma once
// The argument rules the built-in functions share.

#include "vba/Arguments.h"

#include <cstdint>
#include <string>
#include <vector>

namespace VBE::BuiltinArguments {

// Run-time error (95 unless given) through the engine.
void Fail(const std::u16string& message, std::int32_t number = 95);
// One slot per parameter name, null where no argument came.
std::vector<_st_variant*> Map(const CArguments& arguments, const std::vector<std::u16string>& names);
// Numbers and dates as they are, a numeric text as its number, True as -1,
// after references and default members are followed; anything else the
// default.
double Number(const _st_variant* value, double fallback);
// Number truncated toward zero; the default outside the 32-bit range.
std::int32_t Whole(const _st_variant* value, std::int32_t fallback);
// The text "&" would write; empty for null.
std::u16string Text(const _st_variant* value);

} // namespace VBE::BuiltinArguments
