#pragma once
// The VBA compiler: one module's source text into the executable tree of its
// module. Syntax errors are written to the book's console, one line each,
// and leave out only the procedure they occur in.

#include "vba/CompileError.h"
#include "vba/ConditionEvaluator.h"
#include "vba/Lexer.h"
#include "vba/ModuleImpl.h"

#include <string_view>
#include <utility>
#include <vector>

namespace Spreadsheet {
class Book;
}

namespace VbCompiler {

// Compiles the source into the module's root (nothing for an empty text).
// Each compile error is written to the book's console and returned, in order,
// with its place; internal failures (CAssertException) leave the entry. A
// null book writes nowhere.
std::vector<CException> CompileModule(std::u16string_view source, VBE::CModuleImpl& module, Spreadsheet::Book* book,
                                      const CConditionEvaluator& evaluator = DefaultConditionEvaluator());

// Nesting of parentheses, operators, unary signs and blocks beyond this many
// levels is refused: far above real code (a thousand nested parentheses
// inside a few blocks still compile), and low enough that compiling stays
// well within the stack; running code checks the stack it uses itself.
inline constexpr unsigned MaxNesting = 1200;

// The built-in a "Name old As new" statement calls; no identifier can
// spell it.
inline constexpr const char16_t* RenameStatementName = u"NAME AS";

class CCompiler {
public:
    CCompiler(VBE::CModuleImpl& module, Spreadsheet::Book* book, const CConditionEvaluator& evaluator);
    virtual ~CCompiler();
    CCompiler(const CCompiler&) = delete;
    CCompiler& operator=(const CCompiler&) = delete;

    std::vector<CException> Compile(std::u16string_view source);

private:
    using NodePtr = VBE::NodePtr;
    class NestingGuard;

    // Tokens and errors.
    const CLex& NextToken();
    const CLex& ReadRawToken();
    [[noreturn]] void Fail(std::int32_t number) const;
    void Require(bool condition, std::int32_t number) const
    {
        if (!condition)
            Fail(number);
    }
    void RequireStatementEnd(std::int32_t number = Errors::ExpectedStatementEnd) const;
    bool AtStatementEnd() const { return m_token.IsEndOfStatement() || m_token.kind == Tokens::End; }
    void SkipSeparators();
    void SkipRestOfLine();
    void Report(CException& error);

    // Conditional compilation.
    bool HandleDirective();
    bool ReadCondition();
    void SkipInactiveBranch();
    void SkipToEndIf();
    void ConsumeDirectiveLine();
    void ParseConditionalConst();

    // Module level and declarations.
    void ModuleLoop();
    void ParseModuleItem(std::int32_t& visibility);
    void ParseDim(VBE::CNode& parent, std::int32_t visibility, bool isStatic = false);
    void ParseBounds(VBE::CNode& node);
    void ParseAsType(VBE::TypeDescriptor& type);
    void ParseConst(VBE::CNode& parent, std::int32_t visibility);
    void ParseType();
    // Leaves out, each with a compile error, the Types that would hold a
    // value of themselves without end.
    void RefuseTypesHoldingThemselves();
    void ParseEnum(std::int32_t visibility);
    void ParseDeclare();
    void ParseProcedure(std::int32_t visibility);
    void ParseParameters(VBE::Nodes::CFunction& procedure);
    void ParseOption();

    // Statements.
    void ParseBody(VBE::Nodes::CFunction& procedure);
    bool ParseStatement(VBE::CNode& parent);
    void ParseBlock(VBE::CNode& block);
    void ParseSingleLineBlock(VBE::CNode& block);
    bool ParseNameStatement(VBE::CNode& parent);
    NodePtr ParseIf();
    NodePtr ParseSelect();
    NodePtr ParseWhile();
    NodePtr ParseFor();
    NodePtr ParseDo();
    NodePtr ParseWith();
    NodePtr ParseObjectOrNew();
    NodePtr ParseExit();
    NodePtr ParseOnError();
    NodePtr ParseGoTo();
    NodePtr ParseResume();
    void ParseReDim(VBE::CNode& parent);
    NodePtr ParseOpen();
    NodePtr ParseFileStatement();

    // Expressions.
    NodePtr ParseExpression();
    NodePtr RequireExpression();
    NodePtr ParseBinary(int minLevel);
    NodePtr ParseOperand(int minLevel);
    NodePtr ParseUnary();
    NodePtr ParsePower();
    NodePtr ParsePowerOperand();
    NodePtr ParseSigned(NodePtr (CCompiler::*next)());
    NodePtr ParsePrimary();
    NodePtr ParseNew();
    NodePtr ParseNumber();
    NodePtr ParseReference();
    NodePtr ParseItem();
    void ParseArguments(VBE::CNode& call, bool parenthesized);
    int BinaryLevel() const;
    NodePtr MakeBinary(const CLex& op, NodePtr left, NodePtr right) const;

    VBE::CModuleImpl& m_module;
    Spreadsheet::Book* m_book;
    const CConditionEvaluator& m_evaluator;
    CCode m_code;
    CLex m_token;
    std::vector<CLex> m_lineTokens;
    bool m_newLinePending = true;
    bool m_atModuleLevel = true;
    VBE::Nodes::CFunction* m_currentProcedure = nullptr;
    int m_conditionalDepth = 0;
    unsigned m_nesting = 0;
    std::int32_t m_optionBase = 0;
    ConditionalConstants m_conditionalConstants;
    std::vector<CException> m_errors;
    // Each Type of the module with the line of its name.
    std::vector<std::pair<const VBE::CNode*, std::uint32_t>> m_typeLines;
};

} // namespace VbCompiler
