#pragma once
// BIFF8 parsed formulas turned into formula text: A1 references, English
// function names, "," between arguments and ";" between the rows of an array
// constant; without a leading "=".

#include "foundation/CellReference.h"
#include "storage/xls/FormulaBytes.h"
#include "storage/xls/FormulaTokens.h"

#include <cstdint>
#include <string>
#include <vector>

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

// Turns formulas laid out in bytes into text, with its buffers kept from
// one formula to the next (a load writes hundreds of thousands).
class CTextWriter {
public:
    // The text as ToText gives it, or null where ToText gives the empty
    // text; it stays valid until the next call. Fails as ToText does.
    const std::u16string* Write(const CFormulaBytes& formula, const _st_ref& origin, const CContext& context);
    // Whether the last formula written is one the book cannot compile as
    // the file means it: a range of several of the book's sheets
    // ("Sheet1:Sheet3!A1"), an item of a DDE or OLE link, or a name kept
    // uncomputed. It keeps the file's value and text.
    bool Uncompiled() const { return m_uncompiled; }

private:
    // The operands pushed so far, one after another, and where each starts.
    std::u16string m_text;
    std::vector<std::uint32_t> m_starts;
    std::u16string m_scratch;
    std::u16string m_result;
    bool m_uncompiled = false;
};

// The shortest text that reads back as the same number (15 digits do not
// always), with an upper-case exponent.
std::u16string NumberText(double value);

} // namespace Xls::Load::Formulas
