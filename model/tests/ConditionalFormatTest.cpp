/*
 * Checks the conditional format rules, the list that orders them and the items that belong to a
 * sheet. The list sorts on Add by priority, largest unsigned value first, announces additions and
 * removals, and passes on events fired by the rules it holds. Rules in turn subscribe to the
 * expressions in their formula slots and must drop a subscription once no slot names the
 * expression. The tests watch this through an event log of ids, through subscription counts and
 * through small local visitor and item types.
 */
#include "FakeBook.h"
#include "foundation/ObjectEvent.h"
#include "model/ConditionalFormatEvents.h"
#include "model/ConditionalFormatItems.h"
#include "model/Expressions.h"
#include "model/Sheet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

using namespace Spreadsheet;
using namespace Spreadsheet::ConditionalFormatting;

namespace {

class ConditionalFormatEventLog : public EventService::CReceiver {
public:
    void OnEventFired(const EventService::CEvent& event) override { ids.push_back(event.GetId()); }
    std::vector<EventService::EventId> ids;
};

// Top10 merely serves as a concrete kind, as the ordering tests look at nothing but the priority.
// It is set before the rule is handed out, so that Add already sorts by it.
SharedPtr<Rules::Rule> WithPriority(int32_t priority)
{
    auto rule = MakeShared<Rules::Top10>();
    rule->priority = priority;
    return rule;
}

std::vector<int32_t> Priorities(const Rules::Rules& rules)
{
    std::vector<int32_t> out;
    for (const auto& rule : rules)
        out.push_back(rule->priority);
    return out;
}

TEST(ConditionalFormatTest, RulesSortByPriorityOnEveryAdd)
{
    Rules::Rules rules;
    ConditionalFormatEventLog log;
    log.Subscribe(&rules);
    for (int32_t p : {1, 3, 2})
        rules.Add(WithPriority(p));
    EXPECT_EQ(Priorities(rules), (std::vector<int32_t>{3, 2, 1}));
    // Compared unsigned: a negative priority counts as a very large one.
    rules.Add(WithPriority(-1));
    // As an unsigned 32-bit number -1 is 4294967295, so it goes ahead of 3.
    EXPECT_EQ(Priorities(rules).front(), -1);
    // Four Adds give exactly four events: moving rules to their sorted place announces nothing
    // more.
    EXPECT_EQ(log.ids, std::vector<EventService::EventId>(4, EventTypes::Rule_Added));
}

// Every Add leaves the list as a stable sort of the rules in arrival order
// would: equal priorities keep their order of arrival; a rule inserted
// past Add, out of order, is sorted in with the next Add.
TEST(ConditionalFormatTest, AddsKeepTheOrderOfAStableSort)
{
    Rules::Rules rules;
    // Pointers are compared instead of priorities, since two rules of equal priority that changed
    // places would otherwise look the same.
    std::vector<Rules::Rule*> arrived;
    const auto expectStableOrder = [&](const char* step) {
        std::vector<Rules::Rule*> expected = arrived;
        // The reference order: larger unsigned priority first, with stable_sort leaving equal ones
        // as they arrived.
        std::stable_sort(expected.begin(), expected.end(), [](const Rules::Rule* a, const Rules::Rule* b) {
            return static_cast<std::uint32_t>(a->priority) > static_cast<std::uint32_t>(b->priority);
        });
        std::vector<Rules::Rule*> listed;
        for (const auto& rule : rules)
            listed.push_back(rule.Get());
        EXPECT_EQ(listed, expected) << step;
    };
    // Repeated values test the ties, -3 the unsigned comparison. After all ten the order is -3, 7,
    // 7, 5, 5, 2, 2, 2, 1, 0.
    for (int32_t p : {2, 5, 2, 7, -3, 5, 0, 2, 7, 1}) {
        auto rule = WithPriority(p);
        arrived.push_back(rule.Get());
        rules.Add(rule);
        expectStableOrder("added");
    }
    auto inserted = WithPriority(6);
    arrived.push_back(inserted.Get());
    rules.Insert(inserted); // at the end, out of order
    auto next = WithPriority(2);
    arrived.push_back(next.Get());
    // This one Add has to place two rules: the 6 moves up between the 7s and the 5s, and the new 2
    // goes behind the three older ones.
    rules.Add(next);
    expectStableOrder("added after an insertion");
}

TEST(ConditionalFormatTest, RuleEventsPassThroughTheList)
{
    Rules::Rules rules;
    auto rule = WithPriority(1);
    rules.Add(rule);
    // Subscribed after the Add, so the single id expected below can only come from the rule's own
    // event.
    ConditionalFormatEventLog log;
    log.Subscribe(&rules);
    // The id is borrowed just to have something to fire; no rule is added by it.
    const Event changed(EventTypes::Rule_Added);
    rule->FireEvent(changed);
    ASSERT_EQ(log.ids.size(), 1u);
    // The local rule pointer keeps the rule alive after its removal, so it can fire once more
    // below.
    rules.RemoveAt(0);
    EXPECT_EQ(log.ids.back(), EventTypes::Rule_Removed);
    log.ids.clear();
    rule->FireEvent(changed); // no longer listed
    EXPECT_TRUE(log.ids.empty());
}

TEST(ConditionalFormatTest, KindDefaults)
{
    Rules::Top10 top;
    EXPECT_EQ(top.rank, 10);
    EXPECT_EQ(top.bottom, 0);
    EXPECT_EQ(top.percent, 0);
    EXPECT_EQ(top.dxf, 0xFFFF);
    EXPECT_EQ(top.priority, 0);
    EXPECT_EQ(Rules::AboveAverage().above, 1);
    EXPECT_EQ(Rules::IconSet().icons, 1);
    EXPECT_EQ(Rules::CellIs().Formula1(), nullptr);
    Rules::DataBar bar;
    EXPECT_EQ(bar.color.Type, Color::Automatic);
    ValueObject threshold;
    EXPECT_EQ(threshold.type, ValueObject::TypeNumber);
    Rules::ColorScale scale;
    scale.AddColor(Color{});
    EXPECT_EQ(scale.Colors().size(), 1u);
}

TEST(ConditionalFormatTest, AcceptVisitsRuleThenRuleVOThenKind)
{
    struct Order : Visitors::ConditionalFormatting::Rule {
        std::string seen;
        void Visit(Rules::Rule&) override { seen += "rule "; }
        void Visit(Rules::RuleVO&) override { seen += "vo "; }
        void Visit(Rules::ColorScale&) override { seen += "scale"; }
        void Visit(Rules::ContainsText&) override { seen += "text"; }
    } order;
    Rules::ColorScale scale;
    // Called through the base type, so the visits must come from the rule's actual kind.
    // ColorScale passes the RuleVO level on its way, ContainsText does not.
    static_cast<Rules::Rule&>(scale).Accept(order);
    EXPECT_EQ(order.seen, "rule vo scale");
    order.seen.clear();
    Rules::ContainsText text;
    static_cast<Rules::Rule&>(text).Accept(order);
    EXPECT_EQ(order.seen, "rule text");
}

TEST(ConditionalFormatTest, ItemsSetTheOwnerOnlyWhenItChanges)
{
    struct CountingItem : Item {
        int changes = 0;
        void OnOwnerChanged() override { ++changes; }
    };
    Testing::FakeBook book;
    Sheet sheet(&book, 1);
    Items items(&sheet);
    auto item = MakeShared<CountingItem>();
    items.Add(item);
    EXPECT_EQ(item->Owner(), &sheet);
    EXPECT_EQ(item->changes, 1);
    auto second = MakeShared<CountingItem>();
    // SetOwner by itself does not call OnOwnerChanged, and the Add that follows finds the owner
    // already right, so the count stays 0.
    second->SetOwner(&sheet);
    items.Add(second, 0);
    EXPECT_EQ(second->changes, 0);
    // Position 0 puts the second item ahead of the one added earlier.
    EXPECT_EQ(items.Item(0), second);
    EXPECT_EQ(Item().GetBook(), nullptr);
}

TEST(ConditionalFormatTest, RulesListenToTheirExpressions)
{
    auto first = MakeShared<Expression>();
    auto second = MakeShared<Expression>();
    Rules::ContainsText text;
    text.SetFormula(first.Get());
    EXPECT_TRUE(text.IsSubscribed(first.Get()));
    // Setting the same expression again must not subscribe twice, or one later removal would leave
    // a subscription behind.
    text.SetFormula(first.Get());
    EXPECT_EQ(text.SubscriptionCount(), 1u);
    text.SetFormula(second.Get());
    EXPECT_FALSE(text.IsSubscribed(first.Get()));
    EXPECT_TRUE(text.IsSubscribed(second.Get()));
    text.SetFormula(nullptr);
    EXPECT_EQ(text.SubscriptionCount(), 0u);

    // One expression in both slots stays listened to while a slot names it.
    Rules::CellIs between;
    between.SetFormula1(first.Get());
    between.SetFormula2(first.Get());
    // The first slot lets go of the expression while the second still names it, so the
    // subscription has to stay.
    between.SetFormula1(second.Get());
    EXPECT_TRUE(between.IsSubscribed(first.Get()));
    // Now no slot names the first expression and its subscription ends; the second one is kept by
    // slot 1.
    between.SetFormula2(nullptr);
    EXPECT_FALSE(between.IsSubscribed(first.Get()));
    EXPECT_TRUE(between.IsSubscribed(second.Get()));
}

} // namespace
