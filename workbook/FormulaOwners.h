#pragma once
// The formula layers of the model objects that carry a compiled formula
// besides cells: defined names, array formulas, shared formulas, expressions
// (the formulas of conditional formats and validation rules) and conditions
// (comparison criteria). Each is also a CFormula, through which the engine
// evaluates it and stores its result; each keeps only the identifier of its
// compiled formula in the packed-formula table.

#include "formula/Formula.h"

#include "model/ArrayFormulas.h"
#include "model/Expressions.h"
#include "model/Names.h"
#include "model/SharedFormulas.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace WbLib {

class CBookImpl;

// Whether a newly calculated value is the one already stored: same type and,
// for numbers, the same to the last bit and, for strings, the same letters.
bool SameFormulaValue(const _st_variant& a, const _st_variant& b);

template <class T>
class CName;

template <>
class CName<Spreadsheet::DefinedName> : public Spreadsheet::DefinedName, public CFormula {
public:
    explicit CName(std::uint16_t identifier);

    // Compiles the text (names keep their references as written) and joins
    // the engine; empty text leaves the engine and clears the identifier.
    void SetFormula(const std::u16string& text) override;
    // A compiled formula as the book file holds it.
    void SetPackedFormula(const std::uint8_t* bytes, std::uint32_t length);
    // Takes over the caller's use of the identifier and lets go of the one
    // held so far; the engine keeps the formula.
    void ReplaceFormulaIndex(std::uint32_t identifier);
    void SetLayerValue16(std::uint16_t flags) override { TakeGivenFlags(flags); }
    std::uint16_t LayerValue16() const override { return state; }
    // The rank a saved file keeps.
    std::uint32_t LayerValue32() const override;

    // The compiler made this name for an identifier it did not know.
    void MarkPlaceholder();
    bool IsPlaceholder() const noexcept { return m_placeholder; }
    void SetPlaceholder(bool on) noexcept { m_placeholder = on; }
    // The placeholder becomes a name of the user's, of that text and as yet
    // without a value: the formulas that used the text already read it, so
    // defining the name rewrites none of them.
    void DefineInPlace(const std::u16string& text);

    Packed::CArray PackedItems() const override;
    bool ResultMayStayReference() const override { return true; }
    _st_origin Origin() const override { return m_origin; }
    _st_variant CurrentValue() const override { return Value(); }
    bool Store(const _st_variant& value) override;

private:
    _st_origin m_origin;
    bool m_placeholder = false;
};

template <class T>
class CArrayFormula;

template <>
class CArrayFormula<Spreadsheet::ArrayFormula> : public Spreadsheet::ArrayFormula, public CFormula {
public:
    explicit CArrayFormula(const _st_ref& range) : Spreadsheet::ArrayFormula(range) {}

    void SetFormula(const std::u16string& text) override;
    void SetPackedFormula(const std::uint8_t* bytes, std::uint32_t length);
    // As for names: the caller's use of the identifier passes to the formula.
    void ReplaceFormulaIndex(std::uint32_t identifier);
    void SetLayerValue16(std::uint16_t flags) override { TakeGivenFlags(flags); }
    std::uint16_t LayerValue16() const override { return state; }
    // The rank a saved file keeps.
    std::uint32_t LayerValue32() const override;

    Packed::CArray PackedItems() const override;
    bool IsArray() const override { return true; }
    // The top-left cell of the range.
    _st_origin Origin() const override;
    _st_ref Extent() const override { return Reference(); }
    _st_variant CurrentValue() const override { return {}; }
    // Spreads the result over the cells of the range.
    bool Store(const _st_variant& value) override;

private:
    bool StoreAt(int32_t row, int32_t column, const _st_variant& value);
    // Spreads a result of rows by columns over the extent, at giving each
    // element; true when a cell changed.
    bool Spread(uint32_t rows, uint32_t columns, const std::function<_st_variant(uint32_t, uint32_t)>& at);
};

template <class T>
class CSharedFormula;

template <>
class CSharedFormula<Spreadsheet::SharedFormula> : public Spreadsheet::SharedFormula, public CFormula {
public:
    // One its sheet did not keep holds the only reference to its compiled
    // items besides its cells' own: it lets go of it.
    ~CSharedFormula() override;
    // Compiles the text at the range's first cell; the member cells then
    // bind to it. Needs the formula added to a datasheet with its range.
    void SetFormula(const std::u16string& text) override;
    // The member cells join the engine, not the shared formula itself.
    void SetPackedFormula(const std::uint8_t* bytes, std::uint32_t length);
    void SetLayerValue16(std::uint16_t flags) override { TakeGivenFlags(flags); }
    std::uint16_t LayerValue16() const override { return state; }

    Packed::CArray PackedItems() const override;
    bool IsShared() const override { return true; }
    _st_origin Origin() const override;
    _st_ref Extent() const override;
    _st_variant CurrentValue() const override { return {}; }
    // Each member cell stores its own value.
    bool Store(const _st_variant&) override { return false; }
    void GiveOwnFormula(Spreadsheet::Cell& cell) override;

private:
    void ReplaceIndex(CBookImpl& book, std::uint32_t identifier);
};

// A formula text over a range of cells: the existing cell of a one-cell
// range gets it as its own formula (no cell: nothing); a larger range becomes
// one shared formula of the datasheet, compiled once for its first cell,
// whose cells are made as needed. A text that does not compile changes
// nothing. Member cells of an array formula refuse as a cell does.
void SetSharedFormula(Spreadsheet::Datasheet& sheet, const _st_range& range, const std::u16string& text);

template <class T>
class CExpression;

template <>
class CExpression<Spreadsheet::Expression> : public Spreadsheet::Expression, public CFormula {
public:
    static unsigned TypeId() noexcept;

    // The expression as one of this layer, or null for a plain model
    // expression (and for null). Cheaper than dynamic_cast, which compares
    // type names through the whole hierarchy: rule texts take this path for
    // every item whenever rows or columns move.
    static CExpression* Of(Spreadsheet::Expression* expression) noexcept
    {
        return expression ? static_cast<CExpression*>(expression->Cast(TypeId())) : nullptr;
    }
    static const CExpression* Of(const Spreadsheet::Expression* expression) noexcept
    {
        return expression ? static_cast<const CExpression*>(expression->Cast(TypeId())) : nullptr;
    }
    const void* Cast(unsigned typeId) const override
    {
        return typeId == TypeId() ? this : Spreadsheet::Expression::Cast(typeId);
    }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : Spreadsheet::Expression::Cast(typeId); }

    // The sheet the expression's references belong to; none by default.
    std::uint16_t Sheet() const noexcept { return m_sheet; }
    void SetSheet(std::uint16_t sheet) noexcept { m_sheet = sheet; }

    // Compiles the formula text at the first cell of the expression's sheet;
    // expressions are evaluated on demand, never by the engine's passes.
    virtual void Compile();
    // The value after evaluating the formula with its relative references
    // read from the position, moved by the offset.
    virtual _st_variant Evaluate(const _st_address& position, _st_point offset, std::uint32_t flags);
    // The value at a cell of a rule whose text is written for the anchor
    // cell: references move by the cell's offset from the anchor, and the
    // formula runs for the cell itself.
    _st_variant EvaluateFor(const _st_address& cell, _st_point anchor);
    void DropCompiled() override;
    // The expression uses the identifier too (another expression with the
    // same text compiled it) and lets go of its own.
    void ShareFormulaIndex(std::uint32_t identifier);

    Packed::CArray PackedItems() const override;
    bool ResultMayStayReference() const override { return true; }
    _st_origin Origin() const override { return _st_origin(m_sheet, 0, 0); }
    _st_variant CurrentValue() const override { return Value(); }
    bool Store(const _st_variant& value) override;

private:
    _st_variant EvaluateAt(const _st_origin& origin, _st_point offset, const _st_origin* home);
    // Takes over the caller's use of the identifier.
    void TakeFormulaIndex(CBookImpl& book, std::uint32_t identifier);

    std::uint16_t m_sheet = 0xFFFF;
};

// The compiled part of a condition: the formula, the comparison it makes
// and the formula's last result.
class CConditionImpl : public CFormula {
public:
    enum Comparison : std::uint8_t { None, Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual };

    Packed::CArray PackedItems() const override;
    _st_origin Origin() const override { return {}; }
    _st_variant CurrentValue() const override { return result; }
    bool Store(const _st_variant& value) override;

    // The compiled formula; empty until it compiles.
    std::vector<std::uint8_t> items;
    std::uint8_t comparison = None;
    _st_variant result;
};

template <class T>
class CCondition;

template <>
class CCondition<Spreadsheet::Condition> : public Spreadsheet::Condition, public CConditionImpl {
public:
    // Forgets the comparison but keeps the compiled formula.
    void ClearComparison() noexcept { comparison = None; }
};

} // namespace WbLib
