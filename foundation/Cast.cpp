#include "foundation/Cast.h"

namespace Spreadsheet::Cast {

namespace {
// Plain counter: identifiers are handed out on the one user-interface thread.
unsigned g_lastTypeId = 0;
} // namespace

unsigned NextTypeId() noexcept { return ++g_lastTypeId; }

} // namespace Spreadsheet::Cast
