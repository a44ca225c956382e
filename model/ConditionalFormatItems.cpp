/*
 * Keeps rule lists ordered by priority and sheets told of changes to their conditional formats. A
 * rule list subscribes to its rules and fires their events on, and an item subscribes to its rule
 * list, so a change in a rule travels rule, list, item. The insert and remove hooks do the
 * bookkeeping, whichever way an entry comes or goes.
 */
#include "model/ConditionalFormatItems.h"

#include "foundation/ObjectEvent.h"
#include "model/ConditionalFormatEvents.h"
#include "model/Sheet.h"

#include <algorithm>
#include <atomic>

namespace Spreadsheet::ConditionalFormatting {

namespace Rules {

void Rules::Add(SharedPtr<Rule> rule)
{
    Utils::Assert(static_cast<bool>(rule), u"Rules::Add: no rule");
    Rule* added = rule.Get();
    const auto larger = [](const SharedPtr<Rule>& a, const SharedPtr<Rule>& b) {
        return static_cast<std::uint32_t>(a->priority) > static_cast<std::uint32_t>(b->priority);
    };
    // upper_bound stops at the first rule of smaller priority: adding 5 to 9, 5, 5, 2 gives place
    // 3. Compared unsigned, -1 ranks above them all.
    if (m_sorted) {
        // The place a stable sort gives the rule, after those of its own
        // priority, found by halving: a list of many rules is not sorted
        // again for each.
        const auto place = std::upper_bound(begin(), end(), rule, larger);
        // Tells OnInserted that the order is being kept; without it each Add would mark the list
        // unsorted.
        m_adding = true;
        Insert(std::move(rule), static_cast<unsigned>(place - begin()));
        m_adding = false;
    } else {
        m_adding = true;
        Insert(std::move(rule));
        m_adding = false;
        // Sorting a copy and putting it back fires no hooks.
        std::vector<SharedPtr<Rule>> sorted(begin(), end());
        std::stable_sort(sorted.begin(), sorted.end(), larger);
        for (unsigned i = 0; i < sorted.size(); ++i)
            Item(i) = sorted[i];
        m_sorted = true;
    }
    Subscribe(added);
}

void Rules::OnEventFired(const EventService::CEvent& event)
{
    FireEvent(event);
}

void Rules::OnInserted(const SharedPtr<Rule>& rule)
{
    // Inserted past Add: the next Add sorts the whole list.
    if (!m_adding)
        m_sorted = false;
    FireEvent(Object_Event<Rule>(rule.Get(), EventTypes::Rule_Added));
}

void Rules::OnRemoved(const SharedPtr<Rule>& rule)
{
    // A rule can be listed twice, so the subscription stays while another entry names it.
    if (std::find(begin(), end(), rule) == end())
        Unsubscribe(rule.Get());
    FireEvent(Object_Event<Rule>(rule.Get(), EventTypes::Rule_Removed));
}

} // namespace Rules

Item::Item() : m_rules(MakeShared<Rules::Rules>())
{
    Subscribe(m_rules.Get());
}

const Book* Item::GetBook() const
{
    return m_owner ? static_cast<const Sheet*>(m_owner)->GetBook() : nullptr;
}

Book* Item::GetBook()
{
    return m_owner ? m_owner->GetBook() : nullptr;
}

std::uint64_t Items::NextGeneration() noexcept
{
    // Atomic, so lists changed on different threads still draw different stamps.
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

void Items::OnInserted(const SharedPtr<ConditionalFormatting::Item>& item)
{
    m_generation = NextGeneration();
    if (item && ++m_listed[item.Get()] == 1)
        item->OnListed(true);
    // The formats are saved with the sheet.
    if (m_sheet)
        m_sheet->MarkModified(true);
}

void Items::OnRemoved(const SharedPtr<ConditionalFormatting::Item>& item)
{
    m_generation = NextGeneration();
    if (m_sheet)
        m_sheet->MarkModified(true);
    const auto listed = item ? m_listed.find(item.Get()) : m_listed.end();
    // An item listed twice goes from 2 to 1 here and hears nothing; the next removal reaches 0 and
    // tells it.
    if (listed == m_listed.end() || --listed->second != 0)
        return;
    m_listed.erase(listed);
    item->OnListed(false);
}

void Items::Add(SharedPtr<ConditionalFormatting::Item> item, unsigned position)
{
    Utils::Assert(static_cast<bool>(item), u"Items::Add: no item");
    // The owner is set before Insert, so OnListed already finds it.
    if (item->Owner() != m_sheet) {
        item->SetOwner(m_sheet);
        item->OnOwnerChanged();
    }
    Insert(std::move(item), position);
}

} // namespace Spreadsheet::ConditionalFormatting
