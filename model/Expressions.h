#pragma once
// Free-standing formulas of a book (used by conditional formats and
// validation rules) and conditions. The workbook layer compiles and evaluates
// them.

#include "foundation/Collection.h"
#include "foundation/EventSender.h"
#include "foundation/Object.h"
#include "foundation/SharedPtr.h"
#include "foundation/Variant.h"
#include "model/Formula.h"

#include <cstdint>
#include <string>

namespace Spreadsheet {

class Expression : public Object, public Formula, public EventService::CSender {
public:
    static constexpr std::uint32_t NoFormula = 0xFFFFFFFFu;

    const void* Cast(unsigned) const override { return nullptr; }
    void* Cast(unsigned) override { return nullptr; }
    const Book* GetBook() const override { return m_owner; }
    Book* GetBook() override { return m_owner; }
    // A modified expression marks its book modified.
    void OnModified() override;

    // Hooks of the workbook layer.
    virtual void OnAdded() {}
    virtual void DropCompiled() {}
    virtual void OnValueChanged() {}
    virtual const _st_variant& Value() const { return m_value; }

    std::int32_t Index() const noexcept { return m_index; }
    Book* Owner() const noexcept { return m_owner; }
    std::uint32_t FormulaIndex() const noexcept { return m_formulaIndex; }
    void SetFormulaIndex(std::uint32_t index) noexcept { m_formulaIndex = index; }
    const std::u16string& FormulaText() const noexcept { return m_formula; }
    // A new text drops the compiled form, marks the expression modified and
    // sends Expression_FormulaChanged.
    void SetFormula(const std::u16string& text);
    // A new value calls the value-changed hook and sends Expression_ValueChanged.
    void SetValue(const _st_variant& value);

private:
    friend class Expressions;

    [[maybe_unused]] std::uint32_t m_layerField = 0xFFFFFFFFu;
    std::int32_t m_index = -1;
    Book* m_owner = nullptr;
    std::uint32_t m_formulaIndex = NoFormula;
    std::u16string m_formula;
    _st_variant m_value;
};

class Expressions : public Collection<SharedPtr<Expression>>, public Object {
public:
    explicit Expressions(Book* book) : m_book(book) {}

    const void* Cast(unsigned) const override { return nullptr; }
    void* Cast(unsigned) override { return nullptr; }
    const Book* GetBook() const override { return m_book; }
    Book* GetBook() override { return m_book; }

    // A new expression from the factory, appended; answers its index.
    std::int32_t Add();

private:
    Book* m_book;
};

class Condition : public Object {
public:
    const void* Cast(unsigned) const override { return nullptr; }
    void* Cast(unsigned) override { return nullptr; }

    std::u16string formula;
};

} // namespace Spreadsheet
