#pragma once
// A sheet that carries one chart; its chart is the chart area in its shape
// list.

#include "model/Sheet.h"

namespace Spreadsheet {

namespace Charts {
class Area;
}

class Chartsheet : public Sheet {
public:
    static constexpr uint32_t ChartsheetKind = 1001;

    using Sheet::Sheet;

    const void* Cast(unsigned typeId) const override
    {
        return typeId == Cast::TypeIdOf<Chartsheet>() ? this : nullptr;
    }
    void* Cast(unsigned typeId) override { return typeId == Cast::TypeIdOf<Chartsheet>() ? this : nullptr; }
    void Accept(Visitors::Sheet& visitor) override
    {
        Sheet::Accept(visitor);
        visitor.Visit(*this);
    }
    void Accept(Visitors::Sheet& visitor) const override
    {
        Sheet::Accept(visitor);
        visitor.Visit(*this);
    }
    uint32_t SheetKind() const override { return ChartsheetKind; }

    // The chart area in the sheet's shape list; null while it has none.
    Charts::Area* Chart() const;
};

} // namespace Spreadsheet
