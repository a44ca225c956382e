/*
 * Lets VBA code inspect, clear and raise errors through the engine. The object keeps no state:
 * reads look at the engine's last error at that moment, Clear sets it to null, and Raise hands a
 * new error to the engine. With no error set, the number reads 0 and the texts read empty.
 */
#include "vba/objects/ErrObject.h"

#include "vba/Engine.h"
#include "vba/ValueReaders.h"

#include "foundation/CharCase.h"
#include "model/vba/VbaError.h"

#include <cmath>

namespace VBE {

// The pointer returned is that of the CVbObject base, which may differ from the object's own
// address.
const void* CError::Cast(unsigned typeId) const
{
    return typeId == Spreadsheet::Cast::TypeIdOf<CVbObject>() ? static_cast<const CVbObject*>(this) : nullptr;
}

void* CError::Cast(unsigned typeId)
{
    return typeId == Spreadsheet::Cast::TypeIdOf<CVbObject>() ? static_cast<CVbObject*>(this) : nullptr;
}

bool CError::GetProperty(const std::u16string& name, _st_variant& result)
{
    // The last error may be null, as it is after Clear, so each branch tests it before use.
    const auto& error = CEngine::Instance().LastError();
    if (Utils::EqualsNoCase(name, u"Number"))
        result = error ? error->number : 0;
    else if (Utils::EqualsNoCase(name, u"Description"))
        result = error ? error->message : std::u16string();
    else if (Utils::EqualsNoCase(name, u"Source"))
        result = error ? std::u16string(u"Not available") : std::u16string();
    else
        return CVbObject::GetProperty(name, result);
    return true;
}

bool CError::Invoke(const std::u16string& name, const CArguments& arguments, _st_variant& result)
{
    if (Utils::EqualsNoCase(name, u"Clear")) {
        CEngine::Instance().SetLastError(nullptr);
        return true;
    }
    if (Utils::EqualsNoCase(name, u"Raise")) {
        // Number, then the optional Source and Description; Source has no
        // place of its own in the error, which reads "Not available".
        static const std::vector<std::u16string> parameters{u"Number", u"Source", u"Description", u"HelpFile",
                                                            u"HelpContext"};
        std::vector<_st_variant*> slots;
        // Slots follow the order of the parameter list, so slot 0 is Number and slot 2 is
        // Description, also when the call names its arguments. Without a Number the call ends with
        // nothing raised.
        arguments.MapByName(parameters, slots);
        if (!slots[0])
            return true;
        // The fraction is cut toward zero before the range test: 9.7 gives 9 and -9.7 gives -9. A
        // number outside 32 bits, such as 2147483648, or NaN becomes code 0, and the error is
        // still raised.
        const double number = std::trunc(ResolveValue(slots[0], true).ToDouble());
        const std::int32_t code =
            number >= -2147483648.0 && number <= 2147483647.0 ? static_cast<std::int32_t>(number) : 0;
        CEngine::Instance().RaiseError(slots[2] ? ToString(slots[2]) : std::u16string(), nullptr, code);
        return true;
    }
    // Lets a property such as Number be read through a call without arguments.
    if (arguments.Count() == 0)
        return GetProperty(name, result);
    return false;
}

} // namespace VBE
