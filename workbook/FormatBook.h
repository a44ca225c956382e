#pragma once
// The number-format layer of the book type: the book's number-format table
// parses and applies format codes, and the book formats cell values through
// it. Conditional sections ("[>100]") are tested by the book's own condition
// evaluation.

#include "model/FormattedValue.h"
#include "workbook/BookImpl.h"
#include "workbook/formats/FormatValue.h"
#include "workbook/formats/NumberFormatTable.h"

#include <cstdint>
#include <string>

namespace FormatProcessor {

template <class T>
class CBook : public T, private IConditionEvaluator {
public:
    CBook()
    {
        this->SetNumberFormats(Spreadsheet::MakeShared<CNumberFormats<Spreadsheet::NumberFormats>>());
        if (auto* table = Spreadsheet::Cast::To<NumberFormats::CImpl>(&this->GetNumberFormats()))
            table->SetConditionEvaluator(this);
    }

    void FormatValue(Spreadsheet::FormattedValue& result, std::uint16_t numberFormat,
                     const _st_variant& value) const override
    {
        this->GetNumberFormats().FormatById(result, numberFormat, value);
    }

    void FormatValue(std::u16string& result, std::uint16_t numberFormat, const _st_variant& value) const override
    {
        Spreadsheet::FormattedValue formatted;
        FormatValue(formatted, numberFormat, value);
        result = PlainText(formatted);
    }

private:
    bool EvaluateCondition(Spreadsheet::Condition& condition, const _st_variant& value) const override
    {
        // The book's layers answer for the condition's compiled form; the
        // table only reads.
        auto* impl = WbLib::CBookImpl::Of(const_cast<CBook*>(this));
        return impl != nullptr && impl->EvaluateCondition(condition, value);
    }
};

} // namespace FormatProcessor
