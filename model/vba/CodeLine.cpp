/*
 * Keeps the lines of a module numbered and passes their changes on to whoever follows the
 * collection. Inserting a line gives it its index and module and subscribes to it; removing it
 * undoes all three. A text change fired by a line is relayed by the collection.
 */
#include "model/vba/CodeLine.h"

#include "foundation/ObjectEvent.h"
#include "model/vba/VbaEvents.h"

namespace Spreadsheet::Vba {

using namespace Spreadsheet::Vba::EventTypes;

void CodeLine::SetText(const std::u16string& text)
{
    if (text == m_text)
        return;
    m_text = text;
    // Only the space character counts, so a line holding a tab is not blank. An empty text finds
    // nothing and is blank.
    m_blank = m_text.find_first_not_of(u' ') == std::u16string::npos;
    Spreadsheet::Object_Event<CodeLine> event(this, CodeLine_TextChanged);
    FireEvent(event);
}

void CodeLines::Renumber(unsigned from)
{
    for (unsigned i = from; i < Count(); ++i)
        if (const Spreadsheet::SharedPtr<CodeLine> line = Item(i))
            line->m_index = i;
}

void CodeLines::OnInserted(const Spreadsheet::SharedPtr<CodeLine>& inserted, unsigned index)
{
    // Held apart from the collection, which receivers may change.
    const Spreadsheet::SharedPtr<CodeLine> line = inserted;
    if (!line)
        return;
    line->m_index = index;
    line->m_module = m_module;
    Renumber(index + 1);
    Subscribe(line.Get());
    Spreadsheet::Object_Event<CodeLine> event(line.Get(), CodeLines_LineInserted);
    FireEvent(event);
}

void CodeLines::OnRemoved(const Spreadsheet::SharedPtr<CodeLine>& line, unsigned index)
{
    if (line) {
        Unsubscribe(line.Get());
        line->m_module = nullptr;
        line->m_index = 0xFFFFFFFFu;
        if (!m_clearing) {
            Spreadsheet::Object_Event<CodeLine> event(line.Get(), CodeLines_LineRemoved);
            FireEvent(event);
        }
    }
    if (!m_clearing)
        Renumber(index);
}

// The event comes first, while the lines can still be read. Removing from the back shifts no
// remaining line, so OnRemoved can skip renumbering while m_clearing is set.
void CodeLines::Clear()
{
    Spreadsheet::Object_Event<CodeLines> event(this, CodeLines_Cleared);
    FireEvent(event);
    m_clearing = true;
    while (Count() > 0)
        RemoveAt(Count() - 1);
    m_clearing = false;
}

void CodeLines::OnEventFired(const EventService::CEvent& event)
{
    if (event.GetId() == CodeLine_TextChanged)
        FireEvent(event);
}

} // namespace Spreadsheet::Vba
