// Expressions, object references and argument lists.
//
// Precedence, loosest to tightest: To; Or; And; Not; comparisons, Like and
// Is; &; + and -; Mod; \; * and /; unary - and +; ^. Binary levels are
// left-associative; the right operand of ^ may carry its own sign (2^-1).
// Xor, Eqv and Imp are accepted by no level, so an expression stops before
// them.

#include "vba/Compiler.h"
#include "vba/NamedConstants.h"
#include "vba/NestingGuard.h"

#include "foundation/CharCase.h"

#include <charconv>
#include <string>

namespace VbCompiler {

using namespace VBE::Nodes;

namespace vba_expression_detail {
// Builds the node tree of an expression, an object reference or an argument list by recursive
// descent over the current token, m_token. ParseExpression goes down through ParseBinary,
// ParseOperand, ParseSigned and ParsePower to ParsePrimary, which comes back up for what stands in
// parentheses or in an argument list. A method starts with its first token current and leaves the
// first one it did not use as the current one. A null result means that no expression starts here
// and nothing was read; the caller decides whether that is an error. The level numbers count only
// by their order, which ParseBinary compares.
enum Level : int {
    LevelOr = 1,
    LevelAnd = 2,
    LevelNot = 3,
    LevelCompare = 4,
    LevelConcat = 5,
    LevelAdditive = 6,
    LevelMod = 7,
    LevelIntegerDivide = 8,
    LevelMultiplicative = 9,
};

// Expects a token of the comparison level, as MakeBinary passes it: a spelling that matches none
// of the tests ends as CompareGreaterEqual, with no error for a wrong token.
std::uint8_t CompareCode(const CLex& token)
{
    switch (token.kind) {
    case Tokens::Equals: return CompareEqual;
    case Tokens::Is: return CompareIs;
    case Tokens::Like: return CompareLike;
    default: break;
    }
    if (token.text == u"<>")
        return CompareNotEqual;
    if (token.text == u"<")
        return CompareLess;
    if (token.text == u"<=")
        return CompareLessEqual;
    if (token.text == u">")
        return CompareGreater;
    return CompareGreaterEqual;
}

// The literal's value: the quotes around it go and each doubled quote
// inside stands for one.
std::u16string StringValue(const std::u16string& text)
{
    std::u16string_view inner(text);
    if (!inner.empty() && inner.front() == u'"') {
        inner.remove_prefix(1);
        // The closing quote goes only if it is there, and the second empty test covers a text that
        // is a single quote.
        if (!inner.empty() && inner.back() == u'"')
            inner.remove_suffix(1);
    }
    std::u16string value;
    value.reserve(inner.size());
    for (std::size_t i = 0; i < inner.size(); ++i) {
        value += inner[i];
        // The first quote of a pair is already copied, so only the second is skipped: the inner
        // text a""b becomes a"b.
        if (inner[i] == u'"' && i + 1 < inner.size() && inner[i + 1] == u'"')
            ++i;
    }
    return value;
}

// An identifier or a keyword: a word that can name a parameter.
bool IsArgumentNameToken(const CLex& token)
{
    if (token.kind == Tokens::Identifier || token.kind == Tokens::BracketedName)
        return true;
    // The kind is tested before the first letter because the text of a hex number may begin with a
    // letter from a to f.
    if (token.kind == Tokens::Number || token.kind == Tokens::StringLiteral || token.text.empty())
        return false;
    const char16_t first = token.text.front();
    return (first >= u'a' && first <= u'z') || (first >= u'A' && first <= u'Z');
}

// Name:= names a parameter, and any word may be one, keywords included:
// PrintOut From:=2, To:=5. The token is the current one; the code's cursor
// stands on the next.
bool AtNamedArgument(const CLex& token, const CCode& code)
{
    const std::vector<CLex>& tokens = code.Tokens();
    // The cursor is compared with the size first, as the word may be the last token there is.
    return IsArgumentNameToken(token) && code.Cursor() < tokens.size() &&
           tokens[code.Cursor()].kind == Tokens::NamedAssign;
}

// Tokens after a name that start its arguments without parentheses.
bool StartsBareArguments(const CLex& token)
{
    // A sign is not in the list, because a - 2 must stay a subtraction; ParseNameStatement alone
    // lets a sign start arguments. An opening parenthesis is handled by ParseItem before it asks
    // here.
    switch (token.kind) {
    case Tokens::Identifier: case Tokens::Type: case Tokens::Number: case Tokens::StringLiteral:
    case Tokens::True: case Tokens::False: case Tokens::Not: case Tokens::BracketedName:
    case Tokens::New: case Tokens::Nothing:
        return true;
    default:
        return token.IsTypeKeyword();
    }
}
} // namespace vba_expression_detail

using namespace vba_expression_detail;

// Gives 0 for a token that is no binary operator, which ends the loop in ParseBinary. The sign ^
// also gives 0, since ParsePower has consumed it at a tighter level.
int CCompiler::BinaryLevel() const
{
    switch (m_token.kind) {
    case Tokens::Or: return LevelOr;
    case Tokens::And: return LevelAnd;
    case Tokens::Comparison:
    case Tokens::Equals:
    case Tokens::Like:
    case Tokens::Is:
        return LevelCompare;
    case Tokens::Operator:
        if (m_token.text == u"&")
            return LevelConcat;
        if (m_token.text == u"+" || m_token.text == u"-")
            return LevelAdditive;
        if (m_token.text == u"%")
            return LevelMod;
        if (m_token.text == u"\\")
            return LevelIntegerDivide;
        if (m_token.text == u"*" || m_token.text == u"/")
            return LevelMultiplicative;
        return 0;
    default:
        return 0;
    }
}

VBE::NodePtr CCompiler::MakeBinary(const CLex& op, NodePtr left, NodePtr right) const
{
    NodePtr node;
    // The token kind picks the node class: And and Or become CLogOpr, arithmetic and & become
    // CBinOpr, and what is left of the binary levels is a comparison.
    if (op.kind == Tokens::Or || op.kind == Tokens::And)
        node = std::make_shared<CLogOpr>(op.text);
    else if (op.kind == Tokens::Operator)
        node = std::make_shared<CBinOpr>(op.text);
    else
        node = std::make_shared<CCmp>(CompareCode(op));
    node->AddChild(std::move(left));
    node->AddChild(std::move(right));
    // A long chain such as a + b + c is built in a loop, without recursion, yet each operator
    // makes the left side one level higher. The height is therefore checked on the finished node
    // as well, so that the tree keeps to the limit.
    Require(node->Height() <= MaxNesting, Errors::UnsupportedStatement);
    return node;
}

// To is taken once, outside the binary levels, so both ends are complete expressions: 1 To n + 1
// gives a CTo holding 1 and n + 1. ReDim bounds and Case values get their ranges here.
VBE::NodePtr CCompiler::ParseExpression()
{
    NestingGuard guard(*this);
    NodePtr left = ParseBinary(LevelOr);
    if (!left || m_token.kind != Tokens::To)
        return left;
    NextToken();
    NodePtr right = ParseBinary(LevelOr);
    Require(right != nullptr, Errors::ExpectedExpression);
    auto range = std::make_shared<CTo>();
    range->AddChild(std::move(left));
    range->AddChild(std::move(right));
    return range;
}

VBE::NodePtr CCompiler::RequireExpression()
{
    NodePtr expression = ParseExpression();
    Require(expression != nullptr, Errors::ExpectedExpression);
    return expression;
}

// Reads an operand and then each operator whose level is at least minLevel. An operator that binds
// more loosely stays current for the caller further up, which has the lower minLevel.
VBE::NodePtr CCompiler::ParseBinary(int minLevel)
{
    NodePtr left = ParseOperand(minLevel);
    if (!left)
        return nullptr;
    for (;;) {
        const int level = BinaryLevel();
        if (level == 0 || level < minLevel)
            return left;
        // The token is copied because NextToken moves m_token on before the node is made.
        const CLex op = m_token;
        NextToken();
        // Asking for level + 1 makes operators of equal level group to the left. In 10 - 4 - 3 the
        // right side stops at the second minus, as 6 is below 7, so 10 - 4 becomes the new left
        // side and the result is 3, not 9.
        NodePtr right = ParseBinary(level + 1);
        Require(right != nullptr, Errors::ExpectedExpression);
        left = MakeBinary(op, std::move(left), std::move(right));
    }
}

VBE::NodePtr CCompiler::ParseOperand(int minLevel)
{
    // Not is accepted only where the caller takes operators as loose as Not itself: at the start
    // of an expression or after And and Or.
    if (minLevel > LevelNot || m_token.kind != Tokens::Not)
        return ParseUnary();
    NextToken();
    // The operand takes comparisons and all that binds tighter, so Not a = b negates the
    // comparison, while Not a And b negates a alone.
    NodePtr operand = ParseBinary(LevelCompare);
    Require(operand != nullptr, Errors::ExpectedExpression);
    auto node = std::make_shared<CNot>();
    node->AddChild(std::move(operand));
    Require(node->Height() <= MaxNesting, Errors::UnsupportedStatement);
    return node;
}

// The signs are read outside the power, so -2^2 is -(2^2), which is -4.
VBE::NodePtr CCompiler::ParseUnary() { return ParseSigned(&CCompiler::ParsePower); }

// A chain of signs before what next reads; "+" leaves its operand as it is.
VBE::NodePtr CCompiler::ParseSigned(NodePtr (CCompiler::*next)())
{
    if (!m_token.IsOperator(u'-') && !m_token.IsOperator(u'+'))
        return (this->*next)();
    // Each sign is one more recursive call, so a long run of signs has to count as nesting even
    // when they are all plus signs.
    NestingGuard guard(*this);
    const bool negate = m_token.IsOperator(u'-');
    NextToken();
    NodePtr operand = ParseSigned(next);
    Require(operand != nullptr, Errors::ExpectedExpression);
    if (!negate)
        return operand;
    auto node = std::make_shared<CUnOpr>(u"-");
    node->AddChild(std::move(operand));
    Require(node->Height() <= MaxNesting, Errors::UnsupportedStatement);
    return node;
}

VBE::NodePtr CCompiler::ParsePower()
{
    NodePtr left = ParsePrimary();
    if (!left)
        return nullptr;
    // The loop groups powers to the left: 2^3^2 is (2^3)^2, which is 64.
    while (m_token.IsOperator(u'^')) {
        NextToken();
        NodePtr right = ParsePowerOperand();
        Require(right != nullptr, Errors::ExpectedExpression);
        auto node = std::make_shared<CBinOpr>(u"^");
        node->AddChild(std::move(left));
        node->AddChild(std::move(right));
        Require(node->Height() <= MaxNesting, Errors::UnsupportedStatement);
        left = std::move(node);
    }
    return left;
}

// An instance made where a value is wanted (c.Add New Item, With New
// Item, For Each x In New Collection), as Set makes one: the class's path
// is the child. New binds to the name alone, so New Item Is Nothing
// compares the instance.
VBE::NodePtr CCompiler::ParseNew()
{
    NextToken();
    Require(m_token.IsNameLike(), Errors::ExpectedIdentifier);
    auto creation = std::make_shared<CNew>();
    creation->AddChild(ParseReference());
    return creation;
}

// Signs here stand before a single primary, not before a further power, so 2^-1^2 is (2^-1)^2,
// which is 0.25.
VBE::NodePtr CCompiler::ParsePowerOperand() { return ParseSigned(&CCompiler::ParsePrimary); }

VBE::NodePtr CCompiler::ParsePrimary()
{
    switch (m_token.kind) {
    case Tokens::Punctuation: {
        // A comma, a closing parenthesis or other punctuation is an error here and not a null
        // result, so callers that allow an empty place must look for it before they ask for an
        // expression.
        Require(m_token.IsPunctuation(u'('), Errors::ExpectedOpenParen);
        NextToken();
        NodePtr inner = RequireExpression();
        Require(m_token.IsPunctuation(u')'), Errors::ExpectedCloseParen);
        NextToken();
        // Parentheses leave no node of their own; the grouping survives only in the shape of the
        // tree.
        return inner;
    }
    case Tokens::Operator:
        Require(m_token.IsOperator(u'-') || m_token.IsOperator(u'+'), Errors::ExpectedSign);
        return ParseUnary();
    case Tokens::Nothing:
        NextToken();
        return std::make_shared<CValue>(_st_variant());
    case Tokens::New:
        return ParseNew();
    case Tokens::ByVal:
    case Tokens::ByRef: {
        NodePtr node;
        if (m_token.kind == Tokens::ByVal)
            node = std::make_shared<CByVal>();
        else
            node = std::make_shared<CByRef>();
        NextToken();
        // The word covers the whole expression after it: ByVal a + b wraps the sum, not a alone.
        node->AddChild(RequireExpression());
        return node;
    }
    case Tokens::Number:
        return ParseNumber();
    case Tokens::StringLiteral: {
        auto node = std::make_shared<CValue>(_st_variant(StringValue(m_token.text)));
        NextToken();
        return node;
    }
    case Tokens::True:
    case Tokens::False: {
        auto node = std::make_shared<CValue>(_st_variant(m_token.kind == Tokens::True));
        NextToken();
        return node;
    }
    default:
        break;
    }
    if (!m_token.IsNameLike())
        return nullptr;
    // Kept because ParseItem turns the name into upper case, while the constant is looked up by
    // the spelling in the source.
    const CLex first = m_token;
    NodePtr reference = ParseReference();
    // A lone name without parentheses may be a named constant (exact case).
    const auto* object = VBE::NodeAs<CObject>(reference.get());
    // A leading dot, a further item, arguments or even empty parentheses make it a member or a
    // call, and then no constant is looked up.
    if (object && !object->startsWithDot && object->ChildCount() == 1 && first.kind == Tokens::Identifier) {
        const auto* call = VBE::NodeAs<CCall>(object->Child(0));
        if (call && call->ChildCount() == 0 && !call->hasParentheses) {
            if (const _st_variant* constant = FindNamedConstant(first.text))
                return std::make_shared<CValue>(*constant);
        }
    }
    return reference;
}

VBE::NodePtr CCompiler::ParseNumber()
{
    double value = 0;
    // Hex digits must be in lower case here, and the 32 bits are read as signed: ffffffff becomes
    // -1 and 7fffffff becomes 2147483647.
    if (m_token.hex) {
        std::uint32_t bits = 0;
        for (const char16_t c : m_token.text) {
            std::uint32_t digit = 0;
            if (c >= u'0' && c <= u'9')
                digit = c - u'0';
            else if (c >= u'a' && c <= u'f')
                digit = c - u'a' + 10;
            else
                Fail(Errors::ExpectedNumber);
            bits = bits * 16 + digit; // wraps like a signed 32-bit accumulator
        }
        value = static_cast<double>(static_cast<std::int32_t>(bits));
    } else {
        std::string digits(m_token.text.begin(), m_token.text.end());
        // from_chars takes no account of the locale, so the decimal point is a period on each
        // system.
        std::from_chars(digits.data(), digits.data() + digits.size(), value);
    }
    NextToken();
    return std::make_shared<CValue>(_st_variant(value));
}

VBE::NodePtr CCompiler::ParseReference()
{
    auto object = std::make_shared<CObject>();
    if (m_token.kind == Tokens::Dot) {
        object->startsWithDot = true;
        NextToken();
    }
    NodePtr first = ParseItem();
    // A label is returned bare, not inside a CObject, and that is how ParseNameStatement and
    // ParseReDim tell it from a reference.
    if (VBE::NodeAs<CLabel>(first.get()))
        return first;
    object->AddChild(std::move(first));
    for (;;) {
        if (m_token.kind == Tokens::Dot) {
            NextToken();
            object->AddChild(ParseItem());
        } else if (m_token.IsPunctuation(u'(')) {
            NextToken();
            // Parentheses after an item's own argument list apply to its result, as a call with an
            // empty name: a.b(1)(2) has the children A, B with the argument 1, and a nameless call
            // with the argument 2.
            auto call = std::make_shared<CCall>(u"");
            call->hasParentheses = true;
            ParseArguments(*call, true);
            object->AddChild(std::move(call));
        } else {
            break;
        }
    }
    Require(object->Height() <= MaxNesting, Errors::UnsupportedStatement);
    return object;
}

VBE::NodePtr CCompiler::ParseItem()
{
    Require(m_token.IsNameLike(), Errors::ExpectedIdentifier);
    if (m_token.kind == Tokens::BracketedName) {
        auto node = std::make_shared<CEvaluate>(m_token.text);
        NextToken();
        return node;
    }
    std::u16string name = Utils::ToUpper(m_token.text);
    NextToken();
    // The name makes a label only if the colon is the second token of its line. Later in a line
    // the colon merely separates two statements, as in x = 1: Foo: Bar.
    if (m_token.IsPunctuation(u':') && m_code.LineTokenIndex() == 2) {
        NextToken();
        return std::make_shared<CLabel>(std::move(name));
    }
    auto call = std::make_shared<CCall>(std::move(name));
    if (m_token.IsPunctuation(u'(')) {
        call->hasParentheses = true;
        NextToken();
        // A blank before the dot decides between two readings: Foo .Bar passes the member .Bar to
        // Foo, while Foo.Bar is a path that ParseReference continues.
        ParseArguments(*call, true);
    } else if (StartsBareArguments(m_token) || AtNamedArgument(m_token, m_code) ||
               (m_token.kind == Tokens::Dot && m_token.blankBefore)) {
        ParseArguments(*call, false);
    }
    return call;
}

void CCompiler::ParseArguments(VBE::CNode& call, bool parenthesized)
{
    NestingGuard guard(*this);
    // Without parentheses the list also ends at the Else of a one-line If.
    const auto atListEnd = [&] {
        return m_token.IsPunctuation(u')') || AtStatementEnd() || (!parenthesized && m_token.kind == Tokens::Else);
    };
    for (;;) {
        if (atListEnd())
            break;
        // A comma met where an argument should start stands for an omitted one, which keeps the
        // positions right: f(1,,3) gets 1, an empty CArgument and 3.
        if (m_token.IsPunctuation(u',')) {
            call.AddChild(std::make_shared<CArgument>());
            NextToken();
            continue;
        }
        // Tested before ParseExpression, which would take a keyword used as a parameter name for
        // something else.
        if (AtNamedArgument(m_token, m_code)) {
            auto named = std::make_shared<CNamedArgument>(m_token.text);
            NextToken();
            NextToken();
            named->AddChild(RequireExpression());
            call.AddChild(std::move(named));
            if (atListEnd())
                break;
            Require(m_token.IsPunctuation(u','), Errors::ExpectedComma);
            NextToken();
            if (m_token.IsPunctuation(u')'))
                break;
            continue;
        }
        const std::u16string start = m_token.text;
        NodePtr argument = ParseExpression();
        if (argument && m_token.kind == Tokens::NamedAssign) {
            NextToken();
            auto named = std::make_shared<CNamedArgument>(start);
            named->AddChild(RequireExpression());
            argument = std::move(named);
        }
        // With a null argument nothing was read, so the comma check below refuses the token that
        // could not start one.
        if (argument)
            call.AddChild(std::move(argument));
        if (atListEnd())
            break;
        Require(m_token.IsPunctuation(u','), Errors::ExpectedComma);
        NextToken();
        // A comma right before the closing parenthesis adds no argument: f(1,) has one.
        if (m_token.IsPunctuation(u')'))
            break;
    }
    // A list without parentheses leaves the closing one alone, because it belongs to a group
    // further out: in (f a) ParsePrimary reads it.
    if (parenthesized && m_token.IsPunctuation(u')'))
        NextToken();
}

} // namespace VbCompiler
