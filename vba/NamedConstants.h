#pragma once
// The named constants that the VBA compiler replaces by their values: names
// matched exactly, letter case included.

#include "foundation/Variant.h"

#include <string_view>

namespace VbCompiler {

// The constant's value, or null when the name is no named constant.
const _st_variant* FindNamedConstant(std::u16string_view name);

} // namespace VbCompiler
