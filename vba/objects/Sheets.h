#pragma once
// VBA's Sheets and Worksheets collection: some sheets of one book, in the
// order the creator listed them.

#include "vba/VbObject.h"

#include "foundation/Object.h"
#include "foundation/SharedPtr.h"
#include "model/BookHandle.h"

#include <memory>
#include <string>
#include <vector>

namespace Spreadsheet {
class Book;
class Sheet;
} // namespace Spreadsheet

namespace VBE {

class CSheets : public Spreadsheet::Object, public CVbObject {
public:
    CSheets(Spreadsheet::Book& book, const std::vector<Spreadsheet::Sheet*>& sheets);
    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;
    bool Invoke(const std::u16string& name, const CArguments& arguments, _st_variant& result) override;
    std::u16string DefaultMember() const override { return u"Item"; }
    // Visits the listed sheets in order, passing over those deleted since
    // the loop began: a body that deletes its own sheet (or another) goes on
    // with the next one still in the book.
    std::unique_ptr<Enumerator::CObject> Enumerator() override;
    bool GetProperty(const std::u16string& name, _st_variant& result) override;
    bool SetProperty(const std::u16string&, const _st_variant&) override { return false; }
    // The sheets still in the book: one deleted since, or all of a book
    // closed since, leave the collection.
    std::vector<Spreadsheet::Sheet*> Items() const;
    // Whether the sheet is still in the collection's book, and that book open.
    bool InBook(const Spreadsheet::Sheet& sheet) const;
    const Spreadsheet::BookHandle* HomeBook() const override { return &m_home; }
    // Every sheet the creator listed, deleted ones included.
    const std::vector<Spreadsheet::SharedPtr<Spreadsheet::Sheet>>& Listed() const { return m_sheets; }

private:
    Spreadsheet::SharedPtr<Spreadsheet::Book> m_book;
    // Held, so that a sheet deleted meanwhile is still there to be compared.
    std::vector<Spreadsheet::SharedPtr<Spreadsheet::Sheet>> m_sheets;
    Spreadsheet::BookHandle m_home;
};

} // namespace VBE
