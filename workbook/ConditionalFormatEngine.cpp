#include "workbook/ConditionalFormatEngine.h"

#include "workbook/BookImpl.h"
#include "workbook/ConditionalFormatEval.h"
#include "workbook/FormulaOwners.h"
#include "workbook/PackedFormulaTable.h"

#include "formula/Packed.h"
#include "model/Book.h"
#include "model/ConditionalFormatItems.h"
#include "model/ConditionalFormatRule.h"
#include "model/Datasheet.h"
#include "model/Sheets.h"

#include <algorithm>

namespace WbLib {

namespace cf_engine_detail {

namespace R = Spreadsheet::ConditionalFormatting::Rules;

// The expressions whose references make an item's precedents.
std::vector<Spreadsheet::Expression*> PrecedentFormulas(const R::Rule& rule)
{
    if (dynamic_cast<const R::CellIs*>(&rule) || dynamic_cast<const R::Formula*>(&rule) ||
        dynamic_cast<const R::ContainsText*>(&rule))
        return rule.Formulas();
    return {};
}

std::uint16_t SheetOf(const Spreadsheet::ConditionalFormatting::Item& item)
{
    return item.Owner() ? item.Owner()->SheetIndex() : _st_ref::NoSheet;
}

} // namespace cf_engine_detail

CConditionFormattingEngine::CSheetIndex& CConditionFormattingEngine::SheetIndex(std::uint16_t sheet)
{
    if (sheet >= m_sheets.size())
        m_sheets.resize(sheet + 1u);
    return m_sheets[sheet];
}

void CConditionFormattingEngine::Register(Item& item)
{
    const std::uint16_t sheet = cf_engine_detail::SheetOf(item);
    if (sheet == _st_ref::NoSheet)
        return;
    CSheetIndex& index = SheetIndex(sheet);
    for (const _st_range& range : item.Ranges())
        if (range.IsValid() && range.first.row >= 0 && range.first.column >= 0)
            index.ranges.Store(range, &item);
    AddPrecedents(item, sheet);
}

void CConditionFormattingEngine::AddPrecedents(Item& item, std::uint16_t sheet)
{
    if (item.Ranges().empty())
        return;
    const _st_range& firstRange = item.Ranges().front();
    const _st_origin origin(sheet, firstRange.first.row, firstRange.first.column);
    auto& rules = item.GetRules();
    for (unsigned r = 0; r < rules.Count(); ++r) {
        const cf_engine_detail::R::Rule* rule = rules.Item(r).Get();
        if (!rule)
            continue;
        for (Spreadsheet::Expression* expression : cf_engine_detail::PrecedentFormulas(*rule)) {
            auto* compiled = dynamic_cast<CExpression<Spreadsheet::Expression>*>(expression);
            if (!compiled)
                continue;
            if (compiled->FormulaIndex() == Spreadsheet::Expression::NoFormula && !compiled->FormulaText().empty()) {
                if (compiled->Sheet() == 0xFFFF)
                    compiled->SetSheet(sheet);
                compiled->Compile();
            }
            const Packed::CArray packed = compiled->PackedItems();
            if (packed.length == 0)
                continue;
            const CalculationTree::CUnpackScope scope;
            const CalculationTree::CUnpacked unpacked = CalculationTree::Unpack(packed, origin);
            for (std::uint16_t i = 0; i < unpacked.count; ++i) {
                const _st_ref* found = unpacked.items[i].value.GetRef();
                if (!found)
                    continue;
                if (found->IsName()) {
                    if (found->sheet >= m_names.size())
                        m_names.resize(found->sheet + 1u);
                    m_names[found->sheet].insert(&item);
                    continue;
                }
                if (!found->IsArea())
                    continue;
                const bool rowsRelative = !found->IsFirstRowAbsolute() || !found->IsLastRowAbsolute();
                const bool columnsRelative = !found->IsFirstColumnAbsolute() || !found->IsLastColumnAbsolute();
                _st_ref resolved = *found;
                CalculationTree::CItem single = unpacked.items[i];
                CalculationTree::ResolveRelativeReferences(&single, 1, origin);
                if (const _st_ref* absolute = single.value.GetRef())
                    resolved = *absolute;
                if (resolved.IsRefError() || resolved.range.first.row < 0 || resolved.range.first.column < 0)
                    continue;
                const std::uint16_t target = resolved.sheet == _st_ref::NoSheet ? sheet : resolved.sheet;
                // The formula is read at every cell of the item's ranges:
                // relative parts move across each range's size.
                for (const _st_range& range : item.Ranges()) {
                    _st_range area = resolved.range;
                    if (rowsRelative)
                        area.last.row = std::min(_st_range::LastRow, area.last.row + range.last.row - range.first.row);
                    if (columnsRelative)
                        area.last.column =
                            std::min(_st_range::LastColumn, area.last.column + range.last.column - range.first.column);
                    SheetIndex(target).precedents.Store(area, &item);
                }
            }
        }
    }
}

void CConditionFormattingEngine::Unregister(const Item& item)
{
    for (CSheetIndex& index : m_sheets) {
        index.ranges.Remove(&item);
        index.precedents.Remove(&item);
    }
    for (auto& items : m_names)
        items.erase(const_cast<Item*>(&item));
}

std::set<const CConditionFormattingEngine::Item*> CConditionFormattingEngine::LiveItems(std::uint16_t sheet) const
{
    std::set<const Item*> live;
    Spreadsheet::Sheets& sheets = m_book.GetSheets();
    for (std::uint32_t i = 0; i < sheets.Count(); ++i) {
        auto* datasheet = dynamic_cast<Spreadsheet::Datasheet*>(sheets.Item(i));
        if (!datasheet || (sheet != _st_ref::NoSheet && datasheet->SheetIndex() != sheet))
            continue;
        auto& items = datasheet->GetConditionalFormats();
        for (unsigned k = 0; k < items.Count(); ++k)
            live.insert(items.Item(k).Get());
    }
    return live;
}

std::set<CConditionFormattingEngine::Item*> CConditionFormattingEngine::ItemsMeeting(const _st_ref& reference)
{
    std::set<Item*> found;
    if (reference.IsName()) {
        if (reference.sheet < m_names.size() && !m_names[reference.sheet].empty()) {
            const std::set<const Item*> live = LiveItems(_st_ref::NoSheet);
            for (Item* item : m_names[reference.sheet])
                if (live.count(item))
                    found.insert(item);
        }
        return found;
    }
    if (!reference.IsArea() || reference.sheet >= m_sheets.size())
        return found;
    const CSheetIndex& index = m_sheets[reference.sheet];
    index.ranges.Query(reference.range, found);
    index.precedents.Query(reference.range, found);
    if (found.empty())
        return found;
    // Rule formulas may read another sheet: any sheet's items can be met.
    const std::set<const Item*> live = LiveItems(_st_ref::NoSheet);
    std::erase_if(found, [&](const Item* item) { return !live.count(item); });
    return found;
}

void CConditionFormattingEngine::Notify(const _st_ref& reference)
{
    for (Item* item : ItemsMeeting(reference))
        ConditionalFormatting::ApplyAll(*item);
}

// ---- The item's workbook layer.

namespace ConditionalFormatting {

CConditionFormattingEngine* CItem<Spreadsheet::ConditionalFormatting::Item>::Engine() const
{
    Spreadsheet::Sheet* sheet = Owner();
    CBookImpl* impl = sheet ? CBookImpl::Of(sheet->GetBook()) : nullptr;
    return impl ? &impl->ConditionFormats() : nullptr;
}

void CItem<Spreadsheet::ConditionalFormatting::Item>::Refresh()
{
    CStatistics extremes{true, m_minimum, m_maximum};
    ConditionalFormatting::Refresh(*this, extremes);
    m_minimum = extremes.lowest;
    m_maximum = extremes.highest;
}

void CItem<Spreadsheet::ConditionalFormatting::Item>::Reregister()
{
    if (CConditionFormattingEngine* engine = Engine())
        engine->Reregister(*this);
}

void CItem<Spreadsheet::ConditionalFormatting::Item>::OnEventFired(const EventService::CEvent& event)
{
    Spreadsheet::ConditionalFormatting::Item::OnEventFired(event);
    Reregister();
}

} // namespace ConditionalFormatting

} // namespace WbLib
