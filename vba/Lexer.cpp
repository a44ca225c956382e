/*
 * Turns the source text of one module into a flat token list in two passes. SetText comes first:
 * it builds a copy with line continuations joined and a table that maps positions in that copy
 * back to source lines. Tokenize then drives Scan over the copy, merges word pairs such as "End
 * If", and passes each finished token through Append, which settles kinds that depend on the token
 * before. The scanning helpers share m_position, and each leaves it just past what it consumed.
 * ReadToken hands the finished list out one token at a time through a separate cursor.
 */
#include "vba/Lexer.h"

#include "foundation/CharCase.h"

#include <algorithm>
#include <unordered_map>

namespace VbCompiler {

namespace vba_lexer_detail {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }
// Unlike IsBlank this includes line ends, so IsRemAt accepts a "Rem" that starts or ends a line.
bool IsWhite(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f'; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsHexDigit(char16_t c) { return IsDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }
// Only A to Z change; accented and other non-ASCII letters pass through as they are, so keyword
// lookup folds ASCII case alone.
char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c; }

// Characters that end a name.
bool IsNameSeparator(char16_t c)
{
    // Each character here must have its own branch in Scan or be skipped there as a blank.
    // ScanName stops before a separator, so one that reached it as the first character would give
    // an empty name and leave m_position where it was.
    switch (c) {
    case u' ': case u'\n': case u'\r': case u'\t':
    case u'+': case u'-': case u'*': case u'/': case u'\\': case u'^':
    case u'(': case u')': case u'{': case u'}': case u',': case u'.': case u';': case u':':
    case u'=': case u'&': case u'[': case u']': case u'<': case u'>':
        return true;
    default:
        return false;
    }
}

std::u16string AsciiLowerCopy(std::u16string_view text)
{
    std::u16string lower(text);
    for (char16_t& c : lower)
        c = AsciiLower(c);
    return lower;
}

const std::unordered_map<std::u16string, std::int32_t>& KeywordTable()
{
    using namespace Tokens;
    // Built once, on the first call. "end" has no entry, so it scans as an Identifier, which is
    // what Tokenize tests for before joining it to the next word. "endif", "endtype", "endselect"
    // and "endwith" get the same kinds as their two-word forms but keep a different text ("endif"
    // against "end if"), so compare kinds rather than text.
    static const std::unordered_map<std::u16string, std::int32_t> table = {
        {u"rem", Rem}, {u"attribute", Attribute}, {u"dim", Dim}, {u"redim", ReDim}, {u"preserve", Preserve},
        {u"const", Const}, {u"enum", Enum}, {u"static", Static}, {u"withevents", WithEvents}, {u"as", As},
        {u"new", New}, {u"type", Type}, {u"endtype", EndType}, {u"public", Public}, {u"private", Private},
        {u"global", Global}, {u"friend", Friend}, {u"declare", Declare}, {u"ptrsafe", PtrSafe}, {u"lib", Lib},
        {u"alias", Alias}, {u"option", Option}, {u"explicit", Explicit}, {u"sub", Sub}, {u"function", Function},
        {u"property", Property}, {u"get", Get}, {u"set", Set}, {u"let", Let}, {u"byval", ByVal},
        {u"byref", ByRef}, {u"optional", Optional}, {u"paramarray", ParamArray}, {u"exit", Exit}, {u"call", Call},
        {u"boolean", Boolean}, {u"integer", Integer}, {u"long", Long}, {u"double", Double}, {u"currency", Currency},
        {u"string", String}, {u"date", Date}, {u"object", Object}, {u"variant", Variant}, {u"range", Range},
        {u"worksheet", Worksheet}, {u"any", Any}, {u"nothing", Nothing}, {u"true", True}, {u"false", False},
        {u"if", If}, {u"then", Then}, {u"else", Else}, {u"elseif", ElseIf}, {u"endif", EndIf},
        {u"select", Select}, {u"case", Case}, {u"endselect", EndSelect}, {u"while", While}, {u"wend", Wend},
        {u"for", For}, {u"to", To}, {u"step", Step}, {u"each", Each}, {u"in", In}, {u"do", Do},
        {u"until", Until}, {u"loop", Loop}, {u"with", With}, {u"endwith", EndWith}, {u"next", Next},
        {u"goto", GoTo}, {u"on", On}, {u"error", Error}, {u"resume", Resume}, {u"open", Open},
        {u"access", Access}, {u"shared", Shared}, {u"lock", Lock}, {u"read", Read}, {u"write", Write},
        {u"and", And}, {u"or", Or}, {u"not", Not}, {u"xor", Xor}, {u"eqv", Eqv}, {u"imp", Imp}, {u"is", Is},
        {u"mod", Mod}, {u"div", Div}, {u"like", Like}, {u"#const", HashConst}, {u"#if", HashIf},
        {u"#else", HashElse}, {u"#elseif", HashElseIf}, {u"#endif", HashEndIf},
    };
    return table;
}

// The combined keyword of "End" and the keyword after it, or End when none.
std::int32_t EndCombination(std::int32_t next)
{
    using namespace Tokens;
    // A newline token falls to the default, so "End" closing one line never joins an "If" that
    // opens the next.
    switch (next) {
    case Enum: return EndEnum;
    case Type: return EndType;
    case If: return EndIf;
    case Select: return EndSelect;
    case With: return EndWith;
    case Sub: return EndSub;
    case Function: return EndFunction;
    case Property: return EndProperty;
    default: return End;
    }
}

} // namespace vba_lexer_detail

using namespace vba_lexer_detail;

bool CLex::Equals(std::u16string_view other) const { return Utils::EqualsNoCase(text, other); }

bool CLex::IsPunctuation(char16_t c) const
{
    return kind == Tokens::Punctuation && text.size() == 1 && text[0] == c;
}

// "Mod" answers to '%' here because Append rewrites it. '=', '<' and '>' have kinds of their own
// and give false.
bool CLex::IsOperator(char16_t c) const { return kind == Tokens::Operator && text.size() == 1 && text[0] == c; }

bool CLex::IsNameLike() const
{
    using namespace Tokens;
    // A Dot counts too, so a true result does not prove that the text holds a name.
    switch (kind) {
    case Dot: case Attribute: case Type: case String: case Date: case Range: case Worksheet: case Any:
    case Identifier: case Step: case With: case Alias: case Open: case Access: case Shared: case Lock:
    case Read: case Write: case BracketedName:
        return true;
    default:
        return false;
    }
}

std::int32_t KeywordKind(std::u16string_view lowerWord)
{
    const auto& table = KeywordTable();
    // The lookup is exact, so the word must already be in lower case: "Dim" would come back as
    // Identifier, "dim" as Dim. The copy is needed because the map is searched by its own key
    // type.
    const auto found = table.find(std::u16string(lowerWord));
    return found == table.end() ? Tokens::Identifier : found->second;
}

void CCode::SetText(std::u16string_view source)
{
    // Join continuations ("_" and a line end) where the scanner will not be
    // inside a string literal; a literal ends at its closing quote or at the
    // end of its line. A quote opens a literal only where a token may start,
    // since a name takes quotes and apostrophes into itself.
    enum class State { Code, String, Comment };
    State state = State::Code;
    bool tokenStart = true;
    m_text.clear();
    m_text.reserve(source.size());
    // The entry for position 0 guarantees that LineAt finds a start at or before any position.
    // Later entries are added as m_text grows, so the list stays sorted, as the binary search
    // there requires.
    m_lineStarts.assign(1, {0, 1});
    std::uint32_t line = 1;
    const auto newLine = [&] { m_lineStarts.emplace_back(m_text.size(), ++line); };
    for (std::size_t i = 0; i < source.size(); ++i) {
        const char16_t c = source[i];
        if (state != State::String && c == u'_') {
            std::size_t end = i + 1;
            if (end < source.size() && source[end] == u'\r')
                ++end;
            if (end < source.size() && source[end] == u'\n') {
                i = end;
                newLine();
                continue;
            }
        }
        m_text += c;
        // In a CR LF pair only the LF counts, so the pair adds one line and the next start lies
        // after both characters. A CR on its own counts as a line end.
        const bool lineEnd = c == u'\n' || (c == u'\r' && (i + 1 >= source.size() || source[i + 1] != u'\n'));
        if (lineEnd)
            newLine();
        if (c == u'\n' || c == u'\r') {
            state = State::Code;
            tokenStart = true;
            continue;
        }
        switch (state) {
        case State::String:
            if (c == u'"') {
                // A doubled quote is copied as a pair and the literal stays open. ScanString
                // applies the same rule; if the two differed, text that this pass takes for code
                // could later be scanned as part of a literal.
                if (i + 1 < source.size() && source[i + 1] == u'"')
                    m_text += source[++i];
                else {
                    state = State::Code;
                    tokenStart = true;
                }
            }
            break;
        case State::Comment:
            break;
        case State::Code:
            // In `Foo"bar` the F clears tokenStart, so the quote does not open a literal. ScanName
            // agrees, since a quote is not a separator and stays in the name.
            if (tokenStart && c == u'"')
                state = State::String;
            else if (tokenStart && c == u'\'')
                state = State::Comment;
            else
                tokenStart = IsNameSeparator(c);
            break;
        }
    }
    // Tokens of an earlier source are dropped here, so ReadToken returns false until Tokenize has
    // run.
    m_tokens.clear();
    m_cursor = 0;
    m_position = 0;
    m_lineTokenIndex = 0;
}

std::uint32_t CCode::LineAt(std::size_t position) const
{
    // Finds the first start beyond the position and steps back one. When several continuations in
    // a row leave starts at the same position, this picks the last of them, which is the line the
    // character really stands on.
    auto after = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), position,
                                  [](std::size_t p, const auto& start) { return p < start.first; });
    return std::prev(after)->second;
}

std::uint32_t CCode::LastLine() const { return LineAt(m_text.empty() ? 0 : m_text.size() - 1); }

char16_t CCode::LowerAt(std::size_t position) const
{
    // Past the end this gives 0, so callers can look ahead without checking bounds first.
    return position < m_text.size() ? AsciiLower(m_text[position]) : char16_t(0);
}

bool CCode::IsRemAt(std::size_t position) const
{
    if (LowerAt(position) != u'r' || LowerAt(position + 1) != u'e' || LowerAt(position + 2) != u'm')
        return false;
    if (position > 0 && !IsWhite(m_text[position - 1]))
        return false;
    // "Rem" must stand as a whole word: "Remark" fails here because an "a" follows, while "Rem" as
    // the last word of the text passes.
    return position + 3 >= m_text.size() || IsWhite(m_text[position + 3]);
}

void CCode::SkipToLineEnd()
{
    // Stops on the line end without consuming it, so the next Scan still produces the Newline
    // token that closes the statement.
    while (m_position < m_text.size() && m_text[m_position] != u'\n' && m_text[m_position] != u'\r')
        ++m_position;
}

void CCode::SkipLineEndsAndComments()
{
    // Consumes everything up to the first character of the next real token, which is how blank
    // lines and comment lines fold into the Newline already being built by Scan.
    while (m_position < m_text.size()) {
        const char16_t c = m_text[m_position];
        if (c == u'\n' || c == u'\r' || IsBlank(c))
            ++m_position;
        else if (c == u'\'' || IsRemAt(m_position))
            SkipToLineEnd();
        else
            break;
    }
}

void CCode::Tokenize()
{
    m_tokens.clear();
    m_overlongLines.clear();
    m_position = 0;
    CLex token;
    bool have = Scan(token);
    std::size_t lineTokens = 0;
    while (have) {
        // A line beyond any real one is cut at the bound instead of turning
        // megabytes of text into tokens; the compiler refuses what is left.
        if (token.kind == Tokens::Newline) {
            // The count restarts at each Newline token, so it covers a logical line with all its
            // continuations. A joined pair such as "End If" counts once.
            lineTokens = 0;
        } else if (++lineTokens > MaxLineTokens) {
            if (m_overlongLines.empty() || m_overlongLines.back() != token.line)
                m_overlongLines.push_back(token.line);
            // Token number 32769 is dropped along with the rest of the logical line. The next scan
            // then returns the Newline, which resets the count, or reaches the end of the text.
            SkipToLineEnd();
            have = Scan(token);
            continue;
        }
        // "End" joins the keyword after it; otherwise it stays a name and
        // the token after it is looked at on its own (iteratively, so a long
        // run of "End" words cannot nest).
        if (token.kind == Tokens::Identifier && token.suffix == 0 && token.Equals(u"end")) {
            CLex next;
            if (!Scan(next)) {
                Append(std::move(token));
                break;
            }
            const std::int32_t combined = EndCombination(next.kind);
            if (combined == Tokens::End) {
                Append(std::move(token));
                token = std::move(next);
                // The loop goes round without scanning, so the token already read is counted and
                // tested like any other. "End End If" thus gives an Identifier "End" followed by
                // one EndIf.
                continue;
            }
            // The merged token keeps the line of "End", even when a continuation put the second
            // word on a later line.
            token.kind = combined;
            token.text = u"end " + next.text;
        } else if (token.kind == Tokens::Identifier && token.suffix == 0 && token.Equals(u"#end")) {
            CLex next;
            if (!Scan(next))
                break;
            if (next.kind != Tokens::If) {
                token = std::move(next); // the "#end" is dropped
                continue;
            }
            token.kind = Tokens::HashEndIf;
            token.text = u"#endif";
        }
        Append(std::move(token));
        have = Scan(token);
    }
    m_cursor = 0;
    m_lineTokenIndex = 0;
}

void CCode::Append(CLex token)
{
    // Rewritten as one-character operators, so IsOperator can recognise them; "Div" becomes the
    // same token as a written backslash.
    if (token.kind == Tokens::Mod || token.kind == Tokens::Div) {
        token.text = token.kind == Tokens::Mod ? u"%" : u"\\";
        token.kind = Tokens::Operator;
    }
    // After a dot a keyword is a member name: in `item.Type` the last word becomes an Identifier,
    // though its text stays in lower case. This looks at the last token stored, so tokens must be
    // appended in source order.
    if (!m_tokens.empty() && m_tokens.back().kind == Tokens::Dot && token.kind != Tokens::BracketedName &&
        token.kind != Tokens::Newline)
        token.kind = Tokens::Identifier;
    // Neither word is in the keyword table, so the pair is recognised here. The stored "Line"
    // token is changed in place and "Input" is not added; a Newline between them prevents the
    // merge.
    if (!m_tokens.empty() && m_tokens.back().kind == Tokens::Identifier && token.kind == Tokens::Identifier &&
        m_tokens.back().Equals(u"line") && token.Equals(u"input")) {
        m_tokens.back().kind = Tokens::LineInput;
        m_tokens.back().text = u"Line Input";
        return;
    }
    m_tokens.push_back(std::move(token));
}

bool CCode::Scan(CLex& token)
{
    token = CLex();
    for (;;) {
        // Remembers where the blanks of this pass begin, for the blankBefore test on a dot.
        const std::size_t blanks = m_position;
        while (m_position < m_text.size() && IsBlank(m_text[m_position]))
            ++m_position;
        if (m_position >= m_text.size())
            return false;
        token.line = LineAt(m_position);
        const char16_t c = LowerAt(m_position);
        switch (c) {
        case u'\'':
            SkipToLineEnd();
            continue;
        case u'\n':
        case u'\r':
            // The line was taken before skipping, so the token reports the line that ends here and
            // not the one where the next statement begins.
            token.kind = Tokens::Newline;
            SkipLineEndsAndComments();
            return true;
        case u'[': {
            token.kind = Tokens::BracketedName;
            // The search is not limited to the current line. Without a closing bracket the rest of
            // the text is consumed and the token has an empty text. Otherwise the brackets are
            // removed and the name is put in lower case, unlike an ordinary identifier, which
            // keeps its spelling.
            const std::size_t close = m_text.find(u']', m_position + 1);
            if (close == std::u16string::npos) {
                m_position = m_text.size();
            } else {
                token.text = AsciiLowerCopy(std::u16string_view(m_text).substr(m_position + 1, close - m_position - 1));
                m_position = close + 1;
            }
            return true;
        }
        case u'(': case u')': case u'{': case u'}': case u']': case u';': case u',':
            token.kind = Tokens::Punctuation;
            token.text = c;
            ++m_position;
            return true;
        case u'.':
            token.kind = Tokens::Dot;
            token.text = c;
            token.blankBefore = m_position > blanks && LineAt(blanks) == token.line;
            ++m_position;
            return true;
        case u'+': case u'-': case u'*': case u'/': case u'\\': case u'^':
            token.kind = Tokens::Operator;
            token.text = c;
            ++m_position;
            return true;
        case u'<':
        case u'>': {
            token.kind = Tokens::Comparison;
            const char16_t next = LowerAt(m_position + 1);
            // Accepts "<=", ">=" and "<>"; any other follower leaves a one-character token, so
            // "=<" comes out as an Equals and a Comparison.
            const bool pair = next == u'=' || (c == u'<' && next == u'>');
            token.text = std::u16string_view(m_text).substr(m_position, pair ? 2 : 1);
            m_position += pair ? 2 : 1;
            return true;
        }
        case u'=':
            token.kind = Tokens::Equals;
            token.text = c;
            ++m_position;
            return true;
        case u':':
            if (LowerAt(m_position + 1) == u'=') {
                token.kind = Tokens::NamedAssign;
                token.text = u":=";
                m_position += 2;
            } else {
                token.kind = Tokens::Punctuation;
                token.text = c;
                ++m_position;
            }
            return true;
        case u'&':
            if (LowerAt(m_position + 1) == u'h') {
                m_position += 2;
                if (m_position < m_text.size() && IsHexDigit(m_text[m_position])) {
                    // Must be set before ScanNumber, which reads it to decide whether letters
                    // count as digits. The position is already past "&H", so the prefix does not
                    // enter the text.
                    token.hex = 1;
                    ScanNumber(token);
                    return true;
                }
                continue;
            }
            token.kind = Tokens::Operator;
            token.text = c;
            ++m_position;
            return true;
        case u'"':
            ScanString(token);
            return true;
        default:
            if (IsDigit(c)) {
                ScanNumber(token);
                return true;
            }
            bool skipped = false;
            ScanName(token, skipped);
            // A "Rem" comment gives no token, so the loop goes on to the line end behind it.
            if (skipped)
                continue;
            return true;
        }
    }
}

void CCode::ScanNumber(CLex& token)
{
    const std::size_t start = m_position;
    const auto digits = [&](bool hex) {
        while (m_position < m_text.size() && (hex ? IsHexDigit(m_text[m_position]) : IsDigit(m_text[m_position])))
            ++m_position;
    };
    // In hex mode this takes E as a digit, so `&H1E5` is read whole here and not as an exponent.
    digits(token.hex != 0);
    if (LowerAt(m_position) == u'.') {
        ++m_position;
        digits(false);
    }
    if (LowerAt(m_position) == u'e') {
        ++m_position;
        if (LowerAt(m_position) == u'+' || LowerAt(m_position) == u'-')
            ++m_position;
        digits(false);
    }
    token.kind = Tokens::Number;
    token.text = AsciiLowerCopy(std::u16string_view(m_text).substr(start, m_position - start));
    // The type suffix is consumed but not recorded: `1.5E-3#` gives the text "1.5e-3" and leaves
    // the suffix field at 0.
    if (LowerAt(m_position) == u'#' || LowerAt(m_position) == u'&')
        ++m_position;
}

void CCode::ScanString(CLex& token)
{
    // A literal ends at its closing quote; one left open ends with its line.
    const std::size_t start = m_position++;
    while (m_position < m_text.size()) {
        const char16_t c = m_text[m_position];
        if (c == u'\n' || c == u'\r')
            break;
        ++m_position;
        if (c == u'"') {
            // For `"a""b"` the second quote is followed by another, so both are passed over and
            // the literal ends at the last one. The text keeps all six characters, and undoubling
            // the quotes is left to the reader of the token.
            if (LowerAt(m_position) != u'"')
                break;
            ++m_position;
        }
    }
    token.kind = Tokens::StringLiteral;
    token.text = m_text.substr(start, m_position - start);
}

void CCode::ScanName(CLex& token, bool& skipped)
{
    if (IsRemAt(m_position)) {
        SkipToLineEnd();
        skipped = true;
        return;
    }
    const std::size_t start = m_position;
    while (m_position < m_text.size() && !IsNameSeparator(m_text[m_position]))
        ++m_position;
    std::size_t end = m_position;
    // '$' is not a separator, so it arrives as the last character of the name and is cut off
    // before the keyword lookup. `String$` therefore still gets the keyword kind String, with '$'
    // in its suffix.
    if (end > start && m_text[end - 1] == u'$') {
        --end;
        token.suffix = u'$';
    }
    const std::u16string_view name = std::u16string_view(m_text).substr(start, end - start);
    const std::u16string lower = AsciiLowerCopy(name);
    const std::int32_t kind = KeywordKind(lower);
    if (kind != Tokens::Identifier) {
        token.kind = kind;
        token.text = lower;
        return;
    }
    token.kind = Tokens::Identifier;
    token.text = name;
    // '&' does end a name, so it is picked up here, and only when it touches an identifier:
    // `total&` takes it as a suffix, while in `total & x` the blank leaves it to become an
    // operator. Keywords have returned by now and never take it.
    if (token.suffix == 0 && LowerAt(m_position) == u'&') {
        token.suffix = u'&';
        ++m_position;
    }
}

bool CCode::ReadToken(CLex& token)
{
    if (m_cursor >= m_tokens.size())
        return false;
    // Hands out a copy, so callers may change their token without touching the list. At the end of
    // the list the caller's token is left as it was.
    token = m_tokens[m_cursor++];
    if (token.kind == Tokens::Newline)
        m_lineTokenIndex = 0;
    else
        ++m_lineTokenIndex;
    return true;
}

} // namespace VbCompiler
