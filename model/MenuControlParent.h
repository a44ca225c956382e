#pragma once
// Controls that hold further controls (popups and bars), and the collection
// they hold them in. Every event of a child is passed on through the
// collection and then through the parent, so a bar's listener hears all.

#include "foundation/EventReceiver.h"
#include "foundation/ObjectCollection.h"
#include "foundation/SharedPtr.h"
#include "model/MenuControl.h"

namespace Spreadsheet::Menu {

class ControlFactory;
class Controls;

class ControlParent : public Control, public EventService::CReceiver {
public:
    static unsigned TypeId() noexcept { return Cast::TypeIdOf<ControlParent>(); }
    const void* Cast(unsigned typeId) const override { return typeId == TypeId() ? this : Control::Cast(typeId); }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : Control::Cast(typeId); }

    void Accept(Visitors::Menu::Control& visitor) override;
    void Accept(Visitors::Menu::Control& visitor) const override;

    Controls& GetControls() const noexcept { return *m_controls; }

    // The first control, depth first when recursive, whose kind, Id and tag
    // match; None kind or Id and an empty tag match anything.
    Control* FindControl(std::int32_t type, std::int32_t id, std::u16string_view tag, bool visible,
                         bool recursive) const;

    void OnEventFired(const EventService::CEvent& event) override;

protected:
    // The collection comes from the factory when one is given.
    ControlParent(std::int32_t kind, ControlFactory* factory);
    ~ControlParent() override;

    // Lets every child accept the visitor when it is recursive.
    void VisitChildren(Visitors::Menu::Control& visitor);
    void VisitChildren(Visitors::Menu::Control& visitor) const;

private:
    SharedPtr<Controls> m_controls;
};

class Popup : public ControlParent {
public:
    explicit Popup(ControlFactory* factory = nullptr) : ControlParent(KindPopup, factory) {}

    static unsigned TypeId() noexcept { return Cast::TypeIdOf<Popup>(); }
    const void* Cast(unsigned typeId) const override { return typeId == TypeId() ? this : ControlParent::Cast(typeId); }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : ControlParent::Cast(typeId); }

    void Accept(Visitors::Menu::Control& visitor) override;
    void Accept(Visitors::Menu::Control& visitor) const override;

    // Fires Popup_Update before the popup is shown.
    virtual void Update();
};

class Bar : public ControlParent {
public:
    explicit Bar(ControlFactory* factory = nullptr) : ControlParent(KindNone, factory) {}

    static unsigned TypeId() noexcept { return Cast::TypeIdOf<Bar>(); }
    const void* Cast(unsigned typeId) const override { return typeId == TypeId() ? this : ControlParent::Cast(typeId); }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : ControlParent::Cast(typeId); }
};

class Controls : public Spreadsheet::Object,
                 public ObjectCollection<Control, SharedPtr<Control>>,
                 public EventService::CReceiver,
                 public EventService::CSender {
public:
    explicit Controls(ControlParent* owner) : m_owner(owner) {}

    static unsigned TypeId() noexcept { return Cast::TypeIdOf<Controls>(); }
    const void* Cast(unsigned typeId) const override { return typeId == TypeId() ? this : nullptr; }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : nullptr; }

    ControlParent* Owner() const noexcept { return m_owner; }
    // Appends.
    void Add(SharedPtr<Control> control) { Insert(std::move(control)); }
    // Nothing when the control is not in the collection.
    void Remove(const Control* control) { RemoveAt(IndexOf(control)); }

    void OnEventFired(const EventService::CEvent& event) override { FireEvent(event); }

protected:
    void OnInserted(const SharedPtr<Control>& control, unsigned index) override;
    void OnRemoved(const SharedPtr<Control>& control, unsigned index) override;

private:
    ControlParent* m_owner; // not counted: the owner holds the collection
};

} // namespace Spreadsheet::Menu
