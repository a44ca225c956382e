#pragma once
// Applying parsed number formats to values: choosing the section, turning the
// value into runs by the section's value format, and the internal date and
// time formats of identifiers 0xFFCB to 0xFFFF.

#include "workbook/formats/FormatCode.h"

#include <cstdint>
#include <string>

class _st_variant;

namespace Spreadsheet {
struct FormattedValue;
class Condition;
} // namespace Spreadsheet

namespace FormatProcessor {

// Tests a section's condition against a value; the book answers it with its
// formula engine. Without one, the condition's numeric test is used.
class IConditionEvaluator {
public:
    // The condition is the parsed format's own; the book compiles it on first use.
    virtual bool EvaluateCondition(Spreadsheet::Condition& condition, const _st_variant& value) const = 0;

protected:
    ~IConditionEvaluator() = default;
};

// Identifiers of the internal formats.
constexpr std::uint16_t kFirstInternalFormat = 0xFFCB;
// The internal format that shows no value: a look made for an icon alone
// hides the cell's number without a code in the book's table, which a save
// would write as the book's own.
constexpr std::uint16_t kNoValueFormat = 0xFFF0;

// Fills `out` (which is cleared first) with the value formatted by `format`.
// In a book of the 1904 date system, date codes show serials of that system.
void ApplyFormat(Spreadsheet::FormattedValue& out, const CParsedFormat& format, const _st_variant& value,
                 const IConditionEvaluator* evaluator, bool date1904);

// The internal formats 0xFFCB..0xFFFF.
void ApplyInternalFormat(Spreadsheet::FormattedValue& out, std::uint16_t id, const _st_variant& value,
                         bool date1904);

// The General display of a value: its own text, except that a number other
// than zero never shows as "0", below 1E-04 nor with more than 15
// characters; those take the exponent form with six significant digits
// ("1E-13", "1.23457E+20").
std::u16string GeneralDisplayText(const _st_variant& value);

// Whether General shows a number in the exponent form whatever room it has:
// a number other than zero below 1E-04 ("1.5E-06", not "0.000002").
bool GeneralTakesExponent(double value);

// Formats by code text as the book's format-by-code does: an empty code and
// a string value give the value's own text; anything else is parsed and
// applied.
void FormatByCode(Spreadsheet::FormattedValue& out, std::u16string_view code, const _st_variant& value,
                  const IConditionEvaluator* evaluator, bool date1904);

// The text of a formatted value as TEXT() returns it: spacing runs become
// spaces as wide as their text, the fill character is left out.
std::u16string PlainText(const Spreadsheet::FormattedValue& value);

} // namespace FormatProcessor
