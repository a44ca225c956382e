/*
 * Finds a chart sheet's chart by walking its shapes in order; the first chart area wins.
 */
#include "model/Chartsheet.h"

#include "model/ChartArea.h"
#include "model/ShapeList.h"

namespace Spreadsheet {

Charts::Area* Chartsheet::Chart() const
{
    for (const SharedPtr<Shapes::Shape>& shape : GetShapes())
        if (auto* area = Cast::To<Charts::Area>(shape.Get()))
            return area;
    return nullptr;
}

} // namespace Spreadsheet
