#pragma once
// What the VBA project and the form controls need of the book that owns them.
// The workbook implements it; until then tests supply a double.

#include <cstdint>
#include <string_view>

struct _st_ref;

namespace Spreadsheet {
class Book;

namespace Vba {

class BookLink {
public:
    // The book itself, as the object base reports it.
    virtual Spreadsheet::Book* LinkedBook() = 0;
    // The book's set-modified operation (flag, deep).
    virtual void SetModified(bool modified, bool deep) = 0;
    // The book's reference-text parser, with no current sheet.
    virtual _st_ref ResolveReference(std::u16string_view text) const = 0;
    // The application's code page, given to new projects.
    virtual std::uint16_t CodePage() const = 0;

protected:
    ~BookLink() = default;
};

} // namespace Vba
} // namespace Spreadsheet
