#pragma once
// The formula parser: lexes one formula text and walks it by recursive
// descent, reporting every lexem, operand, operator and call through virtual
// hooks. It builds nothing itself; the compiler, the file exporters and the
// formula-bar highlighter derive from it and decide what to make of the hooks.

#include "formula/Lexer.h"
#include "formula/ParserBook.h"

#include "foundation/CellReference.h"
#include "foundation/StringRef.h"
#include "foundation/Variant.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace FormulaParser {

// A syntax error; caught inside ProcessFormula.
class CException {
public:
    explicit CException(std::u16string message = u"Error in formula") : m_message(std::move(message)) {}
    // The #NAME? error code.
    uint32_t Code() const { return 29; }
    const std::u16string& Message() const { return m_message; }

private:
    std::u16string m_message;
};

class CParser {
public:
    // The book may be null: no identifier is then a reference, and a syntax
    // error cannot be reported (the console check fails).
    explicit CParser(const IParserBook* book);
    virtual ~CParser() = default;
    CParser(const CParser&) = delete;
    CParser& operator=(const CParser&) = delete;

    // Parses one formula (a leading '=' is optional). False for an empty
    // formula and for a syntax error, which is written to the book's console
    // as "Formula: <text>" and "  <message>".
    bool ProcessFormula(Utils::CStringRef text, const _st_origin& origin);
    // Steps the current lexem back by one, for look-ahead.
    void PushLex();

protected:
    // Hooks, in the order the formula-bar highlighter relies on.
    virtual void OperatorLexem(const CLexem&) {}
    // Folded runs (1+2+3) report one call with all their operands.
    virtual void BinaryOperator(const CLexem&, uint16_t /*argumentCount*/) {}
    virtual void Comparison(const CLexem&) {}
    virtual void UnaryOperator(const CLexem&) {}
    virtual void CloseBracket(const CLexem&) {}
    virtual void ArrayConstant(std::string_view /*span*/, const _st_variant&) {}
    virtual void Reference(const CLexem&, const _st_ref&) {}
    // An identifier that is no call and no reference; reported by default as
    // the constant #REF!.
    virtual void Name(const CLexem& lexem);
    virtual void EmptyArgument() {}
    virtual void FunctionName(const CLexem&) {}
    virtual void Function(const CLexem&, uint16_t /*argumentCount*/) {}
    virtual void Argument(const CLexem& /*function*/, uint16_t /*index*/) {}
    virtual void Constant(const CLexem&, const _st_variant&) {}
    virtual void PunctuationLexem(const CLexem&) {}
    virtual void SpaceLexem(const CLexem&) {}
    virtual void SpaceBefore(std::string_view) {}
    virtual void SpaceAfter(std::string_view) {}
    // Empties the lexems and clears the origin; runs at the start of every
    // formula and after a syntax error.
    virtual void Reset();

    const IParserBook* m_book;
    _st_origin m_origin;
    char m_decimalSeparator = '.';
    char m_listSeparator = ',';
    std::vector<CLexem> m_lexems;
    uint32_t m_current = 0xFFFFFFFF;

private:
    class CRangeProbe : public IRangeProbe {
    public:
        explicit CRangeProbe(const IParserBook* book) : m_book(book) {}
        bool IsReferenceText(std::string_view text) const override;

    private:
        const IParserBook* m_book;
    };

    bool HasCurrent() const { return m_current < m_lexems.size(); }
    const CLexem& Current() const { return m_lexems[m_current]; }
    bool CurrentIs(uint32_t kind, char c) const;
    const CLexem* Peek() const;
    void Advance();
    void MovePast();
    std::string_view SkipSpaces();
    uint16_t CountUp(uint32_t count) const;

    void Expression(bool argumentMode);
    void Concatenation(bool argumentMode);
    void Additive(bool argumentMode);
    void Multiplicative(bool argumentMode);
    void Power(bool argumentMode);
    void Union(bool argumentMode);
    void Operand();
    void RangeTerm();
    bool IntersectionAhead() const;
    // Whether the lexems from first on read as whole rows: 5:7, $5:$5, Data!5:5.
    bool RowPairAt(uint32_t first) const;
    void Postfix();
    void Primary();
    void FunctionCall();
    bool SkipSpacesOfOmittedArgument();
    void IdentifierOperand();
    void ArrayConstantTerm();
    _st_variant ArrayElement();
    _st_variant ConstantValue(const CLexem& lexem) const;

    using Term = void (CParser::*)(bool);
    void FoldedRun(const char* operators, Term term, bool argumentMode);

    CRangeProbe m_probe;
    uint32_t m_depth = 0;
};

// A text that, after an optional "[book]" and an optional sheet part ending
// in '!', is one to three letters optionally followed by '$' and digits, or
// starts with '$': a cell or a column.
bool IsCellLike(std::string_view text);
// A text that, after the same prefixes and an optional '$', is digits only:
// a row.
bool IsRowLike(std::string_view text);

} // namespace FormulaParser
