#pragma once
// BIFF8 parsed formulas turned into formula text: A1 references, English
// function names, "," between arguments and ";" between the rows of an array
// constant; without a leading "=".

#include "foundation/CellReference.h"
#include "storage/xls/FormulaTokens.h"

#include <string>

namespace Xls::Load {
struct CContext;
}

namespace Xls::Load::Formulas {

// The text of a formula whose references are relative to origin (its first
// corner); empty when the formula gives none: no tokens, a token list cut
// short, or a token that takes more operands than the formula pushed before
// it. Fails with CAssertException on the external-name faults (a NameX
// without its ExternSheet, SupBook or ExternName, a user-defined call
// without arguments). The options are accepted and not used.
std::u16string ToText(const Structures::ParsedFormula& formula, const _st_ref& origin, const CContext& context,
                      bool option1 = false, bool option2 = false, bool option3 = false);

// The shortest text that reads back as the same number (15 digits do not
// always), with an upper-case exponent.
std::u16string NumberText(double value);

} // namespace Xls::Load::Formulas
