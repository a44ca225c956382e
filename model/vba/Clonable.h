#pragma once
// Adds Clone to a layered control class that lacks it: the copy is a new
// Clonable<T> copied from this one.

namespace Spreadsheet::Vba {

template <class T>
class Clonable : public T {
public:
    using T::T;
    Clonable(const Clonable&) = default;

    T* Clone() const override { return new Clonable(*this); }
};

} // namespace Spreadsheet::Vba
