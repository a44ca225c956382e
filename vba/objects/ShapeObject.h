#pragma once
// The VBA layer of the shapes on a sheet: CShape sits on every kind VBA can
// reach (what a sheet's Shapes collection and a property named like a shape
// hand out); combo boxes and text boxes get a richer layer over it. The
// layers hold no data: they read and write the shape model.

#include "vba/VbObject.h"

#include "model/Shape.h"

#include <string>

namespace VBE {

// Each answers whether it knew the name; errors reach VBA as run-time
// errors.
bool InvokeShapeMember(Spreadsheet::Shapes::Shape& shape, const std::u16string& name, const CArguments& arguments,
                       _st_variant& result);
bool GetShapeProperty(Spreadsheet::Shapes::Shape& shape, const std::u16string& name, _st_variant& result);
bool SetShapeProperty(Spreadsheet::Shapes::Shape& shape, const std::u16string& name, const _st_variant& value);
bool InvokeComboShapeMember(Spreadsheet::Shapes::Shape& shape, const std::u16string& name,
                            const CArguments& arguments);
bool GetComboShapeProperty(Spreadsheet::Shapes::Shape& shape, const std::u16string& name, _st_variant& result);
bool GetTextShapeProperty(Spreadsheet::Shapes::Shape& shape, const std::u16string& name, _st_variant& result);
bool SetTextShapeProperty(Spreadsheet::Shapes::Shape& shape, const std::u16string& name, const _st_variant& value);

template <class T>
class CShape : public T, public CVbObject {
public:
    using T::T;

    const void* Cast(unsigned typeId) const override
    {
        if (typeId == Spreadsheet::Cast::TypeIdOf<CVbObject>())
            return static_cast<const CVbObject*>(this);
        return T::Cast(typeId);
    }
    void* Cast(unsigned typeId) override
    {
        if (typeId == Spreadsheet::Cast::TypeIdOf<CVbObject>())
            return static_cast<CVbObject*>(this);
        return T::Cast(typeId);
    }

    bool Invoke(const std::u16string& name, const CArguments& arguments, _st_variant& result) override
    {
        return InvokeShapeMember(*this, name, arguments, result);
    }
    bool GetProperty(const std::u16string& name, _st_variant& result) override
    {
        return GetShapeProperty(*this, name, result) || CVbObject::GetProperty(name, result);
    }
    bool SetProperty(const std::u16string& name, const _st_variant& value) override
    {
        SetShapeProperty(*this, name, value);
        return true;
    }
};

namespace Shapes {

template <class T>
class CComboBox : public CShape<T> {
public:
    using CShape<T>::CShape;

    bool Invoke(const std::u16string& name, const CArguments& arguments, _st_variant& result) override
    {
        return InvokeComboShapeMember(*this, name, arguments) || CShape<T>::Invoke(name, arguments, result);
    }
    bool GetProperty(const std::u16string& name, _st_variant& result) override
    {
        return GetComboShapeProperty(*this, name, result) || CShape<T>::GetProperty(name, result);
    }
};

template <class T>
class CText : public CShape<T> {
public:
    using CShape<T>::CShape;

    bool GetProperty(const std::u16string& name, _st_variant& result) override
    {
        return GetTextShapeProperty(*this, name, result) || CShape<T>::GetProperty(name, result);
    }
    bool SetProperty(const std::u16string& name, const _st_variant& value) override
    {
        return SetTextShapeProperty(*this, name, value) || CShape<T>::SetProperty(name, value);
    }
};

} // namespace Shapes

} // namespace VBE
