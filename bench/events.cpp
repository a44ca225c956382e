// Cost of firing one event to 1, 10 and 1000 subscribed receivers.

#include "foundation/EventReceiver.h"
#include "foundation/EventSender.h"
#include "foundation/EventType.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Subscribes counting receivers to one sender before the timed loop, so that only the firing and
// the handlers' counting are measured.
inline const EventService::EventType Bench_Fired;

class Counter : public EventService::CReceiver {
public:
    void OnEventFired(const EventService::CEvent& event) override
    {
        if (event.GetId() == Bench_Fired)
            ++count;
    }
    long count = 0;
};

void FireToReceivers(benchmark::State& state)
{
    EventService::CSender sender;
    // Sized once, so no receiver moves after it has subscribed; declared after the sender, so
    // destroyed before it.
    std::vector<Counter> receivers(static_cast<size_t>(state.range(0)));
    for (Counter& r : receivers)
        r.Subscribe(&sender);
    for (auto _ : state) {
        sender.FireEvent(EventService::CEventSimple(Bench_Fired));
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(receivers.front().count);
    // An item is one delivery, not one firing: with 1000 receivers each iteration adds 1000.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(FireToReceivers)->Arg(1)->Arg(10)->Arg(1000);

} // namespace
