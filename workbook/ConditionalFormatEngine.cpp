#include "workbook/ConditionalFormatEngine.h"

#include "workbook/BookImpl.h"
#include "workbook/ConditionalFormatEval.h"
#include "workbook/FormulaOwners.h"
#include "workbook/PackedFormulaTable.h"

#include "formula/Packed.h"
#include "foundation/Invalid.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "foundation/ObjectEvent.h"
#include "model/ConditionalFormatEvents.h"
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
    // A scale's, a bar's or an icon set's point given by a formula moves
    // with what the formula reads.
    std::vector<Spreadsheet::Expression*> points;
    if (const auto* scaled = dynamic_cast<const R::RuleVO*>(&rule))
        for (unsigned k = 0; k < scaled->Values().Count(); ++k)
            if (const auto* point = scaled->Values().Item(k).Get(); point && point->formula)
                points.push_back(point->formula);
    return points;
}

std::int32_t Back(const Spreadsheet::RangeShift& shift, std::int32_t index);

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

// A row or column number now, carried back through one shift: inserted
// rows stand for the row at the insertion, which every range that grew over
// them covers; rows after a removal stand for the rows they were.
std::int32_t cf_engine_detail::Back(const Spreadsheet::RangeShift& shift, std::int32_t index)
{
    if (index < shift.position)
        return index;
    if (!shift.removal)
        return std::int64_t{index} < std::int64_t{shift.position} + shift.count ? shift.position : index - shift.count;
    return static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{index} + shift.count, shift.Limit()));
}

_st_range CConditionFormattingEngine::CSheetIndex::Stored(_st_range area) const
{
    for (auto it = shifts.rbegin(); it != shifts.rend(); ++it) {
        std::int32_t& first = it->rows ? area.first.row : area.first.column;
        std::int32_t& last = it->rows ? area.last.row : area.last.column;
        // Whole rows or columns stay whole, as the shift leaves them.
        if (first == 0 && last >= it->Limit())
            continue;
        first = cf_engine_detail::Back(*it, first);
        last = cf_engine_detail::Back(*it, last);
    }
    return area;
}

void CConditionFormattingEngine::Register(Item& item)
{
    ++m_epoch;
    const std::uint16_t sheet = cf_engine_detail::SheetOf(item);
    if (sheet == _st_ref::NoSheet)
        return;
    CSheetIndex& index = SheetIndex(sheet);
    for (const _st_range& range : item.Ranges())
        if (range.IsValid() && range.first.row >= 0 && range.first.column >= 0)
            index.ranges.Store(index.Stored(range), &item);
    AddPrecedents(item, sheet);
}

void CConditionFormattingEngine::Shift(std::uint16_t sheet, const Spreadsheet::RangeShift& shift)
{
    ++m_epoch;
    if (sheet < m_sheets.size())
        m_sheets[sheet].shifts.push_back(shift);
}

void CConditionFormattingEngine::Settle()
{
    ++m_epoch;
    const bool many = std::any_of(m_sheets.begin(), m_sheets.end(),
                                  [](const CSheetIndex& index) { return index.shifts.size() > MaxShifts; });
    if (!many)
        return;
    m_sheets.clear();
    m_names.clear();
    m_namesOf.clear();
    m_readingAnything.clear();
    Spreadsheet::Sheets& sheets = m_book.GetSheets();
    for (std::uint32_t i = 0; i < sheets.Count(); ++i)
        if (auto* datasheet = dynamic_cast<Spreadsheet::Datasheet*>(sheets.Item(i))) {
            auto& items = datasheet->GetConditionalFormats();
            for (unsigned k = 0; k < items.Count(); ++k)
                if (Item* item = items.Item(k).Get())
                    Register(*item);
        }
}

void CConditionFormattingEngine::AddPrecedents(Item& item, std::uint16_t sheet)
{
    if (item.Ranges().empty())
        return;
    auto& rules = item.GetRules();
    for (unsigned r = 0; r < rules.Count(); ++r)
        if (const cf_engine_detail::R::Rule* rule = rules.Item(r).Get())
            AddRulePrecedents(item, *rule, sheet);
}

void CConditionFormattingEngine::RuleAdded(Item& item, const Spreadsheet::ConditionalFormatting::Rules::Rule& rule)
{
    const std::uint16_t sheet = cf_engine_detail::SheetOf(item);
    if (m_holding || sheet == _st_ref::NoSheet || item.Ranges().empty())
        return;
    AddRulePrecedents(item, rule, sheet);
}

void CConditionFormattingEngine::AddRulePrecedents(Item& item, const Spreadsheet::ConditionalFormatting::Rules::Rule& rule,
                                                   std::uint16_t sheet)
{
    // Rule texts name positions as the item's anchor (the first cell of its
    // first range) reads them: they are read from the sheet's first cell,
    // where the expressions are compiled.
    const _st_point anchor = item.Ranges().front().first;
    const _st_origin origin(sheet, 0, 0);
    for (Spreadsheet::Expression* expression : cf_engine_detail::PrecedentFormulas(rule)) {
        auto* compiled = CExpression<Spreadsheet::Expression>::Of(expression);
        if (!compiled)
            continue;
        if (compiled->FormulaIndex() == Spreadsheet::Expression::NoFormula && !compiled->FormulaText().empty()) {
            if (compiled->Sheet() == 0xFFFF)
                compiled->SetSheet(sheet);
            compiled->Compile();
        }
        // What the formula reads is known only when it runs (a reference
        // made from text, a random number, the time): any change may change
        // its result.
        if (compiled->HasFlag(CFormula::Volatile) ||
            compiled->HasFlag(CFormula::ReferenceResult))
            m_readingAnything.insert(&item);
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
                if (m_names[found->sheet].insert(&item).second)
                    m_namesOf[&item].push_back(found->sheet);
                continue;
            }
            if (!found->IsArea())
                continue;
            const bool rowsRelative = !found->IsFirstRowAbsolute() || !found->IsLastRowAbsolute();
            const bool columnsRelative = !found->IsFirstColumnAbsolute() || !found->IsLastColumnAbsolute();
            _st_ref resolved = *found;
            CalculationTree::CItem single = unpacked.items[i];
            CalculationTree::ResolveRelativeReferences(&single, 1, origin);
            const _st_ref* absolute = single.value.GetRef();
            if (absolute == nullptr)
                continue;  // moved off the sheet: #REF!, reading no cell
            resolved = *absolute;
            if (resolved.IsRefError() || resolved.range.first.row < 0 || resolved.range.first.column < 0)
                continue;
            const std::uint16_t target = resolved.sheet == _st_ref::NoSheet ? sheet : resolved.sheet;
            // The formula is read at every cell of the item's ranges:
            // relative parts move across each range's size.
            for (const _st_range& range : item.Ranges()) {
                _st_range area = resolved.range;
                // Relative bounds move with the range's offset from the
                // anchor and widen over its size.
                const std::int32_t rows = range.first.row - anchor.row;
                const std::int32_t columns = range.first.column - anchor.column;
                const auto within = [](std::int32_t value, std::int32_t last) { return std::clamp(value, 0, last); };
                if (!found->IsFirstRowAbsolute())
                    area.first.row = within(area.first.row + rows, _st_range::LastRow);
                if (!found->IsLastRowAbsolute())
                    area.last.row = within(area.last.row + rows, _st_range::LastRow);
                if (!found->IsFirstColumnAbsolute())
                    area.first.column = within(area.first.column + columns, _st_range::LastColumn);
                if (!found->IsLastColumnAbsolute())
                    area.last.column = within(area.last.column + columns, _st_range::LastColumn);
                if (rowsRelative)
                    area.last.row = within(area.last.row + range.last.row - range.first.row, _st_range::LastRow);
                if (columnsRelative)
                    area.last.column =
                        within(area.last.column + range.last.column - range.first.column, _st_range::LastColumn);
                CSheetIndex& read = SheetIndex(target);
                read.precedents.Store(read.Stored(area), &item);
            }
        }
    }
}

void CConditionFormattingEngine::Unregister(const Item& item)
{
    ++m_epoch;
    m_readingAnything.erase(const_cast<Item*>(&item));
    for (CSheetIndex& index : m_sheets) {
        index.ranges.Remove(&item);
        index.precedents.Remove(&item);
    }
    if (const auto names = m_namesOf.find(&item); names != m_namesOf.end()) {
        for (const std::uint16_t name : names->second)
            m_names[name].erase(const_cast<Item*>(&item));
        m_namesOf.erase(names);
    }
}

std::vector<CConditionFormattingEngine::Item*> CConditionFormattingEngine::InListOrder(const std::set<Item*>& items)
{
    // Entries are looked up by pointer only, so an item freed without
    // unregistering is never touched; the places of the book's items are
    // kept while every sheet's list stays as it is, so this costs the items
    // asked of and a look at each sheet, not the items times the sheets.
    const auto& placeOf = ListedPlaces();
    std::vector<std::pair<std::pair<std::uint32_t, unsigned>, Item*>> listed;
    for (Item* item : items)
        if (const auto found = placeOf.find(item); found != placeOf.end())
            listed.push_back({found->second, item});
    std::sort(listed.begin(), listed.end());
    std::vector<Item*> ordered;
    ordered.reserve(listed.size());
    for (const auto& entry : listed)
        ordered.push_back(entry.second);
    return ordered;
}

void CConditionFormattingEngine::CollectMeeting(const _st_ref& reference, std::set<Item*>& found)
{
    if (reference.IsName()) {
        if (reference.sheet < m_names.size())
            found.insert(m_names[reference.sheet].begin(), m_names[reference.sheet].end());
        return;
    }
    if (!reference.IsArea() || reference.sheet >= m_sheets.size())
        return;
    const CSheetIndex& index = m_sheets[reference.sheet];
    if (index.shifts.empty()) {
        index.ranges.Query(reference.range, found);
    } else {
        std::set<Item*> ranges;
        index.ranges.Query(index.Stored(reference.range), ranges);
        // An entry's ranges are read only once it is known to be listed: an
        // item that left its list may be gone.
        for (Item* item : InListOrder(ranges))
            if (std::any_of(item->Ranges().begin(), item->Ranges().end(),
                            [&](const _st_range& range) { return range.Intersects(reference.range); }))
                found.insert(item);
    }
    // Precedents found in excess only re-apply an item once more.
    index.precedents.Query(index.Stored(reference.range), found);
}

std::set<CConditionFormattingEngine::Item*> CConditionFormattingEngine::ItemsMeeting(const _st_ref& reference)
{
    return ItemsMeetingAny({reference});
}

std::set<CConditionFormattingEngine::Item*> CConditionFormattingEngine::ItemsMeetingAny(const std::vector<_st_ref>& references)
{
    std::set<Item*> found;
    for (const _st_ref& reference : references)
        CollectMeeting(reference, found);
    if (!references.empty())
        found.insert(m_readingAnything.begin(), m_readingAnything.end());
    if (found.empty())
        return found;
    // Rule formulas may read another sheet: any sheet's items can be met.
    const std::vector<Item*> live = InListOrder(found);
    return std::set<Item*>(live.begin(), live.end());
}

const std::unordered_map<const CConditionFormattingEngine::Item*, std::pair<std::uint32_t, unsigned>>&
CConditionFormattingEngine::ListedPlaces()
{
    Spreadsheet::Sheets& sheets = m_book.GetSheets();
    std::vector<std::pair<const Spreadsheet::ConditionalFormatting::Items*, std::uint64_t>> lists(sheets.Count());
    for (std::uint32_t i = 0; i < sheets.Count(); ++i)
        if (auto* datasheet = dynamic_cast<Spreadsheet::Datasheet*>(sheets.Item(i)))
            lists[i] = {&datasheet->GetConditionalFormats(), datasheet->GetConditionalFormats().Generation()};
    if (lists == m_listedLists)
        return m_listedPlaces;
    // An item is taken at its first sheet, and there at its last place.
    m_listedPlaces.clear();
    for (std::uint32_t i = 0; i < lists.size(); ++i)
        if (const Spreadsheet::ConditionalFormatting::Items* list = lists[i].first)
            for (unsigned place = 0; place < list->Count(); ++place) {
                const auto [entry, added] = m_listedPlaces.try_emplace(list->Item(place).Get(), i, place);
                if (!added && entry->second.first == i)
                    entry->second.second = place;
            }
    m_listedLists = std::move(lists);
    return m_listedPlaces;
}

CConditionFormattingEngine::CCoverIndex* CConditionFormattingEngine::CoverOf(
    const Spreadsheet::ConditionalFormatting::Items& list)
{
    const Spreadsheet::Sheet* sheet = list.GetSheet();
    if (!sheet)
        return nullptr;
    const std::uint16_t sheetIndex = sheet->SheetIndex();
    if (sheetIndex >= m_covering.size())
        m_covering.resize(sheetIndex + 1u);
    return &m_covering[sheetIndex];
}

unsigned CConditionFormattingEngine::PlaceOf(const Spreadsheet::ConditionalFormatting::Items& list, const Item& item)
{
    CCoverIndex* cover = CoverOf(list);
    if (!cover)
        return Utils::Invalid<unsigned>;
    if (cover->placesOfList != &list || cover->placesGeneration != list.Generation()) {
        cover->placeOf.clear();
        for (unsigned place = 0; place < list.Count(); ++place)
            cover->placeOf[list.Item(place).Get()] = place;
        cover->placesOfList = &list;
        cover->placesGeneration = list.Generation();
    }
    const auto found = cover->placeOf.find(&item);
    return found == cover->placeOf.end() ? Utils::Invalid<unsigned> : found->second;
}

std::vector<unsigned> CConditionFormattingEngine::ItemsCovering(const Spreadsheet::ConditionalFormatting::Items& list,
                                                                _st_point position)
{
    CCoverIndex* found = CoverOf(list);
    if (!found)
        return {};
    CCoverIndex& cover = *found;
    if (cover.list != &list || cover.generation != list.Generation() || cover.epoch != m_epoch) {
        cover.places = {};
        for (unsigned place = 0; place < list.Count(); ++place)
            if (const Item* item = list.Item(place).Get())
                for (const _st_range& range : item->Ranges())
                    if (range.IsValid())
                        cover.places.Store(range, place);
        cover.list = &list;
        cover.generation = list.Generation();
        cover.epoch = m_epoch;
    }
    return cover.places.Query(position);
}

void CConditionFormattingEngine::Notify(const _st_ref& reference)
{
    const CBatch batch(*this);
    // In the order a full refresh takes, so that where items overlap the
    // same one shows.
    const std::vector<Item*> met = InListOrder(ItemsMeeting(reference));
    if (met.empty())
        return; // most edits meet no item: they make nothing
    const std::vector<_st_ref> changed{reference};
    for (Item* item : met)
        ConditionalFormatting::ApplyAll(*item, &changed);
}

std::uint64_t CConditionFormattingEngine::Refreshed(Item& item)
{
    if (auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(item.Owner()))
        if (std::find(m_refreshedSheets.begin(), m_refreshedSheets.end(), sheet) == m_refreshedSheets.end())
            m_refreshedSheets.push_back(sheet);
    if (m_batches == 0)
        AnnounceRefreshed();
    return ++m_refreshes;
}

void CConditionFormattingEngine::AnnounceRefreshed()
{
    // Views draw again what they show, reading the looks through the cells.
    const std::vector<Spreadsheet::Datasheet*> sheets = std::move(m_refreshedSheets);
    m_refreshedSheets.clear();
    for (Spreadsheet::Datasheet* sheet : sheets)
        sheet->NotifyCellsChanged();
}

void CConditionFormattingEngine::AllRefreshed()
{
    std::unordered_map<const Spreadsheet::Cell*, CBrought>().swap(m_upToDate);
}

CConditionFormattingEngine::CBatch::~CBatch()
{
    if (--m_engine.m_batches == 0)
        m_engine.AnnounceRefreshed();
}

void CConditionFormattingEngine::BringUpToDate(const Spreadsheet::Cell& cell)
{
    if (m_refreshes == 0)
        return;
    const _st_point at(cell.RowIndex(), cell.ColumnIndex());
    const auto known = m_upToDate.find(&cell);
    const bool stayed = known != m_upToDate.end() && known->second.at == at;
    if (stayed && known->second.stamp == m_refreshes)
        return;
    Spreadsheet::Datasheet* sheet = cell.GetDatasheet();
    if (!sheet)
        return;
    using ConditionalFormatting::CItem;
    auto& list = sheet->GetConditionalFormats();
    const std::vector<unsigned> places = ItemsCovering(list, at);
    if (places.empty())
        return; // a cell no format covers needs no entry
    const std::uint64_t since = stayed ? known->second.stamp : 0;
    // What is kept of the cells read stays within a bound however many are
    // read (a print of a large sheet): past it every cell is judged afresh,
    // at most once more, which shows what a refresh of every item shows.
    if (!stayed && m_upToDate.size() >= MaxCellsKept)
        std::unordered_map<const Spreadsheet::Cell*, CBrought>().swap(m_upToDate);
    // Up to date before the items run: a rule formula that reads this
    // cell's look finds it so instead of starting over.
    m_upToDate[&cell] = {m_refreshes, at};
    // Held: a rule formula may change the list while the items apply.
    std::vector<Spreadsheet::SharedPtr<Item>> pending;
    bool refreshedSince = false;
    for (unsigned place : places) {
        Spreadsheet::SharedPtr<Item> item = list.Item(place);
        const auto* layered = dynamic_cast<const CItem<Item>*>(item.Get());
        if (!layered || layered->RefreshStamp() == 0)
            continue;
        refreshedSince = refreshedSince || layered->RefreshStamp() > since;
        pending.push_back(std::move(item));
    }
    // Once one item over the cell changed its verdict, every item over it
    // runs again in list order: an item later in the list that was not
    // refreshed still shows over an earlier one that was, as a refresh of
    // every item leaves it.
    if (!refreshedSince)
        return;
    const Spreadsheet::Cell::CQuietLooks quiet;
    for (const Spreadsheet::SharedPtr<Item>& item : pending)
        static_cast<CItem<Item>&>(*item).ApplyRefreshed(const_cast<Spreadsheet::Cell&>(cell));
}

// ---- The item's workbook layer.

namespace ConditionalFormatting {

CConditionFormattingEngine* CItem<Spreadsheet::ConditionalFormatting::Item>::Engine() const
{
    Spreadsheet::Sheet* sheet = Owner();
    CBookImpl* impl = sheet ? CBookImpl::Of(sheet->GetBook()) : nullptr;
    return impl ? &impl->ConditionFormats() : nullptr;
}

void CItem<Spreadsheet::ConditionalFormatting::Item>::Refresh(const std::vector<_st_ref>* changed)
{
    CStatistics extremes{true, m_minimum, m_maximum};
    CConditionFormattingEngine* engine = Engine();
    if (engine)
        ConditionalFormatting::RefreshExtremes(*this, extremes, &m_known, changed);
    else
        ConditionalFormatting::Refresh(*this, extremes);
    m_minimum = extremes.lowest;
    m_maximum = extremes.highest;
    if (engine)
        m_stamp = engine->Refreshed(*this);
}

void CItem<Spreadsheet::ConditionalFormatting::Item>::ApplyRefreshed(Spreadsheet::Cell& cell)
{
    const CStatistics extremes{true, m_minimum, m_maximum};
    ConditionalFormatting::ApplyRefreshed(*this, m_looks, m_stamp, extremes, cell);
}

void CItem<Spreadsheet::ConditionalFormatting::Item>::Reregister()
{
    if (CConditionFormattingEngine* engine = Engine())
        engine->Reregister(*this);
}

void CItem<Spreadsheet::ConditionalFormatting::Item>::OnListed(bool listed)
{
    CConditionFormattingEngine* engine = Engine();
    if (!engine)
        return;
    if (listed)
        engine->Reregister(*this);
    else
        engine->Unregister(*this);
}

void CItem<Spreadsheet::ConditionalFormatting::Item>::OnEventFired(const EventService::CEvent& event)
{
    Spreadsheet::ConditionalFormatting::Item::OnEventFired(event);
    // The plan kept since the last refresh names the rules as they were (a
    // removed one is gone): the next cell read makes it again.
    m_looks.reset();
    m_emptyPlan.reset();
    // A rule added reads what it reads besides the others: storing the
    // item again for each would cost its rules once per rule.
    if (event.GetId() == Spreadsheet::EventTypes::Rule_Added) {
        const auto& added =
            static_cast<const Spreadsheet::Object_Event<Spreadsheet::ConditionalFormatting::Rules::Rule>&>(event);
        CConditionFormattingEngine* engine = Engine();
        if (engine && added.Sender())
            engine->RuleAdded(*this, *added.Sender());
        return;
    }
    Reregister();
}

} // namespace ConditionalFormatting

} // namespace WbLib
