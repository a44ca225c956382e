#include "workbook/formats/TextFunction.h"

#include "workbook/formats/FormatCode.h"
#include "workbook/formats/FormatValue.h"
#include "workbook/formats/NumberFormatTable.h"

#include "formula/SerialDate.h"
#include "foundation/CastVisitor.h"

#include "formula/functions/TextFormat.h"
#include "foundation/CharCase.h"
#include "foundation/Variant.h"
#include "model/FormattedValue.h"

#include <algorithm>
#include <utility>
#include <cmath>
#include <cstdio>

namespace FormatProcessor {

namespace text_function_detail {

// General as TEXT gives it: no column narrows it, so a number shows ten
// digits, fewer decimals when its integer part takes more of them (1/3 is
// 0.333333333, 1/7*1000 is 142.8571429). Values that round away to zero or
// pass 15 characters keep General's exponent form.
std::u16string TenDigitGeneral(double value)
{
    const double magnitude = std::fabs(value);
    if (value == 0 || !std::isfinite(value) || magnitude >= 1e15 || GeneralTakesExponent(value))
        return GeneralDisplayText(_st_variant(value));
    const int integerDigits = magnitude < 1 ? 1 : static_cast<int>(std::floor(std::log10(magnitude))) + 1;
    char buffer[48];
    const int length = std::snprintf(buffer, sizeof buffer, "%.*f", std::max(0, 10 - integerDigits), value);
    std::string text(buffer, static_cast<size_t>(std::clamp(length, 0, static_cast<int>(sizeof buffer) - 1)));
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0')
            text.pop_back();
        if (text.back() == '.')
            text.pop_back();
    }
    if (text == "0" || text == "-0")
        return GeneralDisplayText(_st_variant(value));
    return std::u16string(text.begin(), text.end());
}

// A code of one date section showing a day or a year has no text for a
// number outside the calendar (before its first day or past 9999): TEXT
// gives #VALUE! there, where a cell shows the number. Elapsed times keep
// their sign.
bool OutsideDateCode(const _st_variant& value, std::u16string_view code, bool date1904)
{
    if (!value.IsNumber())
        return false;
    const CParsedFormat parsed = ParseFormat(code);
    if (!parsed || parsed->size() != 1)
        return false;
    Utils::CCastVisitor<const CDateFormat, Visitors::CFormat> cast;
    std::as_const(*parsed->front().format).Accept(static_cast<Visitors::CFormat&>(cast));
    if (cast.Result() == nullptr || !ShowsDate(*cast.Result()))
        return false;
    const double serial = value.ToDouble() + Utils::DateSystemOffset(date1904);
    return value.ToDouble() < 0 || serial >= 2958466.0;
}

bool FormatForText(const _st_variant& value, std::u16string_view code, bool date1904, std::u16string& out)
{
    if (value.Type() == VariantType::Number && Utils::EqualsNoCase(code, u"General")) {
        out = TenDigitGeneral(value.ToDouble());
        return true;
    }
    if (OutsideDateCode(value, code, date1904))
        return false;
    Spreadsheet::FormattedValue formatted;
    FormatByCode(formatted, code, value, nullptr, date1904);
    out = PlainText(formatted);
    return true;
}

} // namespace text_function_detail

void InstallTextFunction() { FunctionFactory::SetTextFormatter(&text_function_detail::FormatForText); }

} // namespace FormatProcessor
