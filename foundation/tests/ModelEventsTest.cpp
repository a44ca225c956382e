/*
 * Checks that one receiver can tell several kinds of event apart by identifier and read the right
 * data from each. Each firing pairs an identifier with an event class, and the listener casts to
 * the class it expects for that identifier, storing what it reads. Delivery happens inside the
 * firing call, so a test can check the stored values on the next line.
 */
#include "foundation/CollectionEvents.h"
#include "foundation/EventReceiver.h"
#include "foundation/EventSender.h"
#include "foundation/EventType.h"
#include "foundation/ObjectEvent.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Spreadsheet;

namespace {

namespace ThingEvents {
inline const EventService::EventType Thing_Renamed;
inline const EventService::EventType Things_Inserted;
inline const EventService::EventType Things_RemovedList;
inline const EventService::EventType Things_HiddenChanged;
} // namespace ThingEvents

struct Thing {
    int tag;
};

// Decides by identifier only, then reads the class that identifier implies.
class Listener : public EventService::CReceiver {
public:
    // The casts are unchecked: firing one of these identifiers with a different class would be
    // undefined behaviour. A new identifier needs its own branch here and the matching class where
    // it is fired.
    void OnEventFired(const EventService::CEvent& event) override
    {
        const auto id = event.GetId();
        if (id == ThingEvents::Thing_Renamed) {
            renamed = static_cast<const Object_Event<Thing>&>(event).Sender();
        } else if (id == ThingEvents::Things_Inserted) {
            const auto& change = static_cast<const Events::CCollectionChange<Thing>&>(event);
            inserted = {change.Sender()->tag, int(change.Index()), int(change.Count())};
        } else if (id == ThingEvents::Things_RemovedList) {
            const auto& change = static_cast<const Events::CCollectionBulkChange<Thing>&>(event);
            // The positions are copied because the event is a temporary that ends with the firing
            // statement.
            removed.assign(change.Positions().begin(), change.Positions().end());
        } else if (id == ThingEvents::Things_HiddenChanged) {
            const auto& change = static_cast<const Events::IntervalProperty<bool>&>(event);
            // The bool is stored as an int, so the interval 5 to 8 with true becomes {5, 8, 1}.
            shown = {int(change.First()), int(change.Last()), change.Value()};
        }
    }
    Thing* renamed = nullptr;
    std::vector<int> inserted;
    std::vector<std::uint32_t> removed;
    std::vector<int> shown;
};

} // namespace

TEST(ModelEvents, ReceiversReadTheClassNamedByTheIdentifier)
{
    EventService::CSender sender;
    Listener listener;
    listener.Subscribe(&sender);
    Thing thing{7};

    sender.FireEvent(Object_Event<Thing>(&thing, ThingEvents::Thing_Renamed));
    EXPECT_EQ(listener.renamed, &thing);

    // The listener stores the sender's tag, then index and count: {7, 3, 2}.
    sender.FireEvent(Events::CCollectionChange<Thing>(&thing, ThingEvents::Things_Inserted, 3, 2));
    EXPECT_EQ(listener.inserted, (std::vector<int>{7, 3, 2}));

    const std::uint32_t positions[] = {4, 9};
    sender.FireEvent(Events::CCollectionBulkChange<Thing>(&thing, ThingEvents::Things_RemovedList, positions));
    EXPECT_EQ(listener.removed, (std::vector<std::uint32_t>{4, 9}));

    sender.FireEvent(Events::IntervalProperty<bool>(ThingEvents::Things_HiddenChanged, 5, 8, true));
    EXPECT_EQ(listener.shown, (std::vector<int>{5, 8, 1}));

    // An identifier the receiver does not know changes nothing.
    listener.renamed = nullptr;
    // A newly drawn identifier equals none of the four above, so no branch runs and the pointer
    // stays null.
    sender.FireEvent(Event(EventService::NextEventId()));
    EXPECT_EQ(listener.renamed, nullptr);
}
