#pragma once
// Splits 8-bit formula text into lexems. Lexems point into the text, so the
// text must outlive them.

#include <cstdint>
#include <string_view>
#include <vector>

namespace FormulaParser {

enum LexemKind : uint32_t {
    LexNumber = 1,
    LexPunctuation = 2,
    LexOperator = 3,
    LexComparison = 4,
    LexIdentifier = 5,
    LexTrue = 6,
    LexFalse = 7,
    LexError = 8,
    LexSpace = 9,
    LexString = 10,
};

struct CLexem {
    std::string_view text;  // the lexem's characters, quotes and brackets included
    uint32_t kind = 0;

    bool Is(char c) const { return text.size() == 1 && text[0] == c; }
};

// Decides whether a quoted-sheet identifier extends over a ':' (as in
// 'My Sheet'!A1:B2): asked with the whole extended text.
class IRangeProbe {
public:
    virtual ~IRangeProbe() = default;
    virtual bool IsReferenceText(std::string_view text) const = 0;
};

// Lexes the text (a leading '=' skipped; a NUL ends the text) into out,
// which is cleared first. The probe may be null: quoted identifiers then
// never extend over ':'.
void Lex(std::string_view text, const IRangeProbe* probe, std::vector<CLexem>& out);

// Equal lengths and equal characters with ASCII letters compared without
// case: function names, literals and keywords of formula text.
bool EqualsNoCase(std::string_view a, std::string_view b);

} // namespace FormulaParser
