#pragma once
// VBA's WorksheetFunction object: its members are the worksheet functions of
// the book whose code is running, called by name with Range objects passed
// as the references they stand for.

#include "foundation/Variant.h"

#include <cstdint>
#include <string>
#include <vector>

namespace WbLib {

class CWorksheetFunction {
public:
    // Runs the function named by the member; false when no VBA code runs,
    // its book has no workbook logic or the registry does not know the name.
    // A reference result comes back as a Range object.
    bool CallMember(const std::u16string& name, const std::vector<_st_variant>& arguments, _st_variant& result);

    // How many times a name was looked up in a registry: a name asked for
    // twice in a row is looked up once.
    static std::uint32_t LookupCount();
};

} // namespace WbLib
