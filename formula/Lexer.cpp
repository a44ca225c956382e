/*
 * Cuts formula text into typed lexems that follow one another without gaps. Lex hands the text to
 * a scanner, whose Run calls Next until the text is used up. Next chooses a rule by the first
 * character; the rule moves m_pos past what it takes and returns the kind. What fits no other rule
 * goes to ScanIdentifier, which keeps sheet, book and bracket parts together in one lexem and may
 * ask the probe about a ':'.
 */
#include "formula/Lexer.h"

namespace FormulaParser {

// Named, so that the parser compiled in the same batch keeps its own helpers.
namespace lexer_detail {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Only ASCII letters change; other bytes, such as those of accented letters, are returned as they
// are.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Checked for every character of a name: a switch, not a search of a string.
bool IsNameDelimiter(char c)
{
    // '!', '$' and '.' are not among the delimiters, so Sheet1!$A$1 stays one name.
    switch (c) {
    case ' ': case '\n': case '\r': case '\t': case '+': case '-': case '*': case '/': case '(': case ')':
    case '{': case '}': case ',': case ';': case '=': case '&': case '<': case '>': case '^': case ':':
    case '[': case '%':
        return true;
    default:
        return false;
    }
}

// Checked for every lexem, so switches as well.
bool IsOperatorCharacter(char c)
{
    switch (c) {
    case '%': case '&': case '*': case '+': case '-': case '/': case '<': case '=': case '>': case '^':
        return true;
    default:
        return false;
    }
}

bool IsPunctuation(char c)
{
    switch (c) {
    case '(': case ')': case ',': case '.': case ':': case ';': case '{': case '}':
        return true;
    default:
        return false;
    }
}

class CScanner {
public:
    CScanner(std::string_view text, const IRangeProbe* probe) : m_text(text), m_probe(probe) {}

    void Run(std::vector<CLexem>& out)
    {
        // Only one '=' is dropped; a second one comes out as a comparison.
        if (m_pos < m_text.size() && m_text[m_pos] == '=')
            ++m_pos;
        while (m_pos < m_text.size()) {
            const size_t start = m_pos;
            const uint32_t kind = Next();
            if (m_pos == start)
                ++m_pos;  // never stall on a character no rule takes
            out.push_back({m_text.substr(start, m_pos - start), kind});
        }
    }

private:
    // Past the end it gives NUL, which is in none of the character classes, so the scanning loops
    // stop there. Lex cuts the text at its first NUL, so a NUL here means the end.
    char At(size_t i) const { return i < m_text.size() ? m_text[i] : '\0'; }

    uint32_t Next()
    {
        const char c = m_text[m_pos];
        if (IsSpace(c)) {
            while (IsSpace(At(m_pos)))
                ++m_pos;
            return LexSpace;
        }
        if (c == '"')
            return ScanString();
        if (c == '#')
            return ScanError();
        if (IsOperatorCharacter(c)) {
            const char n = At(m_pos + 1);
            // Two-character comparisons are tried first, or "<=" would fall into two lexems.
            if ((c == '>' && n == '=') || (c == '<' && (n == '=' || n == '>'))) {
                m_pos += 2;
                return LexComparison;
            }
            ++m_pos;
            return (c == '<' || c == '=' || c == '>') ? LexComparison : LexOperator;
        }
        // Must come before punctuation, which also takes '.': ".5" is a number, while a '.' with
        // no digit after it is punctuation. A sign has already gone to the operators, so "-5"
        // gives two lexems.
        if (IsDigit(c) || (c == '.' && IsDigit(At(m_pos + 1))))
            return ScanNumber();
        if (IsPunctuation(c)) {
            ++m_pos;
            return LexPunctuation;
        }
        return ScanIdentifier();
    }

    uint32_t ScanString()
    {
        ++m_pos;
        while (m_pos < m_text.size()) {
            if (m_text[m_pos] == '"') {
                // A doubled quote belongs to the string: "a""b" is one lexem of six characters. A
                // string with no closing quote runs to the end of the text.
                if (At(m_pos + 1) == '"') {
                    m_pos += 2;
                    continue;
                }
                ++m_pos;
                break;
            }
            ++m_pos;
        }
        return LexString;
    }

    uint32_t ScanError()
    {
        // The known literals are taken whole, including those with digits or '?'.
        static constexpr std::string_view kLiterals[] = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!",
                                                         "#NAME?", "#NUM!",   "#N/A"};
        for (std::string_view literal : kLiterals) {
            // Near the end substr may be shorter than the literal; the sizes then differ and it
            // does not match.
            if (EqualsNoCase(m_text.substr(m_pos, literal.size()), literal)) {
                m_pos += literal.size();
                return LexError;
            }
        }
        // Other text after '#' is taken as letters and '/' up to and including a '!', so "#FOO+1"
        // gives the error "#FOO".
        ++m_pos;
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos];
            if (c == '!') {
                ++m_pos;
                break;
            }
            if (!IsLetter(c) && c != '/')
                break;
            ++m_pos;
        }
        return LexError;
    }

    uint32_t ScanNumber()
    {
        while (IsDigit(At(m_pos)))
            ++m_pos;
        if (At(m_pos) == '.') {
            ++m_pos;
            while (IsDigit(At(m_pos)))
                ++m_pos;
        }
        // An exponent only when digits follow, so that "1E" is not half a number.
        if (At(m_pos) == 'E' || At(m_pos) == 'e') {
            // p looks ahead, and m_pos moves only once a digit is found: "1E+5" is one number,
            // while "1E+A" gives 1, E, + and A.
            size_t p = m_pos + 1;
            if (At(p) == '+' || At(p) == '-')
                ++p;
            if (IsDigit(At(p))) {
                while (IsDigit(At(p)))
                    ++p;
                m_pos = p;
            }
        }
        return LexNumber;
    }

    // Runs to the first name delimiter; a bracketed group met there is taken
    // with its nesting (structured references, R1C1 offsets).
    void ScanNamePart()
    {
        if (At(m_pos) == '[')
            SkipPast(']');
        while (m_pos < m_text.size() && !IsNameDelimiter(m_text[m_pos]))
            ++m_pos;
        if (At(m_pos) != '[')
            return;
        SkipBracketGroup();
        // R[1]C[2] is taken whole this way: R, the group [1], C, then [2]. Only a capital C
        // continues the name.
        if (At(m_pos) == 'C') {
            while (m_pos < m_text.size() && !IsNameDelimiter(m_text[m_pos]))
                ++m_pos;
            if (At(m_pos) == '[')
                SkipPast(']');
        }
    }

    void SkipPast(char end)
    {
        // The first step passes the opening character, which for quotes is the same as end.
        ++m_pos;
        while (m_pos < m_text.size() && m_text[m_pos] != end)
            ++m_pos;
        if (m_pos < m_text.size())
            ++m_pos;
    }

    void SkipBracketGroup()
    {
        // m_pos must be on a '[' so that depth reaches 1 first. A group left open runs to the end
        // of the text.
        int depth = 0;
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos++];
            if (c == '[')
                ++depth;
            else if (c == ']' && --depth == 0)
                return;
        }
    }

    uint32_t ScanIdentifier()
    {
        const size_t start = m_pos;
        // A leading group is a book's number or name, or a structured
        // reference without its table's name, which nests: "[[#Totals],[Qty]]".
        if (At(m_pos) == '[')
            SkipBracketGroup();
        bool quoted = false, sheetPart = false;
        if (At(m_pos) == '\'') {
            // A quote inside a quoted name is written twice: 'It''s'!A1.
            do
                SkipPast('\'');
            while (At(m_pos) == '\'');
            quoted = true;
        }
        if (At(m_pos) == '!') {
            ++m_pos;
            ScanNamePart();
            sheetPart = true;
        }
        // An unquoted sheet name needs no step of its own, since '!' does not end a name part.
        if (!quoted && !sheetPart)
            ScanNamePart();
        if (quoted && At(m_pos) == ':' && m_probe != nullptr) {
            const size_t colon = m_pos;
            ++m_pos;
            ScanNamePart();
            // With nothing after the ':' or a refusal by the probe, the ':' is given back and
            // becomes a lexem of its own.
            if (m_pos == colon + 1 || !m_probe->IsReferenceText(m_text.substr(start, m_pos - start)))
                m_pos = colon;
        }
        // TRUE directly before '(' stays an identifier, as the name of a call.
        if (At(m_pos) != '(') {
            const std::string_view name = m_text.substr(start, m_pos - start);
            if (EqualsNoCase(name, "TRUE"))
                return LexTrue;
            if (EqualsNoCase(name, "FALSE"))
                return LexFalse;
        }
        return LexIdentifier;
    }

    std::string_view m_text;
    const IRangeProbe* m_probe;
    size_t m_pos = 0;
};

} // namespace lexer_detail

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lexer_detail::Upper(a[i]) != lexer_detail::Upper(b[i]))
            return false;
    return true;
}

void Lex(std::string_view text, const IRangeProbe* probe, std::vector<CLexem>& out)
{
    out.clear();
    const size_t nul = text.find('\0');
    if (nul != std::string_view::npos)
        text = text.substr(0, nul);
    lexer_detail::CScanner(text, probe).Run(out);
}

} // namespace FormulaParser
