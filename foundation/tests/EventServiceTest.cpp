#include "foundation/EventReceiver.h"
#include "foundation/EventRegistry.h"
#include "foundation/EventSender.h"
#include "foundation/EventType.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using namespace EventService;

namespace {

inline const EventType Test_Changed;
inline const EventType Test_Asked;

// Appends its name to a shared log and runs an optional action when called.
class Recorder : public CReceiver {
public:
    Recorder(std::string name, std::string& log) : m_name(std::move(name)), m_log(log) {}
    void OnEventFired(const CEvent& event) override
    {
        m_log += m_name;
        lastId = event.GetId();
        if (action)
            action();
    }
    std::function<void()> action;
    EventId lastId = 0;

private:
    std::string m_name;
    std::string& m_log;
};

std::string Fire(const CSender& sender, std::string& log)
{
    log.clear();
    sender.FireEvent(CEventSimple(Test_Changed));
    return log;
}

} // namespace

TEST(EventService, SlotOrderAfterUnsubscribeAndResubscribe)
{
    // The new receiver fills the emptied middle slot, before or during delivery.
    for (const bool duringDelivery : {false, true}) {
        SCOPED_TRACE(duringDelivery);
        std::string log;
        CSender sender;
        Recorder first("1", log), second("2", log), third("3", log), fourth("4", log);
        for (Recorder* r : {&first, &second, &third})
            r->Subscribe(&sender);
        auto change = [&] {
            second.Unsubscribe(&sender);
            fourth.Subscribe(&sender);
        };
        if (duringDelivery)
            first.action = [&] { change(); first.action = nullptr; };
        else
            change();
        EXPECT_EQ(Fire(sender, log), "143");
        EXPECT_EQ(Fire(sender, log), "143");
        EXPECT_EQ(first.lastId, Test_Changed.Id());
        EXPECT_FALSE(second.IsSubscribed(&sender));
        EXPECT_TRUE(fourth.IsSubscribed(&sender));
        EXPECT_EQ(CRegistry::Instance()->SlotCount(sender.Channel()), 3u);
    }
}

TEST(EventService, UnsubscribingDuringDeliverySkipsThoseNotYetReached)
{
    std::string log;
    CSender sender;
    Recorder a("a", log), b("b", log), c("c", log);
    for (Recorder* r : {&a, &b, &c})
        r->Subscribe(&sender);
    a.action = [&] { c.Unsubscribe(&sender); };
    b.action = [&] { b.Unsubscribe(&sender); };
    EXPECT_EQ(Fire(sender, log), "ab");
    EXPECT_EQ(Fire(sender, log), "a");
}

TEST(EventService, SubscribingDuringDeliveryCallsOnlyLaterSlots)
{
    std::string log;
    CSender sender;
    Recorder a("a", log), b("b", log), late("L", log), early("E", log);
    a.Subscribe(&sender);
    b.Subscribe(&sender);
    // No slot is empty: "late" is appended and reached in the same delivery.
    a.action = [&] {
        late.Subscribe(&sender);
        a.action = nullptr;
    };
    EXPECT_EQ(Fire(sender, log), "abL");
    // "early" fills slot 0, behind the receiver now firing: called only next time.
    a.Unsubscribe(&sender);
    late.action = [&] {
        early.Subscribe(&sender);
        late.action = nullptr;
    };
    EXPECT_EQ(Fire(sender, log), "bL");
    EXPECT_EQ(Fire(sender, log), "EbL");
}

TEST(EventService, DestroyingSenderClearsSubscriptions)
{
    std::string log;
    Recorder a("a", log), b("b", log);
    auto sender = std::make_unique<CSender>();
    const CSender* const address = sender.get();
    const std::uint32_t closed = sender->Channel();
    a.Subscribe(sender.get());
    b.Subscribe(sender.get());
    EXPECT_TRUE(a.IsSubscribed(address));
    sender.reset();
    EXPECT_EQ(a.SubscriptionCount(), 0u);
    EXPECT_EQ(b.SubscriptionCount(), 0u);

    // The next sender takes the closed channel's number; the old
    // subscriptions do not reappear on it.
    CSender next;
    EXPECT_EQ(next.Channel(), closed);
    EXPECT_EQ(Fire(next, log), "");
    EXPECT_FALSE(a.IsSubscribed(&next));
}

// The table holds the senders alive at once: senders made and destroyed
// one after another, as every open of a book makes them, leave it as it was.
TEST(EventService, ClosedChannelsAreReusedSoTheTableDoesNotGrow)
{
    std::string log;
    Recorder a("a", log);
    {
        CSender first;
        first.Channel();
    }
    const std::uint32_t before = CRegistry::Instance()->ChannelCount();
    for (int round = 0; round < 10000; ++round) {
        CSender sender;
        a.Subscribe(&sender);
        ASSERT_LE(CRegistry::Instance()->ChannelCount(), before + 1) << "round " << round;
    }
    EXPECT_EQ(a.SubscriptionCount(), 0u);
}

// A delivery on a channel whose sender is destroyed by a handler, and whose
// number a new sender takes at once, stops: the new sender's receivers
// never hear the old sender's event.
TEST(EventService, ADeliveryStopsWhenItsChannelIsClosedAndTakenAgain)
{
    std::string log;
    auto sender = std::make_unique<CSender>();
    std::unique_ptr<CSender> next;
    Recorder a("a", log), b("b", log), c("c", log);
    a.Subscribe(sender.get());
    b.Subscribe(sender.get());
    a.action = [&] {
        const std::uint32_t closed = sender->Channel();
        sender.reset();
        next = std::make_unique<CSender>();
        ASSERT_EQ(next->Channel(), closed);
        c.Subscribe(next.get());
        b.Subscribe(next.get());
    };
    log.clear();
    sender->FireEvent(CEventSimple(Test_Changed));
    EXPECT_EQ(log, "a");
    a.action = nullptr;
    EXPECT_EQ(Fire(*next, log), "cb");
}

TEST(EventService, DestroyingSenderDuringDeliveryStopsIt)
{
    std::string log;
    auto sender = std::make_unique<CSender>();
    Recorder a("a", log), b("b", log);
    a.Subscribe(sender.get());
    b.Subscribe(sender.get());
    a.action = [&] { sender.reset(); };
    log.clear();
    sender->FireEvent(CEventSimple(Test_Changed));
    EXPECT_EQ(log, "a");
    EXPECT_EQ(b.SubscriptionCount(), 0u);
}

TEST(EventService, DestroyedReceiverIsNotCalled)
{
    std::string log;
    CSender one, two;
    Recorder keep("k", log);
    auto gone = std::make_unique<Recorder>("g", log);
    for (const CSender* s : {&one, &two}) {
        gone->Subscribe(s);
        keep.Subscribe(s);
    }
    EXPECT_EQ(Fire(one, log), "gk");
    gone.reset();
    EXPECT_EQ(Fire(one, log), "k");
    EXPECT_EQ(Fire(two, log), "k");

    // Destroyed during delivery, before it is reached.
    CSender three;
    auto later = std::make_unique<Recorder>("l", log);
    keep.Subscribe(&three);
    later->Subscribe(&three);
    keep.action = [&] { later.reset(); };
    EXPECT_EQ(Fire(three, log), "k");
}

TEST(EventService, SubscribingTwiceDeliversOnceAndSlotsAreReused)
{
    std::string log;
    CSender sender;
    Recorder a("a", log);
    a.Subscribe(&sender);
    a.Subscribe(&sender);
    EXPECT_EQ(Fire(sender, log), "a");

    // Views coming and going on a long-lived sender do not grow its channel.
    for (int i = 0; i < 100; ++i) {
        Recorder view("v", log);
        view.Subscribe(&sender);
    }
    EXPECT_EQ(CRegistry::Instance()->SlotCount(sender.Channel()), 2u);
    EXPECT_EQ(Fire(sender, log), "a");

    a.Unsubscribe(nullptr);
    a.Unsubscribe(&sender);
    a.Unsubscribe(&sender);
    EXPECT_EQ(Fire(sender, log), "");
}

TEST(EventService, UnsubscribeAllLeavesEveryChannel)
{
    std::string log;
    CSender one, two, three;
    Recorder a("a", log);
    for (const CSender* s : {&three, &one, &two})
        a.Subscribe(s);
    a.Unsubscribe(&one);
    EXPECT_TRUE(a.IsSubscribed(&two));
    a.UnsubscribeAll();
    for (const CSender* s : {&one, &two, &three}) {
        EXPECT_FALSE(a.IsSubscribed(s));
        EXPECT_EQ(Fire(*s, log), "");
    }
}

TEST(EventService, QueryIsAnsweredInTheEvent)
{
    struct Question : CEvent {
        EventId GetId() const override { return Test_Asked; }
        int answer = 0;
    };
    struct Answerer : CReceiver {
        void OnEventFired(const CEvent&) override { ADD_FAILURE() << "query went to OnEventFired"; }
        void OnEventQuery(CEvent& event) override
        {
            if (event.GetId() == Test_Asked)
                static_cast<Question&>(event).answer += 20;
        }
    };
    CSender sender;
    Answerer a, b;
    CReceiver silent; // the base handlers do nothing
    a.Subscribe(&sender);
    silent.Subscribe(&sender);
    b.Subscribe(&sender);
    Question question;
    sender.FireQuery(question);
    EXPECT_EQ(question.answer, 40);
}

TEST(EventService, ExceptionStopsDeliveryAndReachesFiringCode)
{
    std::string log;
    CSender sender;
    Recorder a("a", log), b("b", log);
    a.Subscribe(&sender);
    b.Subscribe(&sender);
    a.action = [] { throw std::runtime_error("handler failed"); };
    log.clear();
    EXPECT_THROW(sender.FireEvent(CEventSimple(Test_Changed)), std::runtime_error);
    EXPECT_EQ(log, "a");
}

TEST(EventService, CopiesGetTheirOwnChannelAndNoSubscriptions)
{
    std::string log;
    CSender sender;
    Recorder a("a", log);
    a.Subscribe(&sender);

    const CSender copy(sender);
    EXPECT_NE(copy.Channel(), sender.Channel());
    EXPECT_EQ(Fire(copy, log), "");

    auto clone = std::make_unique<Recorder>(a);
    EXPECT_FALSE(clone->IsSubscribed(&sender));
    clone.reset(); // must leave the original's slot alone
    EXPECT_EQ(Fire(sender, log), "a");
}

TEST(EventTypes, AreDistinctAndNonZero)
{
    EXPECT_NE(Test_Changed.Id(), 0u);
    EXPECT_NE(Test_Asked.Id(), 0u);
    EXPECT_NE(Test_Changed.Id(), Test_Asked.Id());
    // A local declaration draws the next numbers, never an old one.
    const EventType later;
    EXPECT_GT(later.Id(), Test_Changed.Id());
    EXPECT_GT(later.Id(), Test_Asked.Id());
}

// Globals whose destructors run after the registry's (it is created later, on
// first use): they must not touch the destroyed registry. AddressSanitizer
// reports it if they do.
namespace {
CReceiver g_lateReceiver;
CSender* g_lateSender = nullptr;
struct LateSenderOwner {
    ~LateSenderOwner() { delete g_lateSender; }
} g_lateSenderOwner;
} // namespace

TEST(EventService, ObjectsDestroyedAfterTheRegistryAreSafe)
{
    if (!g_lateSender)
        g_lateSender = new CSender;
    g_lateReceiver.Subscribe(g_lateSender);
    EXPECT_TRUE(g_lateReceiver.IsSubscribed(g_lateSender));
}

TEST(EventService, ReceiverMixesIntoAWindowClass)
{
    struct Window {
        explicit Window(std::string title) : title(std::move(title)) {}
        std::string title;
    };
    struct Frame : CReceiverImpl<Window> {
        using CReceiverImpl<Window>::CReceiverImpl;
        void OnEventFired(const CEvent&) override { title += "*"; }
    };
    CSender book;
    Frame frame("Book1");
    frame.Subscribe(&book);
    book.FireEvent(CEventSimple(Test_Changed));
    EXPECT_EQ(frame.title, "Book1*");
}

// A receiver of many senders (a list of its items) drops them from the
// first: the rest still deliver, and one subscribed again is heard again.
TEST(EventService, SubscriptionsDroppedFromTheFirstLeaveTheOthersHeard)
{
    std::string log;
    Recorder receiver("r", log);
    std::vector<std::unique_ptr<CSender>> senders;
    for (int k = 0; k < 9; ++k) {
        senders.push_back(std::make_unique<CSender>());
        receiver.Subscribe(senders.back().get());
    }
    for (std::size_t dropped = 0; dropped < 6; ++dropped) {
        receiver.Unsubscribe(senders[dropped].get());
        EXPECT_EQ(receiver.SubscriptionCount(), 8 - dropped);
        for (std::size_t k = 0; k < senders.size(); ++k) {
            SCOPED_TRACE(testing::Message() << "dropped " << dropped + 1 << ", sender " << k);
            EXPECT_EQ(receiver.IsSubscribed(senders[k].get()), k > dropped);
            EXPECT_EQ(Fire(*senders[k], log), k > dropped ? "r" : "");
        }
    }
    receiver.Subscribe(senders[0].get());
    senders[7].reset();
    EXPECT_EQ(Fire(*senders[0], log), "r");
    EXPECT_EQ(Fire(*senders[8], log), "r");
    EXPECT_EQ(receiver.SubscriptionCount(), 3u) << "senders 0, 6 and 8";
    receiver.UnsubscribeAll();
    EXPECT_EQ(Fire(*senders[0], log), "");
    EXPECT_EQ(receiver.SubscriptionCount(), 0u);
}

// Random subscriptions, drops (mostly of the lowest channel held), senders
// destroyed and made anew (reusing closed channels), checked after every
// step against a plain set: who is subscribed, the count, who is heard.
TEST(EventService, RandomSubscriptionsMatchAPlainSet)
{
    for (const unsigned seed : {5u, 17u, 123u}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 random(seed);
        const auto below = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
        std::string log;
        Recorder receiver("r", log);
        std::vector<std::unique_ptr<CSender>> senders(40);
        std::vector<bool> held(senders.size(), false);
        for (auto& sender : senders)
            sender = std::make_unique<CSender>();
        for (int step = 0; step < 2000; ++step) {
            const std::size_t kind = below(100);
            if (kind < 45) {
                const std::size_t k = below(senders.size());
                receiver.Subscribe(senders[k].get());
                held[k] = true;
            } else if (kind < 85) {
                // The subscription of the lowest channel held, as a list
                // emptied from its first item drops them.
                std::size_t k = below(senders.size());
                if (below(3) != 0) {
                    std::size_t lowest = senders.size();
                    for (std::size_t j = 0; j < senders.size(); ++j)
                        if (held[j] && (lowest == senders.size() || senders[j]->Channel() < senders[lowest]->Channel()))
                            lowest = j;
                    if (lowest < senders.size())
                        k = lowest;
                }
                receiver.Unsubscribe(senders[k].get());
                held[k] = false;
            } else {
                const std::size_t k = below(senders.size());
                senders[k] = std::make_unique<CSender>();
                held[k] = false;
            }
            const std::size_t count = static_cast<std::size_t>(std::count(held.begin(), held.end(), true));
            ASSERT_EQ(receiver.SubscriptionCount(), count) << "step " << step;
            for (std::size_t k = 0; k < senders.size(); ++k) {
                ASSERT_EQ(receiver.IsSubscribed(senders[k].get()), held[k]) << "step " << step << ", sender " << k;
                ASSERT_EQ(Fire(*senders[k], log), held[k] ? "r" : "") << "step " << step << ", sender " << k;
            }
        }
    }
}

// Senders made after others closed take the closed channels newest first:
// a receiver of all of them drops them from the last and from the middle,
// and each one left is still heard, each one dropped never.
TEST(EventService, SubscriptionsOnReusedChannelsDropInAnyOrder)
{
    std::string log;
    Recorder receiver("r", log);
    {
        std::vector<std::unique_ptr<CSender>> closed(6);
        for (auto& sender : closed)
            sender = std::make_unique<CSender>();
    }
    std::vector<std::unique_ptr<CSender>> senders;
    for (int k = 0; k < 6; ++k) {
        senders.push_back(std::make_unique<CSender>());
        receiver.Subscribe(senders.back().get());
        receiver.Subscribe(senders.back().get()); // again: no second delivery
    }
    const std::vector<std::size_t> dropOrder{5, 2, 3};
    for (std::size_t step = 0; step < dropOrder.size(); ++step) {
        receiver.Unsubscribe(senders[dropOrder[step]].get());
        EXPECT_EQ(receiver.SubscriptionCount(), senders.size() - step - 1);
        for (std::size_t k = 0; k < senders.size(); ++k) {
            const bool dropped = std::find(dropOrder.begin(), dropOrder.begin() + long(step) + 1, k) !=
                                 dropOrder.begin() + long(step) + 1;
            SCOPED_TRACE(testing::Message() << "step " << step << ", sender " << k);
            EXPECT_EQ(receiver.IsSubscribed(senders[k].get()), !dropped);
            EXPECT_EQ(Fire(*senders[k], log), dropped ? "" : "r");
        }
    }
    senders[0].reset(); // a closed channel leaves the receiver's record
    EXPECT_EQ(receiver.SubscriptionCount(), 2u) << "senders 1 and 4";
}
