// Conversions of a variant to a number, a truth value and text.

#include "foundation/CharCase.h"
#include "foundation/NumberText.h"
#include "foundation/VariantArray.h"

#include <charconv>

namespace {

// The number a text starts with, after white space and an optional sign, as
// a C "%lf" read gives it; 0 when there is none. Locale-free, so a toolkit
// that switches the process locale cannot turn "12.5" into 12.
double LeadingNumber(std::u16string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r')))
        ++i;
    std::string ascii;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    for (; i < text.size() && text[i] > u' ' && text[i] < 0x7F; ++i)
        ascii += static_cast<char>(text[i]);
    double value = 0;
    const auto result = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (result.ec != std::errc() && result.ec != std::errc::result_out_of_range)
        return 0;
    return negative ? -value : value;
}

void AppendQuoted(std::u16string& out, std::u16string_view text)
{
    // Inner quotes are doubled, so the array text reads back as written.
    out += u'"';
    for (char16_t c : text) {
        out += c;
        if (c == u'"')
            out += u'"';
    }
    out += u'"';
}

} // namespace

double _st_variant::ConvertToDouble() const noexcept
{
    const _st_variant& v = *this;
    switch (v.m_type) {
    case VariantType::Number:
    case VariantType::Date:
        return v.m_payload.number;
    case VariantType::String:
        try {
            return LeadingNumber(v.GetString());
        } catch (...) {
            return 0;  // out of memory for the scratch copy
        }
    case VariantType::Boolean:
        return v.m_payload.boolean ? 1 : 0;
    default:
        return 0;
    }
}

bool _st_variant::ToBool() const noexcept
{
    const _st_variant& v = Target();
    switch (v.m_type) {
    case VariantType::Boolean:
        return v.m_payload.boolean;
    case VariantType::Number:
        return v.m_payload.number != 0;
    case VariantType::String:
        return Utils::EqualsNoCase(v.GetString(), u"true");
    default:
        return false;
    }
}

std::u16string _st_variant::ToString() const
{
    std::u16string out;
    AppendTo(out);
    return out;
}

void _st_variant::AppendTo(std::u16string& out, bool r1c1) const
{
    const _st_variant& v = Target();
    switch (v.m_type) {
    case VariantType::Number:
    case VariantType::Date:
        out += Utils::FormatNumber(v.m_payload.number);
        break;
    case VariantType::String:
        out += v.GetString();
        break;
    case VariantType::Boolean:
        out += v.m_payload.boolean ? u"TRUE" : u"FALSE";
        break;
    case VariantType::Reference:
        v.m_payload.ref->AppendTo(out, r1c1);
        break;
    case VariantType::Array: {
        const Array& array = *v.GetArray();
        const uint32_t columns = array.Columns();
        out += u'{';
        for (size_t i = 0; i < array.elements.size(); ++i) {
            if (i > 0)
                out += (i % columns == 0) ? u';' : u',';
            const _st_variant& element = array.elements[i];
            if (element.IsString())
                AppendQuoted(out, element.GetString());
            else
                element.AppendTo(out, r1c1);
        }
        out += u'}';
        break;
    }
    case VariantType::Error:
        out += Spreadsheet::ErrorText(v.m_payload.error);
        break;
    default:
        break;
    }
}
