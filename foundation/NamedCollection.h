#pragma once
// An ordered collection whose items are found by name. The derived class says
// how an item's name compares, since name rules differ between owners.

#include "foundation/Collection.h"

#include <string_view>

namespace Spreadsheet {

template <class P>
class NamedCollection : public Collection<P> {
public:
    // The index of the first item with that name, or Invalid.
    unsigned IndexOf(std::u16string_view name) const
    {
        unsigned index = 0;
        for (const P& item : *this) {
            if (HasName(item, name))
                return index;
            ++index;
        }
        return Utils::Invalid<unsigned>;
    }

protected:
    virtual bool HasName(const P& item, std::u16string_view name) const = 0;
};

} // namespace Spreadsheet
