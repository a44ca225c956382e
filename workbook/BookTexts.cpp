/*
 * Turns formulas and references of a workbook into the text a user sees or a file stores. Formula
 * text comes from the compiler. For references, ReferenceText handles cell areas itself and hands
 * everything else to ReferenceTextOf, which deals with names, expressions and table parts and
 * leaves the rest to the model book. A reference that cannot be resolved still yields text, such
 * as a bracketed number or #REF!, rather than an error.
 */
#include "workbook/BookImpl.h"

#include "workbook/ReferenceParser.h"

#include "formula/Compiler.h"
#include "formula/Formula.h"

#include "foundation/CharCase.h"
#include "foundation/SheetName.h"
#include "foundation/Utf.h"
#include "model/ArrayFormulas.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/HyperlinkExternalLinks.h"
#include "model/Names.h"
#include "model/Sheets.h"
#include "model/Table.h"

namespace WbLib {

// An empty result means the compiler could not produce text; on success the string starts with
// "=", so callers can tell the two apart.
std::u16string CBookImpl::FormulaTextOf(const CFormula& formula, bool forFile) const
{
    std::u16string text;
    const auto form = forFile ? FormulaCompiler::ETextForm::File : FormulaCompiler::ETextForm::Shown;
    if (!FormulaCompiler::GetFormulaText(*m_registry, *this, formula, text, form))
        return {};
    return u"=" + text;
}

// The meaning of reference.sheet depends on the kind of reference: here it is the id of a name, an
// expression or a table, not a sheet index. Bit 1 of flags leaves out the sheet in front of a
// sheet's own name, and ShownNameFlag asks for the user's form of built-in names.
std::u16string CBookImpl::ReferenceTextOf(const _st_ref& reference, unsigned flags) const
{
    // A name of another workbook is written with its link's number.
    if (reference.book != _st_ref::ThisBook)
        return m_book.Spreadsheet::Book::ReferenceText(reference, flags);
    if (reference.IsName()) {
        // A built-in name reads in formulas as users type it ("Criteria");
        // files keep the prefix the book holds it under.
        const auto shownName = [flags](const Spreadsheet::DefinedName& name) {
            const std::u16string& held = name.Name();
            const size_t prefix = Spreadsheet::BuiltInNamePrefix.size();
            // The length test keeps a name that is nothing but the prefix from becoming empty
            // text.
            if ((flags & ShownNameFlag) && name.builtIn && held.size() > prefix &&
                Utils::EqualsNoCase(std::u16string_view(held).substr(0, prefix), Spreadsheet::BuiltInNamePrefix) &&
                !Spreadsheet::BuiltInNameText(held).empty())
                return held.substr(prefix);
            return held;
        };
        if (const Spreadsheet::DefinedName* name = m_book.GetNames().ItemById(reference.sheet))
            return shownName(*name);
        // Names of the whole book are tried first, then those of each sheet; the owning sheet
        // qualifies the result, so Rate on Sheet1 gives Sheet1!Rate, or just Rate when flags has
        // bit 1.
        const Spreadsheet::Sheets& sheets = m_book.GetSheets();
        for (uint32_t i = 0; i < sheets.Count(); ++i) {
            const Spreadsheet::Sheet* sheet = sheets.Item(i);
            if (const Spreadsheet::DefinedName* name = sheet->GetNames().ItemById(reference.sheet)) {
                std::u16string text;
                if (!(flags & 1)) {
                    Spreadsheet::AppendSheetName(text, sheet->Name());
                    text += u'!';
                }
                return text + shownName(*name);
            }
        }
        return u"[NAME#" + std::u16string(Utils::DecodeUtf8(std::to_string(reference.sheet))) + u"]";
    }
    if (reference.Kind() == 3)
        return u"[EXPR#" + std::u16string(Utils::DecodeUtf8(std::to_string(reference.sheet))) + u"]";
    if (reference.IsTable()) {
        const Spreadsheet::Tables::Table* table = m_parser->TableById(reference.sheet);
        if (!table)
            return u"#Unknown Table(" + Utils::DecodeUtf8(std::to_string(reference.sheet)) + u")";
        // A table reference reuses its range: the low byte of last.row holds the item bits and
        // first.row the zero-based column, which is read only when ItemColumn is set.
        const uint8_t bits = static_cast<uint8_t>(reference.range.last.row);
        const int32_t column = reference.range.first.row;
        std::u16string columnName;
        if (bits & CReferenceParser::ItemColumn) {
            const auto& columns = table->GetColumns();
            if (column < 0 || static_cast<unsigned>(column) >= columns.Count())
                return u"Invalid Column:" + Utils::DecodeUtf8(std::to_string(column));
            columnName = columns.Item(static_cast<unsigned>(column))->name;
        }
        std::u16string text = table->Name();
        if (bits == 0)
            return text;
        text += u'[';
        // A column alone needs one pair of brackets, as in Sales[Price]; combined with an item
        // each part has its own, as in Sales[[#Totals],[Price]].
        if (bits == CReferenceParser::ItemColumn) {
            text += columnName;
        } else {
            static constexpr std::pair<uint8_t, std::u16string_view> items[] = {
                {CReferenceParser::ItemAll, u"[#All]"},       {CReferenceParser::ItemData, u"[#Data]"},
                {CReferenceParser::ItemHeaders, u"[#Headers]"}, {CReferenceParser::ItemThisRow, u"[#This Row]"},
                {CReferenceParser::ItemTotals, u"[#Totals]"},
            };
            bool first = true;
            auto separate = [&] {
                if (!first)
                    text += u',';
                first = false;
            };
            for (const auto& [bit, item] : items)
                if (bits & bit) {
                    separate();
                    text += item;
                }
            if (bits & CReferenceParser::ItemColumn) {
                separate();
                text += u'[' + columnName + u']';
            }
        }
        return text + u']';
    }
    return m_book.Spreadsheet::Book::ReferenceText(reference, flags);
}

std::u16string CBookImpl::ReferenceText(const _st_ref& reference, int mode) const
{
    // ModeShown is a bit on top of the mode number, so it must be removed before the comparisons
    // with 2 below.
    const bool shown = (mode & CalculationEngine::IBookLogic::ModeShown) != 0;
    mode &= ~CalculationEngine::IBookLogic::ModeShown;
    const unsigned flags = (mode == 2 ? 1u : 0u) | (shown ? ShownNameFlag : 0u);
    if (!reference.IsArea())
        return ReferenceTextOf(reference, flags);
    // Formula text keeps the "$" marks of absolute parts.
    std::u16string text;
    if (reference.book != _st_ref::ThisBook) {
        const Spreadsheet::ExternalLinks::Links& links = m_book.GetExternalLinks();
        // The index is checked before Item, and the cast gives null for a link that is not a
        // workbook; in either case only the link prefix precedes the cells.
        const auto* link = reference.book < links.Count()
                               ? dynamic_cast<const Spreadsheet::ExternalLinks::Book*>(links.Item(reference.book).Get())
                               : nullptr;
        text = Spreadsheet::ExternalLinks::Links::ReferencePrefix(reference.book);
        if (link && reference.sheet < link->sheetNames.size()) {
            Spreadsheet::AppendSheetName(text, link->sheetNames[reference.sheet]);
            text += u'!';
        }
    } else if (mode != 2 || !reference.range.IsValid()) {
        if (const Spreadsheet::Sheet* sheet = m_book.GetSheets().Item(reference.sheet)) {
            Spreadsheet::AppendSheetName(text, sheet->Name());
            text += u'!';
        }
    }
    if (!reference.range.IsValid())
        return text + u"#REF!";
    return text + reference.ToString();
}

} // namespace WbLib
