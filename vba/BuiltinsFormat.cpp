// FORMAT: a value as text through the number formats of the running code's
// book, so VBA writes a number exactly as a cell with that format shows it.

#include "vba/Builtins.h"

#include "vba/BuiltinFunctions.h"
#include "vba/Engine.h"
#include "vba/Operators.h"
#include "vba/ValueReaders.h"

#include "foundation/CharCase.h"
#include "formula/NumberReader.h"
#include "model/Book.h"
#include "model/FormattedValue.h"
#include "model/NumberFormats.h"
#include "workbook/formats/FormatCode.h"
#include "workbook/formats/FormatValue.h"
#include "workbook/formats/NumberFormatTable.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

namespace VBE {

namespace builtins_format_detail {

// The named formats stand for built-in format identifiers.
std::optional<std::uint16_t> NamedFormatId(std::u16string_view name)
{
    if (Utils::EqualsNoCase(name, u"Currency"))
        return 44;
    if (Utils::EqualsNoCase(name, u"Percent"))
        return 10;
    return std::nullopt;
}

// The other named formats: their codes, or the words of the two-state
// ones. "General Number" and "General Date" depend on the value.
struct NamedFormat {
    const char16_t* name;
    const char16_t* code;
    const char16_t* yes;
    const char16_t* no;
};

const NamedFormat* FindNamedFormat(std::u16string_view name)
{
    static const NamedFormat formats[] = {
        {u"General Number", nullptr, nullptr, nullptr},
        {u"Fixed", u"0.00", nullptr, nullptr},
        {u"Standard", u"#,##0.00", nullptr, nullptr},
        {u"Scientific", u"0.00E+00", nullptr, nullptr},
        {u"Yes/No", nullptr, u"Yes", u"No"},
        {u"True/False", nullptr, u"True", u"False"},
        {u"On/Off", nullptr, u"On", u"Off"},
        {u"General Date", nullptr, nullptr, nullptr},
        {u"Long Date", u"dddd, mmmm d, yyyy", nullptr, nullptr},
        {u"Medium Date", u"dd-mmm-yy", nullptr, nullptr},
        {u"Short Date", u"m/d/yyyy", nullptr, nullptr},
        {u"Long Time", u"h:mm:ss AM/PM", nullptr, nullptr},
        {u"Medium Time", u"h:mm AM/PM", nullptr, nullptr},
        {u"Short Time", u"hh:mm", nullptr, nullptr},
    };
    for (const NamedFormat& format : formats)
        if (Utils::EqualsNoCase(name, format.name))
            return &format;
    return nullptr;
}

// The book's table when it carries the number-format engine; a bare model
// book (no format layer) would format every value as nothing.
const Spreadsheet::NumberFormats* FormattingTable(const Spreadsheet::Book* book)
{
    if (!book)
        return nullptr;
    const Spreadsheet::NumberFormats& table = book->GetNumberFormats();
    return Spreadsheet::Cast::To<FormatProcessor::NumberFormats::CImpl>(&table) ? &table : nullptr;
}

std::u16string FormattedText(const _st_variant& value, std::u16string_view code)
{
    const CCallContext* context = CEngine::Instance().CurrentContext();
    const Spreadsheet::Book* book = context ? context->book : nullptr;
    const Spreadsheet::NumberFormats* table = FormattingTable(book);
    const std::optional<std::uint16_t> id = NamedFormatId(code);
    if (table && id) {
        std::u16string text;
        book->FormatValue(text, *id, value);
        return text;
    }
    Spreadsheet::FormattedValue formatted;
    if (table)
        table->FormatByText(formatted, std::u16string(code), value, kVbaDateOffset != 0);
    else
        FormatProcessor::FormatByCode(formatted, id ? FormatProcessor::BuiltInFormatCode(*id) : code, value, nullptr,
                                      kVbaDateOffset != 0);
    return FormatProcessor::PlainText(formatted);
}

// The value as a number: numbers, dates and Booleans as they are, texts
// that read as numbers; anything else unchanged.
_st_variant ReadNumber(const _st_variant& value)
{
    if (value.IsNumber())
        return _st_variant(value.ToDouble());
    if (value.Type() == VariantType::Boolean)
        return _st_variant(BooleanNumber(value.ToBool()));
    if (value.IsEmpty())
        return _st_variant(0.0);
    if (double read = 0; value.IsString() && Utils::ReadNumberText(value.GetString(), read, kVbaDateOffset))
        return _st_variant(read);
    return value;
}

void Format(const CArguments& arguments, _st_variant& result)
{
    if (arguments.Count() == 0)
        return;
    const _st_variant value = ResolveValue(arguments.Value(0), true);
    if (arguments.Count() == 1) {
        result = value;
        return;
    }
    const std::u16string code = ToString(arguments.Value(1));
    const NamedFormat* named = FindNamedFormat(code);
    if (!named) {
        result = FormattedText(value, code);
        return;
    }
    // A text that reads as no number keeps its text.
    const _st_variant number = ReadNumber(value);
    if (!number.IsNumber()) {
        result = value.IsEmpty() ? _st_variant(u"") : _st_variant(ConcatText(value));
        return;
    }
    const double x = number.ToDouble();
    if (named->yes) {
        result = x != 0 ? named->yes : named->no;
    } else if (named->code) {
        result = FormattedText(number, named->code);
    } else if (named->name[8] == u'N') {
        result = VbaNumberText(x);
    } else {
        // General Date: the date, the time, or both, as the value holds them.
        const double day = std::floor(x);
        const std::u16string dateCode = day != 0 ? u"m/d/yyyy" : u"";
        const std::u16string timeCode = x != day ? u"h:mm:ss AM/PM" : u"";
        const std::u16string both = dateCode.empty() || timeCode.empty() ? dateCode + timeCode : dateCode + u" " + timeCode;
        result = FormattedText(number, both.empty() ? u"m/d/yyyy" : both);
    }
}

} // namespace builtins_format_detail

void ImplementFormatBuiltin(CBuiltinFunctions& table)
{
    table.Implement(u"FORMAT", builtins_format_detail::Format);
}

} // namespace VBE
