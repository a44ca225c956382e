/*
 * Declares thin VBA-facing objects over the model's names and hyperlinks. Each shares ownership of
 * the model object it works on and keeps a handle to that object's book, which it reports through
 * HomeBook. The collections create their items on request rather than storing them, so two items
 * can stand for the same name or link.
 */
#pragma once
// VBA's Names collection (a book's or a worksheet's defined names) with its
// Name items, and the Hyperlinks collection (a worksheet's, or a range's)
// with its Hyperlink items.

#include "vba/objects/RangeList.h"

#include "vba/VbObject.h"

#include "foundation/Object.h"
#include "foundation/SharedPtr.h"
#include "model/BookHandle.h"

#include <string>
#include <vector>

namespace Spreadsheet {
class Datasheet;
class DefinedName;
class Names;
} // namespace Spreadsheet

namespace VBE {

// Reads the live collection in Invoke, so Item sees names added later, whereas a For Each loop
// works on a copied list.
class CNames : public Spreadsheet::Object, public CVbObject {
public:
    explicit CNames(Spreadsheet::Names& names);
    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;
    bool Invoke(const std::u16string& name, const CArguments& arguments, _st_variant& result) override;
    // The names as they are when the loop starts, passing over those
    // deleted since.
    std::unique_ptr<Enumerator::CObject> Enumerator() override;
    // Member names are compared without case, so this reaches the Item branch of Invoke.
    std::u16string DefaultMember() const override { return u"ITEM"; }
    // Stores to the collection are accepted and ignored.
    bool SetProperty(const std::u16string&, const _st_variant&) override { return true; }
    const Spreadsheet::BookHandle* HomeBook() const override { return &m_home; }

private:
    Spreadsheet::SharedPtr<Spreadsheet::Names> m_names;
    Spreadsheet::BookHandle m_home;
};

// Stands for one defined name and outlives its deletion: the shared pointer keeps the model name,
// which then has no owner.
class CName : public Spreadsheet::Object, public CVbObject {
public:
    explicit CName(Spreadsheet::DefinedName& name);
    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;
    bool Invoke(const std::u16string& name, const CArguments& arguments, _st_variant& result) override;
    // VALUE is handled together with RefersTo, so using the object without a member reads or sets
    // what the name refers to.
    std::u16string DefaultMember() const override { return u"VALUE"; }
    bool GetProperty(const std::u16string& name, _st_variant& result) override;
    bool SetProperty(const std::u16string& name, const _st_variant& value) override;
    const Spreadsheet::BookHandle* HomeBook() const override { return &m_home; }

private:
    Spreadsheet::SharedPtr<Spreadsheet::DefinedName> m_name;
    Spreadsheet::BookHandle m_home;
};

// Unlike the names, the links are listed once by the constructor, and Item and Count both work
// from that list.
class CHyperlinks : public Spreadsheet::Object, public CVbObject {
public:
    // Every link of the sheet, or those in the areas when there are any.
    CHyperlinks(Spreadsheet::Datasheet& sheet, const Spreadsheet::RangeList* filter);
    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;
    bool Invoke(const std::u16string& name, const CArguments& arguments, _st_variant& result) override;
    bool GetProperty(const std::u16string& name, _st_variant& result) override;
    bool SetProperty(const std::u16string&, const _st_variant&) override { return true; }
    const Spreadsheet::BookHandle* HomeBook() const override { return &m_home; }

private:
    Spreadsheet::SharedPtr<Spreadsheet::Datasheet> m_sheet;
    // Positions rather than link pointers, in the order the sheet's links were met; Item subtracts
    // one from its index to read them.
    std::vector<_st_point> m_cells;
    Spreadsheet::BookHandle m_home;
};

// Bound to a cell position, not to a link: it follows whatever link that cell has at the time.
class CHyperlink : public Spreadsheet::Object, public CVbObject {
public:
    CHyperlink(Spreadsheet::Datasheet& sheet, const _st_point& cell);
    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;
    bool Invoke(const std::u16string& name, const CArguments& arguments, _st_variant& result) override;
    bool GetProperty(const std::u16string&, _st_variant&) override { return false; }
    bool SetProperty(const std::u16string&, const _st_variant&) override { return true; }
    const Spreadsheet::BookHandle* HomeBook() const override { return &m_home; }

private:
    Spreadsheet::SharedPtr<Spreadsheet::Datasheet> m_sheet;
    _st_point m_cell;
    Spreadsheet::BookHandle m_home;
};

} // namespace VBE
