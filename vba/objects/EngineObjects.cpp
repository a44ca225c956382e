/*
 * Turns member calls from VBA code into calls on the built-in function table, the worksheet
 * functions and the application. A call arrives by name at Invoke, where true means the name was
 * taken, even if an error was raised, and false means there is no such member. Worksheet function
 * calls also have their arrays reshaped on the way in and rebounded on the way out. The objects
 * hold no data of their own, so the screen flag, for one, is read from the application each time.
 */
#include "vba/objects/EngineObjects.h"

#include "vba/BuiltinFunctions.h"
#include "vba/Engine.h"
#include "vba/ValueReaders.h"

#include "workbook/WorksheetFunction.h"

#include "foundation/CharCase.h"
#include "foundation/VariantArray.h"
#include "model/Application.h"

#include <vector>

namespace VBE {

const void* CPlainVbObject::Cast(unsigned typeId) const
{
    return typeId == Spreadsheet::Cast::TypeIdOf<CVbObject>() ? static_cast<const CVbObject*>(this) : nullptr;
}

void* CPlainVbObject::Cast(unsigned typeId)
{
    return typeId == Spreadsheet::Cast::TypeIdOf<CVbObject>() ? static_cast<CVbObject*>(this) : nullptr;
}

bool CVbaObject::Invoke(const std::u16string& name, const CArguments& arguments, _st_variant& result)
{
    const CBuiltinFunctions& builtins = CBuiltinFunctions::Instance();
    // The lookup gets the name in upper case, so VBA code may spell it in any case.
    const std::uint16_t id = builtins.FindFunctionID(Utils::ToUpper(name));
    if (id == CBuiltinFunctions::InvalidId)
        return false;
    builtins.CallById(id, arguments, result);
    return true;
}

namespace engine_objects_detail {

// A one-dimensional VBA array (held as one column 0 To 0) is a row of
// values to a worksheet function, as it is when written to cells.
void ListToRow(_st_variant& value)
{
    const _st_variant::Array* list = value.GetArray();
    if (!list || list->firstColumn != 0 || list->lastColumn != 0)
        return;
    // The row is built apart because list points into value, which must stay intact until the
    // elements are copied.
    _st_variant row;
    _st_variant::Array& array = row.SetArray(1, list->Rows());
    for (std::size_t i = 0; i < list->elements.size(); ++i)
        array.elements[i] = list->elements[i];
    value = std::move(row);
}

// An array result comes back 1-based, as VBA code loops over it; a single
// row comes back as a one-dimensional array.
void RebaseResult(_st_variant& result)
{
    _st_variant::Array* array = result.GetArray();
    if (!array)
        return;
    const auto rows = static_cast<std::int32_t>(array->Rows());
    const auto columns = static_cast<std::int32_t>(array->Columns());
    if (rows == 1) {
        array->firstRow = 1;
        array->lastRow = columns;
        array->firstColumn = 0;
        array->lastColumn = 0;
        return;
    }
    array->firstRow = 1;
    array->lastRow = rows;
    array->firstColumn = 1;
    array->lastColumn = columns;
}

} // namespace engine_objects_detail

bool CWorksheetFunction::Invoke(const std::u16string& name, const CArguments& arguments, _st_variant& result)
{
    std::vector<_st_variant> values;
    values.reserve(arguments.Count());
    for (std::size_t i = 0; i < arguments.Count(); ++i) {
        // An omitted argument becomes an empty value, which keeps the later ones in their
        // positions. ListToRow then replaces the copy in the vector, not the caller's argument.
        values.push_back(arguments.Value(i) ? *arguments.Value(i) : _st_variant());
        engine_objects_detail::ListToRow(values.back());
    }
    // This is the WbLib class of the same name, which does the calculation; the qualifier keeps it
    // apart from the VBA object.
    WbLib::CWorksheetFunction functions;
    if (!functions.CallMember(name, values, result))
        return false;
    engine_objects_detail::RebaseResult(result);
    return true;
}

CWorksheetFunction& CWorksheetFunction::Instance()
{
    // Process-wide and never released: the built-in hands it out uncounted.
    static CWorksheetFunction* instance = [] {
        auto* made = new CWorksheetFunction;
        // This reference belongs to the static pointer, so balanced AddRef and Release pairs
        // elsewhere cannot bring the count to zero.
        made->AddRef();
        return made;
    }();
    return *instance;
}

bool CScreenUpdating::Invoke(const std::u16string& name, const CArguments& arguments, _st_variant& result)
{
    // A call without arguments is treated as a property read; with arguments there is no such
    // member.
    return arguments.Count() == 0 && GetProperty(name, result);
}

bool CScreenUpdating::GetProperty(const std::u16string& name, _st_variant& result)
{
    if (!Utils::EqualsNoCase(name, u"Value"))
        return CVbObject::GetProperty(name, result);
    result = Spreadsheet::Application::Instance().ScreenUpdating();
    return true;
}

bool CScreenUpdating::SetProperty(const std::u16string& name, const _st_variant& value)
{
    _st_variant holder;
    const _st_variant* resolved = Readers::Resolve(&value, holder);
    if (!Utils::EqualsNoCase(name, u"Value"))
        return false;
    // Any other type leaves the flag as it was, yet the write still counts as handled: assigning
    // the number 0 does not turn updating off.
    if (resolved && resolved->Type() == VariantType::Boolean)
        Spreadsheet::Application::Instance().SetScreenUpdating(resolved->ToBool());
    return true;
}

namespace Shell {

bool CApplication::Invoke(const std::u16string& name, const CArguments& arguments, _st_variant&)
{
    if (!Utils::EqualsNoCase(name, u"Open"))
        return false;
    if (arguments.Count() != 1) {
        // The member exists, so the wrong count is raised as a VBA error and the call still
        // returns true.
        CEngine::Instance().RaiseError(u"Shell.Application::Open: Wrong number of arguments", nullptr, 95);
        return true;
    }
    const std::u16string address = TextOf(arguments.Value(0));
    // An empty address opens nothing and raises no error.
    if (!address.empty())
        Spreadsheet::Application::Instance().FollowHyperlink(address);
    return true;
}

} // namespace Shell

} // namespace VBE
