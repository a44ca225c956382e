#pragma once
// The ListObjects of a worksheet and one ListObject: the sheet's tables,
// their names and ranges as texts, and a sort object per table.

#include "vba/VbObject.h"

#include "foundation/SharedPtr.h"
#include "model/Table.h"

#include <vector>

namespace Spreadsheet {
class Datasheet;
}

namespace VBE {

class CListObject : public Spreadsheet::Object, public CVbObject {
public:
    explicit CListObject(Spreadsheet::Tables::Table& table) : m_table(&table) {}
    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;
    // Delete, Refresh, Resize and the like are accepted and do nothing.
    bool Invoke(const std::u16string& name, const CArguments& arguments, _st_variant& result) override;
    bool GetProperty(const std::u16string& name, _st_variant& result) override;
    bool SetProperty(const std::u16string& name, const _st_variant& value) override;

    Spreadsheet::Tables::Table& Table() const { return *m_table; }

private:
    Spreadsheet::SharedPtr<Spreadsheet::Tables::Table> m_table;
};

// The sheet's tables as they are when the collection is made.
class CListObjects : public Spreadsheet::Object, public CVbObject {
public:
    explicit CListObjects(const Spreadsheet::Datasheet& sheet);
    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;
    bool Invoke(const std::u16string& name, const CArguments& arguments, _st_variant& result) override;
    bool GetProperty(const std::u16string& name, _st_variant& result) override;
    bool SetProperty(const std::u16string&, const _st_variant&) override { return true; }
    std::u16string DefaultMember() const override { return u"Item"; }

private:
    std::vector<Spreadsheet::SharedPtr<CListObject>> m_items;
};

} // namespace VBE
