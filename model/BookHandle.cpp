/*
 * Ties a handle to its book's life token; null is allowed.
 */
#include "model/BookHandle.h"

#include "model/Book.h"

namespace Spreadsheet {

BookHandle::BookHandle(Book* book) : m_book(book)
{
    if (book)
        m_life = book->Life();
}

} // namespace Spreadsheet
