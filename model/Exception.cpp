/*
 * Stores the message as UTF-16 and, converted once, as UTF-8.
 */
#include "model/Exception.h"

#include "foundation/Utf.h"

namespace Spreadsheet {

// The conversion reads m_message because the parameter has already been moved from.
Exception::Exception(std::u16string message) : m_message(std::move(message)), m_utf8(Utils::ToUtf8(m_message)) {}

} // namespace Spreadsheet
