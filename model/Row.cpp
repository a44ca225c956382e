/*
 * Ties a row object to its datasheet, to the cells the sheet's grid keeps for it and to the book's
 * format tables. Cells are found by storage index, so renumbering a row leaves them where they are
 * and just tells them of the move. Outline levels and parents sit in maps of the datasheet's rows,
 * keyed by the row object's address. A change of the modified mark goes up to the sheet when set
 * and down to the cells when cleared.
 */
#include "model/Row.h"

#include "foundation/Assert.h"
#include "foundation/BlockPool.h"
#include "foundation/ObjectEvent.h"
#include "model/Book.h"
#include "model/BookServices.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/IncrementalStyle.h"
#include "model/ModelEventTypes.h"
#include "model/Rows.h"

#include <algorithm>

namespace Spreadsheet {

Row::Row(Datasheet* datasheet, int32_t number) : m_number(number), m_datasheet(datasheet) { Cell::CheckRowAddress(this); }

Row::~Row() = default;

void* Row::operator new(std::size_t size) { return Utils::TakeFromPool<Row>(size); }

void Row::operator delete(void* object, std::size_t size) noexcept { Utils::GiveToPool<Row>(object, size); }

const Book* Row::GetBook() const
{
    Utils::Assert(m_datasheet != nullptr, u"Row::Book: Parent is NULL");
    const BookServices* book = m_datasheet->Owner();
    Utils::Assert(book != nullptr, u"Row::Book: Book object is NULL");
    return book->AsBook();
}

Book* Row::GetBook()
{
    Utils::Assert(m_datasheet != nullptr, u"Row::Book: Parent is NULL");
    BookServices* book = m_datasheet->Owner();
    Utils::Assert(book != nullptr, u"Row::Book: Book object is NULL");
    return book->AsBook();
}

void Row::OnModified()
{
    if (!m_datasheet)
        return;
    if (IsModified()) {
        // Rows made one after another find their sheet and book marked.
        if (!SheetAndBookMarked())
            m_datasheet->MarkModified(true);
        return;
    }
    m_datasheet->Grid().ForEachInRow(m_storageIndex, [](Cell* cell, int32_t) {
        if (cell->IsModified())
            cell->ClearModifiedMark();
    });
}

bool Row::SheetAndBookMarked() const
{
    // The sheet is tested first, so the book is asked only under a marked sheet. A row without a
    // sheet or owner counts as not marked.
    const BookServices* owner = m_datasheet && m_datasheet->Modified() ? m_datasheet->Owner() : nullptr;
    return owner && owner->IsMarkedModified();
}

Cell* Row::FindCell(int32_t column) const { return m_datasheet ? m_datasheet->FindCell(this, column) : nullptr; }

Cell* Row::GetCell(int32_t column) { return m_datasheet ? m_datasheet->GetCell(m_number, column, true) : nullptr; }

void Row::SetStyle(uint16_t index)
{
    if (index == m_styleIndex)
        return;
    BookServices* book = m_datasheet ? m_datasheet->Owner() : nullptr;
    // 0xFFFF stands for no style and holds no reference: going from 0xFFFF to 5 only adds one to
    // 5, going from 5 to 7 releases 5 and adds 7.
    if (book && m_styleIndex != 0xFFFF)
        book->ReleaseStyleReference(m_styleIndex);
    m_styleIndex = index;
    if (book && index != 0xFFFF)
        book->AddStyleReference(index);
}

void Row::SetIncrementalStyle(uint16_t index)
{
    if (index == m_incrementalStyleIndex)
        return;
    Book* book = m_datasheet && m_datasheet->Owner() ? m_datasheet->Owner()->AsBook() : nullptr;
    if (book) {
        // The lookup can give null, and an index without a record then moves no usage.
        if (IncrementalStyle* old = book->IncrementalStyles().Item(m_incrementalStyleIndex))
            old->usage.Release();
        if (IncrementalStyle* next = book->IncrementalStyles().Item(index))
            next->usage.Increment();
    }
    m_incrementalStyleIndex = index;
}

void Row::SetIndex(int32_t number)
{
    if (number == m_number)
        return;
    // Stored before the cells are told, so a cell that asks its row in OnRowMoved gets the new
    // number. The event goes out last, when row and cells agree.
    m_number = number;
    if (m_datasheet)
        m_datasheet->Grid().ForEachInRow(m_storageIndex, [](Cell* cell, int32_t) { cell->OnRowMoved(); });
    Object::SetModified(true);
    m_sender.FireEvent(Object_Event<Row>(this, EventTypes::Row_IndexChanged));
}

uint32_t Row::OutlineLevel() const
{
    if (!m_datasheet)
        return 0;
    const auto& levels = m_datasheet->GetRows().m_outlineLevels;
    if (levels.empty())
        return 0;
    const auto it = levels.find(this);
    return it != levels.end() ? it->second : 0;
}

Row* Row::Parent() const
{
    // A row without a datasheet has level 0, so this return also guards the pointer used below.
    if (OutlineLevel() < 2)
        return nullptr;
    const auto& parents = m_datasheet->GetRows().m_outlineParents;
    const auto it = parents.find(this);
    return it != parents.end() ? it->second : nullptr;
}

// Walks upward to find the parent. With row 4 at level 1 and rows 5 and 6 at level 2, setting row
// 7 to 2 meets its equal in row 6 and takes over that row's parent, row 4; setting row 7 to 3
// makes row 6 itself the parent.
void Row::SetOutlineLevel(uint32_t level)
{
    // The files give 0 to 7; a level is kept in a byte.
    level = std::min<uint32_t>(level, 0xFF);
    if (level == OutlineLevel() || !m_datasheet)
        return;
    Rows& rows = m_datasheet->GetRows();
    if (level)
        rows.m_outlineLevels[this] = static_cast<uint8_t>(level);
    else
        rows.m_outlineLevels.erase(this);
    auto& parents = rows.m_outlineParents;
    // The old parent goes first: emplace below would not replace an existing entry, and levels 0
    // and 1 have no parent.
    parents.erase(this);
    if (level < 2)
        return;
    Row* parent = nullptr;
    // A row without an object is at level 0 and ends the walk.
    for (int32_t number = m_number - 1; number >= 0; --number) {
        Row* above = m_datasheet->FindRow(number);
        const uint32_t aboveLevel = above ? above->OutlineLevel() : 0;
        if (aboveLevel == level - 1) {
            parent = above;
            break;
        }
        if (aboveLevel == level) {
            parent = above->Parent();
            break;
        }
        // A level skipped on the way up leaves no parent: a row at 3 right below one at 1 stops
        // here. Deeper rows are passed over.
        if (aboveLevel < level)
            break;
    }
    if (parent)
        parents.emplace(this, parent);
}

} // namespace Spreadsheet
