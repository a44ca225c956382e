#pragma once
// A worksheet's conditional formats: items that apply a rule list, sorted by
// priority, to a set of cell ranges.

#include "foundation/Collection.h"
#include "foundation/EventReceiver.h"
#include "foundation/EventSender.h"
#include "foundation/Object.h"
#include "foundation/SharedPtr.h"
#include "model/ConditionalFormatRule.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace Spreadsheet {
class Sheet;
}

namespace Spreadsheet::ConditionalFormatting {

namespace Rules {

class Rules : public Spreadsheet::Object,
              public Collection<SharedPtr<Rule>>,
              public EventService::CReceiver,
              public EventService::CSender {
public:
    // Puts the rule where sorting the list so that larger priorities come
    // first (compared unsigned, stably) puts it, and passes the rule's
    // events on.
    void Add(SharedPtr<Rule> rule);
    void OnEventFired(const EventService::CEvent& event) override;

protected:
    void OnInserted(const SharedPtr<Rule>& rule) override;
    void OnRemoved(const SharedPtr<Rule>& rule) override;

private:
    // The list is in Add's order (priorities are set before a rule is
    // added); false once a rule was inserted another way.
    bool m_sorted = true;
    bool m_adding = false;
};

} // namespace Rules

class Item : public Spreadsheet::Object, public EventService::CReceiver {
public:
    Item();

    const Book* GetBook() const override;
    Book* GetBook() override;
    // Hooks for the workbook-logic layer.
    virtual void OnOwnerChanged() {}
    virtual void OnRulesChanged() {}
    virtual void OnRangesChanged() {}
    // The item joined its sheet's list, or left it (from its last place).
    virtual void OnListed(bool /*listed*/) {}

    Sheet* Owner() const noexcept { return m_owner; }
    void SetOwner(Sheet* owner) { m_owner = owner; }
    Rules::Rules& GetRules() const noexcept { return *m_rules; }
    std::vector<_st_range>& Ranges() noexcept { return m_ranges; }
    const std::vector<_st_range>& Ranges() const noexcept { return m_ranges; }

private:
    Sheet* m_owner = nullptr;
    SharedPtr<Rules::Rules> m_rules;
    std::vector<_st_range> m_ranges;
};

class Items : public Collection<SharedPtr<Item>>, public Spreadsheet::Object {
public:
    explicit Items(Sheet* sheet) : m_sheet(sheet) {}

    // Makes the list's sheet the item's owner (telling the item when that
    // changes it) and inserts it; the "none" position appends.
    void Add(SharedPtr<ConditionalFormatting::Item> item, unsigned position = Utils::Invalid<unsigned>);
    Sheet* GetSheet() const noexcept { return m_sheet; }
    // A stamp that changes whenever an item joins or leaves the list and
    // that no other list of the process ever had, so that what was derived
    // from the list can tell it is out of date.
    std::uint64_t Generation() const noexcept { return m_generation; }

protected:
    void OnInserted(const SharedPtr<ConditionalFormatting::Item>& item) override;
    void OnRemoved(const SharedPtr<ConditionalFormatting::Item>& item) override;

private:
    static std::uint64_t NextGeneration() noexcept;

    Sheet* m_sheet;
    std::uint64_t m_generation = NextGeneration();
    // How many times each item is listed, so that it hears when it joins
    // and when it leaves without a walk of the list.
    std::unordered_map<const ConditionalFormatting::Item*, unsigned> m_listed;
};

} // namespace Spreadsheet::ConditionalFormatting
