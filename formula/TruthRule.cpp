/*
 * Sorts a value by its type into true, false or error, comparing strings with the two Boolean
 * words after folding ASCII letters to upper case.
 */
#include "formula/TruthRule.h"

#include "foundation/Variant.h"

namespace CalculationEngine {

namespace {

// Only text is folded, so word must be given in upper case.
bool EqualsNoCase(std::u16string_view text, std::u16string_view word)
{
    if (text.size() != word.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
        if (c != word[i])
            return false;
    }
    return true;
}

} // namespace

Truth TruthOf(const _st_variant& value, uint32_t& errorCode)
{
    switch (value.Type()) {
    case VariantType::Empty:
        return Truth::False;
    case VariantType::Boolean:
        return value.ToBool() ? Truth::True : Truth::False;
    case VariantType::Number:
    case VariantType::Date:
        return value.ToDouble() != 0 ? Truth::True : Truth::False;
    case VariantType::Error:
        // errorCode is written only where the answer is Truth::Error; otherwise the caller's value
        // stays.
        errorCode = value.GetError();
        return Truth::Error;
    case VariantType::String:
        if (EqualsNoCase(value.GetString(), u"TRUE"))
            return Truth::True;
        if (EqualsNoCase(value.GetString(), u"FALSE"))
            return Truth::False;
        break;
    default:
        break;
    }
    // Other strings arrive here, " TRUE" with its blank among them, and so do types without a case
    // above.
    errorCode = Spreadsheet::ErrorValue;
    return Truth::Error;
}

} // namespace CalculationEngine
