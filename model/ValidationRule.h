#pragma once
// A data-validation rule of a worksheet: the ranges it covers, which values
// its cells may take, the input prompt and the error alert. Checking values
// belongs to the workbook-logic layer, which derives from these classes.

#include "foundation/CellRange.h"
#include "foundation/Collection.h"
#include "foundation/Object.h"
#include "foundation/Variant.h"
#include "model/ValidationVisitor.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Spreadsheet {

class Datasheet;
class Expression;

namespace Validation {

struct ErrorMessage {
    virtual ~ErrorMessage() = default;
    void SetTitle(const std::u16string& value) { title = value; }
    void SetText(const std::u16string& value) { text = value; }

    std::uint8_t enabled = 0;
    std::u16string title;
    std::u16string text = u"The value you entered is not valid";
};

struct Prompt {
    virtual ~Prompt() = default;
    void SetTitle(const std::u16string& value) { title = value; }
    void SetText(const std::u16string& value) { text = value; }

    std::uint8_t enabled = 0;
    std::u16string title;
    std::u16string text;
};

class Rule : public Spreadsheet::Object {
public:
    static constexpr std::int32_t KindDate = 1;
    static constexpr std::int32_t KindList = 2;
    static constexpr std::int32_t KindNumber = 3;
    // The answer of Validate that accepts the value.
    static constexpr int Accepted = 1;

    explicit Rule(std::int32_t kind) : m_kind(kind) {}

    static unsigned TypeId() noexcept { return Cast::TypeIdOf<Rule>(); }
    const void* Cast(unsigned typeId) const override { return typeId == TypeId() ? this : nullptr; }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : nullptr; }

    virtual void Accept(Visitors::Validation::Rule& visitor) const { visitor.Visit(*this); }
    virtual void Accept(Visitors::Validation::Rule& visitor) { visitor.Visit(*this); }
    virtual void OnRangesChanged() {}
    virtual void SetOwner(Datasheet* owner) { m_owner = owner; }
    // The model accepts every value.
    virtual int Validate(const _st_variant& /*value*/) { return Accepted; }

    std::int32_t Kind() const noexcept { return m_kind; }
    Datasheet* Owner() const noexcept { return m_owner; }
    bool AllowBlank() const noexcept { return allowBlank != 0; }
    void SetAllowBlank(bool on) { allowBlank = on ? 1 : 0; }
    const ErrorMessage& Message() const noexcept { return m_message; }
    const Validation::Prompt& GetPrompt() const noexcept { return m_prompt; }
    void SetErrorMessage(const ErrorMessage& message);
    void SetPrompt(const Validation::Prompt& prompt);
    const std::vector<_st_range>& Ranges() const noexcept { return m_ranges; }
    void SetRanges(const std::vector<_st_range>& ranges);
    std::uint16_t SheetIndex() const noexcept { return m_sheetIndex; }
    // Filled by the loaders; the sheet part of the rule's lookup keys.
    void SetSheetIndex(std::uint16_t index) { m_sheetIndex = index; }

    std::uint8_t allowBlank = 1;

private:
    // The sheet's list moves the ranges of all its rules with rows and
    // columns at once, re-indexing them once.
    friend class Rules;

    ErrorMessage m_message;
    Datasheet* m_owner = nullptr;
    Validation::Prompt m_prompt;
    std::vector<_st_range> m_ranges;
    std::uint16_t m_sheetIndex = 0xFFFF;
    std::int32_t m_kind;
};

// A rule that compares the value with one or two expressions of the sheet.
class RuleRange : public Rule {
public:
    using Rule::Rule;
    void Accept(Visitors::Validation::Rule& visitor) const override;
    void Accept(Visitors::Validation::Rule& visitor) override;

    std::int32_t Operator() const noexcept { return m_operator; }
    void SetOperator(std::int32_t op) { m_operator = op; }
    Expression* Formula1() const noexcept { return m_formula1; }
    Expression* Formula2() const noexcept { return m_formula2; }
    // The sheet's expression collection owns them.
    void SetFormula1(Expression* formula) { m_formula1 = formula; }
    void SetFormula2(Expression* formula) { m_formula2 = formula; }

private:
    std::int32_t m_operator = 0;
    Expression* m_formula1 = nullptr;
    Expression* m_formula2 = nullptr;
};

class RuleDate : public RuleRange {
public:
    RuleDate() : RuleRange(KindDate) {}
    void Accept(Visitors::Validation::Rule& visitor) const override;
    void Accept(Visitors::Validation::Rule& visitor) override;
};

class RuleNumber : public RuleRange {
public:
    RuleNumber() : RuleRange(KindNumber) {}
    void Accept(Visitors::Validation::Rule& visitor) const override;
    void Accept(Visitors::Validation::Rule& visitor) override;
};

class RuleList : public Rule {
public:
    RuleList() : Rule(KindList) {}
    void Accept(Visitors::Validation::Rule& visitor) const override;
    void Accept(Visitors::Validation::Rule& visitor) override;

    // The list's source when it is a reference or formula; empty for a
    // literal list.
    const std::u16string& DataRange() const noexcept { return m_dataRange; }
    void SetDataRange(const std::u16string& text) { m_dataRange = text; }
    Collection<_st_variant>& Values() noexcept { return m_values; }
    const Collection<_st_variant>& Values() const noexcept { return m_values; }

private:
    std::u16string m_dataRange;
    Collection<_st_variant> m_values;
};

// A new rule of kind 1 (date), 2 (list) or 3 (number) with its creation
// reference; any other kind throws CAssertException.
Rule* NewRule(std::int32_t kind);

} // namespace Validation
} // namespace Spreadsheet
