/*
 * Joins a model sort object to the script engine's object interface. CSort adds that interface to
 * a model class and forwards names to the free functions, which work on the plain settings and so
 * need not be templates. CFields holds a counted reference to the same settings, so a script may
 * keep the collection after letting go of the sort object.
 */
#pragma once
// The VBA Sort object of a worksheet (range, keys, options and Apply) and
// its SortFields collection.

#include "vba/VbObject.h"

#include "model/SortSettings.h"

namespace VBE {

namespace Sort {

// The members of a sort object, over its settings.
bool InvokeSortMember(Spreadsheet::Sort::Sort& sort, const std::u16string& name, const CArguments& arguments,
                      _st_variant& result);
// False when the name is no sort property, or when Rng is asked of settings that have no owning
// sheet.
bool GetSortProperty(Spreadsheet::Sort::Sort& sort, const std::u16string& name, _st_variant& result);
// Nothing is returned: a value of the wrong type raises a run-time error, and an unknown name is
// ignored.
void SetSortProperty(Spreadsheet::Sort::Sort& sort, const std::u16string& name, const _st_variant& value);

// SortFields: Add and Clear over the settings' fields.
class CFields : public Spreadsheet::Object, public CVbObject {
public:
    explicit CFields(Spreadsheet::Sort::Sort& sort) : m_sort(&sort) {}
    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;
    bool Invoke(const std::u16string& name, const CArguments& arguments, _st_variant& result) override;
    bool GetProperty(const std::u16string& name, _st_variant& result) override;
    // Assignments are accepted and have no effect.
    bool SetProperty(const std::u16string&, const _st_variant&) override { return true; }
    std::u16string DefaultMember() const override { return u"Item"; }
    const Spreadsheet::Sort::Sort& Settings() const { return *m_sort; }

private:
    // Counted, so the settings handed to the constructor must be an object whose life is governed
    // by its reference count, not one on the stack.
    Spreadsheet::SharedPtr<Spreadsheet::Sort::Sort> m_sort;
};

} // namespace Sort

// T must derive from the model's sort settings, since *this is passed on as such, and must have
// the virtual Cast members overridden here.
template <class T>
class CSort : public T, public CVbObject {
public:
    using T::T;
    const void* Cast(unsigned typeId) const override
    {
        // The static_cast matters: CVbObject is the second base and may lie at another address
        // than this, and a void pointer cannot be adjusted later.
        return typeId == Spreadsheet::Cast::TypeIdOf<CVbObject>() ? static_cast<const CVbObject*>(this)
                                                                   : T::Cast(typeId);
    }
    void* Cast(unsigned typeId) override
    {
        return typeId == Spreadsheet::Cast::TypeIdOf<CVbObject>() ? static_cast<CVbObject*>(this) : T::Cast(typeId);
    }
    bool Invoke(const std::u16string& name, const CArguments& arguments, _st_variant& result) override
    {
        return Sort::InvokeSortMember(*this, name, arguments, result);
    }
    bool GetProperty(const std::u16string& name, _st_variant& result) override
    {
        return Sort::GetSortProperty(*this, name, result) || CVbObject::GetProperty(name, result);
    }
    bool SetProperty(const std::u16string& name, const _st_variant& value) override
    {
        // The answer is true whatever became of the value, so the caller learns of a refusal only
        // through the raised error.
        Sort::SetSortProperty(*this, name, value);
        return true;
    }
};

} // namespace VBE
