/*
 * Finds the functions that a book's formulas call but that nothing in the file format or the book
 * accounts for yet. UnresolvedUserFunctions takes the formula texts of names, array formulas and
 * cells and hands each to ScanUserFunctionCalls, which shares one set of seen names across all of
 * them, so a name is listed once, in the order of first use. The names are kept in the form
 * FileFunctionName gives them. Only after the whole scan are those dropped that a defined name or
 * an external name answers.
 */
#include "storage/xls/FormulaCompiler.h"

#include "model/Book.h"
#include "model/Datasheet.h"
#include "model/Names.h"
#include "model/Sheets.h"
#include "storage/xls/CellTableSave.h"
#include "storage/xls/FunctionTables.h"
#include "storage/xls/GlobalsRewrite.h"
#include "storage/xls/LinkRecords.h"
#include "workbook/BookImpl.h"

#include "formula/FunctionRegistry.h"
#include "foundation/Utf.h"

#include <set>

namespace Xls::Save {

namespace {

// Only ASCII letters change, so names that differ in the case of some other letter count as
// different.
char16_t UpperUserFunctionChar(char16_t c)
{
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

std::u16string UpperUserFunctionName(std::u16string_view text)
{
    std::u16string out(text);
    for (char16_t& c : out)
        c = UpperUserFunctionChar(c);
    return out;
}

bool IsUserFunctionNameChar(char16_t c, bool first)
{
    if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || c == u'\\' || c >= 0x80)
        return true;
    return !first && ((c >= u'0' && c <= u'9') || c == u'.');
}

// The calls in a formula text whose name the function table lacks: every
// name that stands right before "(" outside string constants, quoted sheet
// names and brackets. A name qualified by a book ("Book!NAME(") is left to
// that book's link. A name read here that is no call only costs an unused
// external name; the compiler decides what each call becomes.
void ScanUserFunctionCalls(std::u16string_view text, std::set<std::u16string>& seen,
                           std::vector<std::u16string>& found)
{
    if (text.find(u'(') == std::u16string_view::npos)
        return;
    // Gives the place of the closing character, or the size of the text when there is none, which
    // ends the scan. Brackets know no doubling: the first closing one ends the skip.
    const auto skipQuoted = [&text](std::size_t at, char16_t close) {
        for (++at; at < text.size(); ++at) {
            if (text[at] != close)
                continue;
            if (close != u']' && at + 1 < text.size() && text[at + 1] == close)
                ++at; // a doubled quote stands for itself
            else
                return at;
        }
        return at;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'"' || c == u'\'' || c == u'[') {
            i = skipQuoted(i, c == u'[' ? u']' : c);
            continue;
        }
        if (!IsUserFunctionNameChar(c, true))
            continue;
        std::size_t end = i + 1;
        while (end < text.size() && IsUserFunctionNameChar(text[end], false))
            ++end;
        const bool qualified = i > 0 && text[i - 1] == u'!';
        if (!qualified && end < text.size() && text[end] == u'(') {
            const std::u16string upper = UpperUserFunctionName(text.substr(i, end - i));
            // Only ASCII names are in the table.
            std::string ascii;
            // The zero marks a character outside ASCII and keeps such a name from being looked up
            // at all.
            for (const char16_t u : upper)
                ascii.push_back(u < 0x80 ? static_cast<char>(u) : '\0');
            const bool builtIn = ascii.find('\0') == std::string::npos &&
                                 Functions::IndexByName(ascii) != Functions::UserDefined;
            const std::u16string fileName = FileFunctionName(text.substr(i, end - i));
            // The key is the file form in upper case, so Foo( and FOO( count once, in the spelling
            // met first.
            if (!builtIn && seen.insert(UpperUserFunctionName(fileName)).second)
                found.push_back(fileName);
        }
        // Goes on behind the name; otherwise the rest of FOO( would be read as a call of OO.
        i = end - 1;
    }
}

} // namespace

// Adds the prefix to a name the registry knows as built in, unless it is there already in whatever
// case. The file's function table is not asked, so a caller that must leave its functions
// unprefixed checks that first, as ScanUserFunctionCalls does.
std::u16string FileFunctionName(std::u16string_view name)
{
    constexpr std::u16string_view prefix = u"_xlfn.";
    const bool prefixed =
        name.size() > prefix.size() && UpperUserFunctionName(name.substr(0, prefix.size())) == u"_XLFN.";
    if (prefixed || FunctionFactory::CRegistry::BuiltIns().FindFunctionID(Utils::ToUtf8(name)) == 0xFFFF)
        return std::u16string(name);
    return std::u16string(prefix) + std::u16string(name);
}

// Tries the name as written, then its file form; null when the book's own names have neither.
const Spreadsheet::DefinedName* FunctionDefinedName(Spreadsheet::Book& book, std::u16string_view name)
{
    if (const Spreadsheet::DefinedName* defined = book.GetNames().Find(name))
        return defined;
    return book.GetNames().Find(FileFunctionName(name));
}

std::vector<std::u16string> UnresolvedUserFunctions(const CContext& context)
{
    std::vector<std::u16string> found;
    if (!context.book)
        return found;
    Spreadsheet::Book& book = *context.book;
    std::set<std::u16string> seen;
    // When this is null, names and array formulas are passed over and a cell gives its own formula
    // text.
    const auto* bookImpl = static_cast<const WbLib::CBookImpl*>(book.Cast(WbLib::CBookImpl::TypeId()));
    if (bookImpl) {
        for (const auto& [id, name] : book.GetNames().Items())
            ScanUserFunctionCalls(bookImpl->NameFormulaText(*name, true), seen, found);
    }
    const Spreadsheet::Sheets& sheets = book.GetSheets();
    for (std::uint32_t i = 0; i < sheets.Count(); ++i) {
        Spreadsheet::Sheet* sheet = sheets.Item(i);
        if (bookImpl)
            for (const auto& [id, name] : sheet->GetNames().Items())
                ScanUserFunctionCalls(bookImpl->NameFormulaText(*name, true), seen, found);
        auto* datasheet = dynamic_cast<Spreadsheet::Datasheet*>(sheet);
        if (!datasheet)
            continue;
        if (bookImpl) {
            Spreadsheet::ArrayFormulas& arrays = datasheet->GetArrayFormulas();
            for (std::uint32_t a = 0; a < arrays.Count(); ++a)
                if (const Spreadsheet::ArrayFormula* array = arrays.Item(a))
                    ScanUserFunctionCalls(bookImpl->ArrayFormulaTextOf(*array, true), seen, found);
        }
        const auto scan = [&](const Spreadsheet::Cell& cell) {
            if (cell.HasFormula())
                ScanUserFunctionCalls(bookImpl ? bookImpl->CellFormulaTextOf(cell, true) : cell.FormulaText(), seen, found);
        };
        // A ready list of formula cells spares the walk over all used cells, most useful where few
        // hold formulas.
        if (const auto* formulas = context.strings.FormulaCells(*datasheet))
            for (const Spreadsheet::Cell* cell : *formulas)
                scan(*cell);
        else
            ForEachUsedCell(*datasheet, scan);
    }

    // What a defined name or an external name already answers stays with it.
    std::vector<std::u16string> unresolved;
    for (const std::u16string& name : found) {
        if (FunctionDefinedName(book, name))
            continue;
        bool held = false;
        for (const Records::Ptr& shared : context.supBooks) {
            const auto* supBook = Records::Cast<Records::CSupBook>(shared.Get());
            // The entry for the book itself is not searched; an external name in any other one
            // settles the call, whatever the case of its ASCII letters.
            if (!supBook || supBook->IsSelf())
                continue;
            for (const Records::CExternName* externName : supBook->externNames)
                held = held || UpperUserFunctionName(externName->name.Text()) == UpperUserFunctionName(name);
        }
        if (!held)
            unresolved.push_back(name);
    }
    return unresolved;
}

} // namespace Xls::Save
