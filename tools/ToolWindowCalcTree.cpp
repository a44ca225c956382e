/*
 * Explains a cell's value as a tree of the formulas, references and calls behind it. Inspect sets
 * the book and cell, and Reload adds the root item. An item with more to show is marked as pending
 * and recorded in m_pending; the tree's load event then leads to LoadTreeItem, which parses the
 * formula with CInspectorParser and adds the resulting CPart tree through AddPart. The three maps
 * are keyed by tree item pointers, so they must be cleared whenever the tree is. The book is a
 * plain pointer, dropped when its close event arrives.
 */
#include "tools/ToolWindowCalcTree.h"

#include "controls/DialogHelpers.h"
#include "formula/Compiler.h"
#include "formula/Formula.h"
#include "formula/Parser.h"
#include "foundation/CharCase.h"
#include "foundation/Units.h"
#include "foundation/Utf.h"
#include "foundation/VariantArray.h"
#include "model/ArrayFormulas.h"
#include "model/Book.h"
#include "model/BookEvents.h"
#include "model/Cell.h"
#include "model/Color.h"
#include "model/Datasheet.h"
#include "model/MenuBars.h"
#include "model/MenuCommands.h"
#include "model/MenuControlParent.h"
#include "model/ModelEventTypes.h"
#include "model/Application.h"
#include "tools/GoToDialog.h"
#include "model/Names.h"
#include "model/Sheets.h"
#include "model/vba/Tree.h"
#include "model/vba/TreeEvents.h"
#include "platform/RealWindow.h"
#include "platform/WindowIcon.h"
#include "workbook/BookImpl.h"
#include "workbook/Cell.h"
#include "workbook/PackedFormulaTable.h"
#include "workbook/ReferenceParser.h"

#include <algorithm>

namespace Tools {

namespace {

namespace M = Spreadsheet::Vba::Controls;
using CalcInspector::CPart;

// These indexes must match the order of the AddColumn calls in the CCalcInspectorDlg constructor.
constexpr std::uint32_t kColumnRange = 0;
constexpr std::uint32_t kColumnSheet = 1;
constexpr std::uint32_t kColumnNumber = 2;
constexpr std::uint32_t kColumnFormula = 3;
constexpr std::uint32_t kNoEngineNumber = WbLib::CPackedFormulaTable::NoFormula;
// The window's icon resource (both sizes), as the ribbon's button shows it.
constexpr int kInspectorIcon = 15107;

// The "#" column: the number the formula engine knows the item's formula by.
void ShowEngineNumber(Spreadsheet::Vba::Controls::TreeItem& item, std::uint32_t number)
{
    // Without a number the column is left unset, so the marker value does not show up in the tree.
    if (number != kNoEngineNumber)
        item.SetValue(kColumnNumber, _st_variant(number));
}

// A formula text evaluated once as an array formula reads it (ranges give
// arrays, not the cell in their row or column); nothing is kept in the book.
class CInspectedArrayPart final : public CFormula {
public:
    // The packed bytes are copied, so the object does not depend on the compiler's buffer.
    CInspectedArrayPart(const std::uint8_t* data, std::uint32_t length, const _st_origin& origin)
        : m_items(data, data + length), m_origin(origin)
    {
    }
    Packed::CArray PackedItems() const override { return {m_items.data(), static_cast<std::uint32_t>(m_items.size())}; }
    bool IsArray() const override { return true; }
    // A result may stay a reference, which lets AddPart show the range it points to and add an
    // item for it.
    bool ResultMayStayReference() const override { return true; }
    _st_origin Origin() const override { return m_origin; }
    _st_variant CurrentValue() const override { return result; }
    // The engine's result lands in this object instead of a cell, and EvaluateInArrayMode reads it
    // from there.
    bool Store(const _st_variant& value) override
    {
        result = value;
        return true;
    }

    _st_variant result;

private:
    std::vector<std::uint8_t> m_items;
    _st_origin m_origin;
};

// Compiles the text into a temporary formula and has the engine evaluate that at row 0, column 0
// of the sheet. On false, result is untouched.
bool EvaluateInArrayMode(WbLib::CBookImpl& logic, const std::u16string& text, std::uint16_t sheet,
                         _st_variant& result)
{
    const _st_origin origin(sheet, 0, 0);
    // The source text of a part has no leading equals sign, so it is added here.
    const std::string utf8 = "=" + Utils::ToUtf8(text);
    FormulaCompiler::CCompiled out;
    logic.Compiler().Compile(origin, Utils::CStringRef(utf8), out, true);
    if (out.length == 0)
        return false;
    CInspectedArrayPart formula(out.data, out.length, origin);
    // The bits under StateMask stay as they were constructed; of the compiler's flags only those
    // under CompilerFlags are merged in.
    formula.state = static_cast<std::uint16_t>((formula.state & CFormula::StateMask) | (out.flags & CFormula::CompilerFlags));
    logic.EvaluateFormulaAt(formula, origin, _st_point(0, 0));
    result = formula.result;
    return true;
}

// The element of an array result that a cell at the offset inside its array
// formula takes: a single row or column repeats across the other way;
// outside the array, #N/A.
_st_variant ArrayElementForCell(const _st_variant& value, _st_point offset)
{
    // A value that is no array is the same for each cell. From a 1 by 3 array, offset (2, 1) takes
    // row 0, column 1; from a 2 by 2 array, offset (2, 0) gives #N/A.
    const _st_variant::Array* array = value.GetArray();
    if (!array)
        return value;
    const std::uint32_t row = array->Rows() == 1 ? 0 : static_cast<std::uint32_t>(offset.row);
    const std::uint32_t column = array->Columns() == 1 ? 0 : static_cast<std::uint32_t>(offset.column);
    if (row >= array->Rows() || column >= array->Columns())
        return _st_variant(Spreadsheet::ErrorNA);
    // The array's own indexes need not start at 0, so its first row and column are added to the
    // offset.
    return array->At(array->firstRow + static_cast<std::int32_t>(row),
                      array->firstColumn + static_cast<std::int32_t>(column));
}

std::u16string InspectorText(std::string_view utf8) { return Utils::DecodeUtf8(utf8); }

// Builds the parts from the parser's postfix hooks on a stack.
class CInspectorParser : public FormulaParser::CParser {
public:
    CInspectorParser(const FormulaParser::IParserBook* book, Spreadsheet::Book& model, std::uint16_t sheet)
        : CParser(book), m_model(model), m_sheet(sheet)
    {
    }

    // Operands are pushed as they are read, and a call replaces its arguments with one part. After
    // a complete parse a single part is left, the whole formula.
    std::vector<std::unique_ptr<CPart>> stack;
    // Counts operands and calls alike against kMaxFormulaParts.
    std::size_t parts = 0;
    // Set when the part limit is passed or a call finds too few operands; Call refuses to build
    // anything from then on.
    bool cut = false;

protected:
    // The operand count is passed on as given, since Call can join more than two operands with the
    // same operator.
    void BinaryOperator(const FormulaParser::CLexem& lexem, uint16_t count) override
    {
        Call(lexem.text == " " ? std::u16string(u" ") : InspectorText(lexem.text), count, true);
    }
    void Comparison(const FormulaParser::CLexem& lexem) override { Call(InspectorText(lexem.text), 2, true); }
    void UnaryOperator(const FormulaParser::CLexem& lexem) override { Call(InspectorText(lexem.text), 1, true); }
    // Brackets are a flag on the finished part, not part of its text; whoever prints the part adds
    // them. Doubled brackets such as ((A1)) therefore show as one pair.
    void CloseBracket(const FormulaParser::CLexem&) override
    {
        if (!stack.empty())
            stack.back()->bracketed = true;
    }
    void Function(const FormulaParser::CLexem& lexem, uint16_t count) override
    {
        // The function's text can end with its opening bracket, so "sum(" becomes "SUM"; Call
        // writes the bracket itself.
        std::u16string name = InspectorText(lexem.text);
        if (!name.empty() && name.back() == u'(')
            name.pop_back();
        Call(Utils::ToUpper(name), count, false);
    }
    void Reference(const FormulaParser::CLexem&, const _st_ref& reference) override
    {
        auto part = Operand();
        if (!part)
            return;
        part->reference = reference;
        part->text = m_model.ReferenceText(reference, 0);
        // For a name reference the sheet field carries the name's id, not a sheet number.
        if (reference.IsName())
            if (const Spreadsheet::DefinedName* name = m_model.GetNames().ItemById(reference.sheet))
                part->text = name->Name();
        // The source is taken before the text is shortened. It is evaluated later and keeps the
        // book's full reference text, while the tree shows the short one.
        part->source = part->text;
        // A reference on the formula's own sheet reads without its sheet.
        if (reference.IsArea() && reference.sheet == m_sheet) {
            _st_ref local = reference;
            local.sheet = Spreadsheet::Book::NoSheet;
            part->text = local.ToString();
        }
    }
    // Sets no reference on the part, only the name as it was written.
    void Name(const FormulaParser::CLexem& lexem) override
    {
        if (auto part = Operand())
            part->text = part->source = InspectorText(lexem.text);
    }
    // An empty argument still takes a place on the stack, so the count given to Call fits:
    // SUM(A1,,B1) keeps both commas.
    void EmptyArgument() override { Operand(); }
    void Constant(const FormulaParser::CLexem& lexem, const _st_variant& value) override
    {
        auto part = Operand();
        if (!part)
            return;
        // A string keeps its formula spelling in the source and is shown in single quotes: "abc"
        // in the formula reads 'abc' in the tree.
        part->source = InspectorText(lexem.text);
        part->text = value.IsString() ? u"'" + std::u16string(value.GetString()) + u"'" : part->source;
    }
    void ArrayConstant(std::string_view span, const _st_variant&) override
    {
        if (auto part = Operand())
            part->text = part->source = InspectorText(span);
    }

private:
    // Pushes a new part and returns it, still owned by the stack. Past the limit it returns null,
    // which each hook that fills in the part must check.
    CPart* Operand()
    {
        if (++parts > CalcInspector::kMaxFormulaParts) {
            cut = true;
            return nullptr;
        }
        stack.push_back(std::make_unique<CPart>());
        return stack.back().get();
    }
    void Call(const std::u16string& name, std::size_t count, bool op)
    {
        // The stack is checked before the subtraction below, which would wrap around if there were
        // fewer operands than the call needs.
        if (cut || stack.size() < count || ++parts > CalcInspector::kMaxFormulaParts) {
            cut = true;
            return;
        }
        auto call = std::make_unique<CPart>();
        call->call = true;
        // The arguments are the top count entries, oldest first, so they keep their order from
        // left to right. Moving them leaves null slots, which the resize removes.
        for (std::size_t i = stack.size() - count; i < stack.size(); ++i)
            call->arguments.push_back(std::move(stack[i]));
        stack.resize(stack.size() - count);
        // The shown text and the formula text, built alike.
        auto build = [&](std::u16string CPart::*field) {
            // An argument's brackets are added here, when its parent's text is built, in the shown
            // text and in the source alike. Without them in the source, (A1+B1)*2 would be
            // evaluated as A1+B1*2.
            auto argument = [field](const CPart& part) {
                return part.bracketed ? u"(" + part.*field + u")" : part.*field;
            };
            std::u16string text;
            // Percent is the one operator written after its operand: A1%. Others with one operand
            // come before it, as in -A1; with more, the operator goes between them, as in A1+B1.
            // Functions list their arguments with commas.
            if (op && name == u"%" && call->arguments.size() == 1) {
                text = argument(*call->arguments[0]) + u"%";
            } else if (op && call->arguments.size() == 1) {
                text = name + argument(*call->arguments[0]);
            } else if (op) {
                for (std::size_t i = 0; i < call->arguments.size(); ++i)
                    text += (i ? name : u"") + argument(*call->arguments[i]);
            } else {
                text = name + u"(";
                for (std::size_t i = 0; i < call->arguments.size(); ++i)
                    text += (i ? u"," : u"") + argument(*call->arguments[i]);
                text += u")";
            }
            return text;
        };
        call->text = build(&CPart::text);
        call->source = build(&CPart::source);
        stack.push_back(std::move(call));
    }

    Spreadsheet::Book& m_model;
    std::uint16_t m_sheet;
};

// A1 or A1:B3, without sheet or "$".
std::u16string PlainRangeText(const _st_range& range)
{
    _st_ref plain;
    plain.SetRange(range);
    return plain.ToString();
}

std::u16string InspectorValueText(const _st_variant& value)
{
    if (value.IsString())
        return std::u16string(value.GetString());
    return value.IsEmpty() ? std::u16string() : value.ToString();
}

} // namespace

namespace CalcInspector {

// Reads the formula as if it stood at row 0, column 0 of the sheet, so callers should pass text
// with absolute references. Returns null when the text does not parse or leaves no part.
std::unique_ptr<CPart> DecodeFormula(Spreadsheet::Book& book, const std::u16string& formula, std::uint16_t sheet)
{
    const auto* parserBook = static_cast<const WbLib::CBookImpl*>(book.Cast(WbLib::CBookImpl::TypeId()));
    CInspectorParser parser(parserBook, book, sheet);
    const std::string utf8 = Utils::ToUtf8(formula);
    if (!parser.ProcessFormula(Utils::CStringRef(utf8), _st_origin(sheet, 0, 0)) || parser.stack.empty())
        return nullptr;
    // The outermost part is finished last and so lies on top; it owns its arguments, which lets it
    // outlive the parser.
    return std::move(parser.stack.back());
}

} // namespace CalcInspector

CCalcInspectorDlg::CCalcInspectorDlg()
{
    m_options.title = u"Evaluate Formula";
    m_options.resizable = true;
    m_tree = VirtualForm::CreateTree(u"tree");
    VirtualForm::AddColumn(u"Range", *m_tree, 1500);
    VirtualForm::AddColumn(u"Sheet", *m_tree, 1800);
    VirtualForm::AddColumn(u"#", *m_tree, 400);
    VirtualForm::AddColumn(u"Formula", *m_tree, 4000);
    m_tree->SetLeft(40);
    m_tree->SetTop(-40);
    // The tree is subscribed to once, for the life of the dialog; the book's events are subscribed
    // to in Inspect, each time the book changes.
    m_events.Subscribe(&m_tree->Sender());
}

CCalcInspectorDlg::~CCalcInspectorDlg() = default;

void CCalcInspectorDlg::Inspect(Spreadsheet::Book* book, const _st_ref& cell)
{
    // Changing books drops the old book's events first, so that its closing no longer clears this
    // dialog. Forgetting the cell makes the same address in the new book count as a change.
    if (book != m_book) {
        m_bookEvents.UnsubscribeAll();
        m_book = book;
        m_cell = _st_ref();
        if (m_book)
            m_bookEvents.Subscribe(m_book->BookSender());
    }
    // The same cell again keeps the tree with its opened items, unless the tree is empty; then
    // loading is tried once more.
    if (cell != m_cell || m_tree->Items().Count() == 0) {
        m_cell = cell;
        Reload();
    }
}

std::u16string CCalcInspectorDlg::SheetName(std::uint16_t sheet) const
{
    // Gives empty text when there is no book or the number has no sheet.
    const Spreadsheet::Sheet* found = m_book ? m_book->GetSheets().Item(sheet) : nullptr;
    return found ? found->Name() : std::u16string();
}

void CCalcInspectorDlg::Reload()
{
    // The maps go together with the items: a leftover entry would hold a dead pointer, which a new
    // item at the same address could match.
    m_pending.clear();
    m_cells.clear();
    m_arrays.clear();
    m_tree->Items().Clear();
    if (!m_book || !m_cell.IsArea())
        return;
    auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(m_book->GetSheets().Item(m_cell.sheet));
    const Spreadsheet::Cell* cell =
        sheet ? sheet->FindCell(m_cell.range.first.row, m_cell.range.first.column) : nullptr;
    // Cells with neither a formula nor a place in an array formula leave the tree empty.
    if (!cell || !(cell->HasFormula() || (cell->GetFlags() & Spreadsheet::Cell::ArrayMember)))
        return;
    // A member of an array formula is shown through a root for the whole array, whose children are
    // the single cells.
    if (cell->GetFlags() & Spreadsheet::Cell::ArrayMember) {
        const Spreadsheet::ArrayFormula* array = sheet->GetArrayFormulas().OfCell(*cell);
        if (!array)
            return;
        AddArrayItem(_st_ref(m_cell.sheet, array->Range()), array->FormulaIndex());
    } else {
        AddCellItem(nullptr, _st_ref(m_cell.sheet, m_cell.range.first.row, m_cell.range.first.column));
    }
    // Both branches above have added a root, so item 0 exists.
    m_tree->SetSelectedItem(m_tree->Items().Item(0).Get());
}

// Adds the item under the parent, or as a root when parent is null. The item is recorded with its
// address even if the cell does not exist.
void CCalcInspectorDlg::AddCellItem(M::TreeItem* parent, const _st_ref& at)
{
    M::TreeItem* item = parent ? parent->Children().Add() : m_tree->Items().Add();
    m_cells[item] = at;
    item->SetValue(kColumnRange, _st_variant(PlainRangeText(at.range)));
    item->SetValue(kColumnSheet, _st_variant(SheetName(at.sheet)));
    auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(m_book->GetSheets().Item(at.sheet));
    const Spreadsheet::Cell* cell = sheet ? sheet->FindCell(at.range.first.row, at.range.first.column) : nullptr;
    // A missing cell shows just its address and sheet and cannot be opened.
    if (!cell)
        return;
    // The text colour marks cells whose Modified flag is set.
    if (cell->GetFlags() & Spreadsheet::Cell::Modified)
        item->SetTextColor(Spreadsheet::Color::FromRgb(255));
    std::u16string formula;
    // Array membership is tested before HasFormula, so a member shows the array's formula followed
    // by the range it fills, such as x {B1:B3}.
    if (cell->GetFlags() & Spreadsheet::Cell::ArrayMember) {
        if (const Spreadsheet::ArrayFormula* array = sheet->GetArrayFormulas().OfCell(*cell)) {
            formula = m_book->ArrayFormulaText(*array) + u" x {" +
                      PlainRangeText(array->Range()) + u"}";
            ShowEngineNumber(*item, array->FormulaIndex());
            // The flag and the m_pending entry belong together: the flag tells the tree that
            // children can be loaded, and the entry tells LoadTreeItem what to load.
            item->SetChildrenPending(true);
            m_pending[item] = {CPending::ArrayCell, at};
        }
    } else if (cell->HasFormula()) {
        formula = m_book->CellFormulaText(*cell);
        // A shared formula's member shows the shared formula's number.
        const std::uint16_t shared = cell->SharedFormulaIndex();
        const WbLib::CCell* layered = WbLib::CCell::Of(cell);
        // The shared number comes first, then the cell's own number; a cell without the workbook
        // layer's object shows none.
        ShowEngineNumber(*item, shared != Spreadsheet::Cell::NoIndex ? shared
                                : layered ? layered->OwnFormulaIndex()
                                          : kNoEngineNumber);
        item->SetChildrenPending(true);
        m_pending[item] = {CPending::Formula, at};
    }
    // A cell without formula text shows its value instead.
    item->SetValue(kColumnFormula, _st_variant(formula.empty() ? InspectorValueText(cell->Value()) : formula));
}

void CCalcInspectorDlg::AddArrayItem(const _st_ref& range, std::uint32_t formulaIndex)
{
    M::TreeItem* item = m_tree->Items().Add();
    // SelectTopItemOf uses this entry to find the array formula that holds a cell.
    m_arrays[item] = range;
    item->SetValue(kColumnRange, _st_variant(u"{" + PlainRangeText(range.range) + u"}"));
    item->SetValue(kColumnSheet, _st_variant(SheetName(range.sheet)));
    ShowEngineNumber(*item, formulaIndex);
    item->SetChildrenPending(true);
    m_pending[item] = {CPending::Array, range};
}

void CCalcInspectorDlg::AddReferenceItem(M::TreeItem& parent, const _st_ref& reference, const std::u16string& text)
{
    // One cell gets a full cell item with its formula or value, and the given text is not used. A
    // larger range shows the text and lists its cells when opened.
    if (reference.IsArea() && reference.range.IsSingleCell()) {
        AddCellItem(&parent, reference);
        return;
    }
    M::TreeItem* item = parent.Children().Add();
    item->SetValue(kColumnRange, _st_variant(text));
    // A reference that is no area stays a plain line of text without children.
    if (reference.IsArea()) {
        item->SetValue(kColumnSheet, _st_variant(SheetName(reference.sheet)));
        item->SetChildrenPending(true);
        m_pending[item] = {CPending::Range, reference};
    }
}

// The sheet is kept with the pending entry because the name's formula is decoded later on the
// sheet of the formula that uses it.
void CCalcInspectorDlg::AddNameItem(M::TreeItem& parent, const _st_ref& reference, const std::u16string& text,
                                    std::uint16_t sheet)
{
    M::TreeItem* item = parent.Children().Add();
    item->SetValue(kColumnRange, _st_variant(text));
    const Spreadsheet::DefinedName* name = m_book->GetNames().ItemById(reference.sheet);
    // If the book has no name with this id, only the text is shown.
    if (!name)
        return;
    // The name's value, then its formula.
    item->SetValue(kColumnFormula, _st_variant(InspectorValueText(name->Value()) + m_book->NameFormulaText(*name)));
    ShowEngineNumber(*item, name->FormulaIndex());
    item->SetChildrenPending(true);
    m_pending[item] = {CPending::Name, reference, sheet};
}

void CCalcInspectorDlg::AddTableItem(M::TreeItem& parent, const _st_ref& reference, const std::u16string& text)
{
    M::TreeItem* item = parent.Children().Add();
    item->SetValue(kColumnRange, _st_variant(text));
    // For a table reference the sheet field holds the table's number, and NoSheet means there is
    // none.
    if (reference.sheet != _st_ref::NoSheet)
        ShowEngineNumber(*item, reference.sheet); // the table's number in formulas
    const WbLib::CBookImpl* logic = WbLib::CBookImpl::Of(m_book);
    // The expression is resolved from the position of the inspected cell.
    const _st_ref area = logic ? logic->ResolveReference(reference, m_cell) : _st_ref();
    // What the expression stands for, then the expression.
    const std::u16string value = area.IsArea() ? PlainRangeText(area.range) : std::u16string(u"#REF!");
    // An expression that resolves to B2:B9 shows that range, an equals sign and its own text; one
    // that does not resolve starts with #REF! and gets no children.
    item->SetValue(kColumnFormula, _st_variant(value + u"=" + text));
    if (!area.IsArea())
        return;
    item->SetValue(kColumnSheet, _st_variant(SheetName(area.sheet)));
    item->SetChildrenPending(true);
    // The resolved area is stored, so opening the item lists cells without resolving the
    // expression again.
    m_pending[item] = {CPending::Range, area};
}

// Adds one part below the parent. Operands become a single item of their kind; a call adds its
// arguments below itself by recursion and is then evaluated. The offset is the cell's place inside
// its array formula, and inArray selects the array reading.
void CCalcInspectorDlg::AddPart(M::TreeItem& parent, const CPart& part, std::uint16_t sheet, _st_point offset,
                                bool inArray)
{
    if (!part.call) {
        if (part.reference.IsArea()) {
            AddReferenceItem(parent, part.reference, part.text);
            return;
        }
        if (part.reference.IsName()) {
            AddNameItem(parent, part.reference, part.text, sheet);
            return;
        }
        if (part.reference.IsTable()) {
            AddTableItem(parent, part.reference, part.text);
            return;
        }
        // Constants, unresolved names and empty arguments are just text.
        parent.Children().Add()->SetValue(kColumnRange, _st_variant(part.text));
        return;
    }
    M::TreeItem* item = parent.Children().Add();
    // A part's text leaves out its own brackets, so they are added here for display.
    const std::u16string text = part.bracketed ? u"(" + part.text + u")" : part.text;
    item->SetValue(kColumnRange, _st_variant(text));
    for (const auto& argument : part.arguments)
        AddPart(*item, *argument, sheet, offset, inArray);
    // The call's result, as the engine evaluates its text on that sheet.
    _st_variant evaluated;
    WbLib::CBookImpl* logic = WbLib::CBookImpl::Of(m_book);
    // Each call is evaluated from its own source text, so A1*(B1+C1) runs once for the product and
    // once for the sum. If the evaluation fails, the formula column stays unset.
    if (logic && (inArray ? EvaluateInArrayMode(*logic, part.source, sheet, evaluated)
                            : logic->EvaluateText(part.source, sheet, evaluated))) {
        // In an array result only the element that belongs to the inspected cell is shown.
        const _st_variant result = ArrayElementForCell(evaluated, offset);
        if (const _st_ref* reference = result.GetRef()) {
            _st_ref resolved = *reference;
            // A reference without a sheet means the formula's own sheet; AddReferenceItem needs
            // the number to find the cells.
            if (resolved.IsArea() && resolved.sheet == _st_ref::NoSheet)
                resolved.sheet = sheet;
            item->SetValue(kColumnFormula, _st_variant(PlainRangeText(resolved.range)));
            // A call that returns a reference, as OFFSET can, gets the range as one more child
            // after its arguments.
            AddReferenceItem(*item, resolved, PlainRangeText(resolved.range));
        } else {
            item->SetValue(kColumnFormula, _st_variant(InspectorValueText(result)));
        }
    }
}

void CCalcInspectorDlg::LoadTreeItem(M::TreeItem& item)
{
    const auto found = m_pending.find(&item);
    // Items that were never pending or have been loaded already are left alone.
    if (found == m_pending.end() || !m_book)
        return;
    // The entry is copied before it is erased, since the code below still needs it and adds new
    // entries to the same map. Erasing it first means that a repeated load event adds no second
    // set of children.
    const CPending pending = found->second;
    m_pending.erase(found);
    if (pending.kind == CPending::Name) {
        // The name is looked up again by id because it may have changed since the item was made.
        const Spreadsheet::DefinedName* name = m_book->GetNames().ItemById(pending.reference.sheet);
        const std::u16string text = name ? m_book->NameFormulaText(*name) : std::u16string();
        if (!text.empty())
            if (const auto top = CalcInspector::DecodeFormula(*m_book, text, pending.sheet))
                AddPart(item, *top, pending.sheet);
        return;
    }
    if (pending.kind == CPending::Array) {
        // One item per cell, row by row: a cell's place in the list is its
        // place in the array.
        const _st_range& range = pending.reference.range;
        // For B2:C3 the children are B2, C2, B3 and C3; SelectTopItemOf computes its child index
        // from this order.
        for (std::int32_t row = range.first.row; row <= range.last.row; ++row)
            for (std::int32_t column = range.first.column; column <= range.last.column; ++column)
                AddCellItem(&item, _st_ref(pending.reference.sheet, row, column));
        return;
    }
    if (pending.kind == CPending::ArrayCell) {
        auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(m_book->GetSheets().Item(pending.reference.sheet));
        const _st_point at = pending.reference.range.first;
        // Cell and array are looked up afresh, and the item stays without children if the array
        // formula is gone by now.
        const Spreadsheet::Cell* cell = sheet ? sheet->FindCell(at.row, at.column) : nullptr;
        const Spreadsheet::ArrayFormula* array = cell ? sheet->GetArrayFormulas().OfCell(*cell) : nullptr;
        if (!array)
            return;
        // For cell B4 in an array formula over B2:B4 the offset is (2, 0), so each call below
        // shows the third row of its result.
        const _st_point offset(at.row - array->Range().first.row, at.column - array->Range().first.column);
        if (const auto top = CalcInspector::DecodeFormula(*m_book, m_book->ArrayFormulaText(*array), pending.reference.sheet))
            AddPart(item, *top, pending.reference.sheet, offset, true);
        return;
    }
    if (pending.kind == CPending::Range) {
        const _st_range& range = pending.reference.range;
        // Each cell of the range gets an item, including cells that do not exist, so a large range
        // makes as many items.
        for (std::int32_t row = range.first.row; row <= range.last.row; ++row)
            for (std::int32_t column = range.first.column; column <= range.last.column; ++column)
                AddCellItem(&item, _st_ref(pending.reference.sheet, row, column));
        return;
    }
    // The remaining kind is an ordinary formula cell, which may have lost its formula since the
    // item was added.
    auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(m_book->GetSheets().Item(pending.reference.sheet));
    const Spreadsheet::Cell* cell =
        sheet ? sheet->FindCell(pending.reference.range.first.row, pending.reference.range.first.column) : nullptr;
    if (!cell || !cell->HasFormula())
        return;
    // The formula's references read as from its own cell: absolute in the
    // text the book gives.
    const std::u16string text = m_book->CellFormulaText(*cell);
    if (const auto top = CalcInspector::DecodeFormula(*m_book, text, pending.reference.sheet))
        AddPart(item, *top, pending.reference.sheet);
}

void CCalcInspectorDlg::OnBookClosing()
{
    // Everything tied to the book is dropped before the pointer is cleared. The dialog object
    // itself remains, and ShowCalcInspector can use it again with another book.
    m_bookEvents.UnsubscribeAll();
    m_pending.clear();
    m_cells.clear();
    m_arrays.clear();
    m_tree->Items().Clear();
    m_book = nullptr;
    m_cell = _st_ref();
    if (DialogWindow() && DialogWindow()->HasHandle())
        DialogWindow()->PostClose();
}

void CCalcInspectorDlg::CInspectorEvents::OnEventFired(const EventService::CEvent& event)
{
    // The event id decides which type the event is cast to, so the id must be checked before the
    // cast. Tree loads and the book's closing both come through here.
    if (event.GetId() == Spreadsheet::Vba::EventTypes::Tree_LoadItem) {
        const auto& load = static_cast<const Spreadsheet::Vba::Events::TreeCtrl_LoadItem&>(event);
        if (load.Item())
            m_owner.LoadTreeItem(*load.Item());
    } else if (event.GetId() == Spreadsheet::EventTypes::Book_Close) {
        m_owner.OnBookClosing();
    }
}

void CCalcInspectorDlg::ShowPopupMenu(VirtualControls::CControl* control, CPoint point)
{
    Spreadsheet::Application* app = Spreadsheet::Application::Existing();
    // The menu is the first popup on the command bar named CalcInspector; without the application,
    // the bar, a control on it or a window, nothing is shown.
    Spreadsheet::Menu::Bar* bar = app ? app->GetCommandBars().Find(u"CalcInspector") : nullptr;
    if (!bar || bar->GetControls().Count() == 0 || !GetWindow())
        return;
    auto* popup = Spreadsheet::Cast::To<Spreadsheet::Menu::Popup>(bar->GetControls().Item(0).Get());
    if (!popup)
        return;
    CPoint pixels = point;
    // The point is relative to the control, if there is one, so the control's position on the form
    // is added first.
    if (control) {
        const CPoint at = VirtualControls::GetFormPosition(control);
        pixels = {point.x + at.x, point.y + at.y};
    }
    // Up to here the variable holds form units; this converts it in place, and ClientToScreen then
    // needs the pixels.
    Utils::ToPixels(pixels);
    CDynamicDlg::ShowPopupMenu(popup, GetWindow()->ClientToScreen({pixels.x, pixels.y}), this);
}

void CCalcInspectorDlg::OnCommand(const std::u16string& tag)
{
    WbLib::CBookImpl* logic = WbLib::CBookImpl::Of(m_book);
    if (!logic || !Utils::EqualsNoCase(tag, Spreadsheet::Menu::Commands::CalcInspectorGoTo))
        return;
    CGoToDlg dialog(logic->ReferenceParser());
    // The selected item's place, when it reads as one.
    if (const M::TreeItem* selected = m_tree->SelectedItem()) {
        // Builds text such as Sheet1!A1 from the two columns. Items whose range column holds
        // something else, such as a call, fail the parse below and leave the address box alone.
        const std::u16string place = InspectorValueText(selected->Value(kColumnSheet)) + u"!" +
                                     InspectorValueText(selected->Value(kColumnRange));
        if (logic->ReferenceParser().Parse(place, _st_ref()).IsArea())
            dialog.SetAddress(place);
    }
    if (dialog.DoModal() != 1)
        return;
    _st_ref cell = dialog.Reference();
    // An address typed without a sheet refers to the inspected cell's sheet.
    if (cell.IsArea() && cell.sheet == _st_ref::NoSheet)
        cell.sheet = m_cell.sheet;
    // The result is not used: when no top item fits, the selection stays where it was.
    SelectTopItemOf(cell);
}

// Searches the root items only, not cells deeper in the tree. True means a root matched.
bool CCalcInspectorDlg::SelectTopItemOf(const _st_ref& cell)
{
    if (!cell.IsArea())
        return false;
    M::TreeItems& roots = m_tree->Items();
    for (unsigned i = 0; i < roots.Count(); ++i) {
        M::TreeItem* item = roots.Item(i).Get();
        const auto found = m_cells.find(item);
        // Only the first cell of the address counts, so A1:B3 finds the root for A1.
        if (found != m_cells.end() && found->second.sheet == cell.sheet &&
            found->second.range.first == cell.range.first) {
            m_tree->SetSelectedItem(item);
            return true;
        }
        // An array formula holding the cell: the cell's own item in it.
        const auto array = m_arrays.find(item);
        if (array != m_arrays.end() && array->second.sheet == cell.sheet &&
            array->second.range.Contains(cell.range.first)) {
            // The item is expanded first because its children are loaded on demand and one of them
            // is picked next.
            item->SetExpanded(true);
            const _st_range& range = array->second.range;
            // In an array over B2:D4 there are 3 columns, so C3 has index 1 * 3 + 1 = 4, matching
            // the order in which LoadTreeItem adds the cells.
            const auto columns = static_cast<std::uint32_t>(range.last.column - range.first.column + 1);
            const auto index = static_cast<std::uint32_t>(cell.range.first.row - range.first.row) * columns +
                               static_cast<std::uint32_t>(cell.range.first.column - range.first.column);
            // Should the child not be there, the selection stays, but the result is still true
            // because the array was found.
            if (index < item->Children().Count())
                m_tree->SetSelectedItem(item->Children().Item(index).Get());
            return true;
        }
    }
    return false;
}

CRect CCalcInspectorDlg::GetInitialRect() { return WinLib::CentredInWorkArea(7500, 5500); }

int CCalcInspectorDlg::OnInitDialog()
{
    CDynamicDlg::OnInitDialog();
    if (DialogWindow()) {
        DialogWindow()->SetTitle(m_options.title);
        Platform::SetWindowIcon(*DialogWindow(), kInspectorIcon);
    }
    return 0;
}

void CCalcInspectorDlg::OnSized(Platform::IntSize clientSize, int showState)
{
    // Very small client areas keep the tree's last size; a width of 0 would otherwise give 0 - 80
    // = -80.
    if (clientSize.cx >= 51 && clientSize.cy >= 51) {
        // The 80 units are the margin of 40 on both sides, matching the left and top set in the
        // constructor.
        m_tree->SetWidth(Utils::PixelsToHiEnglishX(clientSize.cx) - 80);
        m_tree->SetHeight(Utils::PixelsToHiEnglishY(clientSize.cy) - 80);
    }
    CDynamicDlg::OnSized(clientSize, showState);
}

void CCalcInspectorDlg::CollectModels(std::deque<Spreadsheet::Vba::ControlData*>& models)
{
    models.push_back(m_tree.Get());
}

CCalcInspector::CCalcInspector() = default;
CCalcInspector::~CCalcInspector() = default;

void CCalcInspector::ShowCalcInspector(Spreadsheet::Book* book, const _st_ref& cell)
{
    if (!m_dialog)
        m_dialog = std::make_unique<CCalcInspectorDlg>();
    // The dialog object is made once and reused, but its window may have been closed since; then a
    // new one is created. If that fails, the inspected cell does not change.
    if (!m_dialog->DialogWindow() || !m_dialog->DialogWindow()->HasHandle()) {
        if (!m_dialog->Create(WinLib::MainWindow()))
            return;
    } else {
        m_dialog->DialogWindow()->Show();
    }
    // Runs for a new window and an existing one alike, so calling again with another cell moves
    // the open inspector to it.
    m_dialog->Inspect(book, cell);
}

} // namespace Tools
