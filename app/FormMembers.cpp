/*
 * Answers a form object's members by name, ignoring case, with positions in points on the outside
 * and thousandths of an inch in the model. InvokeFormMember runs Show and Hide through the
 * callbacks it is given and treats a call without arguments as a property read. A false result
 * leaves the name to the caller's next layer.
 */
#include "app/Form.h"

#include "foundation/CharCase.h"
#include "foundation/Units.h"
#include "vba/ValueReaders.h"

#include <cmath>

namespace WinLib {

namespace {

// Points in, truncated to whole points, stored in thousandths of an inch.
int PointsToUnits(const _st_variant& value)
{
    const double points = VBE::ToNumber(&value);
    // The negated test also catches NaN, which fails both comparisons; an int can't hold such
    // values, so they count as 0.
    if (!(points > -2147483648.0 && points < 2147483648.0))
        return 0;
    // 36.9 points are cut to 36, then 36 * 1000 / 72 gives 500.
    return Utils::MulDiv(static_cast<int>(std::trunc(points)), 1000, 72);
}

double UnitsToPoints(int units) { return Utils::MulDiv(units, 72, 1000); }

// A missing or unresolved argument leaves the choice to the fallback, which is the form's own
// ShowModal.
bool ModalFlag(const _st_variant* value, bool fallback)
{
    _st_variant holder;
    const _st_variant* resolved = value ? VBE::Readers::Resolve(value, holder) : nullptr;
    return resolved ? resolved->ToBool() : fallback;
}

} // namespace

bool InvokeFormMember(Spreadsheet::Vba::Form& form, const std::u16string& name, const VBE::CArguments& arguments,
                      _st_variant& result, const std::function<int(bool)>& show, const std::function<bool()>& hide)
{
    if (Utils::EqualsNoCase(name, u"SHOW")) {
        const _st_variant* flag = arguments.Value(0);
        result = _st_variant(static_cast<double>(show(ModalFlag(flag, form.ShowModal()))));
        return true;
    }
    if (Utils::EqualsNoCase(name, u"HIDE")) {
        result = _st_variant(hide() ? 1.0 : 0.0);
        return true;
    }
    if (arguments.Count() == 0)
        return GetFormProperty(form, name, result);
    return false;
}

bool GetFormProperty(const Spreadsheet::Vba::Form& form, const std::u16string& name, _st_variant& result)
{
    // Top changes sign here and in SetFormProperty, because the model's y axis points up: 72
    // points are stored as -1000 and read back as 72.
    if (Utils::EqualsNoCase(name, u"Height"))
        result = _st_variant(UnitsToPoints(form.Height()));
    else if (Utils::EqualsNoCase(name, u"Left"))
        result = _st_variant(UnitsToPoints(form.Left()));
    else if (Utils::EqualsNoCase(name, u"Top"))
        result = _st_variant(UnitsToPoints(-form.Top()));
    else if (Utils::EqualsNoCase(name, u"Width"))
        result = _st_variant(UnitsToPoints(form.Width()));
    else if (Utils::EqualsNoCase(name, u"StartupPosition"))
        result = _st_variant(static_cast<double>(form.StartUpPosition()));
    else if (Utils::EqualsNoCase(name, u"TypeName"))
        result = _st_variant(u"Form");
    else
        return false;
    return true;
}

bool SetFormProperty(Spreadsheet::Vba::Form& form, const std::u16string& name, const _st_variant& value)
{
    if (Utils::EqualsNoCase(name, u"Height"))
        form.SetHeight(PointsToUnits(value));
    else if (Utils::EqualsNoCase(name, u"Left"))
        form.SetLeft(PointsToUnits(value));
    else if (Utils::EqualsNoCase(name, u"Top"))
        form.SetTop(-PointsToUnits(value));
    else if (Utils::EqualsNoCase(name, u"Width"))
        form.SetWidth(PointsToUnits(value));
    else if (Utils::EqualsNoCase(name, u"StartupPosition")) {
        const double number = VBE::ToNumber(&value);
        // A number outside this range, or NaN, leaves the position as it was, yet the name still
        // counts as handled.
        if (number > -2147483648.0 && number < 2147483648.0)
            form.SetStartUpPosition(static_cast<std::int32_t>(std::trunc(number)));
    } else {
        return false;
    }
    return true;
}

} // namespace WinLib
