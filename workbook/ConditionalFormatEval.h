#pragma once
// Evaluating conditional-format items: which overlay each cell of an item's
// ranges shows (a partial format, a colour-scale fill, an icon) and which
// cells carry a data bar in their side record.

#include "foundation/CellReference.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace Spreadsheet {
class Cell;
class Datasheet;
namespace ConditionalFormatting {
class Item;
namespace Rules {
class Rule;
class RuleVO;
} // namespace Rules
} // namespace ConditionalFormatting
} // namespace Spreadsheet

namespace WbLib::ConditionalFormatting {

// The highest and lowest numeric value in an item's ranges.
struct CStatistics {
    bool any = false;
    double lowest = 0;
    double highest = 0;
};

// Where a value stands among a rule's value points: the index of the point
// it reaches (None for none) and the fraction within that segment.
struct CPosition {
    static constexpr unsigned None = std::numeric_limits<unsigned>::max();
    unsigned index = None;
    double fraction = 1;
};

namespace Impl {
// True for the kinds that need the item's statistics: colour scales, data
// bars and icon sets.
bool DataRangeRequired(const Spreadsheet::ConditionalFormatting::Rules::Rule& rule);
} // namespace Impl

// The image identifier of an icon-set type's icon at the slot (0..4), one
// for each of the type's three, four or five classes; -1 ("none") past its
// last class.
std::int32_t IconImage(unsigned type, unsigned slot);

// The value each percentile point of the rule stands for among the numbers
// of the ranges (both ends counted in), by point; empty when the rule has
// no percentile point.
std::vector<double> PercentileValues(const Spreadsheet::ConditionalFormatting::Rules::RuleVO& rule,
                                     const std::vector<_st_range>& ranges, const Spreadsheet::Datasheet& sheet);

// Icon sets: the walk over the thresholds, which selects the last threshold
// the value reaches. A percentile threshold is the value PercentileValues
// gives it; a formula threshold is the number its formula gave.
CPosition ThresholdPosition(const Spreadsheet::ConditionalFormatting::Rules::RuleVO& rule, double value,
                            const CStatistics& statistics, const std::vector<double>& percentiles = {});
// Colour scales: each point becomes a place between lowest and highest, and
// the fraction is taken within the segment the value falls in.
CPosition ScalePosition(const Spreadsheet::ConditionalFormatting::Rules::RuleVO& rule, double value,
                        const CStatistics& statistics, const std::vector<double>& percentiles = {});

// Scans the existing cells of the ranges (hidden rows and columns included)
// for numbers and dates.
CStatistics Collect(const Spreadsheet::ConditionalFormatting::Item& item);

// Where the extremes of the item's numbers stood at its last scan, so that
// a refresh after an edit of a few cells can keep them: an extreme stays
// while a cell outside the edit still holds it, and is rescanned only when
// its holder was edited and no edited cell reaches it.
struct CKnownExtremes {
    bool valid = false;
    bool any = false; // the scan found numbers (else the extremes are older)
    _st_point lowestAt;
    _st_point highestAt;
    // The sheet and ranges scanned: once they change, cells came or went.
    const Spreadsheet::Datasheet* sheet = nullptr;
    std::vector<_st_range> ranges;
};

// What an item's rules share over its cells since its last refresh (the
// statistics of its whole-range rules, the plan of the others), made at the
// first of its cells read after the refresh.
struct CItemLooks;
// The plan of an item's rules an empty position is read by, kept from one
// position to the next while the item's rules (a rule formula moved with
// the item's rows is a change of its rules), its refresh and its place
// stay as they were.
struct CEmptyPlan;

// The first part of a refresh: the extremes of the numbers in the item's
// ranges (kept from the last refresh when there are none), the data bars'
// scales and the value objects' values, when a rule needs them.
// known: what the last scan found, brought up to date; changed: the areas
// whose cells changed since then (none known: a scan of every cell).
void RefreshExtremes(Spreadsheet::ConditionalFormatting::Item& item, CStatistics& extremes,
                     CKnownExtremes* known = nullptr, const std::vector<_st_ref>* changed = nullptr);
// The rest of the refresh at one existing cell of the item's ranges, as the
// walk over the ranges would leave it: so that a refresh costs the cells
// that are read after it (drawn, printed, asked for), not the item's area.
// looks is made again when its stamp is not the refresh's.
void ApplyRefreshed(Spreadsheet::ConditionalFormatting::Item& item, std::shared_ptr<CItemLooks>& looks,
                    std::uint64_t stamp, const CStatistics& extremes, Spreadsheet::Cell& cell);
// Evaluates the whole item over its ranges, in this order: the extremes of
// the numbers in its ranges (kept from the last refresh when there are
// none), the data bars' scales and the value objects' values, when a rule
// needs them; then, when it has ranges, the above-average, duplicate and
// top-10 rules over all the cells, and every other rule cell by cell.
void Refresh(Spreadsheet::ConditionalFormatting::Item& item, CStatistics& extremes);
// The item's own refresh for an item of the workbook layer, which keeps its
// extremes; a refresh from no extremes for any other.
// changed: the areas whose cells changed since the item's last refresh,
// when they are known.
void ApplyAll(Spreadsheet::ConditionalFormatting::Item& item, const std::vector<_st_ref>* changed = nullptr);
// Evaluates the item's cell-by-cell rules at one existing cell.
void Apply(Spreadsheet::ConditionalFormatting::Item& item, const CStatistics& statistics, Spreadsheet::Cell& cell);
// The partial format (0xFFFF for none) the sheet's cell-by-cell rules give
// a position that holds no cell, as Apply would mark a cell there. A refresh
// visits only the cells that exist; what draws an empty position asks this,
// so that a format over a whole sheet costs what is shown, not its area.
std::uint16_t EmptyPositionOverlay(Spreadsheet::Datasheet& sheet, _st_point position);

// The side-record value that names a data-bar rule: the item's place in its
// sheet's list in the high 32 bits and the rule's place in the item, plus
// one, in the low 32 bits (0: no bar), so that no place of either is cut.
std::int64_t DataBarSlot(unsigned itemIndex, unsigned ruleIndex);

} // namespace WbLib::ConditionalFormatting
