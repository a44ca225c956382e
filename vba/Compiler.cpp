/*
 * Turns the source text of a VBA module into a tree of declarations under the module's root node
 * and collects the errors met on the way. Control runs from CompileModule through Compile to
 * ModuleLoop, which reads one module item at a time and has ParseModuleItem choose the parser by
 * keyword. The parsers share the current token, m_token, and move it forward as they read.
 * NextToken acts on conditional-compilation directives before a parser sees them, while
 * ReadRawToken delivers them as they stand. Errors are thrown as CException and caught in
 * ModuleLoop, which records them and carries on further down, so one run can report several.
 */
#include "vba/Compiler.h"
#include "vba/Engine.h"

#include "vba/NestingGuard.h"

#include "foundation/CharCase.h"
#include "model/Book.h"

#include <charconv>
#include <string>

namespace VbCompiler {

std::vector<CException> CompileModule(std::u16string_view source, VBE::CModuleImpl& module, Spreadsheet::Book* book,
                                      const CConditionEvaluator& evaluator)
{
    // The book may be null; the steps that need it, here and in Report, are then left out.
    if (book)
        VBE::ForgetConstantCircles(book->GetProject());
    if (source.empty())
        return {};
    CCompiler compiler(module, book, evaluator);
    return compiler.Compile(source);
}

CCompiler::CCompiler(VBE::CModuleImpl& module, Spreadsheet::Book* book, const CConditionEvaluator& evaluator)
    : m_module(module), m_book(book), m_evaluator(evaluator)
{
}

CCompiler::~CCompiler() = default;

std::vector<CException> CCompiler::Compile(std::u16string_view source)
{
    // A new compilation replaces what an earlier one left in the module.
    m_module.ResetRoot();
    m_code.SetText(source);
    m_code.Tokenize();
    if (!m_code.Tokens().empty())
        ModuleLoop();
    // Runs after the whole module is read, because a Type may name another that is declared
    // further down.
    RefuseTypesHoldingThemselves();
    // The list is moved out, so the compiler object is good for one compilation.
    return std::move(m_errors);
}

// ---- Tokens and errors ----

const CLex& CCompiler::ReadRawToken()
{
    // The tokens of a finished line are dropped only when the next token is read, not at the
    // newline itself. An error found at the newline can thus still show its whole line.
    if (m_newLinePending) {
        m_lineTokens.clear();
        m_newLinePending = false;
    }
    if (!m_code.ReadToken(m_token)) {
        // Past the last token a blank one stands in, carrying the last line's number so that an
        // error at the end of the source still names a place.
        m_token = CLex();
        m_token.line = m_code.LastLine();
        m_lineTokens.clear();
        return m_token;
    }
    // The length refusal is thrown before the token is added to m_lineTokens, so the reported line
    // lacks that token.
    if (m_token.kind == Tokens::Newline)
        m_newLinePending = true;
    else if (m_code.TakeOverlong(m_token.line))
        Fail(Errors::UnsupportedStatement);
    m_lineTokens.push_back(m_token);
    return m_token;
}

const CLex& CCompiler::NextToken()
{
    ReadRawToken();
    // A handled directive leaves m_token on a later token, which may be a directive too, as with
    // two #If lines in a row. The loop goes on until an ordinary token is current.
    while (HandleDirective()) {
    }
    return m_token;
}

// Throws with the module's name and the current token's line, so a parser must call it before it
// moves past the token at fault. The message stays empty; Report finds the text by number.
void CCompiler::Fail(std::int32_t number) const
{
    CException error(number);
    error.module = m_module.ModuleName();
    error.line = m_token.line;
    throw error;
}

void CCompiler::RequireStatementEnd(std::int32_t number) const { Require(AtStatementEnd(), number); }

void CCompiler::SkipSeparators()
{
    while (m_token.IsEndOfStatement())
        NextToken();
}

// Stops on the newline without taking it, so the caller's next SkipSeparators passes it.
void CCompiler::SkipRestOfLine()
{
    while (m_token.kind != Tokens::Newline && m_token.kind != Tokens::End)
        NextToken();
}

void CCompiler::Report(CException& error)
{
    std::u16string line = ErrorText(error.number);
    line += u" : ";
    // Only the tokens read so far are shown, up to the one at fault. "Const X 5" gives "Expected
    // assignment : " and then Const, X and 5, each followed by a space.
    for (const CLex& token : m_lineTokens) {
        line += token.text;
        line += u' ';
    }
    if (m_book)
        m_book->GetConsole().WriteLine(line);
    m_errors.push_back(error);
}

// ---- Conditional compilation ----

bool CCompiler::HandleDirective()
{
    // True means a directive was dealt with and m_token has moved on; false leaves an ordinary
    // token untouched for the parser. m_conditionalDepth counts the taken branches still open.
    switch (m_token.kind) {
    case Tokens::HashIf: {
        // ReadCondition calls NextToken, which can come back to this method, so the nesting is
        // guarded here.
        NestingGuard guard(*this);
        if (ReadCondition()) {
            ++m_conditionalDepth;
            ReadRawToken();
        } else {
            SkipInactiveBranch();
        }
        return true;
    }
    case Tokens::HashEndIf:
        // The test keeps the count from going below zero at an #End If that closes no taken
        // branch.
        if (m_conditionalDepth > 0)
            --m_conditionalDepth;
        ConsumeDirectiveLine();
        return true;
    case Tokens::HashElse:
    case Tokens::HashElseIf:
        // The end of a taken branch: the rest up to "#End If" is left out.
        if (m_conditionalDepth > 0)
            --m_conditionalDepth;
        // SkipToEndIf takes the matching #End If itself, so that line never reaches the case
        // above; the count is therefore lowered here.
        SkipToEndIf();
        return true;
    case Tokens::HashConst:
        ParseConditionalConst();
        return true;
    default:
        return false;
    }
}

// Reads from the #If or #ElseIf token through Then and stops at the end of that statement. The
// caller must take one more token to enter the branch. The evaluator sees only the #Const values
// gathered so far, so a constant counts for the conditions below it.
bool CCompiler::ReadCondition()
{
    NextToken();
    const NodePtr condition = ParseExpression();
    Require(condition != nullptr, Errors::ExpectedCondition);
    Require(m_token.kind == Tokens::Then, Errors::ExpectedThen);
    ReadRawToken();
    RequireStatementEnd();
    return m_evaluator.Evaluate(*condition, m_conditionalConstants, m_book);
}

// Called after a false #If. Goes on until a branch of the same block is to be compiled or its #End
// If is passed, and leaves m_token on the first token after that directive.
void CCompiler::SkipInactiveBranch()
{
    // Counts the #If blocks opened inside the skipped text. After a false outer #If, an inner #If
    // raises it to 1, so the inner #Else is ignored; the inner #End If brings it back to 0, and
    // the next #Else belongs to the outer block.
    int level = 0;
    for (;;) {
        ReadRawToken();
        switch (m_token.kind) {
        case Tokens::End:
            return;
        case Tokens::HashIf:
            ++level;
            break;
        case Tokens::HashEndIf:
            if (level == 0) {
                ConsumeDirectiveLine();
                return;
            }
            --level;
            break;
        case Tokens::HashElseIf:
            // The level is tested first, so conditions of nested blocks are neither parsed nor
            // evaluated.
            if (level == 0 && ReadCondition()) {
                ++m_conditionalDepth;
                ReadRawToken();
                return;
            }
            break;
        case Tokens::HashElse:
            if (level == 0) {
                ++m_conditionalDepth;
                ReadRawToken();
                // Here m_token was still on #Else, so the newline behind it has to be passed as
                // well; ReadCondition has already stopped at that point for #ElseIf.
                if (m_token.kind == Tokens::Newline)
                    ReadRawToken();
                return;
            }
            break;
        default:
            break;
        }
    }
}

// Leaves out the remaining branches once one was compiled. Unlike SkipInactiveBranch it evaluates
// no condition, since no further branch of the block can be taken.
void CCompiler::SkipToEndIf()
{
    int level = 0;
    for (;;) {
        ReadRawToken();
        switch (m_token.kind) {
        case Tokens::End:
            // Fail throws, so control does not run on into the next case.
            Fail(Errors::ExpectedHashEndIf);
        case Tokens::HashIf:
            ++level;
            break;
        case Tokens::HashEndIf:
            if (level == 0) {
                ConsumeDirectiveLine();
                return;
            }
            --level;
            break;
        default:
            break;
        }
    }
}

// Takes the newline too and leaves the next line's first token current. It reads raw tokens, so a
// directive found there is left to the caller.
void CCompiler::ConsumeDirectiveLine()
{
    while (m_token.kind != Tokens::Newline && m_token.kind != Tokens::End)
        ReadRawToken();
    if (m_token.kind == Tokens::Newline)
        ReadRawToken();
}

void CCompiler::ParseConditionalConst()
{
    NestingGuard guard(*this);
    NextToken();
    Require(m_token.IsNameLike(), Errors::ExpectedIdentifier);
    auto constant = std::make_shared<ConditionalConstant>();
    // The name keeps the token's own spelling, whereas declared variables and procedures are
    // stored in upper case.
    constant->name = m_token.text;
    NextToken();
    Require(m_token.kind == Tokens::Equals, Errors::ExpectedEqualsSign);
    NextToken();
    const NodePtr value = ParseExpression();
    Require(value != nullptr, Errors::ExpectedCondition);
    RequireStatementEnd();
    // Only a literal or a named constant gives a value.
    if (VBE::NodeAs<VBE::Nodes::CValue>(value.get()))
        constant->value = value->Value();
    m_conditionalConstants.push_back(std::move(constant));
    if (m_token.kind == Tokens::Newline)
        ReadRawToken();
}

// ---- Module level ----

void CCompiler::ModuleLoop()
{
    // Set before the first read, which is inside the try block so that an error in the very first
    // token or directive is reported like the others and the read is not repeated.
    bool started = false;
    for (;;) {
        try {
            if (!started) {
                started = true;
                NextToken();
            }
            SkipSeparators();
            if (m_token.kind == Tokens::End)
                return;
            std::int32_t visibility = 0;
            ParseModuleItem(visibility);
        } catch (CException& error) {
            Report(error);
            // An error inside a procedure gives up the whole procedure. The current token is
            // tested before another is read, so an error raised at End Sub itself does not run on
            // into the next procedure.
            if (!m_atModuleLevel) {
                while (m_token.kind != Tokens::End && m_token.kind != Tokens::EndSub &&
                       m_token.kind != Tokens::EndFunction && m_token.kind != Tokens::EndProperty)
                    ReadRawToken();
                m_atModuleLevel = true;
                // The unfinished procedure was freed when the exception left ParseProcedure, so
                // the plain pointer to it must be cleared.
                m_currentProcedure = nullptr;
            } else {
                // The rest of a refused line is left out rather than read as
                // a new declaration.
                while (m_token.kind != Tokens::Newline && m_token.kind != Tokens::End)
                    ReadRawToken();
            }
            if (m_token.kind == Tokens::End)
                return;
        }
    }
}

// Modifiers only set the visibility (0 public, 1 private, 2 friend) and loop on to the next token.
// "Private Const A = 1" thus reaches ParseConst with 1, while a Const without a modifier keeps the
// 0 set by ModuleLoop.
void CCompiler::ParseModuleItem(std::int32_t& visibility)
{
    VBE::CNode& root = m_module.Root();
    for (;;) {
        switch (m_token.kind) {
        case Tokens::Public:
            visibility = 0;
            NextToken();
            continue;
        case Tokens::Private:
            visibility = 1;
            NextToken();
            continue;
        case Tokens::Friend:
            visibility = 2;
            NextToken();
            continue;
        case Tokens::Static: {
            // "Static Sub" declares a procedure, not a variable.
            const auto& tokens = m_code.Tokens();
            // Looks one token ahead without taking it; the bounds test covers a Static that is the
            // last token of the source.
            const std::size_t next = m_code.Cursor();
            if (next < tokens.size() && (tokens[next].kind == Tokens::Sub || tokens[next].kind == Tokens::Function ||
                                         tokens[next].kind == Tokens::Property)) {
                ParseProcedure(visibility);
                return;
            }
            ParseDim(root, 1);
            return;
        }
        case Tokens::Dim:
        case Tokens::Global:
            ParseDim(root, 1);
            return;
        case Tokens::WithEvents:
        case Tokens::Identifier:
            ParseDim(root, visibility);
            return;
        case Tokens::ReDim:
            ParseReDim(root);
            return;
        case Tokens::Const:
            ParseConst(root, visibility);
            return;
        case Tokens::Enum:
            ParseEnum(visibility);
            return;
        case Tokens::Type:
            ParseType();
            return;
        case Tokens::Declare:
            ParseDeclare();
            return;
        case Tokens::Sub:
        case Tokens::Function:
        case Tokens::Property:
            ParseProcedure(visibility);
            return;
        case Tokens::Option:
            ParseOption();
            return;
        default:
            // A line that starts with anything else is left out without an error. The End Sub at
            // which recovery stopped after a failed procedure is passed this way.
            SkipRestOfLine();
            return;
        }
    }
}

// ---- Declarations ----

void CCompiler::ParseDim(VBE::CNode& parent, std::int32_t visibility, bool isStatic)
{
    // The caller may stand on the keyword, as for "Dim X", or already on the name, as for "Public
    // X".
    if (!m_token.IsNameLike() && m_token.kind != Tokens::WithEvents)
        NextToken();
    for (;;) {
        if (m_token.kind == Tokens::WithEvents)
            NextToken();
        Require(m_token.IsNameLike(), Errors::ExpectedIdentifier);
        std::u16string name = Utils::ToUpper(m_token.text);
        NextToken();
        // The bounds wait in a temporary node, because which class of node to make is known only
        // after the As clause.
        VBE::CNode bounds;
        VBE::TypeDescriptor type;
        if (m_token.IsPunctuation(u'(')) {
            ParseBounds(bounds);
            type.isArray = true;
        }
        // Each name has its own type: in "Dim A, B As Long" A keeps an empty type name and B gets
        // LONG.
        ParseAsType(type);
        VBE::NodePtr node;
        if (type.isNew)
            node = std::make_shared<VBE::Nodes::CDimAsNew>(std::move(name), visibility, std::move(type));
        else
            node = std::make_shared<VBE::Nodes::CDim>(std::move(name), false, visibility, std::move(type));
        static_cast<VBE::Nodes::CDim&>(*node).isStatic = isStatic;
        for (NodePtr& bound : bounds.TakeChildren())
            node->AddChild(std::move(bound));
        parent.AddChild(std::move(node));
        if (!m_token.IsPunctuation(u','))
            break;
        NextToken();
    }
    RequireStatementEnd();
}

// Entered on "(" and left after ")". Empty parentheses add no child.
void CCompiler::ParseBounds(VBE::CNode& node)
{
    NextToken();
    std::size_t count = 0;
    while (!m_token.IsPunctuation(u')')) {
        if (NodePtr bound = ParseExpression()) {
            // At most two bounds are accepted: A(2, 3) passes, while A(2, 3, 4) is refused at the
            // third.
            Require(++count <= 2, Errors::UnsupportedDimension);
            node.AddChild(std::move(bound));
        }
        if (m_token.IsPunctuation(u')'))
            break;
        Require(m_token.IsPunctuation(u','), Errors::ExpectedCloseParenOrComma);
        NextToken();
    }
    NextToken();
}

// Without As the descriptor is left as it was, so callers need not test for the clause. isArray is
// only ever set here, never cleared, which keeps the mark made for parentheses after the name.
void CCompiler::ParseAsType(VBE::TypeDescriptor& type)
{
    if (m_token.kind != Tokens::As)
        return;
    NextToken();
    if (m_token.kind == Tokens::New) {
        type.isNew = true;
        NextToken();
    }
    if (AtStatementEnd())
        return;
    std::u16string name = m_token.text;
    NextToken();
    // Joins a qualified name into one: "Lib1.Thing" is stored as LIB1.THING.
    while (m_token.kind == Tokens::Dot) {
        NextToken();
        if (AtStatementEnd())
            break;
        name += u'.';
        name += m_token.text;
        NextToken();
    }
    type.typeName = Utils::ToUpper(name);
    if (m_token.IsPunctuation(u'(')) {
        NextToken();
        Require(m_token.IsPunctuation(u')'), Errors::ExpectedCloseParen);
        NextToken();
        type.isArray = true;
    }
}

void CCompiler::ParseConst(VBE::CNode& parent, std::int32_t visibility)
{
    NextToken();
    for (;;) {
        Require(m_token.IsNameLike(), Errors::ExpectedIdentifier);
        std::u16string name = Utils::ToUpper(m_token.text);
        NextToken();
        if (m_token.kind == Tokens::As) {
            NextToken();
            if (!AtStatementEnd())
                NextToken();
        }
        Require(m_token.kind == Tokens::Equals, Errors::ExpectedAssignment);
        NextToken();
        // The flag true sets a constant apart from the variables ParseDim makes with the same
        // class. Its only child is the value's expression.
        auto node = std::make_shared<VBE::Nodes::CDim>(std::move(name), true, visibility, VBE::TypeDescriptor{});
        node->AddChild(RequireExpression());
        parent.AddChild(std::move(node));
        if (!m_token.IsPunctuation(u',')) {
            Require(AtStatementEnd(), Errors::ExpectedComma);
            return;
        }
        NextToken();
    }
}

void CCompiler::ParseType()
{
    NextToken();
    Require(m_token.IsNameLike(), Errors::ExpectedIdentifier);
    auto type = std::make_shared<VBE::Nodes::CType>(m_token.text);
    // Kept from the name's token, since m_token is far below by the time the Types are checked.
    const std::uint32_t line = m_token.line;
    NextToken();
    RequireStatementEnd();
    for (;;) {
        SkipSeparators();
        if (m_token.kind == Tokens::EndType) {
            NextToken();
            break;
        }
        Require(m_token.IsNameLike(), Errors::ExpectedIdentifier);
        std::u16string name = Utils::ToUpper(m_token.text);
        NextToken();
        VBE::CNode bounds;
        const bool isArray = m_token.IsPunctuation(u'(');
        if (isArray)
            ParseBounds(bounds);
        VBE::TypeDescriptor elementType;
        ParseAsType(elementType);
        // The element takes just the type's name from the descriptor; whether it is an array comes
        // from the parentheses after its own name.
        auto element = std::make_shared<VBE::Nodes::CTypeElement>(std::move(name), elementType.typeName);
        element->isArray = isArray;
        for (NodePtr& bound : bounds.TakeChildren())
            element->AddChild(std::move(bound));
        type->AddChild(std::move(element));
        RequireStatementEnd();
    }
    // Must come before the move below, which empties the local pointer. The stored address stays
    // good because the root then holds the node.
    m_typeLines.emplace_back(type.get(), line);
    m_module.Root().AddChild(std::move(type));
}

void CCompiler::ParseEnum(std::int32_t visibility)
{
    NextToken();
    Require(m_token.IsNameLike(), Errors::ExpectedIdentifier);
    auto enumeration = std::make_shared<VBE::Nodes::CEnum>(visibility, Utils::ToUpper(m_token.text));
    NextToken();
    RequireStatementEnd();
    for (;;) {
        SkipSeparators();
        if (m_token.kind == Tokens::EndEnum) {
            NextToken();
            break;
        }
        Require(m_token.IsNameLike(), Errors::ExpectedIdentifier);
        auto field = std::make_shared<VBE::Nodes::CEnumField>(Utils::ToUpper(m_token.text));
        NextToken();
        Require(m_token.kind == Tokens::Equals, Errors::ExpectedAssignment);
        NextToken();
        field->AddChild(RequireExpression());
        enumeration->AddChild(std::move(field));
        RequireStatementEnd();
    }
    // Attached only after End Enum is read, so a refused enum leaves no half-filled node in the
    // module.
    m_module.Root().AddChild(std::move(enumeration));
}

namespace vba_compiler_detail {
// A token's text without the quotes around a string literal.
std::u16string Unquoted(const CLex& token)
{
    std::u16string text = token.text;
    // Only the outer quotes go; other tokens pass unchanged. The second emptiness test is for a
    // lone quote, which leaves nothing after the first erase.
    if (token.kind == Tokens::StringLiteral && !text.empty() && text.front() == u'"') {
        text.erase(0, 1);
        if (!text.empty() && text.back() == u'"')
            text.pop_back();
    }
    return text;
}
} // namespace vba_compiler_detail

void CCompiler::ParseDeclare()
{
    NextToken();
    if (m_token.kind == Tokens::PtrSafe)
        NextToken();
    Require(m_token.kind == Tokens::Sub || m_token.kind == Tokens::Function, Errors::ExpectedFunctionOrSub);
    // Noted before the next read overwrites m_token; it later decides whether a result type is
    // looked for.
    const bool isSub = m_token.kind == Tokens::Sub;
    NextToken();
    Require(m_token.IsNameLike(), Errors::ExpectedIdentifier);
    auto node = std::make_shared<VBE::Nodes::CImportedFunction>(Utils::ToUpper(m_token.text), isSub);
    // The imported name is kept twice: "GetTickCount" gives the name GETTICKCOUNT and this
    // spelling as written.
    node->writtenName = m_token.text;
    NextToken();
    Require(m_token.kind == Tokens::Lib, Errors::ExpectedLib);
    NextToken();
    Require(m_token.kind == Tokens::StringLiteral, Errors::ExpectedString);
    node->library = vba_compiler_detail::Unquoted(m_token);
    NextToken();
    if (m_token.kind == Tokens::Alias) {
        NextToken();
        node->alias = vba_compiler_detail::Unquoted(m_token);
        NextToken();
    }
    ParseParameters(*node);
    if (!isSub)
        ParseAsType(node->resultType);
    m_module.Root().AddChild(std::move(node));
}

void CCompiler::ParseProcedure(std::int32_t visibility)
{
    // Cleared before the header is read, so an error in the name or the parameters also makes
    // ModuleLoop skip the whole procedure.
    m_atModuleLevel = false;
    while (m_token.kind == Tokens::Static || m_token.kind == Tokens::Public || m_token.kind == Tokens::Private ||
           m_token.kind == Tokens::Friend)
        NextToken();
    const std::int32_t kind = m_token.kind;
    // Stays 0 for a plain Sub or Function, which selects the default case below.
    std::int32_t propertyKind = 0;
    if (kind == Tokens::Property) {
        NextToken();
        propertyKind = m_token.kind;
        Require(propertyKind == Tokens::Get || propertyKind == Tokens::Let || propertyKind == Tokens::Set,
                Errors::UnsupportedStatement);
    }
    NextToken();
    Require(m_token.IsNameLike(), Errors::ExpectedIdentifier);
    std::u16string name = Utils::ToUpper(m_token.text);
    std::shared_ptr<VBE::Nodes::CFunction> procedure;
    // The flag marks a procedure without a result: Let and Set pass true like a Sub, Get passes
    // false like a Function.
    switch (propertyKind) {
    case Tokens::Get: procedure = std::make_shared<VBE::Nodes::CPropertyGet>(std::move(name), false); break;
    case Tokens::Let: procedure = std::make_shared<VBE::Nodes::CPropertyLet>(std::move(name), true); break;
    case Tokens::Set: procedure = std::make_shared<VBE::Nodes::CPropertySet>(std::move(name), true); break;
    default: procedure = std::make_shared<VBE::Nodes::CRegularFunction>(std::move(name), kind == Tokens::Sub); break;
    }
    NextToken();
    ParseParameters(*procedure);
    if (kind == Tokens::Function || propertyKind == Tokens::Get)
        ParseAsType(procedure->resultType);
    RequireStatementEnd();
    // A plain pointer, good only while the local shared pointer holds the procedure; it is cleared
    // again below.
    m_currentProcedure = procedure.get();
    ParseBody(*procedure);
    if (kind == Tokens::Property)
        Require(m_token.kind == Tokens::EndProperty, Errors::ExpectedEndProperty);
    else if (kind == Tokens::Function)
        Require(m_token.kind == Tokens::EndFunction, Errors::ExpectedEndFunction);
    else
        Require(m_token.kind == Tokens::EndSub, Errors::ExpectedEndSub);
    NextToken();
    // Blank lines and surplus end lines after the procedure are passed here.
    while (m_token.kind == Tokens::Newline || m_token.kind == Tokens::EndSub ||
           m_token.kind == Tokens::EndFunction || m_token.kind == Tokens::EndProperty)
        NextToken();
    m_atModuleLevel = true;
    m_currentProcedure = nullptr;
    procedure->visibility = visibility;
    // Added last, so only a procedure read through to its proper end line gets into the tree.
    m_module.Root().AddChild(std::move(procedure));
}

void CCompiler::ParseParameters(VBE::Nodes::CFunction& procedure)
{
    NextToken(); // the "(" after the name
    while (!m_token.IsPunctuation(u')')) {
        auto parameter = std::make_shared<VBE::Nodes::CArgument>();
        if (m_token.kind == Tokens::Optional) {
            parameter->isOptional = true;
            NextToken();
        }
        if (m_token.kind == Tokens::ByVal || m_token.kind == Tokens::ByRef) {
            parameter->byVal = m_token.kind == Tokens::ByVal;
            NextToken();
        }
        if (m_token.kind == Tokens::ParamArray)
            NextToken();
        Require(m_token.IsNameLike(), Errors::ExpectedIdentifier);
        parameter->name = Utils::ToUpper(m_token.text);
        // Taken now, because the next read replaces m_token.
        const char16_t suffix = m_token.suffix;
        NextToken();
        if (m_token.IsPunctuation(u'(')) {
            NextToken();
            Require(m_token.IsPunctuation(u')'), Errors::ExpectedCloseParen);
            NextToken();
            parameter->type.isArray = true;
        }
        ParseAsType(parameter->type);
        // The suffix counts only when no As clause named a type: "s$" becomes a string and "n&" a
        // long, and other suffixes leave the type name empty.
        if (parameter->type.typeName.empty() && suffix == u'$')
            parameter->type.typeName = u"string";
        else if (parameter->type.typeName.empty() && suffix == u'&')
            parameter->type.typeName = u"long";
        // A default value is read for Optional parameters alone; after others the "=" fails the
        // separator test below.
        if (parameter->isOptional && m_token.kind == Tokens::Equals) {
            NextToken();
            parameter->AddChild(RequireExpression());
        }
        procedure.parameters.push_back(std::move(parameter));
        Require(m_token.IsPunctuation(u')') || m_token.IsPunctuation(u','), Errors::ExpectedCloseParenOrComma);
        if (m_token.IsPunctuation(u','))
            NextToken();
    }
    NextToken();
}

void CCompiler::ParseOption()
{
    NextToken();
    if (m_token.kind == Tokens::Explicit) {
        m_module.optionExplicit = true;
        NextToken();
    } else if (m_token.kind == Tokens::Private) {
        NextToken();
        Require(m_token.Equals(u"module"), Errors::InvalidOption);
        NextToken();
    } else if (m_token.Equals(u"base")) {
        NextToken();
        Require(m_token.kind == Tokens::Number && !m_token.hex, Errors::InvalidOptionBase);
        // std::from_chars reads only char, so the digits are copied out of the UTF-16 text first.
        // For "Option Base 1" both the compiler and the module then hold 1.
        std::string digits(m_token.text.begin(), m_token.text.end());
        std::int32_t base = 0;
        std::from_chars(digits.data(), digits.data() + digits.size(), base);
        m_optionBase = base;
        m_module.optionBase = base;
        NextToken();
    } else {
        Fail(Errors::InvalidOption);
    }
    RequireStatementEnd(Errors::ExpectedEndOfFile);
}

} // namespace VbCompiler
