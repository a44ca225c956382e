#include "workbook/BookImpl.h"

#include "workbook/Cell.h"
#include "workbook/Engine.h"
#include "workbook/FormulaOwners.h"
#include "workbook/LoadNotes.h"

#include "formula/Packed.h"

#include "model/Book.h"
#include "model/Datasheet.h"
#include "model/Names.h"
#include "model/Sheets.h"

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
        for (std::uint16_t i = 0; i < unpacked.count && !uncalculable; ++i) {
            const CalculationTree::CItem& item = unpacked.items[i];
            if (item.Kind() == CalculationTree::ItemUserCall)
                uncalculable = !m_engine.HasUserFunction(item.id);
            else if (const _st_ref* ref = item.value.GetRef(); ref && ref->IsName())
                uncalculable = m_keptNames.count(ref->sheet) != 0;
        }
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
    if (fromText.empty())
        return;
    std::set<std::uint16_t> keptNames;
    ForEachDefinedName(m_book, [&](const Spreadsheet::DefinedName& name) {
        if (IsKeptName(name))
            keptNames.insert(name.Identifier());
    });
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
            if (!array || array->FormulaIndex() == Spreadsheet::ArrayFormula::NoIndex ||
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

void CBookImpl::NoteRuleFormulaPastTheTable(const Spreadsheet::Expression& expression, std::uint16_t sheet)
{
    if (!m_rulesPastTheTable.insert(&expression).second)
        return;
    const Spreadsheet::Sheet* found = m_book.GetSheets().Item(sheet);
    const bool named = found && m_sheetsOfRulesPastTheTable.insert(sheet).second;
    NoteLoadLoss(m_book, RuleFormulasPastTheTable, named ? found->Name() : std::u16string());
}

void CBookImpl::AdjustKeptFormulas(const CReferenceChange& change)
{
    using namespace kept_formulas_detail;
    const Spreadsheet::Sheets& sheets = m_book.GetSheets();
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
            std::u16string adjusted = AdjustFormulaText(change, text, sheet->SheetIndex());
            if (adjusted != text)
                cell->SetUnreadFormula(std::move(adjusted));
        }
    }
    ForEachDefinedName(m_book, [&](Spreadsheet::DefinedName& name) {
        if (!IsKeptName(name))
            return;
        const std::u16string& text = name.UnreadFormula().empty() ? name.unreadFormula : name.UnreadFormula();
        std::u16string adjusted = AdjustFormulaText(change, text, _st_ref::NoSheet);
        if (adjusted == text)
            return;
        name.SetUnreadFormula(adjusted);
        name.unreadFormula = std::move(adjusted);
    });
}

} // namespace WbLib
