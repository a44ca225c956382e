#pragma once
// The generic visitor that performs a typed downcast by double dispatch:
//
//     Utils::CCastVisitor<Spreadsheet::Chartsheet, Spreadsheet::Visitors::Sheet> cast;
//     sheet.Accept(cast);
//     if (Spreadsheet::Chartsheet* chart = cast.Result()) ...
//
// T is const to catch only const visits, mutable to catch only mutable ones.

namespace Utils {

template <class T, class Family>
class CCastVisitor : public Family {
public:
    using Family::Visit;
    void Visit(T& object) override { m_result = &object; }

    // The visited object as a T, or null when it is of another kind.
    T* Result() const noexcept { return m_result; }

private:
    T* m_result = nullptr;
};

} // namespace Utils
