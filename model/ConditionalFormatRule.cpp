#include "model/ConditionalFormatRule.h"

namespace Spreadsheet::ConditionalFormatting::Rules {

void Rule::ReplaceFormula(Expression*& slot, Expression* formula)
{
    if (slot == formula)
        return;
    slot = formula;
}

} // namespace Spreadsheet::ConditionalFormatting::Rules
