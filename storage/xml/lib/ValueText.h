#pragma once
// Values of the XML book as text and back. A value is written in the form
// TextToVariant reads back as the same kind; where the text alone would read
// as another kind (the string "123", the string "true", an error constant),
// the writer adds the kind attribute t and the reader honours it.

#include "foundation/StringRef.h"
#include "foundation/Variant.h"

#include <string>

namespace XmlLib {

// The kind attribute: "s" for a string, "e" for an error value.
inline constexpr const char* KindAttribute = "t";

// An optional leading hyphen and at least one more byte, each a digit, a
// full stop (at most one) or an exponent letter (at most one, not first)
// followed directly by a sign.
bool IsNumberText(Utils::CStringRef text);

// The value rule of the format: "007" and "1.50" are strings, "true" and
// "FALSE" Booleans, "-3" and "1e+5" numbers, "#N/A" empty, the rest strings.
// The kind "s" makes any text a string, "e" reads an error literal.
_st_variant TextToVariant(Utils::CStringRef text, Utils::CStringRef kind = {});

// The shortest text that reads back as the same double, bit for bit, under
// the rule above: "2.5", "3", "1e-13", "0.30000000000000004", "15e+9".
// Infinities and NaN have no number text and give "#NUM!".
std::string DoubleText(double value);

// The text of a value: Booleans "true"/"false", numbers and dates by
// DoubleText, everything else by _st_variant::ToString in UTF-8. The result
// lives in a shared buffer until the next call.
const char* VariantText(const _st_variant& value);

// The kind attribute a value needs so that VariantText reads back as the
// same kind; null when the text alone does.
const char* VariantKind(const _st_variant& value);

} // namespace XmlLib
