#include "model/ConditionalFormatRule.h"

#include "model/Expressions.h"

namespace Spreadsheet::ConditionalFormatting::Rules {

void Rule::ReplaceFormula(Expression*& slot, Expression* formula)
{
    if (slot == formula)
        return;
    // Each slot holds its own subscription: leave the old expression only
    // when no other slot still names it.
    Expression* old = slot;
    slot = formula;
    if (old && !UsesFormula(old))
        Unsubscribe(old);
    Subscribe(formula);
}

bool Rule::UsesFormula(const Expression* formula) const
{
    for (const Expression* held : Formulas())
        if (held == formula)
            return true;
    return false;
}

} // namespace Spreadsheet::ConditionalFormatting::Rules
