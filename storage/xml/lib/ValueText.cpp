/*
 * Turns values into the text of the XML book and back, keeping strings, numbers, Booleans and
 * errors apart. TextToVariant tries its rules in a fixed order and the first match decides.
 * VariantText gives the text to write, and VariantKind runs a string through TextToVariant to see
 * whether it needs the kind attribute. A change to a reading rule therefore also changes what the
 * writer marks, and DoubleText has to keep clear of the number forms that the reader takes for
 * strings.
 */
#include "storage/xml/lib/ValueText.h"

#include "foundation/ErrorCode.h"
#include "foundation/NumberText.h"
#include "foundation/Utf.h"

#include <charconv>
#include <cmath>

namespace XmlLib {

bool IsNumberText(Utils::CStringRef ref)
{
    const std::string_view text = ref.View();
    size_t i = (!text.empty() && text[0] == '-') ? 1 : 0;
    if (i >= text.size())
        return false;
    const size_t first = i;
    bool point = false, exponent = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9')
            continue;
        // An exponent letter needs a sign directly after it: "1e+5" passes, while "1e5" is refused
        // and so stays a string in TextToVariant.
        if (c == '.' && !point) {
            point = true;
        } else if ((c == 'e' || c == 'E') && !exponent && i != first && i + 1 < text.size() &&
                   (text[i + 1] == '+' || text[i + 1] == '-')) {
            exponent = true;
            ++i;  // the sign belongs to the exponent
        } else {
            return false;
        }
    }
    return true;
}

_st_variant TextToVariant(Utils::CStringRef text, Utils::CStringRef kind)
{
    const std::string_view bytes = text.View();
    if (kind.EqualsNoCase("s"))
        return _st_variant::FromUtf8(bytes);
    if (kind.EqualsNoCase("e"))
        return _st_variant(static_cast<Spreadsheet::ErrorCode>(Spreadsheet::ParseErrorLiteral(bytes)));
    // Leading zeros survive as text.
    if (bytes.size() >= 2 && bytes[0] == '0' && bytes[1] != '.')
        return _st_variant::FromUtf8(bytes);
    if (text.EqualsNoCase("true"))
        return _st_variant(true);
    if (text.EqualsNoCase("false"))
        return _st_variant(false);
    if (IsNumberText(text)) {
        // The writer never ends a number with a point and a zero.
        if (bytes.size() > 1 && bytes.find('.') != std::string_view::npos && bytes.back() == '0')
            return _st_variant::FromUtf8(bytes);
        return _st_variant(Utils::StringToDouble(bytes));
    }
    // A lone "#" is too short for this rule and stays a string.
    if (bytes.size() >= 2 && bytes[0] == '#')
        return _st_variant();
    return _st_variant::FromUtf8(bytes);
}

std::string DoubleText(double value)
{
    if (!std::isfinite(value))
        return "#NUM!";
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // std::to_chars writes no terminating NUL, so the length comes from result.ptr.
    std::string text(buffer, result.ptr);
    // A mantissa with a point and an exponent ending in 0 ("1.5e+10") would
    // read back as a string: move the point to the end of the mantissa.
    const size_t e = text.find('e');
    const size_t point = text.find('.');
    if (e != std::string::npos && point != std::string::npos && text.back() == '0') {
        // For "1.5e+10" the point is at 1 and the e at 3: fraction is 1, the exponent 10 - 1 = 9,
        // the mantissa "15", the result "15e+9". With the point gone, a new exponent may end in 0
        // and still read as a number.
        const auto fraction = static_cast<int>(e - point - 1);
        const int exponent = std::stoi(text.substr(e + 1)) - fraction;
        std::string mantissa = text.substr(0, point) + text.substr(point + 1, e - point - 1);
        text = mantissa + (exponent < 0 ? "e-" : "e+") + std::to_string(std::abs(exponent));
    }
    return text;
}

const char* VariantText(const _st_variant& value)
{
    static std::string result;
    switch (value.Type()) {
    case VariantType::Boolean:
        result = value.ToBool() ? "true" : "false";
        break;
    case VariantType::Number:
    case VariantType::Date:
        // A date is written as its plain number and gets no kind, so it reads back as a number.
        result = DoubleText(value.ToDouble());
        break;
    default:
        result = Utils::ToUtf8(value.ToString());
        break;
    }
    return result.c_str();
}

const char* VariantKind(const _st_variant& value)
{
    switch (value.Type()) {
    case VariantType::Error:
        return "e";
    case VariantType::Number:
    case VariantType::Date:
        // The "#NUM!" written for an infinity or NaN would read as empty without the kind.
        return std::isfinite(value.ToDouble()) ? nullptr : "e";
    case VariantType::String: {
        const std::string text = Utils::ToUtf8(value.GetString());
        // "123" comes back as a number and needs "s"; "007" comes back as a string and needs
        // nothing.
        const _st_variant back = TextToVariant(Utils::CStringRef(text));
        return back.Type() == VariantType::String ? nullptr : "s";
    }
    default:
        return nullptr;
    }
}

} // namespace XmlLib
