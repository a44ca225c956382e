#pragma once
// The store behind the many property setters that only react to a real change.

namespace Spreadsheet::Vba {

// Stores value in field; false when the field already held it.
template <typename T>
bool AssignIfChanged(T& field, const T& value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace Spreadsheet::Vba
