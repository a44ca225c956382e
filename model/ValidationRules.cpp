#include "model/ValidationRules.h"

#include "model/Datasheet.h"

#include <unordered_set>

namespace Spreadsheet::Validation {

void Rules::Add(SharedPtr<Rule> rule)
{
    Utils::Assert(static_cast<bool>(rule), u"Rules::Add: no rule");
    Rule& added = *rule;
    const bool listedBefore = m_held.count(&added) != 0;
    Insert(std::move(rule));
    added.SetOwner(m_owner);
    // Listed again, the rule ranks as its last listing does: after every
    // rule listed before it.
    if (listedBefore) {
        m_index.Forget(&added);
        m_index.Enlist(&added);
    }
    // Areas are stored where their ranges stood before the changes the
    // index carries; a new rule's ranges stand after them.
    if (m_index.Shifts() != 0)
        Settle();
    else
        Register(added);
}

Rule* Rules::Find(const _st_address& cell) const
{
    return m_index.Find(cell.sheet, cell.point);
}

void Rules::Reindex(Rule& rule)
{
    m_index.Remove(&rule);
    if (!m_held.count(&rule))
        return;
    if (m_index.Shifts() != 0)
        Settle();
    else
        Register(rule);
}

void Rules::Shift(const RangeShift& change)
{
    // A rule listed twice moves once.
    const bool listedTwice = m_held.size() != Count();
    std::unordered_set<const Rule*> moved;
    for (const SharedPtr<Rule>& rule : *this) {
        if (!rule || (listedTwice && !moved.insert(rule.Get()).second))
            continue;
        std::vector<_st_range>& ranges = rule->m_ranges;
        bool gone = false;
        for (_st_range& range : ranges) {
            range = change.Apply(range);
            gone = gone || !range.IsValid();
        }
        if (gone)
            std::erase_if(ranges, [](const _st_range& range) { return !range.IsValid(); });
    }
    m_index.Shifted(change);
    if (m_index.Shifts() > MaxShifts)
        Settle();
}

void Rules::Settle()
{
    m_index.ClearAreas();
    for (const SharedPtr<Rule>& rule : *this)
        if (rule)
            Register(*rule);
}

void Rules::OnInserted(const SharedPtr<Rule>& rule)
{
    // A rule takes its place among the others when it joins the list, and
    // keeps it while listed, however its ranges move.
    if (++m_held[rule.Get()] == 1)
        m_index.Enlist(rule.Get());
    // The rules are saved with the sheet.
    if (m_owner)
        m_owner->MarkModified(true);
}

void Rules::Clear()
{
    m_index.Clear();
    Collection::Clear();
}

void Rules::OnRemoved(const SharedPtr<Rule>& rule)
{
    if (m_owner)
        m_owner->MarkModified(true);
    // Only when the rule is not listed a second time.
    const auto held = m_held.find(rule.Get());
    if (held != m_held.end() && --held->second != 0)
        return;
    if (held != m_held.end())
        m_held.erase(held);
    m_index.Forget(rule.Get());
}

void Rules::Register(Rule& rule)
{
    for (const _st_range& range : rule.Ranges())
        m_index.Add(rule.SheetIndex(), range, &rule);
}

} // namespace Spreadsheet::Validation
