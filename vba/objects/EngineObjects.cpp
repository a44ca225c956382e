#include "vba/objects/EngineObjects.h"

#include "vba/BuiltinFunctions.h"
#include "vba/Engine.h"
#include "vba/ValueReaders.h"

#include "workbook/WorksheetFunction.h"

#include "foundation/CharCase.h"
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
    const std::uint16_t id = builtins.FindFunctionID(Utils::ToUpper(name));
    if (id == CBuiltinFunctions::InvalidId)
        return false;
    builtins.CallById(id, arguments, result);
    return true;
}

bool CWorksheetFunction::Invoke(const std::u16string& name, const CArguments& arguments, _st_variant& result)
{
    std::vector<_st_variant> values;
    values.reserve(arguments.Count());
    for (std::size_t i = 0; i < arguments.Count(); ++i)
        values.push_back(arguments.Value(i) ? *arguments.Value(i) : _st_variant());
    WbLib::CWorksheetFunction functions;
    return functions.CallMember(name, values, result);
}

CWorksheetFunction& CWorksheetFunction::Instance()
{
    // Process-wide and never released: the built-in hands it out uncounted.
    static CWorksheetFunction* instance = [] {
        auto* made = new CWorksheetFunction;
        made->AddRef();
        return made;
    }();
    return *instance;
}

bool CScreenUpdating::Invoke(const std::u16string& name, const CArguments& arguments, _st_variant& result)
{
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
    if (Utils::EqualsNoCase(name, u"Value") && resolved && resolved->Type() == VariantType::Boolean)
        Spreadsheet::Application::Instance().SetScreenUpdating(resolved->ToBool());
    return true;
}

namespace Shell {

bool CApplication::Invoke(const std::u16string& name, const CArguments& arguments, _st_variant&)
{
    if (!Utils::EqualsNoCase(name, u"Open"))
        return false;
    if (arguments.Count() != 1) {
        CEngine::Instance().RaiseError(u"Shell.Application::Open: Wrong number of arguments", nullptr, 95);
        return true;
    }
    const std::u16string address = TextOf(arguments.Value(0));
    if (!address.empty())
        Spreadsheet::Application::Instance().FollowHyperlink(address);
    return true;
}

} // namespace Shell

} // namespace VBE
