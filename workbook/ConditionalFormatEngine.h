#pragma once
// The book's conditional-format engine: which items cover which cells, and
// which items have rule formulas that read which cells or defined names, so
// that a changed range re-applies exactly the items it meets.

#include "workbook/ConditionalFormatAreaIndex.h"
#include "workbook/ConditionalFormatEval.h"

#include "foundation/CellReference.h"
#include "model/ConditionalFormatItems.h"
#include "model/RangeShift.h"

#include <cstdint>
#include <set>
#include <unordered_map>
#include <vector>

namespace Spreadsheet {
class Book;
class Cell;
class Datasheet;
namespace ConditionalFormatting {
class Item;
}
} // namespace Spreadsheet

namespace WbLib {

class CConditionFormattingEngine {
public:
    using Item = Spreadsheet::ConditionalFormatting::Item;

    explicit CConditionFormattingEngine(Spreadsheet::Book& book) : m_book(book) {}

    // Adds the item's ranges and its rule formulas' references.
    void Register(Item& item);
    void Unregister(const Item& item);
    // A rule joined the item's list: its references join the item's
    // precedents (the ranges stay as they were).
    void RuleAdded(Item& item, const Spreadsheet::ConditionalFormatting::Rules::Rule& rule);
    void Reregister(Item& item)
    {
        ++m_epoch; // the ranges may have changed, held or not
        if (m_holding)
            return;
        Unregister(item);
        Register(item);
    }
    // While held, items are not stored again when their rules or ranges
    // change: the caller moves them itself (see Shift) and stores again
    // those that need it once the hold ends.
    void Hold(bool on) noexcept
    {
        m_holding = on;
        ++m_epoch;
    }
    // Rows or columns of the sheet were inserted or removed: the items and
    // rule precedents on it move with them without being stored again.
    // Called before the items' ranges follow; Settle after they have.
    void Shift(std::uint16_t sheet, const Spreadsheet::RangeShift& shift);
    // Stores every item afresh once a sheet has gathered many shifts, so
    // that a query carries its area back through a few only.
    void Settle();
    // Re-applies every registered item whose ranges or rule precedents meet
    // the reference (an area, or a defined name), in list order.
    void Notify(const _st_ref& reference);
    // The items Notify would re-apply, in no particular order.
    std::set<Item*> ItemsMeeting(const _st_ref& reference);
    // Those of the items now in a sheet's list, in the order of the sheets
    // and of their lists, the order a full refresh applies them in.
    std::vector<Item*> InListOrder(const std::set<Item*>& items);
    // The items any of the areas meets: the items alive are listed once
    // for all of them.
    std::set<Item*> ItemsMeetingAny(const std::vector<_st_ref>& references);
    // The places in the sheet's list of the items whose ranges cover the
    // position, in list order. What a drawn position asks: an index of the
    // list's ranges is made when first needed and again once the list or
    // any item's ranges changed, so that a position costs the items that
    // cover it, not every item and range of the sheet.
    std::vector<unsigned> ItemsCovering(const Spreadsheet::ConditionalFormatting::Items& list, _st_point position);
    // The item's place in the list (the last place when listed twice), or
    // none; kept from one call to the next while the list stays as it is.
    unsigned PlaceOf(const Spreadsheet::ConditionalFormatting::Items& list, const Item& item);

    // A refresh of the item leaves its cells' looks to be worked out where
    // they are read: gives the refresh's stamp (later stamps, later
    // refreshes) and tells the item's sheet that its cells may look
    // different, at once or when the outermost batch ends.
    std::uint64_t Refreshed(Item& item);
    // Before a look of the cell is read: when an item over it was refreshed
    // since it was last brought up to date, applies to it every item over
    // it, in list order, as a refresh of all of them would.
    void BringUpToDate(const Spreadsheet::Cell& cell);
    // Every item was refreshed: no cell is up to date, and what was kept of
    // them is let go.
    void AllRefreshed();
    // The cells kept as brought up to date, at most MaxCellsKept.
    std::size_t CellsKept() const noexcept { return m_upToDate.size(); }
    static constexpr std::size_t MaxCellsKept = std::size_t{1} << 16;
    // While one lives, the sheets whose items are refreshed hear of it once,
    // when the outermost ends.
    class CBatch {
    public:
        explicit CBatch(CConditionFormattingEngine& engine) : m_engine(engine) { ++engine.m_batches; }
        ~CBatch();
        CBatch(const CBatch&) = delete;
        CBatch& operator=(const CBatch&) = delete;

    private:
        CConditionFormattingEngine& m_engine;
    };

private:
    void AnnounceRefreshed();
    // Per sheet index: the covered areas and the precedent areas, at the
    // positions they had before the shifts since (oldest first). A stored
    // area meets a query carried back through the shifts whenever the area
    // now meets the query; ranges found are checked against the items' own.
    struct CSheetIndex {
        ConditionalFormatting::CAreaIndex<Item> ranges;
        ConditionalFormatting::CAreaIndex<Item> precedents;
        std::vector<Spreadsheet::RangeShift> shifts;

        // The area at the positions the index holds.
        _st_range Stored(_st_range area) const;
    };
    static constexpr std::size_t MaxShifts = 512;

    CSheetIndex& SheetIndex(std::uint16_t sheet);
    void AddPrecedents(Item& item, std::uint16_t sheet);
    void AddRulePrecedents(Item& item, const Spreadsheet::ConditionalFormatting::Rules::Rule& rule, std::uint16_t sheet);
    // The items the reference meets, dead ones included among those only
    // compared by pointer; a stored item's ranges are read only once it is
    // known to be listed.
    void CollectMeeting(const _st_ref& reference, std::set<Item*>& found);

    // The index ItemsCovering made, with the list's stamp and the engine's
    // epoch it was made at.
    struct CCoverIndex {
        const Spreadsheet::ConditionalFormatting::Items* list = nullptr;
        std::uint64_t generation = 0;
        std::uint64_t epoch = 0;
        ConditionalFormatting::CPlaceIndex places;
        // Item by item, made apart from the places of the ranges: it holds
        // while ranges change, as they do for every item of a refresh.
        const Spreadsheet::ConditionalFormatting::Items* placesOfList = nullptr;
        std::uint64_t placesGeneration = 0;
        std::unordered_map<const Item*, unsigned> placeOf;
    };
    CCoverIndex* CoverOf(const Spreadsheet::ConditionalFormatting::Items& list);
    // Each listed item's sheet (by place in the book's sheets) and place in
    // that sheet's list, made again once any sheet's list changed.
    const std::unordered_map<const Item*, std::pair<std::uint32_t, unsigned>>& ListedPlaces();

    Spreadsheet::Book& m_book;
    std::vector<CSheetIndex> m_sheets;
    // Per defined-name identifier.
    std::vector<std::set<Item*>> m_names;
    // Items with a rule formula whose reads the indexes cannot hold
    // (volatile, or reading a reference it makes): met by every change.
    std::set<Item*> m_readingAnything;
    // The identifiers each item was put under, so that removing an item
    // looks at its own names, not at every name.
    std::unordered_map<const Item*, std::vector<std::uint16_t>> m_namesOf;
    // Per sheet index.
    std::vector<CCoverIndex> m_covering;
    // What ListedPlaces made, and each sheet's list and its stamp it was
    // made from.
    std::unordered_map<const Item*, std::pair<std::uint32_t, unsigned>> m_listedPlaces;
    std::vector<std::pair<const Spreadsheet::ConditionalFormatting::Items*, std::uint64_t>> m_listedLists;
    // Counts every change of the stored ranges (and every hold, shift and
    // settling, around which items' ranges change unannounced).
    std::uint64_t m_epoch = 1;
    bool m_holding = false;
    // The stamp of the latest refresh, and for each cell brought up to date
    // the stamp it was brought up to and where it stood then. A cell that
    // stands elsewhere now (moved with its row, or made again at the
    // address of one gone) is judged afresh. Cells are only compared by
    // address, never read through it.
    struct CBrought {
        std::uint64_t stamp = 0;
        _st_point at;
    };
    std::uint64_t m_refreshes = 0;
    std::unordered_map<const Spreadsheet::Cell*, CBrought> m_upToDate;
    unsigned m_batches = 0;
    std::vector<Spreadsheet::Datasheet*> m_refreshedSheets;
};

namespace ConditionalFormatting {

template <class T>
class CItem;

// The workbook layer of an item: it keeps the book's engine up to date when
// the item moves to a sheet, joins or leaves its list, or its rules or
// ranges change.
template <>
class CItem<Spreadsheet::ConditionalFormatting::Item> : public Spreadsheet::ConditionalFormatting::Item {
public:
    void OnOwnerChanged() override { Reregister(); }
    void OnRulesChanged() override { Reregister(); }
    void OnRangesChanged() override { Reregister(); }
    // An item that left its list leaves the engine's indexes, so that what
    // edits find stays what is listed; one listed again is stored again.
    void OnListed(bool listed) override;
    void OnEventFired(const EventService::CEvent& event) override;
    // Removes the item from the engine, then adds it again.
    void Reregister();
    // Evaluates the item again over its ranges (ConditionalFormatting::Refresh):
    // in a book's engine, the extremes at once and each cell's look when it
    // is read (ApplyRefreshed). changed: the areas whose cells changed since
    // the last refresh, when known, so that the extremes cost those cells.
    void Refresh(const std::vector<_st_ref>* changed = nullptr);
    // What the last refresh gives the cell, one of the item's ranges.
    void ApplyRefreshed(Spreadsheet::Cell& cell);
    std::uint64_t RefreshStamp() const noexcept { return m_stamp; }
    // What EmptyPositionOverlay keeps of the item (let go at any event of
    // its rules).
    std::shared_ptr<ConditionalFormatting::CEmptyPlan>& EmptyPlan() noexcept { return m_emptyPlan; }
    // The extremes of the numbers in the ranges at the last refresh that
    // found any; 0 before.
    double Maximum() const noexcept { return m_maximum; }
    double Minimum() const noexcept { return m_minimum; }

private:
    CConditionFormattingEngine* Engine() const;

    double m_maximum = 0;
    double m_minimum = 0;
    CKnownExtremes m_known;
    // The engine's stamp of the last refresh (0: none yet) and what its
    // cells share.
    std::uint64_t m_stamp = 0;
    std::shared_ptr<ConditionalFormatting::CItemLooks> m_looks;
    std::shared_ptr<ConditionalFormatting::CEmptyPlan> m_emptyPlan;
};

} // namespace ConditionalFormatting

} // namespace WbLib
