/*
 * Lets a macro reach a chart's axes through objects that look up members by name, ignoring case.
 * CAxes hands out a new CAxis for index 1 or 2, and that CAxis accepts a short list of scale
 * properties and one method without changing the model. Invoke, GetProperty and SetProperty return
 * true for a name they know and false otherwise, while bad arguments to Item go to the engine as
 * run-time errors.
 */
#include "charts/VbaChart.h"

#include "model/ChartArea.h"
#include "vba/Engine.h"
#include "vba/ValueReaders.h"

namespace VBE::Charts {

namespace {

bool IsOneOf(const std::u16string& name, std::initializer_list<const char16_t*> names)
{
    for (const char16_t* candidate : names)
        if (Utils::EqualsNoCase(name, candidate))
            return true;
    return false;
}

// Scale properties a macro may set that the charts work out themselves.
bool IsAcceptedScaleProperty(const std::u16string& name)
{
    return IsOneOf(name, {u"MajorUnitIsAuto", u"MaximumScale", u"MaximumScaleIsAuto", u"MinorUnitIsAuto"});
}

} // namespace

void SetNewObject(_st_variant& value, Spreadsheet::Object* object) { value.SetObject(object, false); }

CAxis::CAxis(Spreadsheet::Charts::Axis* axis) : m_axis(axis) {}

CAxis::~CAxis() = default;

// The pointer comes back untyped, so it is converted to CVbObject first; a caller must cast it
// back to exactly that type. Other type ids give null.
const void* CAxis::Cast(unsigned typeId) const
{
    return typeId == Spreadsheet::Cast::TypeIdOf<CVbObject>() ? static_cast<const CVbObject*>(this) : nullptr;
}

void* CAxis::Cast(unsigned typeId)
{
    return typeId == Spreadsheet::Cast::TypeIdOf<CVbObject>() ? static_cast<CVbObject*>(this) : nullptr;
}

// Select is accepted with no effect, so a macro that selects an axis before setting it keeps
// running.
bool CAxis::Invoke(const std::u16string& name, const CArguments&, _st_variant&)
{
    return Utils::EqualsNoCase(name, u"Select");
}

bool CAxis::GetProperty(const std::u16string& name, _st_variant&) { return IsAcceptedScaleProperty(name); }

// The assigned value is dropped: setting MaximumScale to 50 succeeds, yet m_axis stays as it was.
bool CAxis::SetProperty(const std::u16string& name, const _st_variant&) { return IsAcceptedScaleProperty(name); }

CAxes::CAxes(Spreadsheet::Charts::Area* chart) : m_chart(chart) {}

CAxes::~CAxes() = default;

const void* CAxes::Cast(unsigned typeId) const
{
    return typeId == Spreadsheet::Cast::TypeIdOf<CVbObject>() ? static_cast<const CVbObject*>(this) : nullptr;
}

void* CAxes::Cast(unsigned typeId)
{
    return typeId == Spreadsheet::Cast::TypeIdOf<CVbObject>() ? static_cast<CVbObject*>(this) : nullptr;
}

void CAxes::Item(const CArguments& arguments, _st_variant& result) const
{
    // Run-time errors, not internal checks: a macro's On Error catches them.
    if (arguments.Count() != 1)
        return CEngine::Instance().RaiseError(u"ChartAxes::Item: Invalid Arguments", nullptr, 95);
    const std::uint32_t index = ArgumentAs<std::uint32_t>(arguments.Value(0), 0, VariantType::Number);
    if (index != 1 && index != 2)
        return CEngine::Instance().RaiseError(u"ChartAxes::Item: Invalid Index of chart", nullptr, 95);
    Spreadsheet::Charts::Axis* chosen = nullptr;
    // Without a chart, or with no axis of the kind asked for, chosen stays null and the macro
    // still receives a CAxis.
    if (m_chart) {
        const Spreadsheet::Charts::AxisArray& axes =
            index == 1 ? m_chart->GetPlot().CategoryAxes() : m_chart->GetPlot().ValueAxes();
        // The model keeps no secondary axis group: the first axis is the
        // primary one.
        for (const Spreadsheet::SharedPtr<Spreadsheet::Charts::Axis>& axis : axes)
            if (axis) {
                chosen = axis.Get();
                break;
            }
    }
    SetNewObject(result, new CAxis(chosen));
}

bool CAxes::Invoke(const std::u16string& name, const CArguments& arguments, _st_variant& result)
{
    if (!Utils::EqualsNoCase(name, u"Item"))
        return false;
    // True means only that the name was known; Item reports a bad index through the engine.
    Item(arguments, result);
    return true;
}

bool CAxes::GetProperty(const std::u16string& name, _st_variant& result)
{
    if (!Utils::EqualsNoCase(name, u"Count"))
        return false;
    // Matches the two indexes Item accepts, whatever axes the chart really has.
    result = 2.0;
    return true;
}

} // namespace VBE::Charts
