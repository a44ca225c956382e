#include "model/ValidationRules.h"

namespace Spreadsheet::Validation {

void Rules::Add(SharedPtr<Rule> rule)
{
    Utils::Assert(static_cast<bool>(rule), u"Rules::Add: no rule");
    Rule& added = *rule;
    Insert(std::move(rule));
    added.SetOwner(m_owner);
    Register(added);
}

Rule* Rules::Find(const _st_address& cell) const
{
    return m_index.Find(cell.sheet, cell.point);
}

void Rules::Reindex(Rule& rule)
{
    m_index.Remove(&rule);
    if (m_listed.contains(&rule))
        Register(rule);
}

void Rules::OnInserted(const SharedPtr<Rule>& rule)
{
    if (rule)
        ++m_listed[rule.Get()];
}

void Rules::OnRemoved(const SharedPtr<Rule>& rule)
{
    // Only when the rule is not listed a second time.
    const auto listed = m_listed.find(rule.Get());
    if (listed != m_listed.end() && --listed->second > 0)
        return;
    if (listed != m_listed.end())
        m_listed.erase(listed);
    m_index.Remove(rule.Get());
}

void Rules::Register(Rule& rule)
{
    for (const _st_range& range : rule.Ranges())
        m_index.Add(rule.SheetIndex(), range, &rule);
}

} // namespace Spreadsheet::Validation
