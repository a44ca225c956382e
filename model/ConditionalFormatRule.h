#pragma once
// Conditional-format rules: each names a partial format and, by its kind, the
// condition under which it applies. Evaluating conditions belongs to the
// workbook-logic layer, which derives from these classes.

#include "foundation/EventReceiver.h"
#include "foundation/EventSender.h"
#include "foundation/Object.h"
#include "foundation/ObjectCollection.h"
#include "foundation/Variant.h"
#include "model/Color.h"
#include "model/ConditionalFormatVisitor.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Spreadsheet {
class Expression;
}

namespace Spreadsheet::ConditionalFormatting {

// A threshold of a colour scale, data bar or icon set.
class ValueObject : public Spreadsheet::Object {
public:
    static constexpr std::uint16_t TypeNumber = 1;
    static constexpr std::uint16_t TypePercent = 2;
    static constexpr std::uint16_t TypeMaximum = 3;
    static constexpr std::uint16_t TypeMinimum = 4;
    static constexpr std::uint16_t TypeFormula = 5;
    static constexpr std::uint16_t TypePercentile = 6;

    // Non-zero: a value equal to the threshold passes it (greater or equal).
    std::uint32_t value32 = 0;
    std::uint16_t type = TypeNumber;
    _st_variant value;
    // When set, evaluated before each refresh into value. Not owned: the
    // book's expression table keeps it.
    Expression* formula = nullptr;
};

namespace Rules {

class Rule : public Spreadsheet::Object, public EventService::CReceiver, public EventService::CSender {
public:
    static unsigned TypeId() noexcept { return Cast::TypeIdOf<Rule>(); }
    const void* Cast(unsigned typeId) const override { return typeId == TypeId() ? this : nullptr; }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : nullptr; }
    virtual void Accept(Visitors::ConditionalFormatting::Rule& visitor) const { visitor.Visit(*this); }
    virtual void Accept(Visitors::ConditionalFormatting::Rule& visitor) { visitor.Visit(*this); }

    std::uint16_t dxf = 0xFFFF;
    std::int32_t priority = 0;
    std::uint8_t stopIfTrue = 0;

    // The expressions the rule holds (null slots included).
    virtual std::vector<Expression*> Formulas() const { return {}; }

protected:
    // Stores the expression in slot and moves the subscription to it.
    void ReplaceFormula(Expression*& slot, Expression* formula);

private:
    bool UsesFormula(const Expression* formula) const;
};

// Adds each kind's own visit after its base's.
template <class Derived, class Base>
class Kind : public Base {
public:
    void Accept(Visitors::ConditionalFormatting::Rule& visitor) const override
    {
        Base::Accept(visitor);
        visitor.Visit(static_cast<const Derived&>(*this));
    }
    void Accept(Visitors::ConditionalFormatting::Rule& visitor) override
    {
        Base::Accept(visitor);
        visitor.Visit(static_cast<Derived&>(*this));
    }
};

// A rule with threshold values.
class RuleVO : public Kind<RuleVO, Rule> {
public:
    ObjectCollection<ValueObject>& Values() noexcept { return m_values; }
    const ObjectCollection<ValueObject>& Values() const noexcept { return m_values; }
    std::uint32_t value32 = 0;

private:
    ObjectCollection<ValueObject> m_values;
};

class AboveAverage : public Kind<AboveAverage, Rule> {
public:
    std::uint8_t above = 1;
};

class CellIs : public Kind<CellIs, Rule> {
public:
    enum Operator : std::int32_t {
        Between = 1,
        NotBetween,
        Equal,
        NotEqual,
        LessThan,
        LessThanOrEqual,
        GreaterThan,
        GreaterThanOrEqual,
    };
    Expression* Formula1() const noexcept { return m_formula1; }
    Expression* Formula2() const noexcept { return m_formula2; }
    void SetFormula1(Expression* formula) { ReplaceFormula(m_formula1, formula); }
    void SetFormula2(Expression* formula) { ReplaceFormula(m_formula2, formula); }
    std::vector<Expression*> Formulas() const override { return {m_formula1, m_formula2}; }

    std::int32_t op = -1;

private:
    Expression* m_formula1 = nullptr;
    Expression* m_formula2 = nullptr;
};

class ColorScale : public Kind<ColorScale, RuleVO> {
public:
    void AddColor(const Color& color) { m_colors.push_back(color); }
    const std::vector<Color>& Colors() const noexcept { return m_colors; }

private:
    std::vector<Color> m_colors;
};

class DataBar : public Kind<DataBar, RuleVO> {
public:
    Color color;
    std::array<std::uint8_t, 16> settings{};
    // The values the bar's left and right ends stand for, set on each
    // evaluation of the rule's item.
    double lowerBound = 0;
    double upperBound = 0;
};

class DuplicateValues : public Kind<DuplicateValues, Rule> {};

class IconSet : public Kind<IconSet, RuleVO> {
public:
    std::uint8_t icons = 1;
    // The icons in the other order: the first class takes the last icon.
    bool reverse = false;
    // The cell shows its value beside the icon; without it the icon alone.
    bool showValue = true;
};

// The kinds whose condition is one expression.
template <class Derived>
class FormulaKind : public Kind<Derived, Rule> {
public:
    Expression* GetFormula() const noexcept { return m_formula; }
    void SetFormula(Expression* formula) { this->ReplaceFormula(m_formula, formula); }
    std::vector<Expression*> Formulas() const override { return {m_formula}; }

private:
    Expression* m_formula = nullptr;
};

class ContainsBlanks : public FormulaKind<ContainsBlanks> {};
class ContainsErrors : public FormulaKind<ContainsErrors> {};
class Formula : public FormulaKind<Formula> {};
class NotContainsBlanks : public FormulaKind<NotContainsBlanks> {};
class NotContainsErrors : public FormulaKind<NotContainsErrors> {};

class ContainsText : public FormulaKind<ContainsText> {
public:
    enum Operator : std::int32_t { Contains = 1, NotContains, BeginsWith, EndsWith };
    std::int32_t op = -1;
    std::u16string text;
};

class Top10 : public Kind<Top10, Rule> {
public:
    std::uint8_t bottom = 0;
    std::uint8_t percent = 0;
    std::int32_t rank = 10;
};

} // namespace Rules
} // namespace Spreadsheet::ConditionalFormatting
