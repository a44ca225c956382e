#pragma once
// A control bound to a cell shows the cell's new value while the change of
// that cell is still under way (a write, a paste, a sort, a row's deletion,
// a calculation), which holds the cell, its row and its sheet. A sheet
// control's macro, which its value change would run, waits meanwhile for
// the application's safe point. A form's Change procedure still runs at
// once: code on a modal form must see its own controls' Change while the
// form is up, and its code deleting or rewriting the cells written there
// leaves the write sound.

namespace WbLib {

// How many bound controls are showing their cell's value now.
inline unsigned& CellValuesShowing()
{
    static unsigned showing = 0;
    return showing;
}

// Counts one control showing its cell's value for its lifetime.
class CCellValueShowing {
public:
    CCellValueShowing() { ++CellValuesShowing(); }
    ~CCellValueShowing() { --CellValuesShowing(); }
    CCellValueShowing(const CCellValueShowing&) = delete;
    CCellValueShowing& operator=(const CCellValueShowing&) = delete;
};

} // namespace WbLib
