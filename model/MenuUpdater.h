#pragma once
// A mix-in of the application, books and windows: asked to update the state
// of commands before menus show them.

namespace Spreadsheet::Menu {

class Control;

class Updater {
public:
    virtual ~Updater() = default;
    virtual void UpdateAll() {}
    virtual void UpdateControl(Control& /*control*/) {}
};

} // namespace Spreadsheet::Menu
