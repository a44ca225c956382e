/*
 * Gives code that acts on controls one method per type, called from the controls' Accept. An
 * object is offered at each of its class levels that has a Visit, and the bodies here are empty,
 * so a visitor overrides just the levels it needs. Const and non-const controls use separate
 * overloads; handling one does not handle the other.
 */
#pragma once
// The visitor of command-bar controls. With the recursive flag set, a control
// parent lets its children accept the visitor after itself.

namespace Spreadsheet::Menu {
class Separator;
class PushButton;
class Popup;
class ImageButton;
class ControlParent;
class Control;
class Command;
} // namespace Spreadsheet::Menu

namespace Spreadsheet::Visitors::Menu {

class Control {
public:
    explicit Control(bool recursive = false) : m_recursive(recursive) {}
    virtual ~Control() = default;

    // The full path is needed: inside this namespace, Menu means Visitors::Menu and Control means
    // this class.
    virtual void Visit(Spreadsheet::Menu::Separator&) {}
    virtual void Visit(Spreadsheet::Menu::PushButton&) {}
    virtual void Visit(Spreadsheet::Menu::Popup&) {}
    virtual void Visit(Spreadsheet::Menu::ImageButton&) {}
    virtual void Visit(Spreadsheet::Menu::ControlParent&) {}
    virtual void Visit(Spreadsheet::Menu::Control&) {}
    virtual void Visit(Spreadsheet::Menu::Command&) {}
    virtual void Visit(const Spreadsheet::Menu::Separator&) {}
    virtual void Visit(const Spreadsheet::Menu::PushButton&) {}
    virtual void Visit(const Spreadsheet::Menu::Popup&) {}
    virtual void Visit(const Spreadsheet::Menu::ImageButton&) {}
    virtual void Visit(const Spreadsheet::Menu::ControlParent&) {}
    virtual void Visit(const Spreadsheet::Menu::Control&) {}
    virtual void Visit(const Spreadsheet::Menu::Command&) {}

    bool Recursive() const noexcept { return m_recursive; }

private:
    bool m_recursive;
};

} // namespace Spreadsheet::Visitors::Menu
