/*
 * Writes numbers and other values as text. NumberToText lets to_chars round to a fixed count of
 * digits, then takes the digits and the exponent apart and lays them out again, in plain or in E
 * form. The value functions choose by type and use it for numbers and dates, so a date comes out
 * as its serial.
 */
#include "formula/ValueText.h"

#include "foundation/Variant.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace Utils {

std::u16string NumberToText(double value)
{
    // Infinities and NaN are written as "0" too, so the code below always has digits and an
    // exponent to find.
    if (value == 0 || !std::isfinite(value))
        return u"0";
    // Fifteen significant digits: d.dddddddddddddd then the exponent.
    char buffer[64];
    // Rounding happens here, before the form is chosen, so a carry already shows in the exponent:
    // 999999999999999.9 becomes 1.00000000000000e+15 and is written "1E+15".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific, 14);
    const std::string_view text(buffer, static_cast<size_t>(result.ptr - buffer));
    const size_t e = text.find('e');
    std::string digits;
    for (char c : text.substr(0, e))
        if (c != '.')
            digits.push_back(c);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    const int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
    std::string out = value < 0 ? "-" : "";
    // 0.0001 has exponent -4 and stays plain; 0.00001 becomes "1E-05", its exponent padded to two
    // digits.
    if (exponent < -4 || exponent >= 15) {
        out += digits.substr(0, 1);
        if (digits.size() > 1)
            out += "." + digits.substr(1);
        out += exponent < 0 ? "E-" : "E+";
        const int magnitude = std::abs(exponent);
        if (magnitude < 10)
            out += '0';
        out += std::to_string(magnitude);
    } else if (exponent < 0) {
        // 0.00123 has the digits 123 and exponent -3, so two zeros follow the point.
        out += "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    } else if (digits.size() <= static_cast<size_t>(exponent) + 1) {
        // 1200 has the digits 12 and exponent 3: four places are needed, so two zeros are added.
        out += digits + std::string(static_cast<size_t>(exponent) + 1 - digits.size(), '0');
    } else {
        out += digits.substr(0, static_cast<size_t>(exponent) + 1) + "." + digits.substr(static_cast<size_t>(exponent) + 1);
    }
    // Widening char by char is correct because out holds only ASCII.
    return std::u16string(out.begin(), out.end());
}

void AppendValueText(const _st_variant& value, std::u16string& out)
{
    switch (value.Type()) {
    case VariantType::Number:
    case VariantType::Date: out += NumberToText(value.ToDouble()); break;
    case VariantType::String: out += value.GetString(); break;
    case VariantType::Boolean: out += value.ToBool() ? u"TRUE" : u"FALSE"; break;
    // An error adds nothing, so a caller that must pass errors on has to test for them first.
    default: break;
    }
}

std::u16string ValueToText(const _st_variant& value)
{
    std::u16string out;
    AppendValueText(value, out);
    return out;
}

} // namespace Utils
