/*
 * Supplies the For Each walk and the Application property that VBA objects inherit, and lets an
 * Enum be read as an object. The walk needs only an object that answers Count and Item.
 */
#include "vba/VbObject.h"

#include "vba/Engine.h"
#include "vba/Interpreter.h"

#include "foundation/CharCase.h"

namespace VBE {

std::unique_ptr<Enumerator::CObject> CVbObject::Enumerator() { return std::make_unique<Enumerator::CItem>(*this); }

bool CVbObject::GetProperty(const std::u16string& name, _st_variant& result)
{
    if (!Utils::EqualsNoCase(name, u"Application"))
        return false;
    Spreadsheet::Object* application = CEngine::Instance().Host().ApplicationObject();
    if (!application)
        return false;
    result.SetObject(application, true);
    return true;
}

const void* CEnumObject::Cast(unsigned typeId) const
{
    // The conversion to CVbObject must happen before the pointer becomes void, because that base
    // lies at another address than the object's start.
    return typeId == Spreadsheet::Cast::TypeIdOf<CVbObject>() ? static_cast<const CVbObject*>(this) : nullptr;
}

void* CEnumObject::Cast(unsigned typeId)
{
    return typeId == Spreadsheet::Cast::TypeIdOf<CVbObject>() ? static_cast<CVbObject*>(this) : nullptr;
}

bool CEnumObject::GetProperty(const std::u16string& name, _st_variant& result)
{
    for (const auto& child : m_enum.Children()) {
        const auto* member = NodeAs<Nodes::CEnumField>(child.get());
        if (!member || !Utils::EqualsNoCase(member->name, name))
            continue;
        // The expression is evaluated anew on each read; a member without one reads as Empty but
        // still counts as found.
        result = member->ChildCount() && member->Child(0) ? Interpreter::Evaluate(*member->Child(0)) : _st_variant();
        return true;
    }
    return false;
}

CVbObject* VbObjectOf(const _st_variant& value)
{
    return Spreadsheet::Cast::To<CVbObject>(value.GetObject());
}

namespace Enumerator {

CItem::CItem(CVbObject& object) : m_object(object)
{
    _st_variant count;
    // An object that does not answer Count leaves m_count at 0, and the walk ends at once.
    if (m_object.GetProperty(u"Count", count)) {
        const double number = count.ToDouble();
        // Testing the sign first keeps a negative number out of the unsigned conversion, where it
        // would be undefined; 2.9 gives 2.
        m_count = number > 0 ? static_cast<std::uint32_t>(number) : 0;
    }
}

bool CItem::Next(_st_variant& element)
{
    if (m_index >= m_count)
        return false;
    // m_index counts from 0 and Item from 1, so the first step asks for Item(1).
    _st_variant position(static_cast<double>(m_index + 1));
    CArguments arguments;
    arguments.Add(&position);
    if (!m_object.Invoke(u"Item", arguments, element))
        return false;
    // Advanced only after success: a refused Item ends the walk without moving it.
    ++m_index;
    return true;
}

} // namespace Enumerator

} // namespace VBE
