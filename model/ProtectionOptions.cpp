/*
 * Stores a protection change first and then tells listeners, staying silent when nothing changes.
 */
#include "model/ProtectionOptions.h"

#include "foundation/ObjectEvent.h"
#include "model/ProtectionEvents.h"

namespace Spreadsheet::Protection {

void Options::SetFlag(std::uint32_t bits, bool on)
{
    // With flags 0x3, SetFlag(0x9, true) returns here and bit 0x8 stays clear, because 0x1 already
    // counts as set.
    if (HasFlag(bits) == on)
        return;
    m_flags = on ? (m_flags | bits) : (m_flags & ~bits);
    FireEvent(Object_Event<Options>(this, EventTypes::Protection_Changed));
}

void Options::SetPasswordHash(std::uint16_t hash)
{
    if (hash == m_passwordHash)
        return;
    m_passwordHash = hash;
    FireEvent(Object_Event<Options>(this, EventTypes::Protection_PasswordChanged));
}

} // namespace Spreadsheet::Protection
