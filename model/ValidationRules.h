#pragma once
// A worksheet's data-validation rules, in the order they were added, with the
// index that finds the rule covering a cell.

#include "foundation/CellReference.h"
#include "foundation/Collection.h"
#include "foundation/Object.h"
#include "foundation/SharedPtr.h"
#include "model/RangeShift.h"
#include "model/ValidationAreaIndex.h"
#include "model/ValidationRule.h"

#include <unordered_map>

namespace Spreadsheet::Validation {

class Rules : public Collection<SharedPtr<Rule>>, public Spreadsheet::Object {
public:
    explicit Rules(Datasheet* owner) : m_owner(owner) {}

    // Appends the rule, makes the sheet its owner and registers it under each
    // of its ranges; where its ranges meet those of rules listed before it,
    // it wins.
    void Add(SharedPtr<Rule> rule);
    // The rule covering the cell, or null.
    Rule* Find(const _st_address& cell) const;
    // Registers the rule's ranges again after they changed (a rule that
    // changes its ranges calls it), at the rule's place among the listed
    // rules; a rule not held here is only forgotten.
    void Reindex(Rule& rule);
    // Rows or columns of the sheet were inserted or removed: every listed
    // rule's ranges follow them. The index takes the change as a whole
    // (finding carries the cell back through it), so an edit costs the
    // ranges it moves, not a re-indexing of every rule.
    void Shift(const RangeShift& change);
    Datasheet* Owner() const noexcept { return m_owner; }
    // Empties the list and its index together: forgetting the rules one by
    // one would walk the whole index for each.
    void Clear();

protected:
    void OnInserted(const SharedPtr<Rule>& rule) override;
    void OnRemoved(const SharedPtr<Rule>& rule) override;

private:
    void Register(Rule& rule);
    // Registers every listed rule afresh at its place, in the positions its
    // ranges now have, dropping the changes the index carried.
    void Settle();
    // How many changes the index carries before it is settled: each one
    // costs every find a step.
    static constexpr std::size_t MaxShifts = 64;

    Datasheet* m_owner;
    AreaIndex m_index;
    // How many times each rule is listed, so that a change of one rule
    // never walks the list.
    std::unordered_map<const Rule*, unsigned> m_held;
};

} // namespace Spreadsheet::Validation
