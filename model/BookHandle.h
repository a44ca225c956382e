#pragma once
// A handle on a book that does not keep it alive: objects code may keep
// past their book (a class instance, a range) hold their book by it and
// find out that it has gone instead of following a freed pointer.

#include <memory>

namespace Spreadsheet {

class Book;

class BookHandle {
public:
    BookHandle() = default;
    explicit BookHandle(Book* book);

    // The book while it lives; null once it has gone, and for none.
    Book* Get() const { return m_life.expired() ? nullptr : m_book; }
    // A book was given and has gone since.
    bool Gone() const { return m_book != nullptr && m_life.expired(); }

private:
    Book* m_book = nullptr;
    std::weak_ptr<const void> m_life;
};

} // namespace Spreadsheet
