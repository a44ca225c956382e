#include "model/ClipboardModel.h"

#include "foundation/ObjectEvent.h"
#include "model/Book.h"
#include "model/BookEvents.h"
#include "model/ClipboardEvents.h"

namespace Spreadsheet {

_st_ref Clipboard::EmptyReference()
{
    return _st_ref(); // kind none, no sheet, no range
}

void Clipboard::SetSource(Book* book, const _st_ref& reference)
{
    if (book == m_book && reference == m_reference)
        return;
    if (book != m_book) {
        if (m_book)
            Unsubscribe(static_cast<const EventService::CSender*>(m_book));
        m_book = book;
        if (m_book)
            Subscribe(static_cast<const EventService::CSender*>(m_book));
    }
    m_reference = reference;
    if (!m_book)
        m_cut = false;
    OnSourceChanged();
    FireEvent(Object_Event<Clipboard>(this, EventTypes::Clipboard_Changed));
}

void Clipboard::OnEventFired(const EventService::CEvent& event)
{
    // Only the source book's channel is listened to.
    if (event.GetId() == EventTypes::Book_Close && m_book)
        Clear();
}

} // namespace Spreadsheet
