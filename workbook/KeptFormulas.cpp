#include "workbook/BookImpl.h"

#include "workbook/Cell.h"
#include "workbook/Engine.h"
#include "workbook/FormulaOwners.h"
#include "workbook/LoadNotes.h"

#include "formula/Compiler.h"
#include "formula/Packed.h"
#include "foundation/Utf.h"

#include "model/Book.h"
#include "model/ChartArea.h"
#include "model/ChartDataSet.h"
#include "model/ChartSeries.h"
#include "model/ConditionalFormatItems.h"
#include "model/ConditionalFormatRule.h"
#include "model/Datasheet.h"
#include "model/Hyperlink.h"
#include "model/Names.h"
#include "model/Sheets.h"
#include "model/ValidationRules.h"

#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// A formula of a loaded book that the engine cannot calculate as the file
// means it keeps the file's text and value: the cell shows the cached value,
// a save writes the text back, and the open names the cell. Whatever the
// format, a formula is unknown to the engine when it calls a function that
// neither the program nor the book's project has, or reads a name the book
// keeps uncalculated (a name over several sheets, or one that itself calls
// such a function). Decided once every sheet, name and module is in, before
// the first calculation, so that no reader decides it alone, for the
// formulas the load compiled from a file's text: the program's own format
// holds compiled formulas, decided on when they were made.

namespace WbLib {

namespace kept_formulas_detail {

// An item the engine cannot calculate: a call of a function neither the
// program nor the book's project has, or a name the book keeps.
bool Uncalculable(const CalculationTree::CItem& item, const CEngine& engine, const std::set<std::uint16_t>& keptNames)
{
    if (item.Kind() == CalculationTree::ItemUserCall)
        return !engine.HasUserFunction(item.id);
    const _st_ref* ref = item.value.GetRef();
    return ref && ref->IsName() && keptNames.count(ref->sheet) != 0;
}

class CUncalculable {
public:
    CUncalculable(const CEngine& engine, const std::set<std::uint16_t>& keptNames,
                  const std::unordered_set<const std::uint8_t*>& fromText)
        : m_engine(engine), m_keptNames(keptNames), m_fromText(fromText)
    {
    }

    bool Of(const Packed::CArray& packed, const _st_origin& origin)
    {
        if (!packed.data || packed.length == 0 || !m_fromText.count(packed.data))
            return false;
        // Cells of one shape share their items: each is looked at once.
        const auto known = m_seen.find(packed.data);
        if (known != m_seen.end() && known->second.length == packed.length)
            return known->second.uncalculable;
        const CalculationTree::CUnpackScope scope;
        const CalculationTree::CUnpacked unpacked = CalculationTree::Unpack(packed, origin);
        bool uncalculable = false;
        for (std::uint16_t i = 0; i < unpacked.count && !uncalculable; ++i)
            uncalculable = Uncalculable(unpacked.items[i], m_engine, m_keptNames);
        m_seen[packed.data] = {packed.length, uncalculable};
        return uncalculable;
    }

    void Forget() { m_seen.clear(); }

private:
    struct CSeen {
        std::uint32_t length = 0;
        bool uncalculable = false;
    };
    const CEngine& m_engine;
    const std::set<std::uint16_t>& m_keptNames;
    const std::unordered_set<const std::uint8_t*>& m_fromText;
    std::unordered_map<const std::uint8_t*, CSeen> m_seen;
};

bool IsKeptName(const Spreadsheet::DefinedName& name)
{
    return name.FormulaIndex() == Spreadsheet::DefinedName::NoFormula &&
           (!name.UnreadFormula().empty() || !name.unreadFormula.empty());
}

template <class Visit>
void ForEachDefinedName(Spreadsheet::Book& book, Visit&& visit)
{
    for (const auto& [id, name] : book.GetNames().Items())
        if (name)
            visit(*name);
    const Spreadsheet::Sheets& sheets = book.GetSheets();
    for (std::uint32_t i = 0; i < sheets.Count(); ++i)
        for (const auto& [id, name] : sheets.Item(i)->GetNames().Items())
            if (name)
                visit(*name);
}

} // namespace kept_formulas_detail

void CBookImpl::KeepUncalculableFormulas()
{
    using namespace kept_formulas_detail;
    // Decided once, for the formulas this load compiled from a file's text.
    m_keepingDecided = true;
    const std::unordered_set<const std::uint8_t*> fromText = std::move(m_loadedTexts);
    m_loadedTexts.clear();
    std::set<std::uint16_t> keptNames;
    ForEachDefinedName(m_book, [&](const Spreadsheet::DefinedName& name) {
        if (IsKeptName(name))
            keptNames.insert(name.Identifier());
    });
    KeepUncalculableCellsAndNames(fromText, keptNames);
    NoteUncalculableRuleTexts(keptNames);
}

void CBookImpl::KeepUncalculableCellsAndNames(const std::unordered_set<const std::uint8_t*>& fromText,
                                              std::set<std::uint16_t>& keptNames)
{
    using namespace kept_formulas_detail;
    if (fromText.empty())
        return;
    bool unknownFunction = false;
    for (std::uint16_t index = 0; index < 0xFFFF && !m_book.FunctionName(index).empty(); ++index)
        unknownFunction = unknownFunction || !m_engine->HasUserFunction(index);
    if (!unknownFunction && keptNames.empty())
        return;
    const bool bookModified = m_book.IsModified();
    CUncalculable uncalculable(*m_engine, keptNames, fromText);

    // Names first, until no more are kept: a name reading a kept name is
    // kept too, and the cells reading any of them follow.
    for (bool more = true; more;) {
        more = false;
        std::vector<Spreadsheet::DefinedName*> newlyKept;
        ForEachDefinedName(m_book, [&](Spreadsheet::DefinedName& name) {
            auto* compiled = dynamic_cast<CFormula*>(&name);
            if (compiled && name.FormulaIndex() != Spreadsheet::DefinedName::NoFormula &&
                uncalculable.Of(compiled->PackedItems(), compiled->Origin()))
                newlyKept.push_back(&name);
        });
        for (Spreadsheet::DefinedName* name : newlyKept) {
            std::u16string text = NameFormulaText(*name, true);
            if (!text.empty() && text.front() == u'=')
                text.erase(0, 1);
            name->SetFormula(u"");
            name->SetUnreadFormula(text);
            name->unreadFormula = std::move(text);
            keptNames.insert(name->Identifier());
            NoteLoadLoss(m_book, KeptNameNote, name->Name());
            more = true;
        }
        if (more)
            uncalculable.Forget();
    }

    const Spreadsheet::Sheets& sheets = m_book.GetSheets();
    for (std::uint32_t i = 0; i < sheets.Count(); ++i) {
        auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(sheets.Item(i));
        if (!sheet)
            continue;
        std::vector<CCell*> kept;
        sheet->ForEachCell([&](Spreadsheet::Cell& cell) {
            CCell* layered = CCell::Of(&cell);
            if (!layered || !cell.HasFormula() || (cell.GetFlags() & Spreadsheet::Cell::ArrayMember))
                return;
            const auto* formula = static_cast<const CFormula*>(cell.Cast(CFormula::TypeId()));
            if (formula && uncalculable.Of(formula->PackedItems(), formula->Origin()))
                kept.push_back(layered);
        });
        // An array formula keeps its values over its range and its text
        // with its first cell, as an open keeps one it cannot read.
        const Spreadsheet::ArrayFormulas& arrays = sheet->GetArrayFormulas();
        for (std::uint32_t a = 0; a < arrays.Count(); ++a) {
            auto* array = dynamic_cast<CArrayFormula<Spreadsheet::ArrayFormula>*>(arrays.Item(a));
            if (!array || array->FormulaIndex() == Spreadsheet::ArrayFormula::NoFormula ||
                !uncalculable.Of(array->PackedItems(), array->Origin()))
                continue;
            std::u16string text = ArrayFormulaTextOf(*array, true);
            if (!text.empty() && text.front() == u'=')
                text.erase(0, 1);
            const _st_range& range = array->Range();
            array->SetFormula(u"");
            if (Spreadsheet::Cell* first = sheet->FindCell(range.first.row, range.first.column))
                first->SetUnreadFormula(std::move(text));
            NoteLoadLoss(m_book, UncompiledFormulaNote, LoadNotePlace(sheet->Name(), range.first.row, range.first.column));
        }
        for (CCell* cell : kept) {
            std::u16string text = CellFormulaTextOf(*cell, true);
            if (!text.empty() && text.front() == u'=')
                text.erase(0, 1);
            const bool modified = cell->IsModified();
            // The value stays: only the formula goes, before any
            // calculation could replace the file's value.
            cell->SetFormula(u"");
            cell->SetUnreadFormula(std::move(text));
            if (!modified)
                cell->ClearModifiedMark();
            NoteLoadLoss(m_book, UncompiledFormulaNote,
                         LoadNotePlace(sheet->Name(), cell->RowIndex(), cell->ColumnIndex()));
        }
    }
    if (!bookModified && m_book.IsModified())
        m_book.SetModified(false, true);
}

bool CBookImpl::RuleTextUncalculable(std::u16string_view text, const _st_origin& origin,
                                     const std::set<std::uint16_t>& keptNames)
{
    if (text.empty())
        return false;
    const std::string utf8 = Utils::ToUtf8(u"=" + std::u16string(text));
    FormulaCompiler::CCompiled compiled;
    m_compiler->Compile(origin, Utils::CStringRef(utf8), compiled, true);
    if (compiled.length == 0)
        return false;
    const CalculationTree::CUnpackScope scope;
    const CalculationTree::CUnpacked unpacked = CalculationTree::Unpack({compiled.data, compiled.length}, origin);
    for (std::uint16_t i = 0; i < unpacked.count; ++i)
        if (kept_formulas_detail::Uncalculable(unpacked.items[i], *m_engine, keptNames))
            return true;
    return false;
}

bool CBookImpl::RuleTextUncalculable(std::u16string_view text, const _st_origin& origin)
{
    std::set<std::uint16_t> keptNames;
    kept_formulas_detail::ForEachDefinedName(m_book, [&](const Spreadsheet::DefinedName& name) {
        if (kept_formulas_detail::IsKeptName(name))
            keptNames.insert(name.Identifier());
    });
    return RuleTextUncalculable(text, origin, keptNames);
}

void CBookImpl::NoteUncalculableRuleTexts(const std::set<std::uint16_t>& keptNames)
{
    // Rules copied down a column share their texts; what a text calls and
    // reads does not depend on where it is read: each is compiled once.
    std::unordered_map<std::u16string, bool> seen;
    const auto uncalculable = [&](std::u16string_view text, const _st_origin& origin) {
        const auto [found, added] = seen.try_emplace(std::u16string(text), false);
        if (added)
            found->second = RuleTextUncalculable(text, origin, keptNames);
        return found->second;
    };
    const Spreadsheet::Sheets& sheets = m_book.GetSheets();
    for (std::uint32_t i = 0; i < sheets.Count(); ++i) {
        Spreadsheet::Sheet& sheet = *sheets.Item(i);
        const std::uint16_t index = sheet.SheetIndex();
        // A rule is named by its first cell, once whatever it holds.
        const auto rule = [&](const std::vector<_st_range>& ranges, std::initializer_list<std::u16string_view> texts) {
            const _st_point first = ranges.empty() ? _st_point(0, 0) : ranges.front().first;
            for (const std::u16string_view text : texts)
                if (uncalculable(text, {index, first.row, first.column})) {
                    NoteLoadLoss(m_book, UncalculableRuleNote, LoadNotePlace(sheet.Name(), first.row, first.column));
                    return;
                }
        };
        if (auto* datasheet = dynamic_cast<Spreadsheet::Datasheet*>(&sheet)) {
            auto& items = datasheet->GetConditionalFormats();
            for (unsigned k = 0; k < items.Count(); ++k) {
                const Spreadsheet::ConditionalFormatting::Item* item = items.Item(k).Get();
                if (!item)
                    continue;
                for (const auto& format : item->GetRules())
                    if (format)
                        for (const Spreadsheet::Expression* expression : format->Formulas())
                            if (expression)
                                rule(item->Ranges(), {expression->FormulaText()});
            }
            for (const auto& validation : datasheet->GetValidationRules()) {
                if (auto* ranged = dynamic_cast<Spreadsheet::Validation::RuleRange*>(validation.Get()))
                    rule(ranged->Ranges(), {ranged->Formula1() ? ranged->Formula1()->FormulaText() : u"",
                                            ranged->Formula2() ? ranged->Formula2()->FormulaText() : u""});
                else if (auto* list = dynamic_cast<Spreadsheet::Validation::RuleList*>(validation.Get()))
                    rule(list->Ranges(), {list->DataRange()});
            }
        }
        // A chart's series by the chart's name and the series' place.
        const Spreadsheet::Charts::Area* chart = nullptr;
        std::uint32_t place = 0;
        ForEachChartSerie(sheet, [&](Spreadsheet::Charts::Area& area, Spreadsheet::Charts::Serie& serie) {
            place = &area == chart ? place + 1 : 1;
            chart = &area;
            for (const auto* data : {&serie.Categories(), &serie.Values()}) {
                auto* reference = dynamic_cast<Spreadsheet::Charts::DataSetRef*>(data->Get());
                if (reference && uncalculable(reference->Reference(), {index, 0, 0})) {
                    NoteLoadLoss(m_book, UncalculableRuleNote,
                                 sheet.Name() + u": " + area.Name() + u", series " +
                                     Utils::DecodeUtf8(std::to_string(place)));
                    return;
                }
            }
        });
    }
}

void CBookImpl::NoteRuleFormulaPastTheTable(const Spreadsheet::Expression& expression, std::uint16_t sheet)
{
    if (!m_rulesPastTheTable.insert(&expression).second)
        return;
    const Spreadsheet::Sheet* found = m_book.GetSheets().Item(sheet);
    const bool named = found && m_sheetsOfRulesPastTheTable.insert(sheet).second;
    NoteLoadLoss(m_book, RuleFormulasPastTheTable, named ? found->Name() : std::u16string());
}

namespace kept_formulas_detail {

// Each kept text of the book's cells and names by the function's answer
// (given the text and the sheet it counts from: a cell's, none for a name).
template <class Rewrite>
void RewriteKeptTexts(Spreadsheet::Book& book, Rewrite&& rewrite)
{
    const Spreadsheet::Sheets& sheets = book.GetSheets();
    for (std::uint32_t i = 0; i < sheets.Count(); ++i) {
        auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(sheets.Item(i));
        if (!sheet)
            continue;
        // The sheet lists its cells with kept texts: an edit costs those.
        const std::vector<Spreadsheet::Cell*> kept(sheet->KeptFormulaCells().begin(), sheet->KeptFormulaCells().end());
        for (Spreadsheet::Cell* cell : kept) {
            const std::u16string_view text = cell->UnreadFormula();
            if (text.empty())
                continue;
            std::u16string rewritten = rewrite(text, sheet->SheetIndex());
            if (rewritten != text)
                cell->SetUnreadFormula(std::move(rewritten));
        }
    }
    ForEachDefinedName(book, [&](Spreadsheet::DefinedName& name) {
        if (!IsKeptName(name))
            return;
        const std::u16string& text = name.UnreadFormula().empty() ? name.unreadFormula : name.UnreadFormula();
        std::u16string rewritten = rewrite(text, _st_ref::NoSheet);
        if (rewritten == text)
            return;
        name.SetUnreadFormula(rewritten);
        name.unreadFormula = std::move(rewritten);
    });
}

} // namespace kept_formulas_detail

void CBookImpl::AdjustKeptFormulas(const CReferenceChange& change)
{
    kept_formulas_detail::RewriteKeptTexts(m_book, [&](std::u16string_view text, std::uint16_t sheet) {
        return AdjustFormulaText(change, text, sheet);
    });
}

void CBookImpl::RenameSheetInTexts(std::u16string_view before, std::u16string_view now)
{
    RewriteSheetTexts([&](std::u16string_view text) { return SheetRenamedIn(text, before, now); });
}

void CBookImpl::RemoveSheetInTexts(std::u16string_view name)
{
    RewriteSheetTexts([&](std::u16string_view text) { return SheetRemovedIn(text, name); });
}

void CBookImpl::RewriteSheetTexts(const std::function<std::u16string(std::u16string_view)>& rewrite)
{
    const auto renamed = [&](std::u16string_view text, std::uint16_t = 0) { return rewrite(text); };
    kept_formulas_detail::RewriteKeptTexts(m_book, renamed);
    const Spreadsheet::Sheets& sheets = m_book.GetSheets();
    for (std::uint32_t i = 0; i < sheets.Count(); ++i) {
        auto* datasheet = dynamic_cast<Spreadsheet::Datasheet*>(sheets.Item(i));
        // A link to a place in the book names it by its text.
        if (datasheet)
            for (const auto& [cell, link] : datasheet->GetHyperlinks().Items())
                if (link && link->kind == Spreadsheet::HyperlinkData::KindPlace)
                    if (std::u16string text = renamed(link->address); text != link->address)
                        link->address = std::move(text);
        // Validation formulas are texts, read when a value is checked.
        if (datasheet)
            for (const Spreadsheet::SharedPtr<Spreadsheet::Validation::Rule>& rule : datasheet->GetValidationRules()) {
                if (auto* ranged = dynamic_cast<Spreadsheet::Validation::RuleRange*>(rule.Get())) {
                    for (Spreadsheet::Expression* expression : {ranged->Formula1(), ranged->Formula2()})
                        if (expression && !expression->FormulaText().empty())
                            if (std::u16string text = renamed(expression->FormulaText()); text != expression->FormulaText())
                                expression->SetFormula(text);
                } else if (auto* list = dynamic_cast<Spreadsheet::Validation::RuleList*>(rule.Get())) {
                    if (std::u16string text = renamed(list->DataRange()); text != list->DataRange())
                        list->SetDataRange(text);
                }
            }
        // So are the cells a chart's series plot.
        ForEachChartSerie(*sheets.Item(i), [&](Spreadsheet::Charts::Area&, Spreadsheet::Charts::Serie& serie) {
            for (const auto* data : {&serie.Categories(), &serie.Values()})
                if (auto* reference = dynamic_cast<Spreadsheet::Charts::DataSetRef*>(data->Get()))
                    if (std::u16string text = renamed(reference->Reference()); text != reference->Reference())
                        reference->SetReference(text);
            if (const auto& labels = serie.Labels(); labels && !labels->range.empty())
                if (std::u16string text = renamed(labels->range); text != labels->range)
                    labels->SetRange(text);
        });
    }
}

} // namespace WbLib
