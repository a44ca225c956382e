#pragma once
// Event-type identifiers and event classes of books, names, formula-bearing
// objects and the calculation properties.

#include "foundation/CellRange.h"
#include "foundation/EventType.h"
#include "foundation/ObjectEvent.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace Spreadsheet {

class Book;

namespace EventTypes {
// Spreadsheet::Event on the book's sender unless said.
inline const EventService::EventType Book_NameChanged;
inline const EventService::EventType Book_StructureChanged;
inline const EventService::EventType Book_RangeChanged; // Events::Book::RangeChanged
inline const EventService::EventType Book_Changed;
inline const EventService::EventType Book_Open;
inline const EventService::EventType Book_BeforeClose;
inline const EventService::EventType Book_Close;
inline const EventService::EventType Book_Import;
// Sent by the load and save layer just before the book is written.
inline const EventService::EventType Book_BeforeSave;
// Sent by the workbook logic layer after it recalculated the book.
inline const EventService::EventType Book_Calculate;
// Sent by the workbook logic layer when a set of changes is complete.
inline const EventService::EventType Book_TransactionCompleted;
inline const EventService::EventType CalculationProperties_Changed;
// Object_Event<DefinedName>.
inline const EventService::EventType Names_NameAdded;
inline const EventService::EventType Names_NameRemoved;
// Object_Event<ArrayFormula>.
inline const EventService::EventType ArrayFormulas_Removed;
// Object_Event<Expression>.
inline const EventService::EventType Expression_FormulaChanged;
inline const EventService::EventType Expression_ValueChanged;
} // namespace EventTypes

// The ranges of one sheet whose cells changed while events were off. Invalid
// ranges are free places.
struct ChangedRanges {
    std::deque<_st_range> ranges;
    std::uint16_t sheet = 0xFFFF;
};

namespace Events::Book {

// Sent once when events come back on, with every range recorded meanwhile.
class RangeChanged : public Object_Event<Spreadsheet::Book> {
public:
    RangeChanged(Spreadsheet::Book* book, const std::vector<ChangedRanges>& lists)
        : Object_Event(book, EventTypes::Book_RangeChanged), m_lists(lists)
    {
    }
    const std::vector<ChangedRanges>& Lists() const noexcept { return m_lists; }

private:
    const std::vector<ChangedRanges>& m_lists;
};

} // namespace Events::Book

} // namespace Spreadsheet
