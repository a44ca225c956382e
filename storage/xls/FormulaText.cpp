#include "storage/xls/FormulaText.h"

#include "foundation/Assert.h"
#include "foundation/ErrorCode.h"
#include "foundation/SheetName.h"
#include "model/Book.h"
#include "model/HyperlinkExternalLinks.h"
#include "model/Names.h"
#include "model/Sheet.h"
#include "model/Sheets.h"
#include "storage/xls/BookRecords.h"
#include "storage/xls/FunctionTables.h"
#include "storage/xls/LinkRecords.h"
#include "storage/xls/LoadContext.h"
#include "storage/xls/VirtualPath.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <vector>

namespace Xls::Load::Formulas {

using namespace Xls::Structures;

std::u16string NumberText(double value)
{
    if (!std::isfinite(value))
        return {};
    char buffer[40];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::u16string text;
    for (const char* c = buffer; c != result.ptr; ++c)
        text += *c == 'e' ? u'E' : static_cast<char16_t>(*c);
    return text;
}

namespace {

// A token took more operands than the formula had pushed: the formula gives
// no text.
struct CStackExhausted {};

std::u16string Quoted(const std::u16string& text)
{
    std::u16string out = u"\"";
    for (const char16_t c : text) {
        out += c;
        if (c == u'"')
            out += u'"';
    }
    return out + u'"';
}

std::u16string DecimalText(std::uint32_t value)
{
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

const Spreadsheet::DefinedName* NameByIdentifier(Spreadsheet::Book& book, std::uint32_t index)
{
    if (index == 0 || index > 0xFFFF)
        return nullptr;
    const auto id = static_cast<std::uint16_t>(index);
    if (const Spreadsheet::DefinedName* name = book.GetNames().ItemById(id))
        return name;
    const Spreadsheet::Sheets& sheets = book.GetSheets();
    for (std::uint32_t i = 0; i < sheets.Count(); ++i)
        if (const Spreadsheet::DefinedName* name = sheets.Item(i)->GetNames().ItemById(id))
            return name;
    return nullptr;
}

class CSerItemProcessor : public Visitors::Ser::Item {
public:
    using Visitors::Ser::Item::Visit;
    void Visit(const Ser::Num& e) override { text = NumberText(e.value); }
    void Visit(const Ser::Str& e) override { text = Quoted(e.value.Text()); }
    void Visit(const Ser::Bool& e) override { text = e.value ? u"TRUE" : u"FALSE"; }
    void Visit(const Ser::Err& e) override { text = Spreadsheet::ErrorTextLower(e.value); }
    std::u16string text;
};

class CExtraItemProcessor : public Visitors::Ptg::Extra::Item {
public:
    using Visitors::Ptg::Extra::Item::Visit;
    void Visit(const Ptg::Extra::Array& array) override
    {
        text.clear();
        std::size_t k = 0;
        for (std::uint32_t row = 0; row < array.rows; ++row) {
            for (std::uint16_t column = 0; column < array.columns; ++column, ++k) {
                if (column > 0)
                    text += u',';
                else if (row > 0)
                    text += u';';
                if (k < array.elements.size()) {
                    CSerItemProcessor element;
                    array.elements[k].Accept(element);
                    text += element.text;
                }
            }
        }
    }
    std::u16string text;
};

class CParsedItemProcessor : public Visitors::Ptg::Item {
public:
    CParsedItemProcessor(std::vector<std::u16string>& stack, const std::vector<Ptg::Extra::Ptr>& extras,
                         std::size_t& extraCursor, const CContext& context, const _st_ref& origin)
        : m_stack(stack), m_extras(extras), m_extraCursor(extraCursor), m_context(context), m_origin(origin)
    {
    }
    using Visitors::Ptg::Item::Visit;

    // Ready for the next token.
    void Reset()
    {
        text.clear();
        noOperand = false;
    }

    void Visit(const Ptg::Int& t) override { text = DecimalText(t.value); }
    void Visit(const Ptg::Num& t) override { text = NumberText(t.value); }
    void Visit(const Ptg::Bool& t) override { text = t.value ? u"TRUE" : u"FALSE"; }
    void Visit(const Ptg::Err& t) override { text = Spreadsheet::ErrorTextLower(t.value); }
    void Visit(const Ptg::Str& t) override { text = Quoted(t.value.Text()); }

    void Visit(const Ptg::BinOpr& t) override
    {
        static constexpr std::u16string_view operators[] = {u"+", u"-", u"*", u"/", u"^", u"&"};
        const std::u16string right = Pop();
        const std::u16string left = Pop();
        std::u16string_view op;
        if (t.ptg >= 0x03 && t.ptg <= 0x08)
            op = operators[t.ptg - 0x03];
        else if (t.ptg == 0x10)
            op = u",";
        else if (t.ptg == 0x11)
            op = u":";
        else if (t.ptg == 0x0F)
            op = u" "; // the intersection: operands joined without it would read as one name
        text = left + std::u16string(op) + right;
    }
    void Visit(const Ptg::CmpOpr& t) override
    {
        static constexpr std::u16string_view operators[] = {u"<", u"<=", u"=", u">=", u">", u"<>"};
        const std::u16string right = Pop();
        const std::u16string left = Pop();
        text = left + std::u16string(operators[t.ptg - 0x09]) + right;
    }
    void Visit(const Ptg::UnOpr& t) override
    {
        const std::u16string operand = Pop();
        switch (t.ptg) {
        case 0x12: text = u"+" + operand; break;
        case 0x13: text = u"-" + operand; break;
        case 0x14: text = operand + u"%"; break;
        default: text = u"(" + operand + u")"; break;
        }
    }
    void Visit(const Ptg::AttrSum&) override { text = u"SUM(" + Pop() + u")"; }
    void Visit(const Ptg::Func& t) override { text = FunctionText(t.iftab, Functions::FixedArgumentCount(t.iftab)); }
    void Visit(const Ptg::FuncVar& t) override
    {
        if (t.tab & Ptg::FuncVar::CommandEquivalent)
            return;
        // Bit 7 of the count is the prompt flag, not part of the count.
        const std::uint8_t count = t.cparams & 0x7F;
        const std::uint16_t index = t.tab & 0x7FFF;
        if (index != Functions::UserDefined) {
            text = FunctionText(index, count);
            return;
        }
        Utils::Assert(count != 0, u"FuncVar: Invalid number of parameters in the User Defined item");
        const std::vector<std::u16string> operands = PopMany(count);
        text = operands[0] + u"(";
        for (std::size_t i = 1; i < operands.size(); ++i)
            text += (i > 1 ? u"," : u"") + operands[i];
        text += u")";
    }

    void Visit(const Ptg::Ref& t) override { text = RefText(Local(t.loc, t.loc, false)); }
    void Visit(const Ptg::Area& t) override { text = RefText(Local(First(t.area), Last(t.area), false)); }
    void Visit(const Ptg::RefN& t) override { text = RefText(Local(t.loc, t.loc, true)); }
    void Visit(const Ptg::AreaN& t) override { text = RefText(Local(First(t.area), Last(t.area), true)); }
    void Visit(const Ptg::Ref3d& t) override
    {
        _st_ref ref = Local(t.loc, t.loc, false);
        Make3d(ref, t.ixti);
        text = RefText(ref);
    }
    void Visit(const Ptg::Area3d& t) override
    {
        _st_ref ref = Local(First(t.area), Last(t.area), false);
        Make3d(ref, t.ixti);
        text = RefText(ref);
    }
    void Visit(const Ptg::RefErr&) override { text = u"#REF!"; }
    void Visit(const Ptg::AreaErr&) override { text = u"#REF!"; }
    void Visit(const Ptg::RefErr3d& t) override
    {
        const std::u16string sheet = SheetName(t.ixti);
        text = sheet.empty() ? u"#REF!" : u"'" + sheet + u"'!#REF!";
    }
    void Visit(const Ptg::AreaErr3d& t) override
    {
        _st_ref ref;
        Make3d(ref, t.ixti);
        text = RefText(ref);
    }
    void Visit(const Ptg::Name& t) override
    {
        if (const Spreadsheet::DefinedName* name = NameByIdentifier(m_context.book, t.index))
            text = name->Name();
    }
    void Visit(const Ptg::NameX& t) override;
    void Visit(const Ptg::Array&) override
    {
        const Ptg::Extra::Item* extra = NextExtra();
        CExtraItemProcessor constant;
        if (extra)
            extra->Accept(constant);
        text = u"{" + constant.text + u"}";
    }

    // Tokens that push nothing; those owning extra data take theirs.
    void Visit(const Ptg::Mem& t) override
    {
        noOperand = true;
        if (t.ptg == 0x26 || t.ptg == 0x46 || t.ptg == 0x66)
            NextExtra();
    }
    void Visit(const Ptg::AttrSemi&) override { noOperand = true; }
    void Visit(const Ptg::AttrIf&) override { noOperand = true; }
    void Visit(const Ptg::AttrChoose&) override { noOperand = true; }
    void Visit(const Ptg::AttrGoto&) override { noOperand = true; }
    void Visit(const Ptg::AttrSpace&) override { noOperand = true; }
    void Visit(const Ptg::AttrSpaceSemi&) override { noOperand = true; }
    void Visit(const Ptg::AttrBaxcel&) override { noOperand = true; }
    void Visit(const Ptg::Item& t) override
    {
        if (t.ptg == 0x18)
            NextExtra();
    }

    std::u16string text;
    bool noOperand = false;

private:
    std::u16string Pop()
    {
        if (m_stack.empty())
            throw CStackExhausted();
        std::u16string top = std::move(m_stack.back());
        m_stack.pop_back();
        return top;
    }
    // count operands in the order they were pushed.
    std::vector<std::u16string> PopMany(std::size_t count)
    {
        if (count > m_stack.size())
            throw CStackExhausted();
        std::vector<std::u16string> operands(std::make_move_iterator(m_stack.end() - static_cast<std::ptrdiff_t>(count)),
                                             std::make_move_iterator(m_stack.end()));
        m_stack.resize(m_stack.size() - count);
        return operands;
    }
    const Ptg::Extra::Item* NextExtra()
    {
        return m_extraCursor < m_extras.size() ? m_extras[m_extraCursor++].Get() : nullptr;
    }

    // Written straight from the stack: a load turns every formula cell's
    // calls into text, so no operand is copied on the way.
    std::u16string FunctionText(std::uint16_t index, std::size_t count)
    {
        if (count > m_stack.size())
            throw CStackExhausted();
        const auto first = m_stack.end() - static_cast<std::ptrdiff_t>(count);
        std::u16string out = Functions::NameByIndex(index);
        out += u'(';
        for (auto it = first; it != m_stack.end(); ++it) {
            if (it != first)
                out += u',';
            out += *it;
        }
        out += u')';
        m_stack.erase(first, m_stack.end());
        return out;
    }

    static Rgce::Loc First(const Rgce::Area& a) { return {a.rowFirst, a.columnFirst}; }
    static Rgce::Loc Last(const Rgce::Area& a) { return {a.rowLast, a.columnLast}; }

    // An area of no sheet from two corners; relative parts of RefN and AreaN
    // are offsets from the origin.
    _st_ref Local(const Rgce::Loc& first, const Rgce::Loc& last, bool offsets) const
    {
        std::int32_t r0 = m_origin.range.first.row;
        std::int32_t c0 = m_origin.range.first.column;
        if (!m_origin.IsArea() || r0 < 0 || c0 < 0)
            r0 = c0 = 0;
        const auto row = [&](const Rgce::Loc& loc) -> std::int32_t {
            if (offsets && (loc.column & Rgce::RowRelative))
                return (r0 + loc.row) % 65536;
            return loc.row;
        };
        const auto column = [&](const Rgce::Loc& loc) -> std::int32_t {
            const std::int32_t c = loc.column & Rgce::ColumnMask;
            if (offsets && (loc.column & Rgce::ColumnRelative))
                return (c0 + c) % 256;
            return c;
        };
        _st_ref ref(_st_ref::NoSheet, row(first), row(last), column(first), column(last));
        ref.SetFirstRowAbsolute(!(first.column & Rgce::RowRelative));
        ref.SetFirstColumnAbsolute(!(first.column & Rgce::ColumnRelative));
        ref.SetLastRowAbsolute(!(last.column & Rgce::RowRelative));
        ref.SetLastColumnAbsolute(!(last.column & Rgce::ColumnRelative));
        return ref;
    }

    const Records::CExternSheet* ExternSheet() const
    {
        return Records::Cast<Records::CExternSheet>(m_context.externSheet);
    }
    const Records::CSupBook* SupBook(std::size_t index) const
    {
        return Records::Cast<Records::CSupBook>(m_context.SupBook(index));
    }

    // The sheet index in the book of the book's own sheet at position itab
    // of the sheet list, or none.
    std::uint16_t OwnSheetIndex(std::uint16_t itab) const
    {
        if (m_context.rrTabId)
            return itab < m_context.rrTabId->sheetIds.size() ? m_context.rrTabId->sheetIds[itab] : _st_ref::NoSheet;
        if (itab < m_context.sheets.size() && m_context.sheets[itab])
            return static_cast<std::uint16_t>(m_context.sheets[itab]->SheetIndex());
        return _st_ref::NoSheet;
    }

    void Make3d(_st_ref& ref, std::uint16_t ixti) const
    {
        const Records::CExternSheet* externSheet = ExternSheet();
        if (!externSheet)
            return;
        if (ixti >= externSheet->rgXTI.size() || externSheet->rgXTI[ixti].itabFirst == 0xFFFF) {
            ref = _st_ref();
            return;
        }
        const Xls::Structures::XTI& xti = externSheet->rgXTI[ixti];
        const Records::CSupBook* supBook = SupBook(xti.iSupBook);
        Utils::Assert(supBook != nullptr, u"Make3d: Missed SupBook record");
        if (supBook->IsSelf()) {
            ref.sheet = OwnSheetIndex(xti.itabFirst);
            if (ref.sheet == _st_ref::NoSheet)
                ref = _st_ref();
            return;
        }
        const int link = xti.iSupBook < m_context.supBookLinks.size() ? m_context.supBookLinks[xti.iSupBook] : -1;
        if (link < 0 || link > 0xFE) {
            ref = _st_ref();
            return;
        }
        ref.book = static_cast<std::uint8_t>(link);
        ref.sheet = xti.itabFirst;
    }

    std::u16string SheetName(std::uint16_t ixti) const
    {
        const Records::CExternSheet* externSheet = ExternSheet();
        if (!externSheet || ixti >= externSheet->rgXTI.size())
            return {};
        const Xls::Structures::XTI& xti = externSheet->rgXTI[ixti];
        const Records::CSupBook* supBook = SupBook(xti.iSupBook);
        if (!supBook)
            return {};
        if (supBook->IsSelf()) {
            const std::uint16_t index = OwnSheetIndex(xti.itabFirst);
            const Spreadsheet::Sheet* sheet =
                index == _st_ref::NoSheet ? nullptr : m_context.book.GetSheets().Item(index);
            return sheet ? sheet->Name() : std::u16string();
        }
        if (xti.itabFirst != 0xFFFE && xti.itabFirst != 0xFFFF && xti.itabFirst < supBook->rgst.size())
            return supBook->rgst[xti.itabFirst].Text();
        return {};
    }

    std::u16string RefText(const _st_ref& ref) const
    {
        std::u16string out;
        if (ref.book != _st_ref::ThisBook) {
            const Spreadsheet::ExternalLinks::Links& links = m_context.book.GetExternalLinks();
            const auto* link = ref.IsArea() && ref.book < links.Count()
                                   ? dynamic_cast<const Spreadsheet::ExternalLinks::Book*>(links.Item(ref.book).Get())
                                   : nullptr;
            if (!link)
                return u"#REF!";
            out = Spreadsheet::ExternalLinks::Links::ReferencePrefix(ref.book);
            if (ref.sheet < link->sheetNames.size()) {
                Spreadsheet::AppendSheetName(out, link->sheetNames[ref.sheet]);
                out += u'!';
            }
            return out + ref.ToString();
        }
        if (ref.sheet != _st_ref::NoSheet) {
            if (const Spreadsheet::Sheet* sheet = m_context.book.GetSheets().Item(ref.sheet)) {
                Spreadsheet::AppendSheetName(out, sheet->Name());
                out += u'!';
            }
        }
        return out + (ref.IsArea() ? ref.ToString() : u"#REF!");
    }

    std::vector<std::u16string>& m_stack;
    const std::vector<Ptg::Extra::Ptr>& m_extras;
    std::size_t& m_extraCursor;
    const CContext& m_context;
    const _st_ref& m_origin;
};

void CParsedItemProcessor::Visit(const Ptg::NameX& t)
{
    const Records::CExternSheet* externSheet = ExternSheet();
    Utils::Assert(externSheet != nullptr, u"Ptg::NameX: ExternSheet record is missed.");
    const Records::CSupBook* supBook =
        t.ixti < externSheet->rgXTI.size() ? SupBook(externSheet->rgXTI[t.ixti].iSupBook) : nullptr;
    Utils::Assert(supBook != nullptr, u"Ptg::NameX: SupBook record is missed");
    if (t.index == 0xFFFFFFFFu) {
        text = u"#NAME?";
        return;
    }
    if (supBook->IsSelf()) {
        if (const Spreadsheet::DefinedName* name = NameByIdentifier(m_context.book, t.index))
            text = name->Name();
        return;
    }
    const std::size_t position = std::size_t{t.index} - 1;
    Utils::Assert(t.index != 0 && position < supBook->externNames.size(), u"Ptg::NameX: ExternName record is missed");
    const std::u16string path = VirtualPath::Decode(supBook->virtPath.Text(), m_context.path);
    if (!path.empty())
        text = u"'" + path + u"'!";
    text += supBook->externNames[position]->name.Text();
}

} // namespace

std::u16string ToText(const ParsedFormula& formula, const _st_ref& origin, const CContext& context, bool, bool, bool)
{
    std::vector<std::u16string> stack;
    stack.reserve(formula.rgce.size());
    std::size_t extraCursor = 0;
    CParsedItemProcessor processor(stack, formula.rgcb, extraCursor, context, origin);
    try {
        for (const Ptg::Ptr& token : formula.rgce) {
            processor.Reset();
            static_cast<const Ptg::Item&>(*token).Accept(processor);
            if (!processor.noOperand)
                stack.push_back(std::move(processor.text));
        }
    } catch (const CStackExhausted&) {
        return {};
    }
    return stack.empty() ? std::u16string() : std::move(stack.back());
}

} // namespace Xls::Load::Formulas
