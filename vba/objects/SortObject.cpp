/*
 * Carries out the script-visible members of a worksheet's sort settings: calls, property reads and
 * property writes arrive as names, are matched without regard to case, and act on the model's sort
 * object. InvokeSortMember hands argument-free names it does not know to GetSortProperty, so a
 * property can also be read by call. CFields is a thin view of the key list and shares the same
 * settings, so a key added through it is there when Apply runs. Wrong argument types are reported
 * through RaiseSortError instead of the return value, which mostly tells whether the name was
 * known.
 */
#include "vba/objects/SortObject.h"

#include "vba/objects/Range.h"
#include "vba/objects/RangeReaders.h"

#include "vba/Engine.h"
#include "vba/ValueReaders.h"

#include "foundation/CharCase.h"
#include "model/Datasheet.h"
#include "model/Exception.h"

#include <cmath>

namespace VBE::Sort {

namespace sort_object_detail {

// The errors of the sort members go out under the one number 95, so only the message tells them
// apart.
void RaiseSortError(const std::u16string& message) { CEngine::Instance().RaiseError(message, nullptr, 95); }

// The range object a value holds, or null.
const CRange* HeldRange(const _st_variant* value)
{
    // The value is not resolved first: the range object itself is wanted, and a cell's content
    // would be of no use here.
    if (!value || value->Type() != VariantType::Object)
        return nullptr;
    return Spreadsheet::Cast::To<CRange>(value->GetObject());
}

// Gives one place where the four byte-sized settings are found by name, for reading and writing
// alike. The pointer leads into the sort object and is good only as long as that object lives;
// null means the name is no such setting.
std::uint8_t* ByteSetting(Spreadsheet::Sort::Sort& sort, const std::u16string& name)
{
    if (Utils::EqualsNoCase(name, u"Header"))
        return &sort.Header;
    if (Utils::EqualsNoCase(name, u"MatchCase"))
        return &sort.MatchCase;
    if (Utils::EqualsNoCase(name, u"Orientation"))
        return &sort.Orientation;
    if (Utils::EqualsNoCase(name, u"SortMethod"))
        return &sort.SortMethod;
    return nullptr;
}

// Cuts the fraction and keeps 0 to 255; anything else, NaN included, becomes 0 because it fails
// the comparison. So 2.9 gives 2, while 256 and -1 give 0. The check must come before the cast,
// since converting an out-of-range double to a byte is undefined.
std::uint8_t ByteOf(double number)
{
    const double truncated = std::trunc(number);
    return truncated >= 0 && truncated <= 255 ? static_cast<std::uint8_t>(truncated) : 0;
}

} // namespace sort_object_detail

using namespace sort_object_detail;

bool InvokeSortMember(Spreadsheet::Sort::Sort& sort, const std::u16string& name, const CArguments& arguments,
                      _st_variant& result)
{
    if (Utils::EqualsNoCase(name, u"Apply")) {
        // A refused sort (one that would part an array formula) is a
        // run-time error with the model's text, which On Error sees.
        try {
            sort.Apply();
        } catch (const Spreadsheet::Exception& refusal) {
            RaiseSortError(refusal.Message());
        }
        return true;
    }
    if (Utils::EqualsNoCase(name, u"SetRange")) {
        if (arguments.Count() == 0)
            return true;
        const CRange* range = HeldRange(arguments.Value(0));
        if (!range) {
            RaiseSortError(u"Sort::SetRange: invalid type of argument");
            return true;
        }
        // Only the first area of a multi-area range is taken, and a range without areas leaves the
        // earlier one in place.
        if (!range->Areas().ranges.empty())
            sort.range = range->Areas().ranges.front();
        return true;
    }
    if (Utils::EqualsNoCase(name, u"SortFields")) {
        result.SetObject(new CFields(sort), false);
        return true;
    }
    // With arguments, an unknown name is refused here and not tried as a property.
    if (arguments.Count() == 0)
        return GetSortProperty(sort, name, result);
    return false;
}

bool GetSortProperty(Spreadsheet::Sort::Sort& sort, const std::u16string& name, _st_variant& result)
{
    if (const std::uint8_t* setting = ByteSetting(sort, name)) {
        result = static_cast<double>(*setting);
        return true;
    }
    if (Utils::EqualsNoCase(name, u"SortFields")) {
        // A new collection object is made on each read, but it works on these same settings, so
        // two of them show the same keys.
        result.SetObject(new CFields(sort), false);
        return true;
    }
    if (!Utils::EqualsNoCase(name, u"Rng"))
        return false;
    Spreadsheet::Datasheet* sheet = sort.Owner();
    // Without an owning sheet there is nothing to build a range on, so the name counts as not
    // found and the caller can go on to its own fallback.
    if (!sheet)
        return false;
    // Until a valid range has been set, the sheet's used range stands in for it; the settings
    // themselves are not changed by the read.
    const _st_ref reference =
        sort.range.IsValid() ? _st_ref(sheet->SheetIndex(), sort.range) : sheet->UsedRange();
    result.SetObject(new CRange(*sheet, reference), false);
    return true;
}

void SetSortProperty(Spreadsheet::Sort::Sort& sort, const std::u16string& name, const _st_variant& value)
{
    // Working storage for Resolve, whose answer may point into it, so it has to live as long as
    // the resolved pointer is used.
    _st_variant holder;
    if (Utils::EqualsNoCase(name, u"Rng")) {
        if (value.Type() != VariantType::Object)
            return RaiseSortError(u"Sort::Rng: invalid type of argument");
        // An object that is no range, or a range with no areas, is passed over without an error;
        // only a value that is no object raises one.
        if (const CRange* range = HeldRange(&value); range && !range->Areas().ranges.empty())
            sort.range = range->Areas().ranges.front();
        return;
    }
    std::uint8_t* setting = ByteSetting(sort, name);
    if (!setting)
        return;
    const _st_variant* resolved = Readers::Resolve(&value, holder);
    if (Utils::EqualsNoCase(name, u"MatchCase")) {
        // Only a real Boolean will do: the number 1 is refused, although 1 is what True is stored
        // as.
        if (!resolved || resolved->Type() != VariantType::Boolean)
            return RaiseSortError(u"Sort::MatchCase: invalid type");
        *setting = resolved->ToBool() ? 1 : 0;
        return;
    }
    if (!resolved || !resolved->IsNumber()) {
        // The message uses the member's regular spelling, however the script wrote it: "header" is
        // reported as "Header".
        const std::u16string shown = Utils::EqualsNoCase(name, u"Header")        ? u"Header"
                                     : Utils::EqualsNoCase(name, u"Orientation") ? u"Orientation"
                                                                                 : u"SortMethod";
        return RaiseSortError(u"Sort::" + shown + u": invalid type");
    }
    *setting = ByteOf(resolved->ToDouble());
}

const void* CFields::Cast(unsigned typeId) const
{
    return typeId == Spreadsheet::Cast::TypeIdOf<CVbObject>() ? static_cast<const CVbObject*>(this) : nullptr;
}

void* CFields::Cast(unsigned typeId)
{
    return typeId == Spreadsheet::Cast::TypeIdOf<CVbObject>() ? static_cast<CVbObject*>(this) : nullptr;
}

bool CFields::GetProperty(const std::u16string& name, _st_variant& result)
{
    if (Utils::EqualsNoCase(name, u"Count")) {
        result = static_cast<double>(m_sort->GetFields().Count());
        return true;
    }
    return CVbObject::GetProperty(name, result);
}

bool CFields::Invoke(const std::u16string& name, const CArguments& arguments, _st_variant& result)
{
    if (Utils::EqualsNoCase(name, u"Clear")) {
        auto& fields = m_sort->GetFields();
        // Going from the last field to the first keeps the remaining indexes valid: three fields
        // go as 2, 1, 0. Testing i > 0 and removing i - 1 also keeps the unsigned counter from
        // wrapping on an empty list.
        for (unsigned i = fields.Count(); i > 0; --i)
            fields.RemoveAt(i - 1);
        return true;
    }
    if (!Utils::EqualsNoCase(name, u"Add"))
        return arguments.Count() == 0 && GetProperty(name, result);
    static const std::vector<std::u16string> parameters{u"Key", u"SortOn", u"Order", u"CustomOrder", u"DataOption"};
    std::vector<_st_variant*> slots;
    // Each slot lines up with a name in the parameter list, whether the argument came by position
    // or by name; an omitted one is null, and the field then keeps its default.
    arguments.MapByName(parameters, slots);
    auto field = Spreadsheet::MakeShared<Spreadsheet::Sort::Field>();
    if (slots[1])
        field->sortOn = ByteOf(ResolveValue(slots[1], true).ToDouble());
    if (slots[2])
        field->order = ByteOf(ResolveValue(slots[2], true).ToDouble());
    const CRange* key = slots[0] ? HeldRange(slots[0]) : nullptr;
    if (key)
        field->key = key->FirstArea();
    // The field joins the keys even when its key is refused, as the sort
    // dialog's empty rows do; Apply skips it.
    m_sort->GetFields().Insert(field);
    result = true;
    // Only a key that was given and is no range is an error. Leaving Key out adds a field without
    // one and raises nothing.
    if (slots[0] && !key)
        RaiseSortError(u"SortFields::Add: invalid key range");
    return true;
}

} // namespace VBE::Sort
