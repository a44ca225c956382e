/*
 * Converts the stored message, since the parameter has been moved from.
 */
#include "foundation/Assert.h"

#include "foundation/Utf.h"

CAssertException::CAssertException(std::u16string message)
    : m_message(std::move(message)), m_utf8(Utils::ToUtf8(m_message))
{
}
