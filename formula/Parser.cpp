/*
 * Parses formula text by recursive descent. ProcessFormula splits the text into lexems, and the
 * grammar methods then walk them through the shared cursor m_current, one method per precedence
 * level: comparison, '&', '+' and '-', '*' and '/', '^', union, sign, intersection, ':' and lastly
 * '%', which binds tightest. Results leave through hooks such as Constant, Reference,
 * BinaryOperator and Function, called in postfix order, so an operator comes after its operands;
 * other hooks report operators, brackets and spaces as they are read. A syntax error is thrown as
 * a CException from any depth and caught in ProcessFormula.
 */
#include "formula/Parser.h"

#include "formula/Limits.h"
#include "formula/StringConstant.h"
#include "formula/TextValue.h"

#include "foundation/Assert.h"
#include "foundation/Console.h"
#include "foundation/VariantArray.h"

#include <cmath>


namespace FormulaParser {

namespace {

// Cursor value for "before the first lexem". It is the largest uint32_t, so adding one wraps to 0
// and a plain increment lands on the first lexem.
constexpr uint32_t kNoLexem = 0xFFFFFFFF;

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Asked for every operator of a run: a plain loop, not a library search.
bool IsOneOf(const char* set, char c)
{
    for (; *set != '\0'; ++set)
        if (*set == c)
            return true;
    return false;
}

// The throws of the small checks every lexem passes, kept out of line: the
// message text built in place would keep those checks from being inlined.
[[noreturn, gnu::noinline]] void ThrowSyntaxError(const char16_t* message) { throw CException(message); }
[[noreturn, gnu::noinline]] void ThrowSyntaxError() { throw CException(); }

// Keeps the recursion of one formula bounded, so that deep nesting gives a
// syntax error rather than exhausting the stack.
class CDepth {
public:
    explicit CDepth(uint32_t& depth) : m_depth(depth)
    {
        // A throw here leaves the count raised, because the destructor of a half-constructed
        // object does not run. That does no harm only because ProcessFormula sets the count to
        // zero before each parse.
        if (++m_depth > CalculationTree::MaxNesting)
            ThrowSyntaxError(u"Formula is nested too deeply");
    }
    ~CDepth() { --m_depth; }
    CDepth(const CDepth&) = delete;
    CDepth& operator=(const CDepth&) = delete;

private:
    uint32_t& m_depth;
};

_st_variant ErrorValue(uint32_t code) { return _st_variant::Error(code); }

} // namespace

// True for text shaped like a cell or a whole column, with an optional [book] and sheet part in
// front: A1, B$7, AB, 'My Sheet'!C3. Only the shape is tested; whether the row or column exists is
// left to the book.
bool IsCellLike(std::string_view text)
{
    size_t p = 0;
    if (!text.empty() && text[0] == '[') {
        p = text.find(']');
        if (p == std::string_view::npos)
            return false;
        ++p;
    }
    if (p < text.size() && text[p] == '\'') {
        size_t quote = text.find('\'', p + 1);
        // A doubled quote inside a quoted sheet name stands for one quote, so the search goes on
        // behind the pair. In 'It''s'!A1 the name ends at the quote before '!'.
        while (quote != std::string_view::npos && quote + 1 < text.size() && text[quote + 1] == '\'')
            quote = text.find('\'', quote + 2);
        if (quote == std::string_view::npos || quote + 1 >= text.size() || text[quote + 1] != '!')
            return false;
        p = quote + 2;
    } else {
        const size_t bang = text.find('!', p);
        if (bang != std::string_view::npos)
            p = bang + 1;
    }
    const std::string_view rest = text.substr(p);
    if (rest.empty())
        return false;
    // A leading '$' settles it without looking at what follows, so "$" followed by anything
    // passes.
    if (rest[0] == '$')
        return true;
    size_t letters = 0;
    while (letters < rest.size() && IsLetter(rest[letters]))
        ++letters;
    // One to three letters can be a column: "ABC12" passes, "ABCD1" does not, and neither does
    // "12", which has no letters.
    if (letters < 1 || letters > 3)
        return false;
    size_t i = letters;
    if (i < rest.size() && rest[i] == '$')
        ++i;
    // No digits at all is accepted too, which lets the column parts of "A:C" pass.
    for (; i < rest.size(); ++i)
        if (!IsDigit(rest[i]))
            return false;
    return true;
}

// True for one side of a whole-row reference: "5", "$5" or "Sheet1!5". At least one digit must
// remain after the prefixes, so "$" alone fails.
bool IsRowLike(std::string_view text)
{
    size_t p = 0;
    if (!text.empty() && text[0] == '[') {
        p = text.find(']');
        if (p == std::string_view::npos)
            return false;
        ++p;
    }
    // The sheet part ends at the last '!', which a quoted name may contain.
    const size_t bang = text.rfind('!');
    // A '!' inside the [book] part lies before p and must not move the position back.
    if (bang != std::string_view::npos && bang >= p)
        p = bang + 1;
    if (p < text.size() && text[p] == '$')
        ++p;
    if (p >= text.size())
        return false;
    for (; p < text.size(); ++p)
        if (!IsDigit(text[p]))
            return false;
    return true;
}

// The probe handed to the lexer. A default _st_ref is the book's answer for text that is no
// reference; without a book, no text counts as one.
bool CParser::CRangeProbe::IsReferenceText(std::string_view text) const
{
    return m_book != nullptr && !(m_book->ReferenceFromText(Utils::CStringRef(text)) == _st_ref());
}

CParser::CParser(const IParserBook* book) : m_book(book), m_probe(book) {}

void CParser::Reset()
{
    m_lexems.clear();
    m_current = kNoLexem;
    m_origin = _st_origin();
}

// Receives identifiers that resolved to no reference and passes them on as an error constant, so
// the formula still parses.
void CParser::Name(const CLexem& lexem) { Constant(lexem, ErrorValue(23)); }

// Returns true when the whole text is one formula. Hooks called before an error have already run,
// so on false the receiver has to discard what it gathered. After a success the lexems and origin
// stay until the next call.
bool CParser::ProcessFormula(Utils::CStringRef text, const _st_origin& origin)
{
    Reset();
    Lex(text.View(), &m_probe, m_lexems);
    // Text without lexems is refused quietly, with no console line.
    if (m_lexems.empty())
        return false;
    m_origin = origin;
    m_depth = 0;
    try {
        Expression(false);
        // Anything but whitespace after a complete formula is an error, not
        // text to drop silently.
        SkipSpaces();
        if (HasCurrent())
            throw CException();
        return true;
    } catch (const CException& error) {
        Reset();
        Spreadsheet::Console* console = m_book != nullptr ? m_book->GetConsole() : nullptr;
        Utils::Assert(console != nullptr, u"ProcessFormula: Invalid console object");
        console->WriteLine(u"Formula: " + text.ToWide());
        console->WriteLine(u"  " + error.Message());
        return false;
    }
}

// Steps back one lexem. From the first it returns to kNoLexem rather than wrapping below zero, so
// a following Advance reads the first lexem again.
void CParser::PushLex()
{
    if (m_current == 0)
        m_current = kNoLexem;
    else if (m_current != kNoLexem)
        --m_current;
}

bool CParser::CurrentIs(uint32_t kind, char c) const
{
    return HasCurrent() && Current().kind == kind && Current().Is(c);
}

const CLexem* CParser::Peek() const
{
    const uint32_t next = m_current + 1;  // kNoLexem + 1 is the first lexem
    return next < m_lexems.size() ? &m_lexems[next] : nullptr;
}

// For places where another lexem must follow: running off the end is a syntax error. MovePast is
// the counterpart for the end of a term, where the formula may well be finished.
void CParser::Advance()
{
    ++m_current;
    if (!HasCurrent())
        ThrowSyntaxError();
}

// Stops at one past the last lexem, however often it is called.
void CParser::MovePast()
{
    if (m_current < m_lexems.size() || m_current == kNoLexem)
        ++m_current;
}

// Reports each space lexem and returns the text of the last one, or an empty view when there was
// none. The cursor stops right behind the spaces, which IntersectionAhead relies on.
std::string_view CParser::SkipSpaces()
{
    std::string_view span;
    while (HasCurrent() && Current().kind == LexSpace) {
        SpaceLexem(Current());
        span = Current().text;
        ++m_current;
    }
    return span;
}

uint16_t CParser::CountUp(uint32_t count) const
{
    if (count > CalculationTree::MaxItems)
        ThrowSyntaxError(u"Too many operands");
    return static_cast<uint16_t>(count);
}

// Must be entered with the cursor one lexem before the expression (at kNoLexem, an opening
// bracket, a separator or a comparison), because Concatenation starts with Advance. Comparisons
// group from the left: 1<2<3 is (1<2)<3.
void CParser::Expression(bool argumentMode)
{
    Concatenation(argumentMode);
    while (HasCurrent() && Current().kind == LexComparison) {
        const CLexem op = Current();
        OperatorLexem(op);
        Concatenation(argumentMode);
        Comparison(op);
    }
}

void CParser::Concatenation(bool argumentMode)
{
    Advance();
    Additive(argumentMode);
    while (CurrentIs(LexOperator, '&')) {
        const CLexem op = Current();
        OperatorLexem(op);
        Advance();
        Additive(argumentMode);
        BinaryOperator(op, 2);
    }
}

// Joins a run of one operator into a single call with many operands. For 1+2+3-4 the receiver gets
// '+' with 3 operands, then '-' with 2, the first of these being the sum. A run of '-' therefore
// has to be folded from the left: 10-1-2 arrives as '-' with 3 operands.
void CParser::FoldedRun(const char* operators, Term term, bool argumentMode)
{
    (this->*term)(argumentMode);
    CLexem run;
    uint16_t count = 0;
    while (HasCurrent() && Current().kind == LexOperator && Current().text.size() == 1 &&
           IsOneOf(operators, Current().text[0])) {
        const CLexem op = Current();
        // A change of operator closes the run before the new operator is reported; its result then
        // counts as the first operand of the next run.
        if (count != 0 && op.text[0] != run.text[0]) {
            BinaryOperator(run, count);
            count = 0;
        }
        if (count == 0) {
            run = op;
            count = 1;
        }
        OperatorLexem(op);
        Advance();
        (this->*term)(argumentMode);
        count = CountUp(count + 1u);
    }
    if (count != 0)
        BinaryOperator(run, count);
}

void CParser::Additive(bool argumentMode) { FoldedRun("+-", &CParser::Multiplicative, argumentMode); }

void CParser::Multiplicative(bool argumentMode) { FoldedRun("*/", &CParser::Power, argumentMode); }

// Groups from the left, so 2^3^2 is (2^3)^2 = 64. A sign belongs to the operand and binds tighter,
// so -2^2 is (-2)^2 = 4.
void CParser::Power(bool argumentMode)
{
    Union(argumentMode);
    while (CurrentIs(LexOperator, '^')) {
        const CLexem op = Current();
        OperatorLexem(op);
        Advance();
        Union(argumentMode);
        BinaryOperator(op, 2);
    }
}

void CParser::Union(bool argumentMode)
{
    Operand();
    // Inside an argument a ',' is not a union and stays for FunctionCall to judge. Brackets switch
    // back to union mode: SUM(A1,B1) has two arguments, SUM((A1,B1)) has one.
    if (argumentMode)
        return;
    while (CurrentIs(LexPunctuation, ',')) {
        const CLexem op = Current();
        OperatorLexem(op);
        Advance();
        Operand();
        BinaryOperator(op, 2);
    }
}

void CParser::Operand()
{
    CDepth depth(m_depth);
    const std::string_view before = SkipSpaces();
    if (!HasCurrent())
        throw CException();
    const CLexem lexem = Current();
    if (lexem.kind == LexOperator) {
        // Only a sign may stand before an operand.
        if (!lexem.Is('+') && !lexem.Is('-'))
            throw CException();
        OperatorLexem(lexem);
        Advance();
        // The recursion takes any number of signs, each adding a level of depth, and the innermost
        // is reported first. In -5% the '%' is reported before the '-', since Postfix runs inside
        // this call.
        Operand();
        UnaryOperator(lexem);
    } else if (lexem.kind == LexPunctuation || lexem.kind == LexIdentifier || RowPairAt(m_current)) {
        RangeTerm();
        // Whitespace between two reference terms is the intersection
        // operator; it binds looser than ':' and tighter than anything else.
        while (IntersectionAhead()) {
            // Primary has already skipped the whitespace, so the operator's lexem is the one just
            // behind the cursor.
            OperatorLexem(m_lexems[m_current - 1]);
            RangeTerm();
            static constexpr std::string_view kIntersection = " ";
            BinaryOperator(CLexem{kIntersection, LexOperator}, 2);
        }
    } else {
        Postfix();
    }
    if (!before.empty())
        SpaceBefore(before);
    const std::string_view after = SkipSpaces();
    if (!after.empty())
        SpaceAfter(after);
}

void CParser::RangeTerm()
{
    Postfix();
    while (CurrentIs(LexPunctuation, ':')) {
        const CLexem op = Current();
        OperatorLexem(op);
        Advance();
        SkipSpaces();
        Postfix();
        BinaryOperator(op, 2);
    }
}

// Whitespace is an intersection only when something that can begin a reference follows: in "A1 B1"
// or "A1 (B1)" it is, in "A1 + B1" it is plain spacing.
bool CParser::IntersectionAhead() const
{
    if (!HasCurrent() || m_current == 0 || m_lexems[m_current - 1].kind != LexSpace)
        return false;
    const CLexem& next = Current();
    if (next.kind == LexIdentifier)
        return true;
    if (next.kind == LexPunctuation)
        return next.Is('(');
    return RowPairAt(m_current);
}

// Recognises whole rows such as 2:5, whose parts would otherwise be read as numbers. The three
// lexems must be adjacent, with no spaces around the ':'. A '(' behind the second part rules it
// out.
bool CParser::RowPairAt(uint32_t first) const
{
    if (m_book == nullptr || first + 2 >= m_lexems.size())
        return false;
    const CLexem& colon = m_lexems[first + 1];
    if (colon.kind != LexPunctuation || !colon.Is(':'))
        return false;
    auto rowPart = [](const CLexem& part) {
        return (part.kind == LexNumber || part.kind == LexIdentifier) && IsRowLike(part.text);
    };
    const uint32_t after = first + 3;
    return rowPart(m_lexems[first]) && rowPart(m_lexems[first + 2]) &&
           !(after < m_lexems.size() && m_lexems[after].Is('('));
}

// Each '%' is applied in turn, so 50%% reports two unary operators. MovePast is used because a '%'
// may end the formula.
void CParser::Postfix()
{
    Primary();
    while (CurrentIs(LexOperator, '%')) {
        const CLexem op = Current();
        OperatorLexem(op);
        UnaryOperator(op);
        MovePast();
        SkipSpaces();
    }
}

// Each branch leaves the cursor on the last lexem of its term (the closing bracket, or the second
// half of a joined area), so the shared MovePast at the end steps past it exactly once. A new
// branch must do the same.
void CParser::Primary()
{
    if (!HasCurrent())
        throw CException();
    const CLexem lexem = Current();
    switch (lexem.kind) {
    case LexPunctuation:
        if (lexem.Is('(')) {
            // Operand has already counted a level, so a bracket pair costs two: ((1)) reaches a
            // depth of 5. Function calls cost the same.
            CDepth depth(m_depth);
            PunctuationLexem(lexem);
            Expression(false);
            if (!CurrentIs(LexPunctuation, ')'))
                throw CException(u"')' expected");
            CloseBracket(Current());
        } else if (lexem.Is('{')) {
            ArrayConstantTerm();
        } else {
            throw CException();  // a separator or bracket where an operand belongs
        }
        break;
    case LexIdentifier: {
        const CLexem* next = Peek();
        if (next != nullptr && next->kind == LexPunctuation && next->Is('('))
            FunctionCall();
        else
            IdentifierOperand();
        break;
    }
    case LexError:
        // Reported as an empty reference rather than an error constant, so it keeps its place as a
        // reference operand.
        if (EqualsNoCase(lexem.text, "#REF!"))
            Reference(lexem, _st_ref());
        else
            Constant(lexem, ConstantValue(lexem));
        break;
    case LexNumber:
        if (RowPairAt(m_current))
            IdentifierOperand();
        else
            Constant(lexem, ConstantValue(lexem));
        break;
    case LexString:
    case LexTrue:
    case LexFalse:
        Constant(lexem, ConstantValue(lexem));
        break;
    default:
        throw CException();  // an operator or comparison where an operand belongs
    }
    MovePast();
    SkipSpaces();
}

_st_variant CParser::ConstantValue(const CLexem& lexem) const
{
    switch (lexem.kind) {
    case LexTrue: return _st_variant(true);
    case LexFalse: return _st_variant(false);
    case LexError: return ErrorValue(Spreadsheet::ParseErrorLiteral(lexem.text));
    case LexString: {
        auto text = UnquoteString(lexem.text);
        if (!text)
            throw CException();  // the string has no closing quote
        return _st_variant(*text);
    }
    case LexNumber: {
        // A literal beyond the double range is #NUM!, never an infinity.
        const double number = Utils::StringToDouble(Utils::CStringRef(lexem.text));
        return std::isfinite(number) ? _st_variant(number) : ErrorValue(Spreadsheet::ErrorNum);
    }
    default: throw CException();
    }
}

// Spaces alone stand for an omitted argument too: "ROUND(2.5, )". Moves to
// the last of the spaces after the current lexem when a ')' or a list
// separator follows them.
bool CParser::SkipSpacesOfOmittedArgument()
{
    // Nothing moves when the answer is false; the spaces are then left for Operand to skip as
    // leading space of a real argument.
    uint32_t past = m_current + 1;
    while (past < m_lexems.size() && m_lexems[past].kind == LexSpace)
        ++past;
    if (past == m_lexems.size() || m_lexems[past].kind != LexPunctuation ||
        !(m_lexems[past].Is(')') || m_lexems[past].Is(m_listSeparator)))
        return false;
    // Stopping on the last space lets the Peek in FunctionCall see the bracket or separator next.
    m_current = past - 1;
    return true;
}

// At the top of each round the cursor is on '(', a separator or skipped spaces, and the lexem
// after it decides what comes. With ',' as separator, F() has no arguments, F(,) has two empty
// ones, and F(1,,3) has three with the middle one empty. On return the cursor is on the ')'.
void CParser::FunctionCall()
{
    CDepth depth(m_depth);
    const CLexem name = Current();
    FunctionName(name);
    Advance();
    PunctuationLexem(Current());
    uint16_t count = 0, index = 0;
    bool separator = false;
    for (;;) {
        const CLexem* next = Peek();
        if (next == nullptr)
            throw CException();
        if (next->kind == LexPunctuation && next->Is(')')) {
            Advance();
            // A ')' right after a separator closes one more empty argument, as in F(1,), which
            // counts 2; right after the '(' it means no arguments.
            if (separator) {
                EmptyArgument();
                count = CountUp(index + 1u);
            }
            break;
        }
        if (next->kind == LexPunctuation && next->Is(m_listSeparator)) {
            EmptyArgument();
            count = CountUp(index + 1u);
            Advance();
            PunctuationLexem(Current());
            separator = true;
            index = CountUp(index + 1u);
            continue;
        }
        if (next->kind == LexSpace && SkipSpacesOfOmittedArgument())
            continue;
        Expression(true);
        Argument(name, index);
        count = CountUp(index + 1u);
        if (!CurrentIs(LexPunctuation, m_listSeparator))
            break;
        PunctuationLexem(Current());
        separator = true;
        index = CountUp(index + 1u);
    }
    Function(name, count);
    if (!CurrentIs(LexPunctuation, ')'))
        throw CException(u"')' after function call is expected.");
    PunctuationLexem(Current());
}

// Joins A1:B2 or 2:5 into one operand, so the book resolves the area as a whole. Other ranges,
// such as those with longer names, are left to the ':' operator in RangeTerm. The second part must
// not be followed by '(': in A1:LOG10(5) the text LOG10 looks like a cell but is a function.
void CParser::IdentifierOperand()
{
    const CLexem first = Current();
    CLexem operand = first;
    const uint32_t colon = m_current + 1, second = m_current + 2, after = m_current + 3;
    // The cheap lexem checks first: most identifiers have no ':' after them.
    const bool rows = RowPairAt(m_current);
    if (rows ||
        (second < m_lexems.size() && first.kind == LexIdentifier && m_lexems[colon].kind == LexPunctuation &&
         m_lexems[colon].Is(':') && m_lexems[second].kind == LexIdentifier &&
         !(after < m_lexems.size() && m_lexems[after].Is('(')) && IsCellLike(first.text) &&
         IsCellLike(m_lexems[second].text))) {
        const std::string_view last = m_lexems[second].text;
        // The joined text runs from the start of the first part to the end of the second, which
        // requires both lexems to be views into the same buffer.
        operand.text = std::string_view(first.text.data(), static_cast<size_t>(last.data() + last.size() - first.text.data()));
        operand.kind = LexIdentifier;
        m_current = second;
    }
    _st_ref ref;
    if (m_book != nullptr)
        ref = m_book->ReferenceInFormula(Utils::CStringRef(operand.text), m_origin);
    if (ref == _st_ref()) {
        // Whole rows the book does not know (row 0, an unknown sheet) are
        // no name a formula could define.
        if (rows)
            throw CException();
        // "[Qty]" without a table's name outside any table is no name: the
        // formula is refused, so a loaded cell keeps the file's value and text.
        if (operand.text.size() > 1 && operand.text.front() == '[' && operand.text.back() == ']')
            throw CException(u"A table reference without its table's name stands outside any table.");
        Name(operand);
        return;
    }
    // An area written without a sheet means the sheet the formula stands on.
    if (ref.IsArea() && ref.sheet == _st_ref::NoSheet)
        ref.sheet = m_origin.sheet;
    Reference(operand, ref);
}

// A sign is folded into the number here, with no unary operator reported, and must stand directly
// before it: {-1} is accepted, while {- 1} and {-TRUE} are syntax errors. The cursor is left on
// the element's last lexem.
_st_variant CParser::ArrayElement()
{
    const CLexem lexem = Current();
    if (lexem.kind == LexOperator && (lexem.Is('-') || lexem.Is('+'))) {
        const CLexem* next = Peek();
        if (next == nullptr || next->kind != LexNumber)
            throw CException();
        Advance();
        const double number = Utils::StringToDouble(Utils::CStringRef(Current().text));
        if (!std::isfinite(number))
            return ErrorValue(Spreadsheet::ErrorNum);
        return _st_variant(lexem.Is('-') ? -number : number);
    }
    switch (lexem.kind) {
    case LexNumber:
    case LexString:
    case LexTrue:
    case LexFalse:
    case LexError: return ConstantValue(lexem);
    default: throw CException();  // only constants may stand in an array
    }
}

// Reads {1,2;3} as rows split by ';' and elements split by ','; these are fixed and do not follow
// m_listSeparator. Each separator must be followed by an element, so {} and {1,} are refused.
void CParser::ArrayConstantTerm()
{
    const char* begin = Current().text.data();
    std::vector<std::vector<_st_variant>> rows(1);
    size_t columns = 0;
    for (;;) {
        Advance();
        const std::string_view before = SkipSpaces();
        if (!before.empty())
            SpaceBefore(before);
        if (!HasCurrent())
            throw CException();
        rows.back().push_back(ArrayElement());
        if (rows.back().size() > columns)
            columns = rows.back().size();
        Advance();
        const std::string_view after = SkipSpaces();
        if (!after.empty())
            SpaceAfter(after);
        if (CurrentIs(LexPunctuation, ','))
            continue;
        if (CurrentIs(LexPunctuation, ';')) {
            rows.emplace_back();
            continue;
        }
        if (CurrentIs(LexPunctuation, '}'))
            break;
        throw CException();
    }
    const std::string_view end = Current().text;
    _st_variant value;
    // The table is as wide as the longest row. {1,2;3} gives 2 rows by 2 columns, and the loop
    // below does not write the missing fourth element.
    _st_variant::Array& array = value.SetArray(static_cast<uint32_t>(rows.size()), static_cast<uint32_t>(columns));
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            array.At(static_cast<int32_t>(r), static_cast<int32_t>(c)) = std::move(rows[r][c]);
    // The text handed on covers the whole constant, both braces included.
    ArrayConstant(std::string_view(begin, static_cast<size_t>(end.data() + end.size() - begin)), value);
}

} // namespace FormulaParser
