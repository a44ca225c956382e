#include "foundation/EventType.h"

namespace EventService {
namespace {

// Constant-initialised, so declarations in any module's static initialisers
// may draw from it whatever the order of initialisation.
constinit EventId g_nextEventId = 1;

} // namespace

EventId NextEventId() noexcept
{
    return g_nextEventId++;
}

} // namespace EventService
