#pragma once
// What a print request prints: one sheet, a set of sheets or a whole book.

#include "foundation/Object.h"

#include <vector>

namespace Spreadsheet {
class Sheet;
class Book;
} // namespace Spreadsheet

namespace Spreadsheet::Print::Source {
class Item;
class Sheets;
class Sheet;
class Book;
} // namespace Spreadsheet::Print::Source

namespace Spreadsheet::Visitors::Print {

class Source {
public:
    virtual ~Source() = default;
    virtual void Visit(Spreadsheet::Print::Source::Sheets&) {}
    virtual void Visit(Spreadsheet::Print::Source::Sheet&) {}
    virtual void Visit(Spreadsheet::Print::Source::Book&) {}
    virtual void Visit(Spreadsheet::Print::Source::Item&) {}
    virtual void Visit(const Spreadsheet::Print::Source::Sheets&) {}
    virtual void Visit(const Spreadsheet::Print::Source::Sheet&) {}
    virtual void Visit(const Spreadsheet::Print::Source::Book&) {}
    virtual void Visit(const Spreadsheet::Print::Source::Item&) {}
};

} // namespace Spreadsheet::Visitors::Print

namespace Spreadsheet::Print::Source {

class Item : public Spreadsheet::Object {
public:
    const void* Cast(unsigned) const override { return nullptr; }
    void* Cast(unsigned) override { return nullptr; }
    virtual void Accept(Spreadsheet::Visitors::Print::Source& visitor) { visitor.Visit(*this); }
    virtual void Accept(Spreadsheet::Visitors::Print::Source& visitor) const { visitor.Visit(*this); }
};

// A kind of item is visited as an item first, then as itself.
template <class Kind>
class ItemOf : public Item {
public:
    void Accept(Spreadsheet::Visitors::Print::Source& visitor) override
    {
        Item::Accept(visitor);
        visitor.Visit(static_cast<Kind&>(*this));
    }
    void Accept(Spreadsheet::Visitors::Print::Source& visitor) const override
    {
        Item::Accept(visitor);
        visitor.Visit(static_cast<const Kind&>(*this));
    }
};

class Sheet : public ItemOf<Sheet> {
public:
    explicit Sheet(Spreadsheet::Sheet* sheet) : sheet(sheet) {}
    Spreadsheet::Sheet* sheet; // not counted
};

class Sheets : public ItemOf<Sheets> {
public:
    std::vector<Spreadsheet::Sheet*> sheets; // not counted
};

class Book : public ItemOf<Book> {
public:
    explicit Book(Spreadsheet::Book* book) : book(book) {}
    Spreadsheet::Book* book; // not counted
};

} // namespace Spreadsheet::Print::Source
