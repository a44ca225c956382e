/*
 * Reads the axes of a chart plot from their elements into the model's axis array. CAxes makes a
 * model axis for a Cat, Date or Val child, lets CAxis fill it while the parser walks the element,
 * and inserts it once it is read. CAxis offers an attribute to the date fields, the dynamic
 * fields, the common fields and the layout item, in that order. Limits can come from the axis's
 * own attributes or from its Scaling child, and two bits in the axis's flags record which limits
 * the scaling holds.
 */
#include "storage/xml/load/ChartsReader.h"

#include "foundation/NumberText.h"
#include "model/ChartAxis.h"
#include "model/Factory.h"

#include <optional>

namespace XmlStorage::Load::Charts {

namespace chart_axes_reader_detail {

namespace C = Spreadsheet::Charts;

// The flag bits of limits an axis took from its scaling.
constexpr std::uint32_t ScalingMinimumGiven = 0x01;
constexpr std::uint32_t ScalingMaximumGiven = 0x02;

// Collects the attributes of a Scaling element without touching the model. The optionals tell an
// absent limit from a limit of zero: min="0" is a given minimum, while no min at all leaves the
// scaling's minimum alone.
class CScaling : public CObject {
public:
    using CObject::CObject;
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        if (name.EqualsNoCase("max"))
            max = Utils::StringToDouble(value.View());
        else if (name.EqualsNoCase("min"))
            min = Utils::StringToDouble(value.View());
        else if (name.EqualsNoCase("orientation"))
            orientation = value.ToUChar();
    }

    std::optional<double> max;
    std::optional<double> min;
    std::optional<std::uint8_t> orientation;
};

// One axis element; the kind's attributes are taken only by that kind, so
// a Cat ignores max and the like.
class CAxis : public CLayoutItem {
public:
    // The axis goes to the base class as a layout item and is kept here as an axis too. Both casts
    // are done once; a null pointer means that the axis is not of that kind, and the handlers test
    // for it.
    CAxis(Parser& parser, CContext& context, C::Axis& axis)
        : CLayoutItem(parser, context, axis),
          m_axis(axis),
          m_dynamic(Spreadsheet::Cast::To<C::AxisDynamic>(&axis)),
          m_date(Spreadsheet::Cast::To<C::AxisDate>(&axis))
    {
    }

    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        // Each test that fails hands the attribute on. For an axis that is not dynamic, max skips
        // OnDynamicAttribute, matches nothing in OnCommonAttribute and ends in the layout item's
        // handler.
        if (m_date && name.EqualsNoCase("baseUnitType"))
            m_date->SetBaseUnitType(value.ToInt());
        else if (m_date && name.EqualsNoCase("majorUnitType"))
            m_date->SetMajorUnitType(value.ToInt());
        else if (!m_dynamic || !OnDynamicAttribute(name, value))
            OnCommonAttribute(name, value);
    }

    void OnChild(Utils::CStringRef name) override
    {
        if (name.EqualsNoCase("MajorGridLines"))
            m_axis.majorGridLines = Impl::ReadNewShapeStyle(m_parser, m_context);
        else if (name.EqualsNoCase("Scaling"))
            ReadScaling();
        else if (name.EqualsNoCase("TextProps"))
            Impl::ReadTextOver(m_parser, m_context, m_axis.TextProps());
        else
            CLayoutItem::OnChild(name);
    }

private:
    // Call only when m_dynamic is set. The result says whether the name was taken; false lets the
    // caller go on to the common attributes, so a new name here must not shadow one of those.
    bool OnDynamicAttribute(Utils::CStringRef name, Utils::CStringRef value)
    {
        if (name.EqualsNoCase("baseUnit"))
            m_dynamic->baseUnit = Utils::StringToDouble(value.View());
        else if (name.EqualsNoCase("majorUnit"))
            m_dynamic->majorUnit = Utils::StringToDouble(value.View());
        else if (name.EqualsNoCase("minorUnit"))
            m_dynamic->minorUnit = Utils::StringToDouble(value.View());
        else if (name.EqualsNoCase("max"))
            m_dynamic->SetMaximum(Utils::StringToDouble(value.View()));
        else if (name.EqualsNoCase("min"))
            m_dynamic->SetMinimum(Utils::StringToDouble(value.View()));
        else
            return false;
        return true;
    }

    void OnCommonAttribute(Utils::CStringRef name, Utils::CStringRef value)
    {
        // The flags text is read as a signed number and cast, so -1 sets all 32 bits. This
        // replaces the axis's flags as a whole; ReadScaling later adds its marks to them.
        if (name.EqualsNoCase("crossAx"))
            m_axis.crossAx = value.ToInt();
        else if (name.EqualsNoCase("crossBetween"))
            m_axis.crossBetween = value.ToUChar();
        else if (name.EqualsNoCase("deleted"))
            m_axis.deleted = value.ToBool();
        else if (name.EqualsNoCase("id"))
            m_axis.id = value.ToInt();
        else if (name.EqualsNoCase("flags"))
            m_axis.SetFlags(static_cast<std::uint32_t>(value.ToInt()));
        else if (name.EqualsNoCase("majorTickMark"))
            m_axis.majorTickMark = value.ToUChar();
        else if (name.EqualsNoCase("minorTickMark"))
            m_axis.minorTickMark = value.ToUChar();
        else if (name.EqualsNoCase("numFmt"))
            m_axis.SetNumberFormat(value.ToWide());
        else if (name.EqualsNoCase("srcLnk"))
            m_axis.sourceLinked = value.ToBool();
        else if (name.EqualsNoCase("tickLabelPosition"))
            m_axis.tickLabelPosition = value.ToUChar();
        else
            CLayoutItem::OnAttribute(name, value);
    }

    // A limit of the scaling overrides the axis's own and is marked in its
    // flags. The marks are set once the whole element is read, so that the
    // scaling's notices cannot take them back.
    void ReadScaling()
    {
        // The element is read to its end before any limit is stored, so the order of its
        // attributes does not matter.
        CScaling reader(m_parser);
        m_parser.ReadElement(reader);
        C::AxisScaling& scaling = m_axis.Scaling();
        // Taken before SetMax and SetMin run, because their notices may change the axis's flags;
        // the value written back below is built from this copy.
        const std::uint32_t flags = m_axis.Flags();
        if (reader.max)
            scaling.SetMax(reader.max);
        if (reader.min)
            scaling.SetMin(reader.min);
        if (reader.orientation)
            scaling.SetOrientation(reader.orientation);
        // An axis without dynamic limits keeps them in its scaling only, and its flags stay
        // unmarked.
        if (!m_dynamic)
            return;
        // Adds marks and clears none: flags of 0x10 with only a minimum given become 0x10 | 0x01 =
        // 0x11, and with both limits given 0x13.
        m_axis.SetFlags(flags | (reader.max ? ScalingMaximumGiven : 0) | (reader.min ? ScalingMinimumGiven : 0));
        if (reader.max)
            m_dynamic->SetMaximum(*reader.max);
        if (reader.min)
            m_dynamic->SetMinimum(*reader.min);
    }

    C::Axis& m_axis;
    // Not owned; it points to the same object as m_axis, or is null when the axis is of another
    // kind.
    C::AxisDynamic* m_dynamic;
    C::AxisDate* m_date;
};

class CAxes : public CObject {
public:
    CAxes(Parser& parser, CContext& context, C::AxisArray& axes, bool valueAxes)
        : CObject(parser), m_context(context), m_axes(axes), m_valueAxes(valueAxes)
    {
    }
    void OnChild(Utils::CStringRef name) override
    {
        Spreadsheet::Factory& factory = Spreadsheet::Factory::Current();
        Spreadsheet::SharedPtr<C::Axis> axis;
        if (name.EqualsNoCase("Cat"))
            axis = Spreadsheet::SharedPtr<C::Axis>::Adopt(factory.CreateAxisCat());
        else if (name.EqualsNoCase("Date"))
            axis = Spreadsheet::SharedPtr<C::Axis>::Adopt(factory.CreateAxisDate());
        else if (name.EqualsNoCase("Val"))
            axis = Spreadsheet::SharedPtr<C::Axis>::Adopt(factory.CreateAxisVal());
        // A child of another name makes no axis and adds nothing to the array.
        if (!axis)
            return;
        CAxis reader(m_parser, m_context, *axis);
        m_parser.ReadElement(reader);
        // Has to follow ReadElement, since only then is it known whether a Scaling child has given
        // the limits.
        if (m_valueAxes)
            KeepOwnLimits(*axis);
        m_axes.Insert(axis);
    }

private:
    // The plot's rebuild at open resets a value axis's limits to its
    // scaling's, so a limit the file gives the axis itself, without one in
    // its scaling, is the file's fixed limit: it becomes the scaling's, as
    // if the scaling had carried it, instead of being dropped at open.
    static void KeepOwnLimits(C::Axis& axis)
    {
        // Another kind of axis among the value axes is left as it was read.
        auto* value = Spreadsheet::Cast::To<C::AxisVal>(&axis);
        if (!value)
            return;
        C::AxisScaling& scaling = value->Scaling();
        // Starts from the present flags, so the marks set by ReadScaling stay.
        std::uint32_t flags = value->Flags();
        // With max="100" on the axis and a scaling that holds only min 0, the scaling gets the
        // maximum 100 and the flags go from 0x01 to 0x03. The minimum is left alone, because the
        // scaling's own limit wins.
        if (value->HasMaximum() && !scaling.Max()) {
            scaling.SetMax(value->Maximum());
            flags |= ScalingMaximumGiven;
        }
        if (value->HasMinimum() && !scaling.Min()) {
            scaling.SetMin(value->Minimum());
            flags |= ScalingMinimumGiven;
        }
        value->SetFlags(flags);
    }

    CContext& m_context;
    C::AxisArray& m_axes;
    bool m_valueAxes;
};

} // namespace chart_axes_reader_detail

namespace Impl {

// Adds to whatever the array already holds; nothing is cleared first.
void ReadAxes(Parser& parser, CContext& context, Spreadsheet::Charts::AxisArray& axes, bool valueAxes)
{
    chart_axes_reader_detail::CAxes reader(parser, context, axes, valueAxes);
    parser.ReadElement(reader);
}

} // namespace Impl

} // namespace XmlStorage::Load::Charts
