/*
 * Changes an expression's text or value, notifying hooks and listeners only on a real difference,
 * and adds new expressions to a book's list.
 */
#include "model/Expressions.h"

#include "model/Book.h"
#include "model/BookEvents.h"
#include "model/Factory.h"

namespace Spreadsheet {

void Expression::SetFormula(const std::u16string& text)
{
    if (text == m_formula)
        return;
    m_formula = text;
    // The compiled form goes before the event, so listeners never meet the new text with the old
    // compilation.
    DropCompiled();
    Object::SetModified(true);
    FireEvent(Object_Event<Expression>(this, EventTypes::Expression_FormulaChanged));
}

void Expression::OnModified()
{
    if (m_owner && IsModified())
        m_owner->MarkModified();
}

void Expression::SetValue(const _st_variant& value)
{
    if (value == m_value)
        return;
    m_value = value;
    OnValueChanged();
    FireEvent(Object_Event<Expression>(this, EventTypes::Expression_ValueChanged));
}

std::int32_t Expressions::Add()
{
    auto expression = SharedPtr<Expression>::Adopt(Factory::Current().CreateExpression());
    const auto index = static_cast<std::int32_t>(Insert(expression));
    expression->m_index = index;
    // The hook sees the final index, but Owner() is still null until the next line.
    expression->OnAdded();
    expression->m_owner = m_book;
    return index;
}

} // namespace Spreadsheet
