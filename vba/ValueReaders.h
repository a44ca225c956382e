#pragma once
// How built-ins and object members read their arguments. A reference is
// resolved in the book of the running code, an object is replaced by the
// value of its default member, and a value of another kind gives the
// caller's default instead of being converted.

#include "foundation/Variant.h"

#include <cstdint>
#include <string>
#include <type_traits>

namespace VBE {

// VBA's own dates count as the 1900 date system's, whatever the book's: the
// date offset (Utils::DateSystemOffset) its conversions of text pass.
inline constexpr double kVbaDateOffset = 0;

namespace Readers {
// The value a reader looks at: references resolved (names followed to their
// definition, an area to its first existing cell) and objects replaced by
// their default member, read into the holder. Null when the reader must give
// its default (a missing cell, another reference kind, an object without
// default member, which also raises "Invalid type").
const _st_variant* Resolve(const _st_variant* value, _st_variant& holder);
} // namespace Readers

// T is bool, 8-bit unsigned, unsigned or signed 32-bit, or double. The
// resolved value must carry the expected tag: no conversion across tags.
template <typename T>
T ArgumentAs(const _st_variant* value, T fallback, VariantType expected)
{
    static_assert(std::is_same_v<T, bool> || std::is_same_v<T, std::uint8_t> || std::is_same_v<T, std::uint32_t> ||
                  std::is_same_v<T, std::int32_t> || std::is_same_v<T, double>);
    _st_variant holder;
    const _st_variant* resolved = Readers::Resolve(value, holder);
    if (!resolved || resolved->Type() != expected)
        return fallback;
    if constexpr (std::is_same_v<T, bool>) {
        return resolved->ToBool();
    } else if constexpr (std::is_same_v<T, double>) {
        return resolved->ToDouble();
    } else {
        const double number = resolved->ToDouble();
        // Beyond the type's range (NaN included) gives the default rather
        // than a wrapped value: row 4294967297 is no row 1. Unsigned readers
        // also take negative 32-bit numbers as their bit pattern, the way
        // negative codes (-4104) arrive.
        double lowest = -9.2e18;
        double highest = 9.2e18;
        if constexpr (std::is_same_v<T, std::int32_t>) {
            lowest = -2147483648.0;
            highest = 2147483647.0;
        } else if constexpr (std::is_same_v<T, std::uint32_t>) {
            lowest = -2147483648.0;
            highest = 4294967295.0;
        }
        if (!(number > lowest - 1 && number < highest + 1))
            return fallback;
        return static_cast<T>(static_cast<std::int64_t>(number));
    }
}

// A number argument (tag 1); dates and texts give the default.
double ToNumber(const _st_variant* value, double fallback = 0);
// The value's text: empty for null, a missing cell or another reference
// kind; TRUE/FALSE, numbers as the value-to-text rule writes them.
std::u16string ToString(const _st_variant* value);
// The text of a string value: empty for null and for a value that is not a
// string; a reference's cell text, an object's default-member text. The
// caller's own copy, so that two reads never share one buffer.
std::u16string TextOf(const _st_variant* value);
// The value to read from, the caller's own: null gives the empty value, a
// reference its referenced value, an object (when asked) its default
// member's value; "Invalid Object" for an object without one.
_st_variant ResolveValue(const _st_variant* value, bool followObjects);

} // namespace VBE
