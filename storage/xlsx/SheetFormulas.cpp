#include "storage/xlsx/SheetFormulas.h"

#include "foundation/CharCase.h"
#include "model/Book.h"
#include "model/Datasheet.h"
#include "model/Sheets.h"
#include "model/Table.h"
#include "model/Expressions.h"
#include "workbook/BookImpl.h"
#include "workbook/FormulaOwners.h"
#include "workbook/ReferenceParser.h"

#include "formula/FunctionRegistry.h"
#include "formula/Lexer.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

namespace Xlsm::Load {

Spreadsheet::Expression* NewSheetExpression(Spreadsheet::Book& book, uint16_t sheet, std::string_view text)
{
    if (!text.empty() && text.front() == '=')
        text.remove_prefix(1);
    Spreadsheet::Expressions& list = book.GetExpressions();
    const int32_t index = list.Add();
    Spreadsheet::Expression* expression = list.Item(static_cast<unsigned>(index)).Get();
    if (auto* bound = dynamic_cast<WbLib::CExpression<Spreadsheet::Expression>*>(expression))
        bound->SetSheet(sheet);
    expression->SetFormula(Xml::Wide(text));
    return expression;
}

std::vector<_st_range> SheetRanges(Spreadsheet::Book& book, uint16_t sheet, std::string_view text)
{
    std::vector<_st_range> ranges;
    const WbLib::CBookImpl* impl = WbLib::CBookImpl::Of(&book);
    if (!impl || text.empty())
        return ranges;
    for (const _st_range& range : impl->ParseAreas(Xml::Wide(text), sheet))
        if (range.IsValid())
            ranges.push_back(range);
    return ranges;
}

namespace {

// A character of an unquoted sheet name in formula text.
bool XlsxUnquotedSheetChar(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
           c == u'.' || c == u'\\' || c >= 0x80;
}

} // namespace

bool SpansSeveralSheets(std::u16string_view formula)
{
    int brackets = 0;
    for (size_t i = 0; i < formula.size(); ++i) {
        const char16_t c = formula[i];
        if (c == u'"') {
            // A text constant, "" standing for one quote.
            for (++i; i < formula.size(); ++i)
                if (formula[i] == u'"' && !(i + 1 < formula.size() && formula[i + 1] == u'"'))
                    break;
                else if (formula[i] == u'"')
                    ++i;
        } else if (c == u'[') {
            ++brackets;
        } else if (c == u']') {
            brackets = std::max(0, brackets - 1);
        } else if (c == u'\'' && brackets == 0) {
            // A quoted sheet part, '' standing for one quote.
            bool colon = false;
            for (++i; i < formula.size(); ++i) {
                if (formula[i] == u'\'' && i + 1 < formula.size() && formula[i + 1] == u'\'')
                    ++i;
                else if (formula[i] == u'\'')
                    break;
                else if (formula[i] == u':')
                    colon = true;
            }
            if (colon && i + 1 < formula.size() && formula[i + 1] == u'!')
                return true;
        } else if (c == u'!' && brackets == 0) {
            // An unquoted sheet part: the name characters before the '!',
            // with one ':' between two names; "Sheet1!A1:Sheet1!B1" is a
            // range whose ':' follows a cell.
            size_t start = i;
            bool colon = false;
            while (start > 0 && (XlsxUnquotedSheetChar(formula[start - 1]) || formula[start - 1] == u':')) {
                if (formula[start - 1] == u':') {
                    if (colon)
                        break;
                    colon = true;
                }
                --start;
            }
            if (colon && formula[start] != u':' && formula[i - 1] != u':' && !(start > 0 && formula[start - 1] == u'!'))
                return true;
        }
    }
    return false;
}

namespace {

constexpr int64_t kXlsxGridRows = 1048576;
constexpr int64_t kXlsxGridColumns = 16384;

// One part of a reference: "$" and its letters or digits.
struct CXlsxRefPart {
    bool absolute = false;
    int64_t value = 0;  // 1-based
    size_t end = 0;     // in the text read
};

std::optional<CXlsxRefPart> XlsxColumnPart(std::string_view text, size_t at)
{
    CXlsxRefPart part;
    part.absolute = at < text.size() && text[at] == '$';
    size_t i = at + (part.absolute ? 1 : 0);
    const size_t start = i;
    for (; i < text.size() && i - start < 4 && std::isalpha(static_cast<unsigned char>(text[i])); ++i)
        part.value = part.value * 26 + (std::toupper(static_cast<unsigned char>(text[i])) - 'A' + 1);
    if (i == start || i - start > 3 || part.value > kXlsxGridColumns)
        return std::nullopt;
    part.end = i;
    return part;
}

std::optional<CXlsxRefPart> XlsxRowPart(std::string_view text, size_t at)
{
    CXlsxRefPart part;
    part.absolute = at < text.size() && text[at] == '$';
    size_t i = at + (part.absolute ? 1 : 0);
    const size_t start = i;
    for (; i < text.size() && i - start < 8 && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        part.value = part.value * 10 + (text[i] - '0');
    if (i == start || i - start > 7 || part.value < 1 || part.value > kXlsxGridRows)
        return std::nullopt;
    part.end = i;
    return part;
}

// The part moved, written back (as it was written when it stays); nullopt
// when it leaves the grid.
std::optional<std::string> XlsxMovedPart(const CXlsxRefPart& part, std::string_view written, int32_t by, bool column)
{
    if (part.absolute || by == 0)
        return std::string(written);
    const int64_t value = part.value + by;
    if (value < 1 || value > (column ? kXlsxGridColumns : kXlsxGridRows))
        return std::nullopt;
    std::string text = part.absolute ? "$" : "";
    if (!column)
        return text + std::to_string(value);
    std::string letters;
    for (int64_t rest = value; rest > 0; rest = (rest - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (rest - 1) % 26));
    return text + letters;
}

// The reference after a sheet part ("A1", "$B$2", "C", "$3"), moved; the
// text unchanged when it is no reference, "#REF!" when it leaves the grid.
// A lone column or row counts only beside a ':' (a range of them).
std::string XlsxMovedReference(std::string_view ref, bool besideColon, int32_t rows, int32_t columns)
{
    const auto column = XlsxColumnPart(ref, 0);
    if (column && column->end == ref.size()) {
        if (!besideColon)
            return std::string(ref);
        return XlsxMovedPart(*column, ref, columns, true).value_or("#REF!");
    }
    if (column) {
        const auto row = XlsxRowPart(ref, column->end);
        if (!row || row->end != ref.size())
            return std::string(ref);
        const auto movedColumn = XlsxMovedPart(*column, ref.substr(0, column->end), columns, true);
        const auto movedRow = XlsxMovedPart(*row, ref.substr(column->end), rows, false);
        return movedColumn && movedRow ? *movedColumn + *movedRow : "#REF!";
    }
    const auto row = XlsxRowPart(ref, 0);
    if (row && row->end == ref.size() && besideColon)
        return XlsxMovedPart(*row, ref, rows, false).value_or("#REF!");
    return std::string(ref);
}

} // namespace

bool NamesExternalSheetName(std::u16string_view formula)
{
    if (formula.find(u'[') == std::u16string_view::npos)
        return false;
    const std::string text = Xml::Narrow(formula);
    std::vector<FormulaParser::CLexem> lexems;
    FormulaParser::Lex(text, nullptr, lexems);
    for (size_t i = 0; i < lexems.size(); ++i) {
        const std::string_view whole = lexems[i].text;
        if (lexems[i].kind != FormulaParser::LexIdentifier || whole.empty() ||
            (whole[0] != '[' && !whole.starts_with("'[")))
            continue;
        const size_t close = whole.find(']');
        const size_t bang = whole.rfind('!');
        // "[1]!Rate" names the other book's own name; "[1]Sheet!A1" a cell.
        if (close == std::string_view::npos || bang == std::string_view::npos || bang <= close + 1 ||
            bang + 1 >= whole.size())
            continue;
        const std::string_view ref = whole.substr(bang + 1);
        const bool beside = (i + 1 < lexems.size() && lexems[i + 1].Is(':')) || (i > 0 && lexems[i - 1].Is(':'));
        const auto column = XlsxColumnPart(ref, 0);
        const bool cell = column && XlsxRowPart(ref, column->end) && XlsxRowPart(ref, column->end)->end == ref.size();
        const bool line = beside && ((column && column->end == ref.size()) ||
                                     (XlsxRowPart(ref, 0) && XlsxRowPart(ref, 0)->end == ref.size()));
        if (!cell && !line && ref.find('[') == std::string_view::npos && ref.front() != '#')
            return true;
    }
    return false;
}

bool CallsMissingNewerFunction(std::u16string_view formula)
{
    constexpr std::u16string_view prefix = u"_xlfn.";
    const auto hasPrefix = [&](std::u16string_view text) {
        return std::search(text.begin(), text.end(), prefix.begin(), prefix.end(), [](char16_t a, char16_t b) {
                   return (a < 0x80 ? std::tolower(a) : a) == b;
               }) != text.end();
    };
    if (!hasPrefix(formula))
        return false;
    const std::string text = Xml::Narrow(formula);
    std::vector<FormulaParser::CLexem> lexems;
    FormulaParser::Lex(text, nullptr, lexems);
    const FunctionFactory::CRegistry& registry = FunctionFactory::CRegistry::BuiltIns();
    for (size_t i = 0; i + 1 < lexems.size(); ++i) {
        const std::string_view name = lexems[i].text;
        if (lexems[i].kind == FormulaParser::LexIdentifier && lexems[i + 1].Is('(') && name.size() > prefix.size() &&
            Xml::EqualsNoCase(name.substr(0, prefix.size()), "_xlfn.") &&
            registry.FindFunctionID(name) == 0xFFFF)
            return true;
    }
    return false;
}

namespace {

// The characters that end a name in a formula, as the formula lexer has
// them, and those no table's name holds (a word after them is looked at).
bool EndsName(char16_t c)
{
    switch (c) {
    case u'@': case u'"': case u'!': case u'\'': case u']': case u'#':
    case u' ': case u'\n': case u'\r': case u'\t': case u'+': case u'-': case u'*': case u'/': case u'(': case u')':
    case u'{': case u'}': case u',': case u';': case u'=': case u'&': case u'<': case u'>': case u'^': case u':':
    case u'[': case u'%':
        return true;
    default:
        return false;
    }
}

// Whether a word of the text, between the characters that end a name, is
// one of the upper-cased words: one look-up a word, however many there are.
bool HasWordOf(std::u16string_view text, const std::set<std::u16string>& words)
{
    std::u16string word;
    for (size_t start = 0; start < text.size();) {
        size_t end = start;
        while (end < text.size() && !EndsName(text[end]))
            ++end;
        if (end > start) {
            word.assign(text.substr(start, end - start));
            for (char16_t& c : word)
                c = ::Utils::ToUpper(c);
            // A word that reads as a cell ("T2") is the cell, whatever a
            // table the file gave that name.
            if (words.contains(word) && !_st_range::FromText(Xml::Narrow(word)).IsValid())
                return true;
        }
        start = end + 1;
    }
    return false;
}

} // namespace

bool NamesTableNotHeld(const Spreadsheet::Book& book, std::u16string_view formula,
                       const std::set<std::u16string>& laterTables)
{
    const size_t open = formula.find(u'[');
    const bool bracketed = open != std::u16string_view::npos && open != 0;
    const bool bare = !laterTables.empty() && HasWordOf(formula, laterTables);
    if (!bracketed && !bare)
        return false;
    const WbLib::CBookImpl* impl = WbLib::CBookImpl::Of(&book);
    const std::string text = Xml::Narrow(formula);
    std::vector<FormulaParser::CLexem> lexems;
    FormulaParser::Lex(text, nullptr, lexems);
    for (size_t i = 0; i < lexems.size(); ++i) {
        const FormulaParser::CLexem& lexem = lexems[i];
        const std::string_view whole = lexem.text;
        if (lexem.kind != FormulaParser::LexIdentifier || whole.empty() || whole[0] == '\'')
            continue;
        const size_t bracket = whole.find('[');
        // A bare word is a later sheet's table unless it calls a function.
        if (bracket == std::string_view::npos) {
            if (bare && !(i + 1 < lexems.size() && lexems[i + 1].Is('(')) &&
                laterTables.contains(::Utils::ToUpper(Xml::Wide(whole))) && !_st_range::FromText(whole).IsValid())
                return true;
            continue;
        }
        // "[@Qty]" is its own cell's table; "[1]Sheet!A1" and "'[1]Sheet'!A1"
        // another book's; "Sheet1!A1" has no bracket.
        if (bracket == 0 || whole.substr(0, bracket).find('!') != std::string_view::npos)
            continue;
        // Held when the book's parser, which compiles the formula, finds it:
        // one look-up, however many tables the sheets hold.
        if (!impl || !impl->ReferenceParser().TableByName(Xml::Wide(whole.substr(0, bracket))))
            return true;
    }
    return false;
}

std::u16string ShiftedFormula(std::u16string_view formula, int32_t rows, int32_t columns)
{
    const std::string text = Xml::Narrow(formula);
    std::vector<FormulaParser::CLexem> lexems;
    FormulaParser::Lex(text, nullptr, lexems);
    // The lexems in the text, spaces aside, to find a ':' or '(' beside one.
    const auto neighbour = [&lexems](size_t i, int step) -> const FormulaParser::CLexem* {
        for (size_t j = i + step; j < lexems.size(); j += step)
            if (lexems[j].kind != FormulaParser::LexSpace)
                return &lexems[j];
        return nullptr;
    };
    std::string out;
    size_t copied = 0;
    for (size_t i = 0; i < lexems.size(); ++i) {
        const FormulaParser::CLexem& lexem = lexems[i];
        if (lexem.kind != FormulaParser::LexIdentifier && lexem.kind != FormulaParser::LexNumber)
            continue;
        const FormulaParser::CLexem* before = i > 0 ? neighbour(i, -1) : nullptr;
        const FormulaParser::CLexem* after = neighbour(i, 1);
        if (after && after->Is('('))
            continue;
        const bool besideColon = (before && before->Is(':')) || (after && after->Is(':'));
        // The first sheet of "Jan:Mar!B1" is a name, not a column.
        if (after && after->Is(':')) {
            const FormulaParser::CLexem* next = neighbour(static_cast<size_t>(after - lexems.data()), 1);
            if (next && next->text.find('!') != std::string_view::npos)
                continue;
        }
        if (lexem.kind == FormulaParser::LexNumber && !besideColon)
            continue;
        // The sheet part ends at the last '!' outside quotes; a bracket after
        // it is a structured reference, which stays.
        const std::string_view whole = lexem.text;
        size_t bang = std::string_view::npos;
        bool quoted = false;
        for (size_t k = 0; k < whole.size(); ++k)
            if (whole[k] == '\'')
                quoted = !quoted;
            else if (whole[k] == '!' && !quoted)
                bang = k;
        const size_t from = bang == std::string_view::npos ? 0 : bang + 1;
        const std::string_view ref = whole.substr(from);
        if (ref.find('[') != std::string_view::npos)
            continue;
        const std::string moved = XlsxMovedReference(ref, besideColon, rows, columns);
        if (moved == ref)
            continue;
        const size_t start = static_cast<size_t>(whole.data() - text.data()) + from;
        out.append(text, copied, start - copied);
        out += moved;
        copied = start + ref.size();
    }
    out.append(text, copied);
    return Xml::Wide(out);
}

uint16_t IndexOrNone(const Xml::CElement& element, std::string_view name)
{
    const auto value = Xml::ToInteger(element.AttributeOr(Xml::NoNs, name));
    return value && *value >= 0 && *value < 0xFFFF ? static_cast<uint16_t>(*value) : uint16_t{0xFFFF};
}

} // namespace Xlsm::Load
