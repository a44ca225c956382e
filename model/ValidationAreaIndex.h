#pragma once
// Finds the validation rule that covers a cell. Every range a rule is
// registered under is kept with the rule's place, the order in which the
// rules joined the list; the covering rule of the latest place wins, so a
// rule added over part of another's area takes that part and leaves the
// rest of the first rule reachable, and a rule whose ranges move with rows
// or columns keeps its rank among the others. Areas
// are stored in a tree over rows whose nodes hold trees over columns, so
// that finding a cell's rule costs a few nodes per decimal digit however
// many rules and ranges the sheet has, and forgetting a rule costs its own
// areas only.

#include "foundation/CellRange.h"
#include "foundation/DecimalTree.h"
#include "model/RangeShift.h"

#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

namespace Spreadsheet::Validation {

class Rule;

class AreaIndex {
public:
    // Gives the rule its place after every rule enlisted before it (once:
    // a rule enlisted already keeps its place).
    void Enlist(const Rule* rule);
    // Registers an area of the rule at the rule's place (enlisting it first
    // when it was not).
    void Add(std::uint16_t sheet, const _st_range& range, Rule* rule);
    // Forgets every area of the rule; it keeps its place, so that its areas
    // registered again (its ranges moved) rank as before.
    void Remove(const Rule* rule);
    // Forgets every area of the rule and its place.
    void Forget(const Rule* rule);
    void Clear();
    // Forgets every area and the changes carried, keeping the places.
    void ClearAreas();
    // Rows or columns were inserted or removed and the rules' ranges
    // followed: the areas stay stored where they were, and a cell is
    // carried back through the changes before it is looked for.
    void Shifted(const RangeShift& change) { m_shifts.push_back(change); }
    std::size_t Shifts() const noexcept { return m_shifts.size(); }
    // The rule of the latest place among the areas that contain the cell,
    // or null.
    Rule* Find(std::uint16_t sheet, _st_point cell) const;

private:
    // The areas a node of the trees spans, by order of registration.
    using Orders = std::map<std::uint64_t, Rule*>;
    using Columns = Utils::CDecimalTree<Orders>;
    struct SheetAreas {
        // Areas over every row, by columns alone.
        Columns allRows;
        Utils::CDecimalTree<Columns> rows;
    };

    // The cell where the stored areas stood, and whether that position is
    // only near it (a line inserted since, or one past the sheet's end
    // after a removal): then a stored area over it may not cover the cell.
    std::pair<_st_point, bool> CarriedBack(_st_point cell) const;
    // The rule of the latest place among the areas stored over the position.
    static Rule* Latest(const SheetAreas& areas, _st_point at);
    // Find on a sheet while the index carries changes.
    Rule* FindShifted(const SheetAreas& areas, _st_point cell) const;

    std::map<std::uint16_t, SheetAreas> m_sheets;
    // Changes since the areas were stored, oldest first.
    std::vector<RangeShift> m_shifts;
    // Where each rule's areas were put: the node's orders and the order.
    std::unordered_map<const Rule*, std::vector<std::pair<Orders*, std::uint64_t>>> m_placed;
    // Each enlisted rule's place.
    std::unordered_map<const Rule*, std::uint64_t> m_orderOf;
    std::uint64_t m_next = 0;
};

} // namespace Spreadsheet::Validation
