#include "storage/xls/FormulaCompiler.h"

#include "formula/Parser.h"
#include "foundation/Assert.h"
#include "foundation/Utf.h"
#include "foundation/VariantArray.h"
#include "model/Book.h"
#include "model/Names.h"
#include "storage/xls/FunctionTables.h"
#include "storage/xls/GlobalsRewrite.h"
#include "storage/xls/LinkRecords.h"
#include "workbook/BookImpl.h"

#include <cmath>
#include <string>
#include <utility>

namespace Xls::Save {

using namespace Structures;
namespace Tok = Structures::Ptg;

namespace {

constexpr std::int32_t LastBiffRow = 0xFFFF;
constexpr std::int32_t LastBiffColumn = 0xFF;

std::string UpperAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

bool EqualNoCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'a' && x <= u'z')
            x = static_cast<char16_t>(x - u'a' + u'A');
        if (y >= u'a' && y <= u'z')
            y = static_cast<char16_t>(y - u'a' + u'A');
        if (x != y)
            return false;
    }
    return true;
}

template <class T>
T* Add(Rgce::Rgce& tokens, std::uint8_t ptg)
{
    auto* token = new T(ptg);
    tokens.emplace_back(token);
    return token;
}

class CXlsCompiler : public FormulaParser::CParser {
public:
    CXlsCompiler(const FormulaParser::IParserBook* parserBook, CContext& context, const _st_origin& origin, bool shared,
                 bool nameMode)
        : CParser(parserBook), m_context(context), m_origin(origin), m_shared(shared), m_nameMode(nameMode)
    {
    }

    Rgce::Rgce tokens;
    std::vector<Tok::Extra::Ptr> extras;

protected:
    void BinaryOperator(const FormulaParser::CLexem& lexem, std::uint16_t count) override
    {
        Utils::Assert(!lexem.text.empty(), u"CCompiler::BinaryOperator: empty operator");
        std::uint8_t ptg = 0;
        switch (lexem.text[0]) {
        case '+': ptg = 0x03; break;
        case '-': ptg = 0x04; break;
        case '*': ptg = 0x05; break;
        case '/': ptg = 0x06; break;
        case '^': ptg = 0x07; break;
        case '&': ptg = 0x08; break;
        case ':': ptg = 0x11; break;
        case ',': ptg = 0x10; break;
        case ' ': ptg = 0x0F; break;
        default: throw CAssertException(u"CCompiler::BinaryOperator: unknown operator");
        }
        if (count > 2 && (ptg == 0x04 || ptg == 0x06 || ptg == 0x07)) {
            LeftToRight(ptg, count);
            return;
        }
        for (unsigned i = 1; i < std::max<unsigned>(count, 2); ++i)
            Add<Tok::BinOpr>(tokens, ptg);
    }

    void Comparison(const FormulaParser::CLexem& lexem) override
    {
        const std::string_view t = lexem.text;
        std::uint8_t ptg = 0x0B;
        if (t == "<")
            ptg = 0x09;
        else if (t == ">")
            ptg = 0x0D;
        else if (t == "<=")
            ptg = 0x0A;
        else if (t == ">=")
            ptg = 0x0C;
        else if (t == "<>")
            ptg = 0x0E;
        Add<Tok::CmpOpr>(tokens, ptg);
    }

    void UnaryOperator(const FormulaParser::CLexem& lexem) override
    {
        Add<Tok::UnOpr>(tokens, lexem.Is('%') ? 0x14 : lexem.Is('-') ? 0x13 : 0x12);
    }

    void CloseBracket(const FormulaParser::CLexem&) override { Add<Tok::UnOpr>(tokens, 0x15); }

    void EmptyArgument() override { Add<Tok::MissArg>(tokens, 0x16); }

    void Constant(const FormulaParser::CLexem&, const _st_variant& value) override
    {
        switch (value.Type()) {
        case VariantType::Number:
        case VariantType::Date: {
            const double number = value.ToDouble();
            if (number >= 0 && number <= 65535 && std::floor(number) == number)
                Add<Tok::Int>(tokens, 0x1E)->value = static_cast<std::uint16_t>(number);
            else
                Add<Tok::Num>(tokens, 0x1F)->value = number;
            break;
        }
        case VariantType::String: {
            const std::u16string_view text = value.GetString();
            Utils::Assert(text.size() <= 255, u"A text constant of a formula is longer than 255 characters.");
            Add<Tok::Str>(tokens, 0x17)->value = CXlString::FromText(text, 255);
            break;
        }
        case VariantType::Boolean: Add<Tok::Bool>(tokens, 0x1D)->value = value.ToBool() ? 1 : 0; break;
        case VariantType::Error: Add<Tok::Err>(tokens, 0x1C)->value = static_cast<std::uint8_t>(value.GetError()); break;
        default: break;
        }
    }

    void ArrayConstant(std::string_view, const _st_variant& value) override
    {
        Add<Tok::Array>(tokens, 0x60);
        auto* extra = new Tok::Extra::Array;
        extras.emplace_back(extra);
        const _st_variant::Array* array = value.GetArray();
        if (!array) {
            extra->columns = 1;
            extra->rows = 1;
            extra->elements.push_back(Element(value));
            return;
        }
        extra->columns = static_cast<std::uint16_t>(array->Columns());
        extra->rows = array->Rows();
        Utils::Assert(extra->columns <= 256 && extra->rows <= 65536, u"An array constant is larger than a sheet.");
        for (std::uint32_t r = 0; r < array->Rows(); ++r)
            for (std::uint32_t c = 0; c < array->Columns(); ++c)
                extra->elements.push_back(Element(array->At(array->firstRow + static_cast<std::int32_t>(r),
                                                             array->firstColumn + static_cast<std::int32_t>(c))));
    }

    void Reference(const FormulaParser::CLexem&, const _st_ref& ref) override { AddReference(ref); }

    void FunctionName(const FormulaParser::CLexem& lexem) override
    {
        if (IsBuiltIn(lexem.text))
            return;
        AddUserFunctionName(Utils::DecodeUtf8(lexem.text));
    }

    void Function(const FormulaParser::CLexem& lexem, std::uint16_t count) override
    {
        const std::string name = UpperAscii(lexem.text);
        if (name == "SUM" && count == 1) {
            auto* sum = new Tok::AttrSum(0x19, 0x10);
            tokens.emplace_back(sum);
            return;
        }
        const std::uint16_t index = Functions::IndexByName(name);
        const auto returnClass = static_cast<std::uint8_t>(Functions::ReturnClass(index) << 5);
        if (index == Functions::UserDefined) {
            Utils::Assert(count < 127, u"A function call has more than 126 arguments.");
            auto* call = Add<Tok::FuncVar>(tokens, static_cast<std::uint8_t>(0x02 | returnClass));
            call->cparams = static_cast<std::uint8_t>(count + 1);
            call->tab = Functions::UserDefined;
        } else if (Functions::IsVariable(name)) {
            Utils::Assert(count < 128, u"A function call has more than 127 arguments.");
            auto* call = Add<Tok::FuncVar>(tokens, static_cast<std::uint8_t>(0x02 | returnClass));
            call->cparams = static_cast<std::uint8_t>(count);
            call->tab = index;
        } else {
            // The token of a fixed function carries no count: readers and the
            // passes over the list take the table's, so any other count would
            // make every later token an argument of the wrong call.
            const unsigned fixed = Functions::FixedArgumentCount(index);
            if (count != fixed)
                throw CAssertException(Utils::DecodeUtf8("The function " + name + " is given " + std::to_string(count) +
                                                         " argument(s); this format holds it only with " +
                                                         std::to_string(fixed) + "."));
            Add<Tok::Func>(tokens, static_cast<std::uint8_t>(0x01 | returnClass))->iftab = index;
        }
    }

    void Reset() override
    {
        CParser::Reset();
        tokens.clear();
        extras.clear();
    }

private:
    static bool IsBuiltIn(std::string_view name)
    {
        return Functions::IndexByName(UpperAscii(name)) != Functions::UserDefined;
    }

    static Ser::Arr Element(const _st_variant& value)
    {
        Ser::Arr element;
        switch (value.Type()) {
        case VariantType::Number:
        case VariantType::Date: {
            auto* number = new Ser::Num;
            number->value = value.ToDouble();
            element.item = CstSharedPtr<Ser::Item>(number);
            break;
        }
        case VariantType::String: {
            auto* text = new Ser::Str;
            text->value = CXlString::FromText(value.GetString(), 0xFFFF);
            element.item = CstSharedPtr<Ser::Item>(text);
            break;
        }
        case VariantType::Boolean: {
            auto* flag = new Ser::Bool;
            flag->value = value.ToBool() ? 1 : 0;
            element.item = CstSharedPtr<Ser::Item>(flag);
            break;
        }
        case VariantType::Error: {
            auto* error = new Ser::Err;
            error->value = static_cast<std::uint8_t>(value.GetError());
            element.item = CstSharedPtr<Ser::Item>(error);
            break;
        }
        default: element.item = CstSharedPtr<Ser::Item>(new Ser::Nil); break;
        }
        return element;
    }

    // Operators of a run "a-b-c" go after each operand after the first, so
    // the file evaluates the run from the left as the engine does.
    void LeftToRight(std::uint8_t ptg, unsigned count)
    {
        std::vector<std::size_t> starts(count);
        std::size_t end = tokens.size();
        for (unsigned k = count; k-- > 0;) {
            end = OperandStart(end);
            starts[k] = end;
        }
        Rgce::Rgce rebuilt(tokens.begin(), tokens.begin() + static_cast<std::ptrdiff_t>(starts[0]));
        for (unsigned k = 0; k < count; ++k) {
            const std::size_t to = k + 1 < count ? starts[k + 1] : tokens.size();
            rebuilt.insert(rebuilt.end(), tokens.begin() + static_cast<std::ptrdiff_t>(starts[k]),
                           tokens.begin() + static_cast<std::ptrdiff_t>(to));
            if (k > 0)
                rebuilt.emplace_back(new Tok::BinOpr(ptg));
        }
        tokens.swap(rebuilt);
    }

    // Where the operand ending just before end starts.
    std::size_t OperandStart(std::size_t end) const
    {
        std::size_t needed = 1;
        while (needed > 0) {
            Utils::Assert(end > 0, u"CCompiler::BinaryOperator: invalid argument count");
            --end;
            needed += Ptg::ArgumentCount(*tokens[end]);
            --needed;
        }
        return end;
    }

    std::uint16_t Xti(std::uint16_t sheet, bool& found) const
    {
        const auto it = m_context.xtiBySheet.find(sheet);
        found = it != m_context.xtiBySheet.end();
        return found ? it->second : 0;
    }

    // The entry of a sheet of another workbook (the link at position k
    // made SupBook k + 1).
    std::uint16_t ExternalXti(const _st_ref& ref, bool& found) const
    {
        const auto it = m_context.xtiByExternalSheet.find({static_cast<std::uint16_t>(ref.book + 1), ref.sheet});
        found = it != m_context.xtiByExternalSheet.end();
        return found ? it->second : 0;
    }

    static std::uint16_t Row(std::int32_t row)
    {
        return static_cast<std::uint16_t>(row);
    }

    // A relative part of a name is an offset from the cell that uses the
    // name, counted around the sheet's edges: one in the far half of the
    // sheet is the offset back (the last row is the row above). The file
    // stores it in 16 bits (8 for a column) around its own smaller sheet.
    static std::int32_t NameOffset(std::int32_t index, std::int32_t last)
    {
        return index > last / 2 ? index - (last + 1) : index;
    }
    bool RowFits(std::int32_t row, bool absolute) const
    {
        if (!m_nameMode || absolute)
            return row <= LastBiffRow;
        const std::int32_t offset = NameOffset(row, _st_range::LastRow);
        return offset > -LastBiffRow - 1 && offset <= LastBiffRow;
    }
    bool ColumnFits(std::int32_t column, bool absolute) const
    {
        if (!m_nameMode || absolute)
            return column <= LastBiffColumn;
        const std::int32_t offset = NameOffset(column, _st_range::LastColumn);
        return offset > -LastBiffColumn - 1 && offset <= LastBiffColumn;
    }

    // A name's corners with two relative parts of a line in the order of
    // their offsets (R[-2]C:RC, as writers write one), where the book holds
    // those back after those forward.
    static _st_range NameOffsetsInOrder(const _st_ref& ref)
    {
        _st_range range = ref.range;
        if (!ref.IsFirstRowAbsolute() && !ref.IsLastRowAbsolute() && !range.IsEntireColumn() &&
            NameOffset(range.first.row, _st_range::LastRow) > NameOffset(range.last.row, _st_range::LastRow))
            std::swap(range.first.row, range.last.row);
        if (!ref.IsFirstColumnAbsolute() && !ref.IsLastColumnAbsolute() && !range.IsEntireRow() &&
            NameOffset(range.first.column, _st_range::LastColumn) > NameOffset(range.last.column, _st_range::LastColumn))
            std::swap(range.first.column, range.last.column);
        return range;
    }

    void CheckBounds(const _st_ref& ref) const
    {
        const _st_range& range = ref.range;
        const bool rowsFit = range.IsEntireColumn() || (RowFits(range.first.row, ref.IsFirstRowAbsolute()) &&
                                                        RowFits(range.last.row, ref.IsLastRowAbsolute()));
        const bool columnsFit =
            range.IsEntireRow() || (ColumnFits(range.first.column, ref.IsFirstColumnAbsolute()) &&
                                    ColumnFits(range.last.column, ref.IsLastColumnAbsolute()));
        Utils::Assert(rowsFit && columnsFit, u"A formula refers to a cell past row 65536 or column IV.");
    }

    // The row and column words of one corner: absolute values or, for the
    // relative parts of a shared formula, offsets from the origin; a name's
    // relative parts are offsets already.
    std::pair<std::uint16_t, std::uint16_t> Corner(std::int32_t row, std::int32_t column, bool rowAbsolute,
                                                   bool columnAbsolute, bool offsets, bool wholeColumn,
                                                   bool wholeRow) const
    {
        if (wholeColumn)
            row = row == 0 ? 0 : LastBiffRow;
        if (wholeRow)
            column = column == 0 ? 0 : LastBiffColumn;
        std::int32_t r = row, c = column;
        if (offsets && !rowAbsolute)
            r = row - m_origin.row;
        if (offsets && !columnAbsolute)
            c = column - m_origin.column;
        const bool nameRow = m_nameMode && !rowAbsolute && !wholeColumn;
        const bool nameColumn = m_nameMode && !columnAbsolute && !wholeRow;
        if (nameRow)
            r = NameOffset(row, _st_range::LastRow);
        if (nameColumn)
            c = NameOffset(column, _st_range::LastColumn);
        std::uint16_t columnWord = static_cast<std::uint16_t>(c & (offsets || nameColumn ? 0xFF : Rgce::ColumnMask));
        if (!columnAbsolute)
            columnWord |= Rgce::ColumnRelative;
        if (!rowAbsolute)
            columnWord |= Rgce::RowRelative;
        return {Row(r), columnWord};
    }

    void AddReference(const _st_ref& ref)
    {
        if (ref.IsRefError()) {
            Add<Tok::Err>(tokens, 0x1C)->value = 0x17;
            return;
        }
        Utils::Assert(!ref.IsTable(), u"A formula with a table reference cannot be saved in this file format.");
        if (ref.IsName() && ref.book != _st_ref::ThisBook) {
            AddExternalName(ref);
            return;
        }
        if (ref.IsName()) {
            const auto it = m_context.lblByName.find(ref.sheet);
            // A name that refers to itself is written as its file did: a
            // name of the whole book through the book's own table, which
            // readers take for the self-reference it is rather than
            // following it without end (one reader refuses the book).
            if (m_nameMode && it != m_context.lblByName.end() && m_origin.row == _st_point::None &&
                m_origin.column == ref.sheet && m_context.externSheetTable) {
                if (const std::uint16_t ixti = OwnBookEntry(m_context); ixti != 0xFFFF) {
                    auto* token = Add<Tok::NameX>(tokens, 0x39);
                    token->ixti = ixti;
                    token->index = it->second;
                    return;
                }
            }
            // A name the save writes no record for (a print area cleared, a
            // name of a sheet left out) has no position to point at: its
            // identifier would name another record.
            if (it == m_context.lblByName.end()) {
                Add<Tok::Err>(tokens, 0x1C)->value = 0x1D;
                return;
            }
            Add<Tok::Name>(tokens, 0x23)->index = it->second;
            return;
        }
        const bool external = ref.book != _st_ref::ThisBook;
        const std::uint16_t sheet = ref.sheet == _st_ref::NoSheet && !external ? m_origin.sheet : ref.sheet;
        // A name's reference that names no sheet (the file's own was
        // written without one, or named a sheet the book does not hold,
        // such as a macro sheet) is written without one, as it was read:
        // through the sheet table it would be a reference error.
        const bool sheetless = m_nameMode && !external && sheet == _st_ref::NoSheet && ref.IsArea() &&
                               !ref.IsRefError() && ref.range.IsValid();
        bool known = false;
        const std::uint16_t xti = external ? ExternalXti(ref, known) : Xti(sheet, known);
        const bool single = ref.NamesOneCell();
        if ((!ref.IsValid() && !sheetless) || (external && !known)) {
            if (single)
                Add<Tok::RefErr3d>(tokens, 0x3C)->ixti = xti;
            else
                Add<Tok::AreaErr3d>(tokens, 0x3D)->ixti = xti;
            return;
        }
        CheckBounds(ref);
        const bool sameSheet = sheetless || (!external && sheet == m_origin.sheet && m_origin.row != _st_point::None);
        const bool offsets = m_shared && sameSheet && (ref.flags & _st_ref::AllAbsolute) != _st_ref::AllAbsolute;
        const bool wholeColumn = ref.range.IsEntireColumn(), wholeRow = ref.range.IsEntireRow();
        // A whole row's text has no "$" to give for its columns, nor a whole
        // column's for its rows. A name is absolute unless written relative,
        // so there the unwritten part is absolute ("$2:$3" is $A$2:$IV$3, as
        // readers take a print area); a cell formula's A:A keeps it relative.
        const bool columnsAbsolute = m_nameMode && wholeRow, rowsAbsolute = m_nameMode && wholeColumn;
        const _st_range range = m_nameMode ? NameOffsetsInOrder(ref) : ref.range;
        const auto first = Corner(range.first.row, range.first.column, rowsAbsolute || ref.IsFirstRowAbsolute(),
                                  columnsAbsolute || ref.IsFirstColumnAbsolute(), offsets, wholeColumn, wholeRow);
        const auto last = Corner(range.last.row, range.last.column, rowsAbsolute || ref.IsLastRowAbsolute(),
                                 columnsAbsolute || ref.IsLastColumnAbsolute(), offsets, wholeColumn, wholeRow);
        if (!sameSheet && !known) {
            // A sheet the saved book does not hold.
            if (single)
                Add<Tok::RefErr3d>(tokens, 0x3C)->ixti = 0xFFFF;
            else
                Add<Tok::AreaErr3d>(tokens, 0x3D)->ixti = 0xFFFF;
            return;
        }
        if (single) {
            Rgce::Loc loc{first.first, first.second};
            if (offsets)
                Add<Tok::RefN>(tokens, 0x2C)->loc = Rgce::LocRel{loc};
            else if (sameSheet)
                Add<Tok::Ref>(tokens, 0x24)->loc = loc;
            else {
                auto* token = Add<Tok::Ref3d>(tokens, 0x3A);
                token->ixti = xti;
                token->loc = loc;
            }
            return;
        }
        const Rgce::Area area{first.first, last.first, first.second, last.second};
        if (offsets)
            Add<Tok::AreaN>(tokens, 0x2D)->area = Rgce::AreaRel{area};
        else if (sameSheet)
            Add<Tok::Area>(tokens, 0x25)->area = area;
        else {
            auto* token = Add<Tok::Area3d>(tokens, 0x3B);
            token->ixti = xti;
            token->area = area;
        }
    }

    // A name of another workbook: the name's position in its link's list,
    // counted from 1, through the XTI entry of the link's SupBook (the
    // link at position k made SupBook k + 1). A name the save wrote no
    // record for is a reference error.
    void AddExternalName(const _st_ref& ref)
    {
        const std::uint16_t index = static_cast<std::uint16_t>(ref.book + 1);
        const auto* supBook = index < m_context.supBooks.size()
                                  ? Records::Cast<Records::CSupBook>(m_context.supBooks[index].Get())
                                  : nullptr;
        const auto xti = m_context.xtiBySupBook.find(index);
        if (!supBook || supBook->IsAddin() || ref.sheet >= supBook->externNames.size() ||
            xti == m_context.xtiBySupBook.end()) {
            Add<Tok::Err>(tokens, 0x1C)->value = 0x17;
            return;
        }
        auto* token = Add<Tok::NameX>(tokens, 0x39);
        token->ixti = xti->second;
        token->index = std::uint32_t{ref.sheet} + 1;
    }

    // A call of a function the table lacks: the name token that stands for
    // it as the call's first argument.
    void AddUserFunctionName(const std::u16string& text)
    {
        std::u16string_view name = text;
        std::u16string_view bookPart;
        if (const auto bang = name.rfind(u'!'); bang != std::u16string_view::npos) {
            bookPart = name.substr(0, bang);
            name = name.substr(bang + 1);
            if (bookPart.size() > 2 && bookPart.front() == u'\'' && bookPart.back() == u'\'')
                bookPart = bookPart.substr(1, bookPart.size() - 2);
        }
        // A defined name of the book that holds the function (a macro
        // sheet's, or the hidden name a later function is called through).
        if (bookPart.empty() && m_context.book) {
            if (const Spreadsheet::DefinedName* defined = FunctionDefinedName(*m_context.book, name)) {
                const auto it = m_context.lblByName.find(defined->Identifier());
                Add<Tok::Name>(tokens, 0x23)->index =
                    it != m_context.lblByName.end() ? it->second : defined->Identifier();
                return;
            }
        }
        auto* token = Add<Tok::NameX>(tokens, 0x39);
        const std::u16string fileName = bookPart.empty() ? FileFunctionName(name) : std::u16string(name);
        for (std::size_t s = 0; s < m_context.supBooks.size(); ++s) {
            const auto* supBook = Records::Cast<Records::CSupBook>(m_context.supBooks[s].Get());
            if (!supBook || supBook->IsSelf())
                continue;
            for (std::size_t k = 0; k < supBook->externNames.size(); ++k) {
                if (!EqualNoCase(supBook->externNames[k]->name.Text(), fileName))
                    continue;
                const auto xti = m_context.xtiBySupBook.find(static_cast<std::uint16_t>(s));
                token->ixti = xti != m_context.xtiBySupBook.end() ? xti->second : 0;
                token->index = static_cast<std::uint32_t>(k + 1);
                return;
            }
        }
    }

    CContext& m_context;
    _st_origin m_origin;
    bool m_shared;
    bool m_nameMode;
};

} // namespace

void CompileFormula(std::u16string_view text, CContext& context, const _st_origin& origin,
                    Structures::ParsedFormula& formula, bool shared, bool nameMode)
{
    formula.rgce.clear();
    formula.rgcb.clear();
    const std::u16string_view body = !text.empty() && text.front() == u'=' ? text.substr(1) : text;
    if (body.empty())
        return;
    const FormulaParser::IParserBook* parserBook =
        context.book ? static_cast<const WbLib::CBookImpl*>(context.book->Cast(WbLib::CBookImpl::TypeId())) : nullptr;
    CXlsCompiler compiler(parserBook, context, origin, shared, nameMode);
    const std::string utf8 = Utils::ToUtf8(text);
    if (!compiler.ProcessFormula(Utils::CStringRef(std::string_view(utf8)), origin))
        throw CAssertException(u"The formula '" + std::u16string(text) + u"' cannot be read.");
    Rgce::Rgce tokens = std::move(compiler.tokens);
    Ptg::AddControlTokens(tokens);
    Ptg::AddMemFuncs(tokens);
    Ptg::ApplyClasses(tokens, nameMode);
    Ptg::MarkVolatile(tokens);
    formula.rgce = std::move(tokens);
    formula.rgcb = std::move(compiler.extras);
}

} // namespace Xls::Save
