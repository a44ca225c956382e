#pragma once
// VBA's Sheets and Worksheets collection: some sheets of one book, in the
// order the creator listed them.

#include "vba/VbObject.h"

#include "foundation/Object.h"
#include "foundation/SharedPtr.h"
#include "model/BookHandle.h"

#include <string>
#include <vector>

namespace Spreadsheet {
class Book;
class Sheet;
} // namespace Spreadsheet

namespace VBE {

class CSheets : public Spreadsheet::Object, public CVbObject {
public:
    CSheets(Spreadsheet::Book& book, std::vector<Spreadsheet::Sheet*> sheets);
    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;
    bool Invoke(const std::u16string& name, const CArguments& arguments, _st_variant& result) override;
    std::u16string DefaultMember() const override { return u"Item"; }
    bool GetProperty(const std::u16string& name, _st_variant& result) override;
    bool SetProperty(const std::u16string&, const _st_variant&) override { return true; }
    const std::vector<Spreadsheet::Sheet*>& Items() const { return m_sheets; }
    const Spreadsheet::BookHandle* HomeBook() const override { return &m_home; }

private:
    Spreadsheet::SharedPtr<Spreadsheet::Book> m_book;
    std::vector<Spreadsheet::Sheet*> m_sheets;
    Spreadsheet::BookHandle m_home;
};

} // namespace VBE
