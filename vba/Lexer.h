#pragma once
// The first stage of the VBA compiler: the source of one module cut into a
// list of tokens before parsing starts. Line continuations are joined outside
// string literals, "Rem" and apostrophe comments are dropped, and any run of
// line ends, blank lines and comment lines gives a single newline token. The
// lexer never fails: malformed text shows up as compile errors of the parser.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace VbCompiler {

// Token kinds. Keyword kinds are those of the keyword table.
namespace Tokens {
enum Kind : std::int32_t {
    End = 0,
    Newline = 1,
    Rem = 2,
    Punctuation = 3,
    Dot = 4,
    Operator = 5,
    Comparison = 6,
    Equals = 7,
    Attribute = 8,
    Dim = 9,
    ReDim = 10,
    Preserve = 11,
    Const = 12,
    Enum = 13,
    EndEnum = 14,
    Static = 15,
    WithEvents = 16,
    As = 17,
    New = 18,
    Get = 19,
    Set = 20,
    Let = 21,
    LineInput = 22,
    Nothing = 23,
    ByVal = 24,
    ByRef = 25,
    Optional = 26,
    ParamArray = 27,
    Type = 28,
    EndType = 29,
    Boolean = 30,
    Integer = 31,
    Long = 32,
    Double = 33,
    Currency = 34,
    String = 35,
    Date = 36,
    Object = 37,
    Variant = 38,
    Range = 39,
    Worksheet = 40,
    Any = 41,
    Identifier = 42,
    Number = 43,
    StringLiteral = 44,
    True = 45,
    False = 46,
    If = 47,
    Then = 48,
    Else = 49,
    ElseIf = 50,
    EndIf = 51,
    Select = 52,
    Case = 53,
    EndSelect = 54,
    While = 55,
    Wend = 56,
    For = 57,
    To = 58,
    Step = 59,
    Each = 60,
    In = 61,
    Do = 62,
    Until = 63,
    Loop = 64,
    With = 65,
    EndWith = 66,
    Next = 67,
    Sub = 68,
    EndSub = 69,
    Function = 70,
    EndFunction = 71,
    Property = 72,
    EndProperty = 73,
    Exit = 74,
    Public = 75,
    Private = 76,
    Global = 77,
    Friend = 78,
    Declare = 79,
    PtrSafe = 80,
    Option = 81,
    Explicit = 82,
    Lib = 83,
    Alias = 84,
    On = 85,
    Error = 86,
    GoTo = 87,
    Resume = 88,
    Call = 89,
    Open = 90,
    Access = 91,
    Shared = 92,
    Lock = 93,
    Read = 94,
    Write = 95,
    And = 96,
    Or = 97,
    Not = 98,
    Xor = 99,
    Eqv = 100,
    Imp = 101,
    Is = 102,
    Mod = 103,
    Div = 104,
    NamedAssign = 105,
    OpenBracket = 106,
    CloseBracket = 107,
    BracketedName = 108,
    Like = 109,
    HashConst = 110,
    HashIf = 111,
    HashElse = 112,
    HashElseIf = 113,
    HashEndIf = 114,
};
} // namespace Tokens

// One token. Keywords carry their lower-case spelling; identifiers the name
// as written without a type suffix; numbers their characters in lower case
// without "&H" or suffix; string literals the text as written, quotes
// included. The line is the 1-based source line the token starts on, counted
// in the text as given (continued lines count).
class CLex {
public:
    virtual ~CLex() = default;

    std::int32_t kind = Tokens::End;
    std::u16string text;
    char16_t suffix = 0;
    std::uint8_t hex = 0;
    std::uint32_t line = 1;
    // Blanks stand before the token on its own line (not only a joined
    // continuation): `Log .Twice(5)` passes a With member where `Log.Twice`
    // names a member of Log.
    bool blankBefore = false;

    // Case-insensitive comparison of the text.
    bool Equals(std::u16string_view other) const;
    bool IsEndOfStatement() const { return kind == Tokens::Newline || IsPunctuation(u':'); }
    bool IsPunctuation(char16_t c) const;
    bool IsOperator(char16_t c) const;
    // Identifiers, the bracketed name and the keywords that may also serve as
    // names.
    bool IsNameLike() const;
    bool IsTypeKeyword() const { return kind >= Tokens::Boolean && kind <= Tokens::Any; }
};

// The lower-case keyword's kind, or Identifier when the word is no keyword.
std::int32_t KeywordKind(std::u16string_view lowerWord);

// Tokens kept of one logical line (continuations joined); real lines stay
// far below it.
inline constexpr std::size_t MaxLineTokens = 32768;

// The source of one compilation and its token list.
class CCode {
public:
    // Stores the source with its line continuations joined (outside string
    // literals) and notes where each original line begins.
    void SetText(std::u16string_view source);
    // Scans the whole text into the token list; the cursor goes to the first
    // token.
    void Tokenize();
    // The token under the cursor, then advances; false at the end.
    bool ReadToken(CLex& token);

    const std::vector<CLex>& Tokens() const { return m_tokens; }
    // True, once, when the tokens of that line were cut at MaxLineTokens.
    bool TakeOverlong(std::uint32_t line)
    {
        if (m_overlongLines.empty())
            return false;
        const auto found = std::find(m_overlongLines.begin(), m_overlongLines.end(), line);
        if (found == m_overlongLines.end())
            return false;
        m_overlongLines.erase(found);
        return true;
    }
    std::size_t Cursor() const { return m_cursor; }
    // Tokens read since the last newline token (the first of a line is 1).
    std::uint32_t LineTokenIndex() const { return m_lineTokenIndex; }
    // The original line of the last character of the text (1 for none).
    std::uint32_t LastLine() const;

private:
    bool Scan(CLex& token);
    void ScanNumber(CLex& token);
    void ScanString(CLex& token);
    void ScanName(CLex& token, bool& skipped);
    void SkipLineEndsAndComments();
    void SkipToLineEnd();
    bool IsRemAt(std::size_t position) const;
    char16_t LowerAt(std::size_t position) const;
    std::uint32_t LineAt(std::size_t position) const;
    void Append(CLex token);

    std::u16string m_text;
    // (position in m_text, original line) where the original line changes.
    std::vector<std::pair<std::size_t, std::uint32_t>> m_lineStarts;
    std::vector<CLex> m_tokens;
    std::vector<std::uint32_t> m_overlongLines;
    std::size_t m_cursor = 0;
    std::size_t m_position = 0;
    std::uint32_t m_lineTokenIndex = 0;
};

} // namespace VbCompiler
