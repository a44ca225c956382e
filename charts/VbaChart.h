#pragma once
// The VBA face of a chart: its Axes collection and TypeName. Members a
// chart shares with every shape belong to the shape objects of the VBA
// object model.

#include "vba/VbObject.h"

#include "foundation/CharCase.h"
#include "foundation/Object.h"
#include "foundation/SharedPtr.h"

#include <string>

namespace Spreadsheet::Charts {
class Area;
class Axis;
} // namespace Spreadsheet::Charts

namespace VBE {
namespace Charts {

// One axis of a chart (or none): a few scale properties are accepted and
// change nothing.
class CAxis : public Spreadsheet::Object, public CVbObject {
public:
    explicit CAxis(Spreadsheet::Charts::Axis* axis);
    ~CAxis() override;
    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;
    bool Invoke(const std::u16string& name, const CArguments& arguments, _st_variant& result) override;
    bool GetProperty(const std::u16string& name, _st_variant& result) override;
    bool SetProperty(const std::u16string& name, const _st_variant& value) override;
    Spreadsheet::Charts::Axis* Axis() const { return m_axis.Get(); }

private:
    // Held: a macro may keep the object after the chart is gone.
    Spreadsheet::SharedPtr<Spreadsheet::Charts::Axis> m_axis;
};

// Item 1 the category axis, 2 the value axis.
class CAxes : public Spreadsheet::Object, public CVbObject {
public:
    explicit CAxes(Spreadsheet::Charts::Area* chart);
    ~CAxes() override;
    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;
    bool Invoke(const std::u16string& name, const CArguments& arguments, _st_variant& result) override;
    bool GetProperty(const std::u16string& name, _st_variant& result) override;
    bool SetProperty(const std::u16string&, const _st_variant&) override { return false; }
    std::u16string DefaultMember() const override { return u"Item"; }
    // Writes the chosen axis into the result.
    void Item(const CArguments& arguments, _st_variant& result) const;

private:
    Spreadsheet::SharedPtr<Spreadsheet::Charts::Area> m_chart;
};

// A new object handed to VBA in the value.
void SetNewObject(_st_variant& value, Spreadsheet::Object* object);

} // namespace Charts

template <class T>
class CChart : public T, public CVbObject {
public:
    using T::T;

    const void* Cast(unsigned typeId) const override
    {
        return typeId == Spreadsheet::Cast::TypeIdOf<CVbObject>() ? static_cast<const CVbObject*>(this)
                                                                   : T::Cast(typeId);
    }
    void* Cast(unsigned typeId) override
    {
        return typeId == Spreadsheet::Cast::TypeIdOf<CVbObject>() ? static_cast<CVbObject*>(this) : T::Cast(typeId);
    }

    bool Invoke(const std::u16string& name, const CArguments& arguments, _st_variant& result) override
    {
        if (!Utils::EqualsNoCase(name, u"Axes"))
            return false;
        Charts::CAxes axes(this);
        if (arguments.Count() == 0)
            Charts::SetNewObject(result, new Charts::CAxes(this));
        else
            axes.Item(arguments, result);
        return true;
    }
    bool GetProperty(const std::u16string& name, _st_variant& result) override
    {
        if (Utils::EqualsNoCase(name, u"Axes")) {
            Charts::SetNewObject(result, new Charts::CAxes(this));
            return true;
        }
        if (Utils::EqualsNoCase(name, u"TypeName")) {
            result = std::u16string(u"Chart");
            return true;
        }
        return false;
    }
    bool SetProperty(const std::u16string&, const _st_variant&) override { return false; }
};

} // namespace VBE
