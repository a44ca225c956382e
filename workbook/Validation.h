#pragma once
// The checks of the data-validation rules: list, date and number rules judge
// a value entered into a cell they cover, asking the user through the
// application's message box when it fails.

#include "foundation/CellReference.h"
#include "foundation/Variant.h"
#include "model/ValidationRule.h"

namespace WbLib::Validation {

// The answers of Check.
enum ECheck : int { Reject = 0, Accept = 1, Retry = 2 };

// What the cell editor asks of the rule covering a cell.
class IRuleCheck {
public:
    virtual ~IRuleCheck() = default;
    // 0 reject, 1 accept, 2 reject and let the user edit again.
    virtual int Check(const _st_address& cell, const _st_variant& value) = 0;
    // The kind's own test, without any message.
    virtual bool Test(const _st_address& cell, const _st_variant& value) = 0;
};

// The check of any rule: blank values, the show-error flag and the message.
int CheckRule(Spreadsheet::Validation::Rule& rule, IRuleCheck& test, const _st_address& cell, const _st_variant& value);
bool TestRange(Spreadsheet::Validation::RuleRange& rule, const _st_address& cell, const _st_variant& value);
bool TestList(Spreadsheet::Validation::RuleList& rule, const _st_variant& value);

template <class T>
class CRule : public T, public IRuleCheck {
public:
    int Check(const _st_address& cell, const _st_variant& value) override { return CheckRule(*this, *this, cell, value); }
    bool Test(const _st_address& cell, const _st_variant& value) override
    {
        if constexpr (std::is_base_of_v<Spreadsheet::Validation::RuleList, T>) {
            (void)cell;
            return TestList(*this, value);
        } else {
            return TestRange(*this, cell, value);
        }
    }
};

using CListRule = CRule<Spreadsheet::Validation::RuleList>;
using CDateRule = CRule<Spreadsheet::Validation::RuleDate>;
using CNumberRule = CRule<Spreadsheet::Validation::RuleNumber>;

// A new rule of kind 1 (date), 2 (list) or 3 (number) with its checks; any
// other kind throws CAssertException.
Spreadsheet::Validation::Rule* NewRule(std::int32_t kind);

// The check of the rule covering the cell, or null when none covers it.
IRuleCheck* RuleAt(Spreadsheet::Datasheet& sheet, const _st_address& cell);

} // namespace WbLib::Validation
