/*
 * Models the axes of a plot: a common base, a category kind, and a value-scaled branch that splits
 * into value and date kinds. Each axis holds an AxisScaling with the limits asked for, while
 * AxisDynamic holds the limits in force. Plot::Rebuild carries them across for value axes; a date
 * axis takes them when an event reaches it. Chart groups search an AxisArray by id to find their
 * axes. Code that has just an Axis can learn its kind through Accept, Cast or Kind.
 */
#pragma once
// Chart axes with their scaling.

#include "foundation/Object.h"
#include "foundation/ObjectCollection.h"
#include "foundation/SharedPtr.h"
#include "model/ChartLayout.h"
#include "model/RichText.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Spreadsheet::Charts {
class Axis;
class AxisDynamic;
class AxisVal;
class AxisCat;
class AxisDate;
// Used here through pointers alone. ChartPlot.h includes this header, so including it back would
// make a cycle.
class Plot;
} // namespace Spreadsheet::Charts

namespace Spreadsheet::Visitors::Charts {
namespace C = Spreadsheet::Charts;
// The empty bodies let a visitor override just the kinds it handles. A const axis picks the const
// overloads and a mutable one the others, so a visitor meant for both overrides both. The alias C
// is there because plain Charts would name the visitors' own namespace at this point.
class Axis {
public:
    virtual ~Axis() = default;
    virtual void Visit(C::AxisVal&) {}
    virtual void Visit(C::AxisDynamic&) {}
    virtual void Visit(C::AxisDate&) {}
    virtual void Visit(C::AxisCat&) {}
    virtual void Visit(C::Axis&) {}
    virtual void Visit(const C::AxisVal&) {}
    virtual void Visit(const C::AxisDynamic&) {}
    virtual void Visit(const C::AxisDate&) {}
    virtual void Visit(const C::AxisCat&) {}
    virtual void Visit(const C::Axis&) {}
};
} // namespace Spreadsheet::Visitors::Charts

namespace Spreadsheet::Charts {

// The limits and orientation the file gives an axis; unset when it gives none.
class AxisScaling : public Spreadsheet::Object, public EventService::CSender {
public:
    // An empty optional differs from 0.0: on a value axis, Plot::Rebuild clears the limit for the
    // first and sets a limit of zero for the second.
    const std::optional<double>& Min() const noexcept { return m_min; }
    const std::optional<double>& Max() const noexcept { return m_max; }
    const std::optional<std::uint8_t>& Orientation() const noexcept { return m_orientation; }
    // Each stores and sends its event.
    void SetMin(std::optional<double> value);
    void SetMax(std::optional<double> value);
    void SetOrientation(std::optional<std::uint8_t> value);

private:
    std::optional<double> m_min;
    std::optional<double> m_max;
    std::optional<std::uint8_t> m_orientation;
};

class Axis : public LayoutItem {
public:
    static constexpr std::int32_t KindValue = 1;
    static constexpr std::int32_t KindCategory = 2;
    static constexpr std::int32_t KindDate = 3;

    explicit Axis(std::int32_t kind);

    static unsigned TypeId() noexcept { return Cast::TypeIdOf<Axis>(); }
    // End of the chain: each derived Cast tests its own id, then asks its base, so an id still
    // unmatched here gives null. The void pointer is made from an Axis pointer and may be turned
    // back only into that type.
    const void* Cast(unsigned typeId) const override { return typeId == TypeId() ? this : nullptr; }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : nullptr; }
    virtual void Accept(Visitors::Charts::Axis& visitor) const { visitor.Visit(*this); }
    virtual void Accept(Visitors::Charts::Axis& visitor) { visitor.Visit(*this); }
    // Sends Axis_Changed.
    virtual void OnChanged();

    std::int32_t Kind() const noexcept { return m_kind; }
    Plot* Owner() const noexcept { return m_owner; }
    void SetOwner(Plot* owner) { m_owner = owner; }
    // Constness of the axis does not reach the scaling: a caller with a const axis can still
    // change the limits through this reference.
    AxisScaling& Scaling() const noexcept { return *m_scaling; }
    RichText::Text& TextProps() const noexcept { return *m_textProps; }
    std::uint32_t Flags() const noexcept { return m_flags; }
    // Announced when the axis belongs to a plot.
    void SetFlags(std::uint32_t flags);
    const std::u16string& NumberFormat() const noexcept { return m_numberFormat; }
    void SetNumberFormat(const std::u16string& format) { m_numberFormat = format; }

    std::int32_t crossAx = 0;
    std::uint8_t crossBetween = 1;
    bool deleted = false;
    // The key AxisArray::Find compares. Axes left at -1 look alike to it, and the first one wins.
    std::int32_t id = -1;
    SharedPtr<Shapes::Style::Style> majorGridLines; // null: none
    std::uint8_t majorTickMark = 0;
    std::uint8_t minorTickMark = 0;
    bool sourceLinked = false;
    std::uint8_t tickLabelPosition = 4;

protected:
    // Without notice: the marks a date axis keeps while it takes a limit.
    void StoreFlags(std::uint32_t flags) { m_flags = flags; }
    // The owner test sits here, so an axis can be filled in before it joins a plot without sending
    // anything.
    void NotifyChanged()
    {
        if (m_owner)
            OnChanged();
    }

private:
    std::uint32_t m_flags = 0;
    std::u16string m_numberFormat;
    Plot* m_owner = nullptr;
    SharedPtr<AxisScaling> m_scaling;
    SharedPtr<RichText::Text> m_textProps;
    std::int32_t m_kind;
};

// Axes scaled by value.
class AxisDynamic : public Axis {
public:
    using Axis::Axis;
    const void* Cast(unsigned typeId) const override
    {
        return typeId == Cast::TypeIdOf<AxisDynamic>() ? this : Axis::Cast(typeId);
    }
    void* Cast(unsigned typeId) override { return typeId == Cast::TypeIdOf<AxisDynamic>() ? this : Axis::Cast(typeId); }
    void Accept(Visitors::Charts::Axis& visitor) const override;
    void Accept(Visitors::Charts::Axis& visitor) override;

    // Ask this before Minimum: 0.0 is a valid limit as well as the initial value, and only the
    // flag tells them apart.
    bool HasMinimum() const noexcept { return m_minGiven; }
    bool HasMaximum() const noexcept { return m_maxGiven; }
    double Minimum() const noexcept { return m_min; }
    double Maximum() const noexcept { return m_max; }
    // Nothing when the value is given already; else store, mark given and
    // announce. The chart logic's date axis snaps the value first.
    virtual void SetMinimum(double value);
    virtual void SetMaximum(double value);
    // Back to automatic: value and given-flag cleared.
    void ClearMinimum();
    void ClearMaximum();

    double baseUnit = 0.0;
    double majorUnit = 0.0;
    double minorUnit = 0.0;

private:
    bool m_minGiven = false;
    bool m_maxGiven = false;
    double m_min = 0.0;
    double m_max = 0.0;
};

class AxisVal : public AxisDynamic {
public:
    AxisVal();
    const void* Cast(unsigned typeId) const override
    {
        return typeId == Cast::TypeIdOf<AxisVal>() ? this : AxisDynamic::Cast(typeId);
    }
    void* Cast(unsigned typeId) override { return typeId == Cast::TypeIdOf<AxisVal>() ? this : AxisDynamic::Cast(typeId); }
    void Accept(Visitors::Charts::Axis& visitor) const override;
    void Accept(Visitors::Charts::Axis& visitor) override;
};

class AxisCat : public Axis {
public:
    AxisCat() : Axis(KindCategory) {}
    const void* Cast(unsigned typeId) const override
    {
        return typeId == Cast::TypeIdOf<AxisCat>() ? this : Axis::Cast(typeId);
    }
    void* Cast(unsigned typeId) override { return typeId == Cast::TypeIdOf<AxisCat>() ? this : Axis::Cast(typeId); }
    void Accept(Visitors::Charts::Axis& visitor) const override;
    void Accept(Visitors::Charts::Axis& visitor) override;
};

class AxisDate : public AxisDynamic {
public:
    // Flag bits set while the axis takes a limit from its scaling.
    static constexpr std::uint32_t TakingMaximum = 1;
    // A separate bit from TakingMaximum, so both can be set at once (1 | 2 = 3). StoreFlags
    // replaces the whole word, so other bits must be passed along: flags 4 with this mark added is
    // 4 | 2 = 6.
    static constexpr std::uint32_t TakingMinimum = 2;

    AxisDate();
    const void* Cast(unsigned typeId) const override
    {
        // Asked for AxisDynamic, a date axis fails this test and matches in the base; asked for
        // AxisVal, it falls through to Axis::Cast and gives null.
        return typeId == Cast::TypeIdOf<AxisDate>() ? this : AxisDynamic::Cast(typeId);
    }
    void* Cast(unsigned typeId) override { return typeId == Cast::TypeIdOf<AxisDate>() ? this : AxisDynamic::Cast(typeId); }
    void Accept(Visitors::Charts::Axis& visitor) const override;
    void Accept(Visitors::Charts::Axis& visitor) override;
    // Takes the scaling's limits.
    void OnEventFired(const EventService::CEvent& event) override;

    std::int32_t BaseUnitType() const noexcept { return m_baseUnitType; }
    std::int32_t MajorUnitType() const noexcept { return m_majorUnitType; }
    // A new type makes a zero unit 1.0.
    void SetBaseUnitType(std::int32_t type);
    void SetMajorUnitType(std::int32_t type);

private:
    std::int32_t m_baseUnitType = 1;
    std::int32_t m_majorUnitType = 1;
};

class AxisArray : public ObjectCollection<Axis>, public Spreadsheet::Object {
public:
    explicit AxisArray(Plot* owner = nullptr) : m_owner(owner) {}
    AxisArray(const AxisArray&) = delete;
    AxisArray& operator=(const AxisArray&) = delete;
    // Axes that outlive the array forget their plot.
    ~AxisArray() override;
    Plot* Owner() const noexcept { return m_owner; }
    // The first axis with the identifier, or null.
    Axis* Find(std::int32_t id) const;

protected:
    void OnInserted(const SharedPtr<Axis>& axis, unsigned index) override;
    void OnRemoved(const SharedPtr<Axis>& axis, unsigned index) override;

private:
    // Not owned, and null for an array that stands alone. Plot passes itself to both of its
    // arrays.
    Plot* m_owner;
};

} // namespace Spreadsheet::Charts
