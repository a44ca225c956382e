#pragma once
// A control bound to a cell shows the cell's new value while the change of
// that cell is still under way (a write, a paste, a sort, a row's deletion,
// a calculation), which holds the cell, its row and its sheet. Code that
// the control's value change would run (its macro, its event procedure)
// waits meanwhile for the application's safe point.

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
