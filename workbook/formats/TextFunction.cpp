#include "workbook/formats/TextFunction.h"

#include "workbook/formats/FormatValue.h"

#include "formula/functions/TextFormat.h"
#include "model/FormattedValue.h"

namespace FormatProcessor {

namespace text_function_detail {

void FormatForText(const _st_variant& value, std::u16string_view code, std::u16string& out)
{
    Spreadsheet::FormattedValue formatted;
    FormatByCode(formatted, code, value);
    out = PlainText(formatted);
}

} // namespace text_function_detail

void InstallTextFunction() { FunctionFactory::SetTextFormatter(&text_function_detail::FormatForText); }

} // namespace FormatProcessor
