#pragma once
// A worksheet's data-validation rules, in the order they were added, with the
// index that finds the rule covering a cell.

#include "foundation/CellReference.h"
#include "foundation/Collection.h"
#include "foundation/Object.h"
#include "foundation/SharedPtr.h"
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
    Datasheet* Owner() const noexcept { return m_owner; }
    // Empties the list and its index together: forgetting the rules one by
    // one would walk the whole index for each.
    void Clear();

protected:
    void OnInserted(const SharedPtr<Rule>& rule) override;
    void OnRemoved(const SharedPtr<Rule>& rule) override;

private:
    void Register(Rule& rule);

    Datasheet* m_owner;
    AreaIndex m_index;
    // How many times each rule is listed, so that a change of one rule
    // never walks the list.
    std::unordered_map<const Rule*, unsigned> m_held;
};

} // namespace Spreadsheet::Validation
