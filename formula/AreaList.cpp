/*
 * Packs several areas into one value and unpacks them again. MakeAreaList builds a one-row array
 * of area references, IsAreaList recognises that form, and AreasOf turns a value into areas,
 * following names and resolving tables on the way. AreasOf relies on IsAreaList before it reads
 * the element references without a null check.
 */
#include "formula/AreaList.h"

#include "foundation/VariantArray.h"

namespace FunctionFactory {

namespace area_list_detail {

// Names defined through names are followed this far.
constexpr int kMaxNameHops = 16;

} // namespace area_list_detail

bool IsAreaList(const _st_variant& value)
{
    // The bounds first: a short array (a column's) is never a list of areas
    // and is not stored in full to find that out.
    const _st_variant::Array* array = value.GetShortArray();
    if (array == nullptr || array->Rows() != 1 || array->hasTail || array->elements.empty())
        return false;
    for (const _st_variant& element : array->elements) {
        const _st_ref* ref = element.GetRef();
        if (ref == nullptr || !ref->IsArea())
            return false;
    }
    return true;
}

_st_variant MakeAreaList(const std::vector<_st_ref>& areas)
{
    // A single area must not become a one-element list: IsAreaList would accept it, and code that
    // refuses lists would then refuse a plain area.
    if (areas.size() == 1)
        return _st_variant(areas.front());
    _st_variant list;
    _st_variant::Array& array = list.SetArray(1, static_cast<uint32_t>(areas.size()));
    for (size_t k = 0; k < areas.size(); ++k)
        array.At(0, static_cast<int32_t>(k)) = _st_variant(areas[k]);
    return list;
}

// Appends to areas without clearing it, so after false it may hold the members that came before an
// invalid one.
bool AreasOf(CCallContext& c, const _st_variant& value, std::vector<_st_ref>& areas)
{
    _st_variant current = value;
    for (int hop = 0; hop < area_list_detail::kMaxNameHops; ++hop) {
        if (IsAreaList(current)) {
            for (const _st_variant& element : current.GetArray()->elements) {
                _st_ref area = *element.GetRef();
                if (!area.IsValid())
                    return false;
                area.flags |= _st_ref::AllAbsolute;
                areas.push_back(area);
            }
            return true;
        }
        const _st_ref* ref = current.GetRef();
        if (ref == nullptr || !ref->IsValid())
            return false;
        if (ref->IsArea()) {
            _st_ref area = *ref;
            area.flags |= _st_ref::AllAbsolute;
            areas.push_back(area);
            return true;
        }
        if (ref->IsTable()) {
            const _st_ref area = c.book != nullptr ? c.book->ResolveReference(*ref, c.home) : _st_ref();
            if (!area.IsArea() || !area.IsValid())
                return false;
            areas.push_back(area);
            return true;
        }
        if (!ref->IsName())
            return false;
        // The next pass examines what the name stands for; the hop limit ends names defined in a
        // circle.
        current = c.ReferenceValue(*ref);
    }
    return false;
}

} // namespace FunctionFactory
