// Statements inside procedures.

#include "vba/Compiler.h"
#include "vba/NestingGuard.h"

#include "foundation/CharCase.h"

namespace VbCompiler {

using namespace VBE::Nodes;

// Turns the statements of a procedure's body into nodes, added to their parent in source order.
// ParseBody loops over ParseStatement, which picks a parser by the current token; a compound
// statement reads its inside with ParseBlock and then checks that the token which stopped the
// block is its own closing word. The parsers below begin on their statement's first word and leave
// the first token after it current. What may follow a statement is checked by the loop around it,
// because inside a one-line If an Else may come next. A failed Require does not return, so no
// parser goes on after an error.
void CCompiler::ParseBody(CFunction& procedure)
{
    NextToken();
    for (;;) {
        switch (m_token.kind) {
        case Tokens::End:
        case Tokens::EndSub:
        case Tokens::EndFunction:
        case Tokens::EndProperty:
            // The closing word stays current, so the caller can see which one ended the body.
            return;
        case Tokens::Newline:
            NextToken();
            continue;
        case Tokens::Attribute:
            // An Attribute line among the body's own statements adds no node.
            SkipRestOfLine();
            continue;
        default:
            if (m_token.IsPunctuation(u':')) {
                NextToken();
                continue;
            }
            // At this level a token that starts no statement is an error, such as a Next or Wend
            // with no loop around it. ParseBlock takes the same answer as the normal end of a
            // block.
            Require(ParseStatement(procedure), Errors::UnsupportedStatement);
            RequireStatementEnd();
        }
    }
}

// Reads statements until one does not start, and leaves that token current. The block does not
// know its closing word: a Loop inside a For ends the block too, and then ParseFor reports that
// Next is missing.
void CCompiler::ParseBlock(VBE::CNode& block)
{
    for (;;) {
        // The end of the source is no error here; the caller's check for its closing word reports
        // it.
        if (m_token.kind == Tokens::End)
            return;
        if (m_token.IsEndOfStatement()) {
            NextToken();
            continue;
        }
        if (!ParseStatement(block))
            return;
        RequireStatementEnd();
    }
}

// Reads the statements of one branch of a one-line If, which are joined by colons. The line end is
// left unread, since it also ends the If as a whole and the enclosing block looks for it.
void CCompiler::ParseSingleLineBlock(VBE::CNode& block)
{
    for (;;) {
        if (m_token.kind == Tokens::Newline || m_token.kind == Tokens::End)
            return;
        if (m_token.IsPunctuation(u':')) {
            NextToken();
            continue;
        }
        // Else starts no statement, so it ends the branch, directly after a colon or after a
        // statement. In If a Then x = 1: y = 2 Else z = 3 the first branch gets two statements and
        // Else stays current for ParseIf.
        if (!ParseStatement(block) || !m_token.IsPunctuation(u':'))
            return;
    }
}

// Adds at least one node or fails when it returns true for the kinds parsed below; false means
// that the token starts no statement and was not consumed.
bool CCompiler::ParseStatement(VBE::CNode& parent)
{
    // Nested blocks come back through this method, so each block inside another costs a level of
    // the nesting limit.
    NestingGuard guard(*this);
    while (m_token.kind == Tokens::Public || m_token.kind == Tokens::Private)
        NextToken();
    switch (m_token.kind) {
    // These kinds may begin a statement as plain names or as the first word of a file statement,
    // so the decision between a call, an assignment, a label and a file operation is made one step
    // later.
    case Tokens::Dot: case Tokens::Attribute: case Tokens::Set: case Tokens::LineInput: case Tokens::Integer:
    case Tokens::Long: case Tokens::Double: case Tokens::String: case Tokens::Date: case Tokens::Range:
    case Tokens::Any: case Tokens::Identifier: case Tokens::Option: case Tokens::Alias: case Tokens::Call:
    case Tokens::Access: case Tokens::Shared: case Tokens::Read: case Tokens::Write: case Tokens::BracketedName:
        return ParseNameStatement(parent);
    case Tokens::Dim:
    case Tokens::Static:
        // ParseDim gets the keyword while it is still current; whether it was Static is worked out
        // before the call.
        ParseDim(parent, 1, m_token.kind == Tokens::Static);
        return true;
    case Tokens::Const:
        ParseConst(parent, 1);
        return true;
    case Tokens::ReDim:
        ParseReDim(parent);
        return true;
    case Tokens::If: parent.AddChild(ParseIf()); return true;
    case Tokens::Select: parent.AddChild(ParseSelect()); return true;
    case Tokens::While: parent.AddChild(ParseWhile()); return true;
    case Tokens::For: parent.AddChild(ParseFor()); return true;
    case Tokens::Do: parent.AddChild(ParseDo()); return true;
    case Tokens::With: parent.AddChild(ParseWith()); return true;
    case Tokens::Exit: parent.AddChild(ParseExit()); return true;
    case Tokens::On: parent.AddChild(ParseOnError()); return true;
    case Tokens::Error: {
        NextToken();
        auto node = std::make_shared<CError>();
        node->AddChild(RequireExpression());
        parent.AddChild(std::move(node));
        return true;
    }
    case Tokens::GoTo: parent.AddChild(ParseGoTo()); return true;
    case Tokens::Resume: parent.AddChild(ParseResume()); return true;
    case Tokens::Open: parent.AddChild(ParseOpen()); return true;
    default:
        // Words that close or divide blocks, such as End If, Else, Case, Next and Loop, come here,
        // and this answer is what ends a ParseBlock.
        return false;
    }
}

bool CCompiler::ParseNameStatement(VBE::CNode& parent)
{
    // Close, Input and Print have no token kind of their own and are known by their text. Only the
    // first word of the statement counts, so Debug.Print goes on to be read as a reference.
    const bool fileStatement = m_token.kind == Tokens::LineInput || m_token.kind == Tokens::Write ||
                               (m_token.kind == Tokens::Identifier &&
                                (m_token.Equals(u"close") || m_token.Equals(u"input") || m_token.Equals(u"print")));
    if (fileStatement) {
        parent.AddChild(ParseFileStatement());
        return true;
    }
    if (m_token.kind == Tokens::Identifier && m_token.suffix == 0 && m_token.Equals(u"name")) {
        // "Name old As new" renames a file: a call of the built-in that no
        // name in code can reach. "Name = x" and "Name.x" stay names.
        const std::vector<CLex>& tokens = m_code.Tokens();
        const std::size_t next = m_code.Cursor();
        // The next token is only looked at, not read. If the test fails, m_token still stands on
        // the word and the code below reads it as an ordinary name.
        if (next < tokens.size() && tokens[next].kind != Tokens::Equals && tokens[next].kind != Tokens::Dot &&
            !tokens[next].IsEndOfStatement() && !tokens[next].IsPunctuation(u'(')) {
            NextToken();
            auto call = std::make_shared<CCall>(RenameStatementName);
            call->AddChild(RequireExpression());
            Require(m_token.kind == Tokens::As, Errors::ExpectedStatementEnd);
            NextToken();
            call->AddChild(RequireExpression());
            // The call is wrapped in a path with one item, the same shape that ParseReference
            // gives to a call written in the source.
            auto path = std::make_shared<CObject>();
            path->AddChild(std::move(call));
            parent.AddChild(std::move(path));
            return true;
        }
    }
    // Remembered before the word is passed over, because CAssign must know whether the assignment
    // was written with Set.
    const bool isSet = m_token.kind == Tokens::Set;
    if (isSet || m_token.kind == Tokens::Call)
        NextToken();
    NodePtr reference = ParseReference();
    if (VBE::NodeAs<CLabel>(reference.get())) {
        parent.AddChild(std::move(reference));
        return true;
    }
    if (m_token.IsOperator(u'-') || m_token.IsOperator(u'+')) {
        // A sign right after a statement's last name starts that call's
        // arguments: "Out.Log -2" is no subtraction.
        auto* path = VBE::NodeAs<CObject>(reference.get());
        auto* last = path ? VBE::NodeAs<CCall>(path->Child(path->ChildCount() - 1)) : nullptr;
        // Only a last item with neither arguments nor parentheses can take the sign; after Log(1)
        // - 2 the sign stays unread and the check for the statement's end refuses it.
        if (last && !last->hasParentheses && last->ChildCount() == 0)
            ParseArguments(*last, false);
    }
    // Only the first equals sign assigns. In a = b = c the rest goes to RequireExpression, where
    // the second one compares, so a receives the result of b = c.
    if (m_token.kind != Tokens::Equals) {
        // A call; where the statement ends is checked by the enclosing
        // block, which also knows the Else of a one-line If.
        parent.AddChild(std::move(reference));
        return true;
    }
    NextToken();
    const bool isNew = m_token.kind == Tokens::New;
    if (isNew)
        NextToken();
    auto assign = std::make_shared<CAssign>(isSet);
    assign->AddChild(std::move(reference));
    // Nothing adds no second child: a CAssign with the target alone stands for assigning Nothing,
    // and one with two children carries the value or the CNew.
    if (m_token.kind == Tokens::Nothing) {
        NextToken();
    } else if (isNew) {
        auto creation = std::make_shared<CNew>();
        creation->AddChild(RequireExpression());
        assign->AddChild(std::move(creation));
    } else {
        assign->AddChild(RequireExpression());
    }
    parent.AddChild(std::move(assign));
    return true;
}

// The children are the condition, the block after Then and, if there is one, a third: the Else
// block or another CIf for an ElseIf. The method accepts either word at its start because it calls
// itself for ElseIf.
VBE::NodePtr CCompiler::ParseIf()
{
    Require(m_token.kind == Tokens::If || m_token.kind == Tokens::ElseIf, Errors::ExpectedIfOrElseIf);
    NextToken();
    auto node = std::make_shared<CIf>();
    node->AddChild(RequireExpression());
    Require(m_token.kind == Tokens::Then, Errors::ExpectedThen);
    NextToken();
    auto thenBlock = std::make_shared<VBE::CNode>();
    // What follows Then chooses the form: a statement end means a block closed by End If, anything
    // else means branches on the same line with no End If.
    if (m_token.IsEndOfStatement()) {
        ParseBlock(*thenBlock);
        node->AddChild(std::move(thenBlock));
        if (m_token.kind == Tokens::EndIf) {
            NextToken();
        } else if (m_token.kind == Tokens::ElseIf) {
            // A chain of ElseIf recurses without passing through ParseStatement, so its depth is
            // counted here.
            NestingGuard guard(*this);
            // The last link of the chain reads the one End If that closes them all; the outer
            // calls return without looking for another.
            node->AddChild(ParseIf());
        } else {
            // A block that stopped at something other than End If, ElseIf or Else is refused here,
            // which is also where a missing End If shows when no Else was written.
            Require(m_token.kind == Tokens::Else, Errors::ExpectedElse);
            NextToken();
            RequireStatementEnd();
            auto elseBlock = std::make_shared<VBE::CNode>();
            ParseBlock(*elseBlock);
            node->AddChild(std::move(elseBlock));
            Require(m_token.kind == Tokens::EndIf, Errors::ExpectedEndIf);
            NextToken();
        }
        return node;
    }
    ParseSingleLineBlock(*thenBlock);
    node->AddChild(std::move(thenBlock));
    // In If a Then If b Then x Else y the inner If has taken the Else by the time the outer one
    // looks, so Else belongs to the nearest If.
    if (m_token.kind == Tokens::Else) {
        NextToken();
        auto elseBlock = std::make_shared<VBE::CNode>();
        ParseSingleLineBlock(*elseBlock);
        node->AddChild(std::move(elseBlock));
    }
    return node;
}

namespace vba_statement_detail {
// Gives 0 for a token that compares nothing, so that ParseSelect can refuse it.
std::uint8_t CompareCodeOf(const CLex& token)
{
    if (token.kind == Tokens::Equals)
        return CompareEqual;
    if (token.kind == Tokens::Is)
        return CompareIs;
    if (token.kind == Tokens::Like)
        return CompareLike;
    if (token.kind != Tokens::Comparison)
        return 0;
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
} // namespace vba_statement_detail

// The first child is the tested value. Each Case then adds its condition and its block, except
// Case Else, which adds the block alone. Case 1, 2 followed by Case Else gives four children: the
// value, a CCase with 1 and 2, its block, and the last block.
VBE::NodePtr CCompiler::ParseSelect()
{
    Require(m_token.kind == Tokens::Select, Errors::ExpectedSelect);
    NextToken();
    Require(m_token.kind == Tokens::Case, Errors::ExpectedCase);
    NextToken();
    auto node = std::make_shared<CSelectCase>();
    node->AddChild(RequireExpression());
    RequireStatementEnd();
    // Blank lines before the first Case would otherwise end the loop below before it starts.
    SkipSeparators();
    while (m_token.kind == Tokens::Case) {
        NextToken();
        if (m_token.kind == Tokens::Else) {
            NextToken();
            RequireStatementEnd();
        } else if (m_token.kind == Tokens::Is) {
            NextToken();
            const std::uint8_t code = vba_statement_detail::CompareCodeOf(m_token);
            // Only the six ordering and equality comparisons may follow Case Is: Case Is > 5
            // becomes a CCaseIs with CompareGreater and the child 5.
            Require(code != 0 && code != CompareIs && code != CompareLike, Errors::UnsupportedStatement);
            NextToken();
            auto caseIs = std::make_shared<CCaseIs>(code);
            caseIs->AddChild(RequireExpression());
            node->AddChild(std::move(caseIs));
        } else {
            auto values = std::make_shared<CCase>();
            // Each value may be a range, since ParseExpression reads To: Case 1, 5 To 9 holds 1
            // and a CTo with 5 and 9.
            values->AddChild(RequireExpression());
            while (m_token.IsPunctuation(u',')) {
                NextToken();
                values->AddChild(RequireExpression());
            }
            node->AddChild(std::move(values));
        }
        auto block = std::make_shared<VBE::CNode>();
        ParseBlock(*block);
        node->AddChild(std::move(block));
        // ParseBlock stops at any word that starts no statement, so a stray Next or Loop inside a
        // Case is refused here.
        Require(m_token.kind == Tokens::Case || m_token.kind == Tokens::EndSelect, Errors::ExpectedEndSelectOrCase);
    }
    Require(m_token.kind == Tokens::EndSelect, Errors::ExpectedEndSelect);
    NextToken();
    return node;
}

// The condition is the first child and the block the second.
VBE::NodePtr CCompiler::ParseWhile()
{
    Require(m_token.kind == Tokens::While, Errors::ExpectedWhile);
    NextToken();
    auto node = std::make_shared<CWhile>();
    node->AddChild(RequireExpression());
    RequireStatementEnd();
    auto block = std::make_shared<VBE::CNode>();
    ParseBlock(*block);
    node->AddChild(std::move(block));
    Require(m_token.kind == Tokens::Wend, Errors::ExpectedWend);
    NextToken();
    return node;
}

// The block is the last child in both forms. For Each puts the variable and the collection before
// it; a counting loop puts the start, the end and, if written, the step, so it has three children
// without Step and four with it.
VBE::NodePtr CCompiler::ParseFor()
{
    Require(m_token.kind == Tokens::For, Errors::ExpectedFor);
    NextToken();
    NodePtr node;
    if (m_token.kind == Tokens::Each) {
        NextToken();
        auto forEach = std::make_shared<CForEach>();
        Require(m_token.IsNameLike(), Errors::ExpectedIdentifier);
        forEach->AddChild(ParseReference());
        Require(m_token.kind == Tokens::In, Errors::ExpectedIn);
        NextToken();
        forEach->AddChild(ParseObjectOrNew());
        node = std::move(forEach);
    } else {
        Require(m_token.IsNameLike(), Errors::ExpectedIdentifier);
        // The counter's name is stored in upper case, as ParseItem stores the names used in the
        // body.
        auto loop = std::make_shared<CFor>(Utils::ToUpper(m_token.text));
        NextToken();
        Require(m_token.kind == Tokens::Equals, Errors::ExpectedAssignment);
        NextToken();
        // The bounds are whole expressions short of "To".
        const auto bound = [this] {
            // ParseExpression would read 1 To 10 as a single range and leave no To for the check
            // below.
            NodePtr value = ParseBinary(1);
            Require(value != nullptr, Errors::ExpectedExpression);
            return value;
        };
        loop->AddChild(bound());
        Require(m_token.kind == Tokens::To, Errors::ExpectedTo);
        NextToken();
        loop->AddChild(bound());
        if (m_token.kind == Tokens::Step) {
            NextToken();
            loop->AddChild(bound());
        }
        node = std::move(loop);
    }
    RequireStatementEnd();
    auto block = std::make_shared<VBE::CNode>();
    ParseBlock(*block);
    node->AddChild(std::move(block));
    Require(m_token.kind == Tokens::Next, Errors::ExpectedNext);
    NextToken();
    // The name after Next is optional; it is passed over and not stored.
    if (m_token.kind == Tokens::Identifier)
        NextToken();
    return node;
}

// The condition, if there is one, is the first child and the block the last, wherever the test was
// written; testAtTop and until tell the forms apart. A plain Do with Loop has the block as its
// only child.
VBE::NodePtr CCompiler::ParseDo()
{
    Require(m_token.kind == Tokens::Do, Errors::ExpectedDo);
    NextToken();
    auto node = std::make_shared<CDoLoop>();
    if (m_token.kind == Tokens::While || m_token.kind == Tokens::Until) {
        node->testAtTop = true;
        node->until = m_token.kind == Tokens::Until;
        NextToken();
        node->AddChild(RequireExpression());
    }
    RequireStatementEnd();
    auto block = std::make_shared<VBE::CNode>();
    ParseBlock(*block);
    Require(m_token.kind == Tokens::Loop, Errors::ExpectedLoop);
    NextToken();
    // With a test already at the top, a While or Until after Loop is left unread, and the check
    // for the statement's end refuses it.
    if (!node->testAtTop && (m_token.kind == Tokens::While || m_token.kind == Tokens::Until)) {
        node->until = m_token.kind == Tokens::Until;
        NextToken();
        node->AddChild(RequireExpression());
    }
    // Added only now, because a condition after Loop is read later than the block but has to come
    // before it among the children.
    node->AddChild(std::move(block));
    return node;
}

// The object of a With or the collection of a For Each: a reference, or
// an instance New makes for the statement alone.
VBE::NodePtr CCompiler::ParseObjectOrNew()
{
    if (m_token.kind == Tokens::New)
        return ParseNew();
    Require(m_token.IsNameLike(), Errors::ExpectedIdentifier);
    return ParseReference();
}

VBE::NodePtr CCompiler::ParseWith()
{
    Require(m_token.kind == Tokens::With, Errors::ExpectedWith);
    NextToken();
    auto node = std::make_shared<CWith>();
    node->AddChild(ParseObjectOrNew());
    RequireStatementEnd();
    // The statements become children of the CWith itself, after the object as the first child;
    // there is no block node between them.
    ParseBlock(*node);
    Require(m_token.kind == Tokens::EndWith, Errors::ExpectedEndWith);
    NextToken();
    return node;
}

VBE::NodePtr CCompiler::ParseExit()
{
    NextToken();
    std::uint8_t kind = 0;
    switch (m_token.kind) {
    case Tokens::Do: kind = ExitDo; break;
    case Tokens::For: kind = ExitFor; break;
    case Tokens::Function: kind = ExitFunction; break;
    case Tokens::Property: kind = ExitProperty; break;
    case Tokens::Sub: kind = ExitSub; break;
    case Tokens::While: kind = ExitWhile; break;
    // Fail does not return, so a CExit is never made with kind still 0.
    default: Fail(Errors::ExpectedExitKind);
    }
    NextToken();
    return std::make_shared<CExit>(kind);
}

// The form is chosen by the token after Resume or GoTo: Next, the number 0 or a label name. Only
// the last form carries a text.
VBE::NodePtr CCompiler::ParseOnError()
{
    NextToken(); // "Error"
    NextToken();
    Require(m_token.kind == Tokens::Resume || m_token.kind == Tokens::GoTo, Errors::ExpectedResumeOrGoTo);
    NextToken();
    NodePtr node;
    if (m_token.kind == Tokens::Next)
        node = std::make_shared<COnError>(OnErrorResumeNext, u"");
    else if (m_token.kind == Tokens::Number && m_token.text == u"0" && !m_token.hex)
        node = std::make_shared<COnError>(OnErrorGoToZero, u"");
    else if (m_token.kind == Tokens::Identifier)
        node = std::make_shared<COnError>(OnErrorGoToLabel, m_token.text);
    else
        Fail(Errors::UnsupportedOnError);
    NextToken();
    return node;
}

VBE::NodePtr CCompiler::ParseGoTo()
{
    NextToken();
    Require(m_token.IsNameLike(), Errors::ExpectedIdentifier);
    auto node = std::make_shared<CGoTo>(m_token.text);
    NextToken();
    return node;
}

// With neither Next nor a label the node keeps an empty label and next false, which is the plain
// Resume; the token after it is left for the check of the statement's end.
VBE::NodePtr CCompiler::ParseResume()
{
    NextToken();
    std::u16string label;
    bool next = false;
    if (m_token.kind == Tokens::Next) {
        next = true;
        NextToken();
    } else if (m_token.kind == Tokens::Identifier) {
        label = m_token.text;
        NextToken();
    }
    auto node = std::make_shared<CResume>(std::move(label));
    node->next = next;
    return node;
}

// Adds one CReDim to the parent for each array in the list, so ReDim a(5), b(1 To 3) gives two
// nodes; this is why it takes the parent and returns nothing.
void CCompiler::ParseReDim(VBE::CNode& parent)
{
    do {
        // Passes over ReDim in the first round and over the comma in the later ones.
        NextToken();
        if (m_token.kind == Tokens::Preserve)
            NextToken();
        Require(m_token.IsNameLike(), Errors::ExpectedObject);
        NodePtr target = ParseReference();
        auto* object = VBE::NodeAs<CObject>(target.get());
        Require(object != nullptr, Errors::ExpectedObject);
        Require(object->ChildCount() > 0, Errors::EmptyObject);
        auto* last = VBE::NodeAs<CCall>(object->Child(object->ChildCount() - 1));
        // The bounds must belong to a named item: in a(1)(2) the last call has no name and is
        // refused.
        Require(last != nullptr && !last->name.empty(), Errors::ExpectedFunctionCall);
        auto node = std::make_shared<CReDim>();
        // A bound such as 5 does not give its own lower end, so the node takes the module's option
        // base along.
        node->optionBase = m_optionBase;
        // ParseReference has read the bounds as call arguments. They are moved out and the
        // parentheses cleared, so the target is the bare array: a(1 To 5, 3) becomes a CReDim with
        // the children a, 1 To 5 and 3.
        std::vector<NodePtr> bounds = last->TakeChildren();
        last->hasParentheses = false;
        node->AddChild(std::move(target));
        for (NodePtr& bound : bounds)
            node->AddChild(std::move(bound));
        ParseAsType(node->type);
        parent.AddChild(std::move(node));
    } while (m_token.IsPunctuation(u','));
}

namespace vba_statement_detail {
// Read = 1, Write = 2, both = 3; 0 when neither follows.
template <class Next>
std::uint8_t ReadWriteCode(const CLex& token, Next next)
{
    std::uint8_t code = 0;
    // The words may come in either order and are joined as bits, so Read Write and Write Read both
    // give 1 | 2 = 3. The first other word ends the loop and stays current.
    for (const CLex* current = &token; current->kind == Tokens::Read || current->kind == Tokens::Write;
         current = &next())
        code |= current->kind == Tokens::Read ? 1 : 2;
    return code;
}
} // namespace vba_statement_detail

// Reads the clauses in one fixed order: For, Access, Shared or Lock, As, Len. The parts are kept
// in fields of the node, not as children.
VBE::NodePtr CCompiler::ParseOpen()
{
    NextToken();
    auto node = std::make_shared<COpen>();
    node->path = RequireExpression();
    Require(m_token.kind == Tokens::For, Errors::ExpectedOpenFor);
    NextToken();
    // The mode has no keywords of its own: a word such as Output is read as an expression and
    // arrives as a named constant's value or as a reference.
    node->mode = RequireExpression();
    const auto next = [this]() -> const CLex& { return NextToken(); };
    if (m_token.kind == Tokens::Access) {
        NextToken();
        node->access = vba_statement_detail::ReadWriteCode(m_token, next);
    }
    if (m_token.kind == Tokens::Shared) {
        NextToken();
    } else if (m_token.kind == Tokens::Lock) {
        NextToken();
        // Lock must say what it locks, while Access with neither word simply leaves the code 0.
        Require(m_token.kind == Tokens::Read || m_token.kind == Tokens::Write, Errors::ExpectedOpenReadWrite);
        node->lock = vba_statement_detail::ReadWriteCode(m_token, next);
    }
    Require(m_token.kind == Tokens::As, Errors::ExpectedOpenAs);
    NextToken();
    Require(!AtStatementEnd(), Errors::ExpectedStatementEnd);
    // The file descriptor is the text of one token, not an expression, so in As n + 1 only n is
    // taken and the check for the statement's end refuses the rest.
    node->SetFileDescriptor(m_token.text);
    NextToken();
    if (m_token.kind == Tokens::Identifier && m_token.Equals(u"len")) {
        NextToken();
        Require(m_token.kind == Tokens::Equals, Errors::ExpectedOpenLenEquals);
        NextToken();
        node->recordLength = RequireExpression();
    }
    return node;
}

// Relies on ParseNameStatement having recognised the first word: whatever is not Close, Line
// Input, Write or Input is taken for Print without a further test.
VBE::NodePtr CCompiler::ParseFileStatement()
{
    if (m_token.Equals(u"close")) {
        NextToken();
        auto node = std::make_shared<CClose>();
        // Close needs exactly one file descriptor; a bare Close is refused.
        Require(!AtStatementEnd(), Errors::ExpectedStatementEnd);
        node->SetFileDescriptor(m_token.text);
        NextToken();
        return node;
    }
    // The four remaining statements share the base CFileOperand and one form, a descriptor, a
    // comma and a single expression, so one piece of code below fills them all in.
    std::shared_ptr<CFileOperand> node;
    if (m_token.kind == Tokens::LineInput)
        node = std::make_shared<CLine>();
    else if (m_token.kind == Tokens::Write)
        node = std::make_shared<CWrite>();
    else if (m_token.Equals(u"input"))
        node = std::make_shared<CInput>();
    else
        node = std::make_shared<CPrint>();
    NextToken();
    Require(!AtStatementEnd(), Errors::ExpectedStatementEnd);
    node->SetFileDescriptor(m_token.text);
    NextToken();
    Require(m_token.IsPunctuation(u','), Errors::ExpectedListComma);
    NextToken();
    node->operand = RequireExpression();
    return node;
}

} // namespace VbCompiler
