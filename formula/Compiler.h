#pragma once
// The formula compiler: builds the postfix item array of a formula from the
// parser's notifications, completes it (IF jump targets, operand marks, zero
// short-circuits), makes cell references relative and packs the items.

#include "formula/BookLogic.h"
#include "formula/CalcItem.h"
#include "formula/Parser.h"
#include "formula/PostfixTree.h"

#include <cstdint>
#include <string>
#include <vector>

class CFormula;

namespace FunctionFactory {
class CRegistry;
}

namespace FormulaCompiler {

// Formula flags, kept by the workbook layer in the formula's state word.
enum : uint16_t {
    FlagReferenceResult = 0x20,
    FlagOtherBook = 0x40,
    FlagSubtotal = 0x80,
    FlagVolatile = 0x100,
};

// More items than a formula may hold.
class COverflow {};

struct CCompiled {
    const uint8_t* data = nullptr;  // valid until the next Compile
    uint32_t length = 0;            // 0: no formula
    uint16_t flags = 0;
};

class CCompiler : public FormulaParser::CParser {
public:
    explicit CCompiler(CalculationEngine::IBookLogic& book);
    ~CCompiler() override;

    void SetRegistry(const FunctionFactory::CRegistry* registry) { m_registry = registry; }

    // Leaves out as passed when the text does not parse or needs more items
    // than a formula may hold.
    void Compile(const _st_origin& origin, Utils::CStringRef text, CCompiled& out, bool makeRelative);

    // 0xFFFF for a name the registry does not hold.
    uint16_t FindFunctionID(std::string_view name) const;

    // The compiled items of the last successful Compile.
    const CalculationTree::CItem* Items() const { return m_items.data(); }
    uint16_t ItemCount() const { return m_count; }

protected:
    void BinaryOperator(const FormulaParser::CLexem& lexem, uint16_t argumentCount) override;
    void Comparison(const FormulaParser::CLexem& lexem) override;
    void UnaryOperator(const FormulaParser::CLexem& lexem) override;
    void CloseBracket(const FormulaParser::CLexem& lexem) override;
    void ArrayConstant(std::string_view span, const _st_variant& value) override;
    void Reference(const FormulaParser::CLexem& lexem, const _st_ref& ref) override;
    void Name(const FormulaParser::CLexem& lexem) override;
    void EmptyArgument() override;
    void Function(const FormulaParser::CLexem& lexem, uint16_t argumentCount) override;
    void Argument(const FormulaParser::CLexem& function, uint16_t index) override;
    void Constant(const FormulaParser::CLexem& lexem, const _st_variant& value) override;
    void SpaceBefore(std::string_view span) override;
    void SpaceAfter(std::string_view span) override;

private:
    CalculationTree::CItem& NewItem(uint8_t kind);
    void AddCall(uint8_t kind, uint16_t id, uint16_t argumentCount);
    void ReferenceFlags(const _st_ref& ref);
    void CompleteItems();
    void SetIfTargets(const std::vector<CalculationTree::CTreeLink>& links, std::vector<bool>& drop);
    void SetupItemFlags(const std::vector<CalculationTree::CTreeLink>& links);
    void InsertShortCircuits(const std::vector<CalculationTree::CTreeLink>& links, const std::vector<bool>& drop);
    void MakeRelative();

    CalculationEngine::IBookLogic& m_bookLogic;
    std::vector<CalculationTree::CItem> m_items;
    uint16_t m_count = 0;
    std::vector<uint8_t> m_buffer;
    const FunctionFactory::CRegistry* m_registry = nullptr;
    uint16_t m_flags = 0;
    _st_ref m_home;
    // Scratch space of the completing passes, kept between formulas.
    std::vector<CalculationTree::CTreeLink> m_links;
    std::vector<bool> m_drop;
    std::vector<uint16_t> m_moved;
    std::vector<CalculationTree::CItem> m_rebuilt;
};

// Who reads a formula text: people (the formula bar, the object model) or a
// file. Files call the newer functions by their "_xlfn."-prefixed names;
// people never see that prefix.
enum class ETextForm : uint8_t { Shown, File };

// The text of a compiled formula without the leading "="; false when the
// formula has no items.
bool GetFormulaText(const FunctionFactory::CRegistry& registry, const CalculationEngine::IBookLogic& book,
    const CFormula& formula, std::u16string& text, ETextForm form = ETextForm::Shown);

// A constant as a formula writes it, without the leading "=": a number that
// reads back as the same double, a quoted text, TRUE/FALSE, an error.
std::u16string ConstantFormulaText(const _st_variant& value);

} // namespace FormulaCompiler
