/*
 * Appends prefixed lines to a console's text, firing an event after each, and switches the prefix
 * for a scope.
 */
#include "foundation/Console.h"

#include "foundation/ObjectEvent.h"

namespace Spreadsheet {

void Console::WriteLine(std::u16string_view text)
{
    if (text.empty() || m_text.size() >= MaxLength)
        return;
    // The break goes before a line, so the text never gains a trailing one.
    if (!m_text.empty())
        m_text += u"\r\n";
    m_text += m_prefix;
    m_text += text;
    FireEvent(Event(EventTypes::Console_TextChanged));
}

ConsolePrefix::ConsolePrefix(Console& console, std::u16string prefix)
    : m_console(console), m_previous(console.Prefix())
{
    m_console.SetPrefix(std::move(prefix));
}

ConsolePrefix::~ConsolePrefix()
{
    m_console.SetPrefix(std::move(m_previous));
}

} // namespace Spreadsheet
