/*
 * Adds scrolling to control classes through templates that derive from their parameter T.
 * ScrollbarImpl and SpinButtonImpl hold a range and a value and report a new value first to a
 * hook, then by an event. ControlWithScrollbars listens to the bars attached to it and turns their
 * value events into OnHorizontalScroll and OnVerticalScroll. The setters in
 * ControlWithScrollbarsData drive this through virtual hooks, so one call swaps the bar, moves the
 * subscription and tells the listeners.
 */
#pragma once
// The value behaviours of scroll bars and spin buttons, and the part that
// gives a control its horizontal and vertical scroll bars. Values are
// unsigned throughout: -1 counts as 4294967295.

#include "foundation/SharedPtr.h"
#include "model/vba/AssignIfChanged.h"
#include "model/vba/Control.h"
#include "model/vba/ListEvents.h"
#include "model/vba/VbaEvents.h"

#include <cstdint>

namespace Spreadsheet::Vba::Controls {

// T has to supply Enabled, Locked, OnValueChanged, Fire and Sender. They are called through this->
// because T is a template parameter and its members are not found by plain name.
template <class T>
class ScrollbarImpl : public T {
public:
    using T::T;
    ScrollbarImpl(const ScrollbarImpl& other) = default;

    std::uint32_t Min() const { return m_min; }
    std::uint32_t Max() const { return m_max; }
    std::uint32_t ScrollValue() const { return m_value; }
    std::int32_t SmallChange() const { return m_smallChange; }
    std::int32_t LargeChange() const { return m_largeChange; }
    bool ProportionalThumb() const { return m_proportionalThumb; }
    bool Vertical() const { return m_vertical; }

    // Ignored while disabled or locked; clamps into Min..Max.
    void SetScrollValue(std::uint32_t value)
    {
        if (!this->Enabled() || this->Locked() || value == m_value)
            return;
        // With Min 0 and Max 100, 250 becomes 100. A -1 arrives as 4294967295 and so also ends at
        // Max, not at Min.
        if (value < m_min)
            value = m_min;
        else if (value > m_max)
            value = m_max;
        // With Min 10 and Max 5, a 7 is raised to 10, which is still above Max, so nothing is
        // stored and no event goes out.
        if (value < m_min || value > m_max)
            return; // Min above Max
        m_value = value;
        this->OnValueChanged();
        OnValueNotify();
    }
    void SetMin(std::uint32_t value) { Store(m_min, value); }
    void SetMax(std::uint32_t value)
    {
        if (value == m_max)
            return;
        // Stored first because SetScrollValue clamps against it. On an enabled, unlocked bar at
        // 80, a Max of 50 moves the value to 50 and sends the value event in place of the property
        // event.
        m_max = value;
        if (m_value > m_max)
            SetScrollValue(m_max);
        else
            OnPropertyChanged();
    }
    void SetSmallChange(std::int32_t value) { Store(m_smallChange, value); }
    void SetLargeChange(std::int32_t value) { Store(m_largeChange, value); }
    void SetProportionalThumb(bool value) { Store(m_proportionalThumb, value); }
    void SetVertical(bool value) { Store(m_vertical, value); }

protected:
    virtual void OnValueNotify() { this->Fire(EventTypes::Scrollbar_ValueChanged); }
    virtual void OnPropertyChanged()
    {
        Events::BaseData event(EventTypes::Scrollbar_PropertyChanged, this);
        this->Sender().FireEvent(event);
    }

private:
    // One body serves the unsigned, signed and bool fields. Both arguments must have the same
    // type, which the typed setters see to.
    template <class V>
    void Store(V& field, V value)
    {
        if (AssignIfChanged(field, value))
            OnPropertyChanged();
    }

    std::uint32_t m_min = 0;
    std::uint32_t m_max = 32767;
    std::uint32_t m_value = 0;
    std::int32_t m_smallChange = 1;
    std::int32_t m_largeChange = 1;
    bool m_proportionalThumb = true;
    bool m_vertical = true;
};

// Shaped like ScrollbarImpl but with its own rules for the value; neither Enabled nor Locked is
// tested here.
template <class T>
class SpinButtonImpl : public T {
public:
    using T::T;
    SpinButtonImpl(const SpinButtonImpl& other) = default;

    std::uint32_t Min() const { return m_min; }
    std::uint32_t Max() const { return m_max; }
    std::uint32_t SmallChange() const { return m_smallChange; }
    std::uint32_t SpinValue() const { return m_value; }
    bool Vertical() const { return m_vertical; }

    // Values outside Min..Max are ignored, not clamped; the value snaps down
    // to a multiple of SmallChange.
    void SetSpinValue(std::uint32_t value)
    {
        if (value == m_value || value < m_min || value > m_max)
            return;
        // With a SmallChange of 5, 23 becomes 20. The test also keeps a SmallChange of 0 away from
        // the remainder, which would divide by zero.
        if (m_smallChange > 1)
            value -= value % m_smallChange;
        m_value = value;
        this->OnValueChanged();
        OnValueNotify();
    }
    void SetMin(std::uint32_t value) { Store(m_min, value); }
    void SetMax(std::uint32_t value) { Store(m_max, value); }
    void SetVertical(bool value) { Store(m_vertical, value); }
    void SetSmallChange(std::uint32_t value)
    {
        if (value == m_smallChange)
            return;
        // The new step must be in place before the value moves, as SetSpinValue snaps by it: at
        // 23, a step of 10 leads to 20. The value event then comes before the property event.
        m_smallChange = value;
        if (m_smallChange > 1 && m_value % m_smallChange != 0)
            SetSpinValue(m_value - m_value % m_smallChange);
        OnPropertyChanged();
    }

protected:
    // Sends the scroll bar's event id, so a listener for that id, such as ControlWithScrollbars,
    // treats both kinds alike.
    virtual void OnValueNotify() { this->Fire(EventTypes::Scrollbar_ValueChanged); }
    virtual void OnPropertyChanged()
    {
        Events::BaseData event(EventTypes::SpinButton_PropertyChanged, this);
        this->Sender().FireEvent(event);
    }

private:
    template <class V>
    void Store(V& field, V value)
    {
        if (AssignIfChanged(field, value))
            OnPropertyChanged();
    }

    std::uint32_t m_min = 0;
    std::uint32_t m_max = 32767;
    std::uint32_t m_value = 0;
    std::uint32_t m_smallChange = 1;
    bool m_vertical = true;
};

// The two scroll bars of a scrollable control; either may be null.
class ControlWithScrollbarsData {
public:
    virtual ~ControlWithScrollbarsData() = default;
    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<ControlWithScrollbarsData>(); }

    // The attached hooks run once the new bar is stored, the detaching hooks while the old one
    // still is, so an override can reach the bar through the getters in both cases.
    virtual void OnHorizontalAttached() {}
    virtual void OnVerticalAttached() {}
    virtual void OnHorizontalDetaching() {}
    virtual void OnVerticalDetaching() {}
    // The old bar is detached first, the new one attached after.
    virtual void SetHorizontalScrollbar(Control* bar)
    {
        // Setting the same bar again does nothing; otherwise it would be detached and attached
        // anew, with an event for each.
        if (bar == m_horizontal.Get())
            return;
        if (m_horizontal)
            OnHorizontalDetaching();
        // Releases the old bar, which may be destroyed here if nobody else holds it. A null bar
        // leaves the control without one, and no attached hook runs.
        m_horizontal = Spreadsheet::SharedPtr<Control>(bar);
        if (m_horizontal)
            OnHorizontalAttached();
    }
    // Takes the same steps as the horizontal setter but is not virtual, so a derived kind steps in
    // through the vertical hooks instead.
    void SetVerticalScrollbar(Control* bar)
    {
        if (bar == m_vertical.Get())
            return;
        if (m_vertical)
            OnVerticalDetaching();
        m_vertical = Spreadsheet::SharedPtr<Control>(bar);
        if (m_vertical)
            OnVerticalAttached();
    }
    // Returns a counted copy, so the bar stays alive for the caller even if a handler replaces it
    // meanwhile.
    Spreadsheet::SharedPtr<Control> HorizontalScrollbar() const { return m_horizontal; }
    Spreadsheet::SharedPtr<Control> VerticalScrollbar() const { return m_vertical; }

private:
    Spreadsheet::SharedPtr<Control> m_horizontal;
    Spreadsheet::SharedPtr<Control> m_vertical;
};

// T is Control or ControlContainer.
template <class T>
class ControlWithScrollbars : public T, public ControlWithScrollbarsData {
public:
    using T::T;
    // The copy starts without scroll bars; the kind installs its own.
    ControlWithScrollbars(const ControlWithScrollbars& other) : T(other), ControlWithScrollbarsData() {}

    const void* Cast(std::uint32_t typeId) const override
    {
        // The data part is a second base and usually sits at another address than the control. The
        // static_cast adjusts the pointer before it turns into void*; a bare this would lead the
        // caller to the wrong place.
        if (typeId == ControlWithScrollbarsData::TypeId())
            return static_cast<const ControlWithScrollbarsData*>(this);
        return T::Cast(typeId);
    }
    void* Cast(std::uint32_t typeId) override
    {
        // Forwards to the const overload so that the lookup exists once. The call is virtual and
        // starts again at the most derived const Cast, so a const override must never call the
        // non-const one, or the two would call each other without end.
        return const_cast<void*>(static_cast<const ControlWithScrollbars*>(this)->Cast(typeId));
    }

    virtual void OnVerticalScroll(std::uint32_t /*value*/) {}
    virtual void OnHorizontalScroll(std::uint32_t /*value*/) {}

    // The four overrides differ only in the bar and the event id. A kind that overrides one has to
    // call it as well, or the bar is never subscribed or unsubscribed.
    void OnHorizontalAttached() override { Attach(HorizontalScrollbar(), EventTypes::ControlWithScrollbars_HorizontalAttached); }
    void OnVerticalAttached() override { Attach(VerticalScrollbar(), EventTypes::ControlWithScrollbars_VerticalAttached); }
    void OnHorizontalDetaching() override { Detach(HorizontalScrollbar(), EventTypes::ControlWithScrollbars_HorizontalDetached); }
    void OnVerticalDetaching() override { Detach(VerticalScrollbar(), EventTypes::ControlWithScrollbars_VerticalDetached); }

    void OnEventFired(const EventService::CEvent& event) override
    {
        T::OnEventFired(event);
        if (event.GetId() != EventTypes::Scrollbar_ValueChanged)
            return;
        // The cast relies on the id test above, since other events may be of other types.
        const Control* sender = static_cast<const Events::Base&>(event).Sender();
        // The null test is needed: without a horizontal bar, a null sender would equal the null
        // pointer and then be dereferenced.
        if (sender && sender == HorizontalScrollbar().Get())
            OnHorizontalScroll(BarValue(*sender));
        else if (sender && sender == VerticalScrollbar().Get())
            OnVerticalScroll(BarValue(*sender));
    }

protected:
    bool BarsUsable() const { return this->Enabled() && this->Visible(); }

    // A hidden or disabled control's bars take no input.
    void OnVisibleChanged() override
    {
        T::OnVisibleChanged();
        UpdateBarsEnabled();
    }
    void OnEnabledChanged() override
    {
        T::OnEnabledChanged();
        UpdateBarsEnabled();
    }

private:
    void UpdateBarsEnabled()
    {
        // The braces hold two counted copies, which keep the bars alive while SetEnabled runs. A
        // missing bar is a null entry.
        for (const auto& bar : {HorizontalScrollbar(), VerticalScrollbar()})
            if (bar)
                bar->SetEnabled(BarsUsable());
    }
    static std::uint32_t BarValue(const Control& bar)
    {
        const _st_variant value = bar.Value();
        // A value that is not a number counts as 0, and a fraction is cut off: 12.9 gives 12. A
        // double holds each 32-bit value exactly, so large positions survive the trip.
        return value.IsNumber() ? static_cast<std::uint32_t>(value.ToDouble()) : 0u;
    }
    // The bar must not be null, which the setters check. The event comes last, so listeners find
    // the bar subscribed and its enabled state set; its sender is this control, not the bar.
    void Attach(const Spreadsheet::SharedPtr<Control>& bar, EventService::EventId id)
    {
        this->Subscribe(&bar->Sender());
        bar->SetEnabled(BarsUsable());
        Events::BaseData event(id, this);
        this->Sender().FireEvent(event);
    }
    // Runs before the setter replaces the pointer, so listeners can still get the old bar from the
    // control. The bar's enabled state is left as it is.
    void Detach(const Spreadsheet::SharedPtr<Control>& bar, EventService::EventId id)
    {
        this->Unsubscribe(&bar->Sender());
        Events::BaseData event(id, this);
        this->Sender().FireEvent(event);
    }
};

} // namespace Spreadsheet::Vba::Controls
