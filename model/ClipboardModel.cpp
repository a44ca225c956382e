/*
 * Keeps the source of a copy or cut in step with the book it came from. SetSource moves the
 * subscriptions, stores the reference, then calls OnSourceChanged and fires Clipboard_Changed.
 * Events from the book, its sheet list and the source sheet come back through OnEventFired, which
 * either clears the source or calls SetSource again with a shifted range.
 */
#include "model/ClipboardModel.h"

#include "foundation/ObjectEvent.h"

#include <algorithm>
#include "model/Book.h"
#include "model/BookEvents.h"
#include "model/ClipboardEvents.h"
#include "foundation/CollectionEvents.h"
#include "model/Columns.h"
#include "model/ModelEventTypes.h"
#include "model/RangeShift.h"
#include "model/Rows.h"
#include "model/Sheet.h"
#include "model/Sheets.h"

namespace Spreadsheet {

Clipboard::Clipboard() = default;

Clipboard::~Clipboard() = default;

_st_ref Clipboard::EmptyReference()
{
    return _st_ref(); // kind none, no sheet, no range
}

void Clipboard::SetSource(Book* book, const _st_ref& reference)
{
    if (book == m_book && reference == m_reference)
        return;
    // Must run before m_book changes: WatchSheet needs the old book to stop listening to its sheet
    // list.
    WatchSheet(book, reference);
    if (book != m_book) {
        if (m_book)
            Unsubscribe(static_cast<const EventService::CSender*>(m_book));
        m_book = book;
        if (m_book)
            Subscribe(static_cast<const EventService::CSender*>(m_book));
    }
    m_reference = reference;
    // A shifted range keeps the cut flag; only losing the book resets it here.
    if (!m_book)
        m_cut = false;
    OnSourceChanged();
    FireEvent(Object_Event<Clipboard>(this, EventTypes::Clipboard_Changed));
}

void Clipboard::WatchSheet(Book* book, const _st_ref& reference)
{
    // Without a book or an area reference there is no sheet to watch, and the old subscriptions
    // are dropped.
    Sheet* sheet = book && reference.IsArea() ? book->GetSheets().Item(reference.sheet) : nullptr;
    if (sheet == m_sheet.Get())
        return;
    if (m_sheet) {
        Unsubscribe(&m_sheet->Sender());
        if (m_book)
            Unsubscribe(&m_book->GetSheets().Sender());
    }
    m_sheet = SharedPtr<Sheet>(sheet);
    if (m_sheet) {
        Subscribe(&m_sheet->Sender());
        Subscribe(&book->GetSheets().Sender());
    }
}

void Clipboard::OnEventFired(const EventService::CEvent& event)
{
    const EventService::EventId id = event.GetId();
    if (!m_book)
        return;
    if (id == EventTypes::Book_Close) {
        Clear();
    } else if (id == EventTypes::Sheets_SheetRemoved) {
        if (static_cast<const Object_Event<Sheet>&>(event).Sender() == m_sheet.Get())
            Clear();
    } else if (id == EventTypes::Rows_Inserted || id == EventTypes::Rows_Removed ||
               id == EventTypes::Columns_Inserted || id == EventTypes::Columns_Removed) {
        const bool rows = id == EventTypes::Rows_Inserted || id == EventTypes::Rows_Removed;
        const std::uint32_t index = rows ? static_cast<const Events::CCollectionChange<Rows>&>(event).Index()
                                         : static_cast<const Events::CCollectionChange<Columns>&>(event).Index();
        const std::uint32_t count = rows ? static_cast<const Events::CCollectionChange<Rows>&>(event).Count()
                                         : static_cast<const Events::CCollectionChange<Columns>&>(event).Count();
        // A larger index would turn negative in the signed shift; a count that large is capped
        // below instead.
        if (count == 0 || index > 0x7FFFFFFF)
            return;
        const RangeShift shift{static_cast<std::int32_t>(index),
                               static_cast<std::int32_t>(std::min<std::uint32_t>(count, 0x7FFFFFFF)), rows,
                               id == EventTypes::Rows_Removed || id == EventTypes::Columns_Removed};
        const _st_range moved = shift.Apply(m_reference.range);
        if (!moved.IsValid()) {
            Clear();
        } else if (moved != m_reference.range) {
            // The shift is made on a copy, because SetSource compares with m_reference: changed in
            // place, the two would be equal and nobody would be told.
            _st_ref reference = m_reference;
            reference.SetRange(moved);
            SetSource(m_book, reference);
        }
    }
}

} // namespace Spreadsheet
