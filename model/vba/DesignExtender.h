#pragma once
// The design-time extender record of a form's container: the designer's grid
// and click modes, kept so a stored form keeps them through a save.

#include "foundation/Object.h"

#include <cstdint>

namespace Spreadsheet::Vba {

class DesignExtender : public Spreadsheet::Object {
public:
    DesignExtender() = default;
    DesignExtender(const DesignExtender& other) = default;
    DesignExtender& operator=(const DesignExtender& other) = default;

    // The properties present in the stored record; 0 for one made here.
    std::uint32_t propertyMask = 0;
    std::uint32_t bitFlags = 0x00015F55;
    std::uint32_t gridX = 0;
    std::uint32_t gridY = 0;
    std::uint8_t clickControlMode = 0;
    std::uint8_t doubleClickControlMode = 0;
};

} // namespace Spreadsheet::Vba
