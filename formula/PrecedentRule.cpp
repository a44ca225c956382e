/*
 * Decides by function and argument position whether a reference counts as a dependency, trimming a
 * lookup's table to its first column or row directly in the caller's reference.
 */
#include "formula/PrecedentRule.h"

namespace CalculationEngine {

namespace {
constexpr uint16_t IdCell = 100;
constexpr uint16_t IdColumns = 103;
constexpr uint16_t IdIndex = 104;
constexpr uint16_t IdHLookup = 106;
constexpr uint16_t IdOffset = 109;
constexpr uint16_t IdRows = 112;
constexpr uint16_t IdSumIfs = 239;
constexpr uint16_t IdVLookup = 114;
} // namespace

bool AdmitPrecedent(uint16_t functionId, uint16_t position, _st_ref& reference)
{
    if (functionId == IdCell)
        return position != 1;
    if (((functionId == IdIndex || functionId == IdOffset) && position == 0) || functionId == IdRows ||
        functionId == IdColumns)
        return false;
    // Only the argument at position 1 can be narrowed, and a reference that is no area has nothing
    // to trim.
    if (position != 1 || !reference.IsArea())
        return true;
    if (functionId == IdVLookup) {
        // A table $A1:C9 becomes $A1:$A9: the end column takes the start's absolute flag along
        // with its index, so both ends stay the same kind.
        reference.range.last.column = reference.range.first.column;
        reference.SetLastColumnAbsolute(reference.IsFirstColumnAbsolute());
    } else if (functionId == IdHLookup) {
        reference.range.last.row = reference.range.first.row;
        reference.SetLastRowAbsolute(reference.IsFirstRowAbsolute());
    }
    return true;
}

bool ReadsBeyondAdmitted(uint16_t functionId)
{
    // SUMIFS reads its sum range (position 0) through the cells its
    // criteria select; ROWS and COLUMNS read no cell at all.
    return functionId == IdIndex || functionId == IdOffset || functionId == IdVLookup || functionId == IdHLookup ||
           functionId == IdSumIfs;
}

} // namespace CalculationEngine
