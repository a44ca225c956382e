#pragma once
// Following a hyperlink in a book: a place is read with the book's reference
// parser and selected in the book's active window; an outside address goes to
// the application, which opens only what is safe to open.

#include "model/Hyperlink.h"

namespace Spreadsheet {

class Book;

class BookHyperlinkServices : public HyperlinkServices {
public:
    explicit BookHyperlinkServices(Book& book) : m_book(book) {}

    _st_ref ResolveReference(const std::u16string& text) override;
    // Activates the datasheet of an area of this book and selects the area
    // there, a single cell widened to its merged range. A reference without
    // a sheet means the active sheet; anything else is left alone.
    void Select(const _st_ref& reference) override;
    // Nothing without an application.
    void FollowHyperlink(const std::u16string& address) override;

private:
    Book& m_book;
};

} // namespace Spreadsheet
