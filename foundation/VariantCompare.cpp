// Comparison of variants: the tolerant equality of cell values, their order,
// and the loose equivalence that decides whether a cell changed.

#include "foundation/CharCase.h"
#include "foundation/Numbers.h"
#include "foundation/VariantArray.h"

namespace {

// Compares characters in small letters, as the C library's case-insensitive
// comparison does, but without depending on the process locale.
int CompareNoCase(std::u16string_view a, std::u16string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        if (a[i] == b[i])
            continue;
        // Only characters that differ are folded, so "Total" against "TOTAL" folds four pairs and
        // texts in the same case fold none.
        const char16_t x = Utils::ToLower(a[i]);
        const char16_t y = Utils::ToLower(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    // With the common part equal, the shorter text comes first: "ab" sorts before "abc".
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

// Positions count, not only sizes: rows 0..1 and rows 1..2 are different bounds although both hold
// two rows.
bool SameBounds(const _st_variant::Array& a, const _st_variant::Array& b)
{
    return a.firstRow == b.firstRow && a.lastRow == b.lastRow && a.firstColumn == b.firstColumn &&
           a.lastColumn == b.lastColumn;
}

} // namespace

bool operator==(const _st_variant& a, const _st_variant& b)
{
    const VariantType type = a.Type();
    if (type != b.Type())
        return false;
    switch (type) {
    case VariantType::Number:
    case VariantType::Date:
        return Utils::AreEqual(a.ToDouble(), b.ToDouble());
    case VariantType::String:
        return CompareNoCase(a.GetString(), b.GetString()) == 0;
    case VariantType::Boolean:
        return a.ToBool() == b.ToBool();
    case VariantType::Reference:
        return *a.GetRef() == *b.GetRef();
    case VariantType::Array: {
        // GetArray stores a tail in full first, so a short array and a full one compare over the
        // same elements. The vector comparison comes back to this operator for each pair, so an
        // array holding an object is unequal even to itself.
        const _st_variant::Array& x = *a.GetArray();
        const _st_variant::Array& y = *b.GetArray();
        return SameBounds(x, y) && x.elements == y.elements;
    }
    case VariantType::Error:
        return a.GetError() == b.GetError();
    case VariantType::Empty:
        return true;
    default:
        return false;  // objects, even the same one
    }
}

// Across types only the tag decides: the number 5 (tag 1) is less than the string "1" (tag 2), and
// any date (tag 4) follows TRUE (tag 3). Two references, arrays, errors, objects or empty values
// are never less than each other.
bool operator<(const _st_variant& a, const _st_variant& b)
{
    const VariantType type = a.Type();
    if (type != b.Type())
        return type < b.Type();
    switch (type) {
    case VariantType::Number:
    case VariantType::Date:
        return a.ToDouble() < b.ToDouble();
    case VariantType::String:
        return CompareNoCase(a.GetString(), b.GetString()) < 0;
    case VariantType::Boolean:
        return !a.ToBool() && b.ToBool();
    default:
        return false;
    }
}

bool _st_variant::IsExactlyEqual(const _st_variant& other) const
{
    // A number against a date falls through to ==, which refuses it by type. Numbers inside arrays
    // also go through ==, with its tolerance.
    if (IsNumber() && Type() == other.Type())
        return ToDouble() == other.ToDouble();
    return *this == other;
}

bool _st_variant::IsEquivalent(const _st_variant& other) const
{
    if (*this == other)
        return true;
    // With no empty value involved only 0 against FALSE is left, so 0 and "" are not equivalent
    // although both are blank. An empty value matches either of them but not FALSE, so equivalence
    // does not carry over from one pair to the next.
    if (!IsEmpty() && !other.IsEmpty()) {
        auto zeroAndFalse = [](const _st_variant& x, const _st_variant& y) {
            return x.Type() == VariantType::Number && x.ToDouble() == 0 && y.Type() == VariantType::Boolean &&
                   !y.ToBool();
        };
        return zeroAndFalse(*this, other) || zeroAndFalse(other, *this);
    }
    return IsBlank() && other.IsBlank();
}
