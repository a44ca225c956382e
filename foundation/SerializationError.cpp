/*
 * Converts the message once, at construction, so that what() can stay noexcept.
 */
#include "foundation/SerializationError.h"

#include "foundation/Utf.h"

namespace Serialization {

// The conversion reads m_message, not the moved-from parameter, so m_message must stay declared
// before m_utf8.
CException::CException(std::u16string message) : m_message(std::move(message)), m_utf8(Utils::ToUtf8(m_message)) {}

} // namespace Serialization
