/*
 * Implements short-lived views that VBA code uses to reach into form controls: a container's
 * children, one row's selection and one cell of a row. Each view holds counted references to the
 * model parts it works on and passes reads and writes directly to them. The two list views answer
 * only Value by name and refuse every Invoke. Collection lookups report wrong calls as VBA errors
 * and still return true, because the member name itself was known.
 */
#include "vba/objects/FormControlItems.h"

#include "vba/Engine.h"
#include "vba/ValueReaders.h"

#include "foundation/Assert.h"
#include "foundation/CharCase.h"

#include <cmath>

namespace VBE {

namespace form_control_items_detail {

// Raises through the engine and then returns, so each caller must leave its method itself
// afterwards.
void RaiseItemError(const std::u16string& message)
{
    CEngine::Instance().RaiseError(message, nullptr, 95);
}

bool IsListItemValueName(const std::u16string& name) { return Utils::EqualsNoCase(name, u"Value"); }

} // namespace form_control_items_detail

using namespace form_control_items_detail;

// --- Controls ---

const void* CFormControls::Cast(unsigned typeId) const
{
    return typeId == Spreadsheet::Cast::TypeIdOf<CVbObject>() ? static_cast<const CVbObject*>(this) : nullptr;
}

// Reuses the const version; removing const is valid because this object is not const here.
void* CFormControls::Cast(unsigned typeId)
{
    return const_cast<void*>(static_cast<const CFormControls*>(this)->Cast(typeId));
}

// Finds a child by position or by name. Only Item is callable; Count is answered by GetProperty
// alone.
bool CFormControls::Invoke(const std::u16string& name, const CArguments& arguments, _st_variant& result)
{
    if (!Utils::EqualsNoCase(name, u"Item"))
        return false;
    Utils::Assert(m_container != nullptr, u"Controls::Item: Invalid Form");
    // A wrong call in VBA code is the code's error, which On Error handles.
    if (arguments.Count() != 1) {
        RaiseItemError(u"Controls::Item: Invalid number of arguments - expected 1");
        return true;
    }
    const _st_variant index = ResolveValue(arguments.Value(0), true);
    if (index.IsNumber()) {
        const double number = std::trunc(index.ToDouble());
        // The negated test also refuses NaN. Fractions are already cut, so 2.9 means the second
        // control, at model index 1, while 0.5 becomes 0 and is refused.
        if (!(number >= 1 && number <= m_container->Count())) {
            RaiseItemError(u"Controls::Item: Invalid Index of control");
            return true;
        }
        // An empty place in the container leaves the result untouched and raises nothing.
        if (Spreadsheet::Vba::Control* control = m_container->Item(static_cast<std::uint32_t>(number) - 1).Get())
            result.SetObject(control, true);
        return true;
    }
    if (index.IsString()) {
        const std::u16string wanted = index.ToString();
        // Names are compared without regard to case, and the first match in container order wins.
        // Only direct children are searched, not those inside nested containers.
        for (std::uint32_t i = 0; i < m_container->Count(); ++i)
            if (Spreadsheet::Vba::Control* control = m_container->Item(i).Get();
                control && Utils::EqualsNoCase(control->Name(), wanted)) {
                result.SetObject(control, true);
                return true;
            }
        RaiseItemError(u"Controls::Item: Invalid control name");
        return true;
    }
    // Reached when the index is neither a number nor a string.
    RaiseItemError(u"Controls::Item: Invalid Type");
    return true;
}

bool CFormControls::GetProperty(const std::u16string& name, _st_variant& result)
{
    if (!Utils::EqualsNoCase(name, u"Count"))
        return CVbObject::GetProperty(name, result);
    Utils::Assert(m_container != nullptr, u"Controls::Count: Invalid Form");
    result = _st_variant(static_cast<double>(m_container->Count()));
    return true;
}

// --- Selected ---

CListItemSelected::CListItemSelected(Spreadsheet::Object* control, Spreadsheet::Vba::Controls::ListItems* rows,
                                     bool multiSelect, std::uint32_t row)
    : m_control(control), m_rows(rows), m_multiSelect(multiSelect), m_row(row)
{
}

const void* CListItemSelected::Cast(unsigned typeId) const
{
    return typeId == Spreadsheet::Cast::TypeIdOf<CVbObject>() ? static_cast<const CVbObject*>(this) : nullptr;
}

void* CListItemSelected::Cast(unsigned typeId)
{
    return const_cast<void*>(static_cast<const CListItemSelected*>(this)->Cast(typeId));
}

bool CListItemSelected::Invoke(const std::u16string&, const CArguments&, _st_variant&) { return false; }

// Where the answer comes from depends on the list: with multiple selection each row carries its
// own flag, otherwise the row is compared with the list's single index.
bool CListItemSelected::GetProperty(const std::u16string& name, _st_variant& result)
{
    if (!IsListItemValueName(name))
        return CVbObject::GetProperty(name, result);
    // Without rows the read succeeds but leaves the result as it was; a write in that state
    // returns false.
    if (!m_rows)
        return true;
    if (m_multiSelect) {
        const auto item = m_rows->Item(m_row);
        // A row that no longer exists reads False.
        result = _st_variant(item && item->Selected());
    } else {
        result = _st_variant(m_rows->ListIndex() == m_row);
    }
    return true;
}

bool CListItemSelected::SetProperty(const std::u16string& name, const _st_variant& value)
{
    if (!IsListItemValueName(name) || !m_rows)
        return false;
    const bool selected = ResolveValue(&value, true).ToBool();
    if (m_multiSelect) {
        // A write to a missing row is ignored but still counts as handled.
        if (const auto item = m_rows->Item(m_row))
            item->SetSelected(selected);
    } else if (selected) {
        // Writing False in a single-selection list changes nothing: if row 2 is selected, setting
        // its entry to False leaves it selected.
        m_rows->SetListIndex(m_row);
    }
    return true;
}

// --- List ---

const void* CListItemValue::Cast(unsigned typeId) const
{
    return typeId == Spreadsheet::Cast::TypeIdOf<CVbObject>() ? static_cast<const CVbObject*>(this) : nullptr;
}

void* CListItemValue::Cast(unsigned typeId)
{
    return const_cast<void*>(static_cast<const CListItemValue*>(this)->Cast(typeId));
}

bool CListItemValue::Invoke(const std::u16string&, const CArguments&, _st_variant&) { return false; }

// Reads the cell from the row model at each call, so changes made elsewhere show up. With no row
// the result stays untouched and the read still succeeds.
bool CListItemValue::GetProperty(const std::u16string& name, _st_variant& result)
{
    if (!IsListItemValueName(name))
        return CVbObject::GetProperty(name, result);
    if (m_item)
        result = m_item->Value(m_column);
    return true;
}

bool CListItemValue::SetProperty(const std::u16string& name, const _st_variant& value)
{
    if (!IsListItemValueName(name) || !m_item)
        return false;
    // The value is resolved before it is stored. The column goes to the row model as it was given
    // to the constructor, with no range check here.
    m_item->SetValue(m_column, ResolveValue(&value, true));
    return true;
}

} // namespace VBE
