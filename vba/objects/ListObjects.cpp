/*
 * Answers VBA's member calls on a worksheet's tables by name, ignoring case. The collection wraps
 * the sheet's tables once, when it is made, and Item hands out those same wrappers, so a table
 * reached twice through one collection is one object. A wrapper keeps no copies: reads and writes
 * go straight to the model table, and Sort attaches its settings there. Returning true means the
 * member was handled, even when an error was raised on the way; false leaves the name to the
 * caller.
 */
#include "vba/objects/ListObjects.h"

#include "vba/Engine.h"
#include "vba/ValueReaders.h"

#include "foundation/CharCase.h"
#include "model/Application.h"
#include "model/Datasheet.h"
#include "model/Factory.h"
#include "model/SortSettings.h"

#include <cmath>

namespace VBE {

namespace list_object_detail {

void RaiseListError(const std::u16string& message) { CEngine::Instance().RaiseError(message, nullptr, 95); }

bool ListMemberIs(const std::u16string& name, const char16_t* member) { return Utils::EqualsNoCase(name, member); }

// The table's own sort settings, made on first use over its sheet and its
// range, and kept with the table.
Spreadsheet::Sort::Sort* TableSort(Spreadsheet::Tables::Table& table)
{
    // The cast gives null both for an empty slot and for an extra of another type; either way a
    // new sort is made below.
    if (auto* sort = dynamic_cast<Spreadsheet::Sort::Sort*>(table.extra.Get()))
        return sort;
    Spreadsheet::Datasheet* sheet = table.Owner();
    if (!sheet)
        return nullptr;
    auto sort = Spreadsheet::SharedPtr<Spreadsheet::Sort::Sort>::Adopt(
        Spreadsheet::Application::Instance().GetFactory().CreateSort(sheet));
    if (!sort)
        return nullptr;
    // The table keeps its range as text, so the sheet has to resolve it. A text that gives no
    // valid area leaves the sort's range as the factory made it.
    const _st_ref reference = sheet->ResolveReference(table.Range());
    if (reference.IsArea() && !reference.IsRefError() && reference.range.IsValid())
        sort->range = reference.range;
    // A table's header row stays on top when the table is sorted.
    sort->Header = table.headerRowCount > 0 ? 1 : Spreadsheet::Sort::Sort::NoHeader;
    table.extra = sort;
    return sort.Get();
}

} // namespace list_object_detail

using namespace list_object_detail;

const void* CListObject::Cast(unsigned typeId) const
{
    return typeId == Spreadsheet::Cast::TypeIdOf<CVbObject>() ? static_cast<const CVbObject*>(this) : nullptr;
}

void* CListObject::Cast(unsigned typeId)
{
    return typeId == Spreadsheet::Cast::TypeIdOf<CVbObject>() ? static_cast<CVbObject*>(this) : nullptr;
}

bool CListObject::Invoke(const std::u16string& name, const CArguments& arguments, _st_variant& result)
{
    // These return as handled with result untouched, whatever the arguments.
    for (const char16_t* accepted :
         {u"Delete", u"ExportToVisio", u"Publish", u"Refresh", u"Resize", u"Unlink", u"Unlist"})
        if (ListMemberIs(name, accepted))
            return true;
    // Lets a property be read when it is spelled as a call without arguments; with arguments the
    // name counts as unknown.
    return arguments.Count() == 0 && GetProperty(name, result);
}

bool CListObject::GetProperty(const std::u16string& name, _st_variant& result)
{
    if (ListMemberIs(name, u"DisplayName")) {
        result = m_table->displayName;
    } else if (ListMemberIs(name, u"Name")) {
        result = m_table->Name();
    } else if (ListMemberIs(name, u"Range")) {
        result = m_table->Range();
    } else if (ListMemberIs(name, u"Sort")) {
        // A table without an owning sheet gets no sort: the member still counts as handled and
        // result stays as it came.
        if (Spreadsheet::Sort::Sort* sort = TableSort(*m_table))
            result.SetObject(sort, true);
    } else {
        return false;
    }
    return true;
}

bool CListObject::SetProperty(const std::u16string& name, const _st_variant& value)
{
    // Picks the member's own spelling for the error text: a store to displayname is reported as
    // ListObject::DisplayName.
    const char16_t* member = ListMemberIs(name, u"DisplayName") ? u"DisplayName"
                             : ListMemberIs(name, u"Name")      ? u"Name"
                             : ListMemberIs(name, u"Range")     ? u"Range"
                                                                : nullptr;
    if (!member)
        return true;
    if (!value.IsString()) {
        RaiseListError(u"ListObject::" + std::u16string(member) + u": invalid type");
        return true;
    }
    const std::u16string text(value.GetString());
    if (ListMemberIs(name, u"DisplayName"))
        m_table->displayName = text;
    else if (ListMemberIs(name, u"Name"))
        m_table->SetName(text);
    else
        m_table->SetRange(text);
    return true;
}

CListObjects::CListObjects(const Spreadsheet::Datasheet& sheet)
{
    // Null entries are dropped here, so Count and the positions of Item run over wrapped tables
    // alone and the other methods need no null check.
    for (const auto& table : sheet.GetTables())
        if (table)
            m_items.push_back(Spreadsheet::SharedPtr<CListObject>::Adopt(new CListObject(*table)));
}

const void* CListObjects::Cast(unsigned typeId) const
{
    return typeId == Spreadsheet::Cast::TypeIdOf<CVbObject>() ? static_cast<const CVbObject*>(this) : nullptr;
}

void* CListObjects::Cast(unsigned typeId)
{
    return typeId == Spreadsheet::Cast::TypeIdOf<CVbObject>() ? static_cast<CVbObject*>(this) : nullptr;
}

bool CListObjects::Invoke(const std::u16string& name, const CArguments& arguments, _st_variant& result)
{
    if (!ListMemberIs(name, u"Item"))
        return arguments.Count() == 0 && GetProperty(name, result);
    if (arguments.Count() != 1) {
        RaiseListError(u"ListObjects::Item: wrong number of arguments");
        return true;
    }
    const _st_variant index = ResolveValue(arguments.Value(0), true);
    if (index.Type() == VariantType::Empty)
        return true;
    if (index.IsNumber()) {
        const double position = std::trunc(index.ToDouble());
        // Cutting the fraction makes 2.9 read item 2 and makes 0.5 fail as 0. The range test is
        // negated so that NaN, which fails both comparisons, is refused before the cast to an
        // index.
        if (!(position >= 1 && position <= static_cast<double>(m_items.size()))) {
            RaiseListError(u"ListObjects::Item: invalid index");
            return true;
        }
        result.SetObject(m_items[static_cast<std::size_t>(position) - 1].Get(), true);
    } else if (index.IsString()) {
        // The first match wins; a name that no table bears raises no error and leaves result as it
        // was.
        for (const auto& item : m_items)
            if (Utils::EqualsNoCase(item->Table().Name(), index.GetString())) {
                result.SetObject(item.Get(), true);
                break;
            }
    } else {
        RaiseListError(u"ListObjects::Item: invalid type");
    }
    return true;
}

bool CListObjects::GetProperty(const std::u16string& name, _st_variant& result)
{
    if (!ListMemberIs(name, u"Count"))
        return false;
    result = static_cast<double>(m_items.size());
    return true;
}

} // namespace VBE
