/*
 * Flattens a formatted value to plain text: "$", a skip run and "5" give "$5".
 */
#include "model/FormattedValue.h"

namespace Spreadsheet {

std::u16string FormattedValue::Text() const
{
    std::u16string out;
    for (const auto* runs : {&leading, &trailing})
        for (const Run& run : *runs)
            if (!run.skip)
                out += run.text;
    return out;
}

} // namespace Spreadsheet
