/*
 * Models the leaves of a command bar and the state that all controls share. The kind is fixed at
 * construction: a derived class passes its own down to Control. Questions about the run-time type
 * go through Cast, where each class answers for its own type id and hands other ids to its base,
 * until Control answers null. Changes and commands leave a control as events through the sender it
 * inherits, so the collection holding it can pass them on.
 */
#pragma once
// Command-bar controls: commands (plain, push-button and image-button kinds)
// and separators. A command's tag names the program command it stands for;
// its OnAction names a macro.

#include "foundation/EventSender.h"
#include "foundation/Object.h"
#include "model/MenuVisitor.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Spreadsheet::Menu {

class ControlParent;

// The factory's CreateMenuControl switches on these numbers. KindNone equals Control::None, so
// giving it to FindControl matches controls of any kind, not bars.
enum Kind : std::int32_t {
    KindNone = -1, // a bar
    KindCommand = 1,
    KindImageButton = 2,
    KindPopup = 3,
    KindPushButton = 4,
    KindSeparator = 5,
};

class Control : public Spreadsheet::Object, public EventService::CSender {
public:
    // Stands for any kind or any Id in FindControl, and for an unset value in fields such as data.
    static constexpr std::int32_t None = -1;

    explicit Control(std::int32_t kind) : m_kind(kind) {}
    // A copy would carry the parent pointer without being in that parent's collection.
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    static unsigned TypeId() noexcept { return Cast::TypeIdOf<Control>(); }
    // Ends the chain of Cast calls: an id that no class on the way has claimed gives null. The
    // result is a void pointer, so each class must return its own this for the address to fit the
    // type asked for.
    const void* Cast(unsigned typeId) const override { return typeId == TypeId() ? this : nullptr; }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : nullptr; }

    virtual void Accept(Visitors::Menu::Control& visitor);
    virtual void Accept(Visitors::Menu::Control& visitor) const;

    std::int32_t GetKind() const noexcept { return m_kind; }
    std::int32_t Id() const noexcept { return m_id; }
    // Ids are not checked for being unique; FindControl returns the first match.
    void SetId(std::int32_t id) noexcept { m_id = id; }
    ControlParent* Parent() const noexcept { return m_parent; }
    // Set by the controls collection the control joins or leaves.
    void SetParent(ControlParent* parent) noexcept { m_parent = parent; }

    const std::u16string& Name() const noexcept { return m_name; }
    // Stores without an event, unlike SetCaption and SetVisible. The same holds for SetId, SetTag
    // and SetEnabled, so listeners do not learn of these changes from the control.
    void SetName(std::u16string_view name) { m_name = name; }
    const std::u16string& Caption() const noexcept { return m_caption; }
    // Fires MenuControl_Changed when the text differs (compared exactly).
    void SetCaption(std::u16string_view caption);
    const std::u16string& Tag() const noexcept { return m_tag; }
    void SetTag(std::u16string_view tag) { m_tag = tag; }
    bool Enabled() const noexcept { return m_enabled; }
    void SetEnabled(bool on) noexcept { m_enabled = on; }
    bool Visible() const noexcept { return m_visible; }
    // Fires MenuControl_Changed when the value differs.
    void SetVisible(bool on);

    // Fields kept for the layers that draw and script bars.
    std::int32_t data = None;
    std::uint8_t flag = 0;
    std::int32_t extra = 0;

private:
    void FireChanged();

    std::int32_t m_kind;
    // A new control has Id 1, not None, so a search for Id 1 matches every control whose Id was
    // left alone.
    std::int32_t m_id = 1;
    // Cleared by Controls::OnRemoved and by the parent's destructor, since this pointer does not
    // keep the parent alive.
    ControlParent* m_parent = nullptr; // not counted
    std::u16string m_name;
    std::u16string m_caption;
    std::u16string m_tag;
    bool m_enabled = true;
    bool m_visible = true;
};

class Command : public Control {
public:
    // The kind is a parameter so that PushButton, and through it ImageButton, can pass its own.
    explicit Command(std::int32_t kind = KindCommand) : Control(kind) {}

    static unsigned TypeId() noexcept { return Cast::TypeIdOf<Command>(); }
    // An ImageButton asked for the id of Command passes through its own Cast and that of
    // PushButton before it is answered here.
    const void* Cast(unsigned typeId) const override { return typeId == TypeId() ? this : Control::Cast(typeId); }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : Control::Cast(typeId); }

    void Accept(Visitors::Menu::Control& visitor) override;
    void Accept(Visitors::Menu::Control& visitor) const override;

    // Fires MenuControl_Update: the state of the command is asked for.
    virtual void Update();
    // Fires MenuControl_Execute; the scripting layer also runs OnAction.
    virtual void Execute();

    const std::u16string& OnAction() const noexcept { return m_onAction; }
    void SetOnAction(std::u16string_view macro) { m_onAction = macro; }

    std::u16string text2;
    std::int32_t value = 0;

private:
    std::u16string m_onAction;
};

class PushButton : public Command {
public:
    explicit PushButton(std::int32_t kind = KindPushButton) : Command(kind) {}

    static unsigned TypeId() noexcept { return Cast::TypeIdOf<PushButton>(); }
    const void* Cast(unsigned typeId) const override { return typeId == TypeId() ? this : Command::Cast(typeId); }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : Command::Cast(typeId); }

    void Accept(Visitors::Menu::Control& visitor) override;
    void Accept(Visitors::Menu::Control& visitor) const override;

    std::int32_t data1 = 0;
    std::int32_t data2 = 0;
    std::int32_t data3 = 0;
};

class ImageButton : public PushButton {
public:
    // The two image fields start as none.
    ImageButton() : PushButton(KindImageButton)
    {
        // Set in the body because the fields belong to PushButton and cannot stand in this class's
        // initialiser list. data3 keeps its 0.
        data1 = None;
        data2 = None;
    }

    static unsigned TypeId() noexcept { return Cast::TypeIdOf<ImageButton>(); }
    const void* Cast(unsigned typeId) const override { return typeId == TypeId() ? this : PushButton::Cast(typeId); }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : PushButton::Cast(typeId); }

    void Accept(Visitors::Menu::Control& visitor) override;
    void Accept(Visitors::Menu::Control& visitor) const override;
};

class Separator : public Control {
public:
    Separator() : Control(KindSeparator) {}

    static unsigned TypeId() noexcept { return Cast::TypeIdOf<Separator>(); }
    const void* Cast(unsigned typeId) const override { return typeId == TypeId() ? this : Control::Cast(typeId); }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : Control::Cast(typeId); }

    void Accept(Visitors::Menu::Control& visitor) override;
    void Accept(Visitors::Menu::Control& visitor) const override;
};

} // namespace Spreadsheet::Menu
