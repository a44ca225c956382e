// FORMAT: a value as text through the number formats of the running code's
// book, so VBA writes a number exactly as a cell with that format shows it.

#include "vba/Builtins.h"

#include "vba/BuiltinFunctions.h"
#include "vba/Engine.h"
#include "vba/ValueReaders.h"

#include "foundation/CharCase.h"
#include "model/Book.h"
#include "model/FormattedValue.h"
#include "model/NumberFormats.h"
#include "workbook/formats/FormatCode.h"
#include "workbook/formats/FormatValue.h"
#include "workbook/formats/NumberFormatTable.h"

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
        table->FormatByText(formatted, std::u16string(code), value);
    else
        FormatProcessor::FormatByCode(formatted, id ? FormatProcessor::BuiltInFormatCode(*id) : code, value);
    return FormatProcessor::PlainText(formatted);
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
    result = FormattedText(value, ToString(arguments.Value(1)));
}

} // namespace builtins_format_detail

void ImplementFormatBuiltin(CBuiltinFunctions& table)
{
    table.Implement(u"FORMAT", builtins_format_detail::Format);
}

} // namespace VBE
