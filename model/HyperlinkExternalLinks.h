#pragma once
// The sources of a book's external references: other workbooks and add-ins.
// A reference's external-book byte is a position in the book's list.

#include "foundation/CellReference.h"
#include "foundation/Object.h"
#include "foundation/ObjectCollection.h"
#include "foundation/SharedPtr.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Spreadsheet::ExternalLinks {
class Source;
class Book;
class Addin;
} // namespace Spreadsheet::ExternalLinks

namespace Spreadsheet::Visitors::ExternalLinks {
class Item {
public:
    virtual ~Item() = default;
    virtual void Visit(Spreadsheet::ExternalLinks::Book&) {}
    virtual void Visit(Spreadsheet::ExternalLinks::Addin&) {}
    virtual void Visit(Spreadsheet::ExternalLinks::Source&) {}
    virtual void Visit(const Spreadsheet::ExternalLinks::Book&) {}
    virtual void Visit(const Spreadsheet::ExternalLinks::Addin&) {}
    virtual void Visit(const Spreadsheet::ExternalLinks::Source&) {}
};
} // namespace Spreadsheet::Visitors::ExternalLinks

namespace Spreadsheet::ExternalLinks {

// A defined name of an external workbook.
class DocName : public Spreadsheet::Object {
public:
    std::uint32_t sheetId = 0;
    std::u16string name;
    _st_ref reference; // #REF! until the file gives one
    std::u16string refersTo;
};

class Source : public Spreadsheet::Object {
public:
    virtual void Accept(Visitors::ExternalLinks::Item& visitor) { visitor.Visit(*this); }
    virtual void Accept(Visitors::ExternalLinks::Item& visitor) const { visitor.Visit(*this); }

    Spreadsheet::Book* Owner() const noexcept { return m_owner; }
    void SetOwner(Spreadsheet::Book* owner) { m_owner = owner; }

    std::u16string path; // as the workbook file stores it
    std::u16string name; // the file-name part of the path

private:
    Spreadsheet::Book* m_owner = nullptr;
};

class Book : public Source {
public:
    void Accept(Visitors::ExternalLinks::Item& visitor) override;
    void Accept(Visitors::ExternalLinks::Item& visitor) const override;

    // By the sheet index external references carry.
    std::vector<std::u16string> sheetNames;
    std::vector<SharedPtr<DocName>> names;
};

class Addin : public Source {
public:
    void Accept(Visitors::ExternalLinks::Item& visitor) override;
    void Accept(Visitors::ExternalLinks::Item& visitor) const override;

    std::vector<std::u16string> names;
};

class Links : public ObjectCollection<Source>, public Spreadsheet::Object {
public:
    explicit Links(Spreadsheet::Book* book = nullptr) : m_book(book) {}

    Spreadsheet::Book* GetBookOwner() const noexcept { return m_book; }
    // "[n]", n counted from 1, that stands for an external book in the text
    // of a reference whose book byte is the source's position.
    static std::u16string ReferencePrefix(std::uint8_t position);

protected:
    void OnInserted(const SharedPtr<Source>& source, unsigned index) override;

private:
    Spreadsheet::Book* m_book;
};

} // namespace Spreadsheet::ExternalLinks
