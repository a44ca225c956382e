/*
 * Holds the settings of chart axes and tells listeners when they change. A scaling fires an event
 * whenever a limit or the orientation is set; its axis subscribes to it, and a date axis copies a
 * new limit into its own minimum or maximum. An axis announces its own changes as Axis_Changed.
 * The axis array keeps the owner pointer of its axes in step with their membership.
 */
#include "model/ChartAxis.h"

#include "foundation/ObjectEvent.h"
#include "model/ChartEvents.h"

namespace Spreadsheet::Charts {

void AxisScaling::SetMin(std::optional<double> value)
{
    m_min = value;
    // Fires for an unchanged or empty value too, so a listener has to read the limit and allow for
    // none.
    FireEvent(Object_Event<AxisScaling>(this, EventTypes::AxisScaling_MinChanged));
}

void AxisScaling::SetMax(std::optional<double> value)
{
    m_max = value;
    FireEvent(Object_Event<AxisScaling>(this, EventTypes::AxisScaling_MaxChanged));
}

void AxisScaling::SetOrientation(std::optional<std::uint8_t> value)
{
    m_orientation = value;
    FireEvent(Object_Event<AxisScaling>(this, EventTypes::AxisScaling_OrientationChanged));
}

Axis::Axis(std::int32_t kind)
    : m_scaling(MakeShared<AxisScaling>()), m_textProps(MakeShared<RichText::Text>()), m_kind(kind)
{
    Subscribe(m_scaling.Get());
}

void Axis::OnChanged()
{
    FireEvent(Object_Event<Axis>(this, EventTypes::Axis_Changed));
}

void Axis::SetFlags(std::uint32_t flags)
{
    if (flags == m_flags)
        return;
    m_flags = flags;
    NotifyChanged();
}

void AxisDynamic::Accept(Visitors::Charts::Axis& visitor) const
{
    Axis::Accept(visitor);
    visitor.Visit(*this);
}
void AxisDynamic::Accept(Visitors::Charts::Axis& visitor)
{
    Axis::Accept(visitor);
    visitor.Visit(*this);
}

void AxisDynamic::SetMinimum(double value)
{
    // The given mark is tested too: after ClearMinimum the stored value is 0.0, yet
    // SetMinimum(0.0) must still count as a change.
    if (m_minGiven && m_min == value)
        return;
    m_min = value;
    m_minGiven = true;
    NotifyChanged();
}

void AxisDynamic::SetMaximum(double value)
{
    if (m_maxGiven && m_max == value)
        return;
    m_max = value;
    m_maxGiven = true;
    NotifyChanged();
}

void AxisDynamic::ClearMinimum()
{
    // Unlike SetMinimum, this sends no notice.
    m_min = 0.0;
    m_minGiven = false;
}

void AxisDynamic::ClearMaximum()
{
    m_max = 0.0;
    m_maxGiven = false;
}

AxisVal::AxisVal() : AxisDynamic(KindValue)
{
    crossBetween = 2;
}

void AxisVal::Accept(Visitors::Charts::Axis& visitor) const
{
    AxisDynamic::Accept(visitor);
    visitor.Visit(*this);
}
void AxisVal::Accept(Visitors::Charts::Axis& visitor)
{
    AxisDynamic::Accept(visitor);
    visitor.Visit(*this);
}

void AxisCat::Accept(Visitors::Charts::Axis& visitor) const
{
    Axis::Accept(visitor);
    visitor.Visit(*this);
}
void AxisCat::Accept(Visitors::Charts::Axis& visitor)
{
    Axis::Accept(visitor);
    visitor.Visit(*this);
}

AxisDate::AxisDate() : AxisDynamic(KindDate)
{
    baseUnit = 1.0;
    majorUnit = 1.0;
    minorUnit = 1.0;
}

void AxisDate::Accept(Visitors::Charts::Axis& visitor) const
{
    AxisDynamic::Accept(visitor);
    visitor.Visit(*this);
}
void AxisDate::Accept(Visitors::Charts::Axis& visitor)
{
    AxisDynamic::Accept(visitor);
    visitor.Visit(*this);
}

void AxisDate::OnEventFired(const EventService::CEvent& event)
{
    const bool minimum = event.GetId() == EventTypes::AxisScaling_MinChanged;
    const bool maximum = event.GetId() == EventTypes::AxisScaling_MaxChanged;
    if (!minimum && !maximum)
        return;
    const std::uint32_t bit = minimum ? TakingMinimum : TakingMaximum;
    const std::optional<double>& limit = minimum ? Scaling().Min() : Scaling().Max();
    if (limit) {
        // The bit is up only while the limit is stored, so code reached by the change notice can
        // tell this from a direct SetMinimum or SetMaximum.
        StoreFlags(Flags() | bit);
        if (minimum)
            SetMinimum(*limit);
        else
            SetMaximum(*limit);
    }
    // Reached with an empty limit as well, which leaves the axis's own value as it was.
    StoreFlags(Flags() & ~bit);
}

void AxisDate::SetBaseUnitType(std::int32_t type)
{
    if (type == m_baseUnitType)
        return;
    m_baseUnitType = type;
    // A unit of 0 becomes 1 only when the type changes; giving the same type again leaves it at 0.
    if (baseUnit == 0.0)
        baseUnit = 1.0;
}

void AxisDate::SetMajorUnitType(std::int32_t type)
{
    if (type == m_majorUnitType)
        return;
    m_majorUnitType = type;
    if (majorUnit == 0.0)
        majorUnit = 1.0;
}

Axis* AxisArray::Find(std::int32_t id) const
{
    for (const SharedPtr<Axis>& axis : *this)
        if (axis && axis->id == id)
            return axis.Get();
    return nullptr;
}

AxisArray::~AxisArray()
{
    // An axis may since have been inserted into another owner's array, so only a pointer still
    // naming this owner is cleared.
    for (const SharedPtr<Axis>& axis : *this)
        if (axis && axis->Owner() == m_owner)
            axis->SetOwner(nullptr);
}

void AxisArray::OnRemoved(const SharedPtr<Axis>& axis, unsigned /*index*/)
{
    // An axis held twice keeps its owner until its last entry goes; the test counts on the removed
    // entry being out of the array already.
    if (axis && axis->Owner() == m_owner && IndexOf(axis.Get()) == Utils::Invalid<unsigned>)
        axis->SetOwner(nullptr);
}

void AxisArray::OnInserted(const SharedPtr<Axis>& axis, unsigned /*index*/)
{
    if (axis)
        axis->SetOwner(m_owner);
}

} // namespace Spreadsheet::Charts
