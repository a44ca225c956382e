/*
 * Links a column to its datasheet: it finds its book through the sheet, passes a set modified flag
 * up to it and announces a new number. The sheet pointer becomes null once the column leaves the
 * sheet, so it is checked before use.
 */
#include "model/Column.h"

#include "foundation/ObjectEvent.h"
#include "model/BookServices.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/ModelEventTypes.h"

namespace Spreadsheet {

Column::Column(Datasheet* datasheet, int32_t number) : m_number(number), m_datasheet(datasheet) {}

Column::~Column() = default;

const Book* Column::GetBook() const
{
    const BookServices* book = m_datasheet ? m_datasheet->Owner() : nullptr;
    return book ? book->AsBook() : nullptr;
}

Book* Column::GetBook()
{
    BookServices* book = m_datasheet ? m_datasheet->Owner() : nullptr;
    return book ? book->AsBook() : nullptr;
}

void Column::OnModified()
{
    if (IsModified() && m_datasheet)
        m_datasheet->MarkModified(true);
}

void Column::SetIndex(int32_t number)
{
    if (number == m_number)
        return;
    m_number = number;
    // The number is already stored, so cells can read the new one here.
    if (m_datasheet)
        m_datasheet->Grid().ForEachInColumn(m_storageIndex, [](Cell* cell, int32_t) { cell->OnColumnMoved(); });
    m_sender.FireEvent(Object_Event<Column>(this, EventTypes::Column_IndexChanged));
}

} // namespace Spreadsheet
