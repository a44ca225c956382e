#pragma once
// Gathering values from arguments that are references, arrays or single
// values: the argument visit with its cell walk, and the number collector.

#include "formula/CallContext.h"
#include "formula/functions/ColumnRuns.h"
#include "formula/functions/FunctionRef.h"

#include <cstdint>
#include <vector>

namespace FunctionFactory {

class CCriteria;

// Where a visited value came from; filters treat direct arguments apart.
enum class EValueOrigin : uint8_t { Direct, Cell, Element };

// Returns false to end the visit of the argument.
using ValueFilter = CFunctionRef<bool(const _st_variant& value, EValueOrigin origin)>;

// The context SUBTOTAL runs its aggregate in: the caller's context with the
// walk flags set and the arguments after the function number.
class CSubtotalContext final : public CCallContext {
public:
    CSubtotalContext(CCallContext& outer, bool skipHidden);

    void AddReference(const _st_ref& reference, const CReferenceInfo& info) override;
    void OfferReference(const _st_ref& reference, const CReferenceInfo& info) override;
    _st_variant ReferenceValue(const _st_ref& reference) override;
    _st_variant CellValueAt(const _st_address& address) override;
    bool ForEachCellValue(const _st_ref& area, CellValueVisit visit) override;
    bool CanContinue() override;

    bool skipHidden;

private:
    CCallContext& m_outer;
};

// Gathering tag of the shared helpers, which serve several functions.
inline constexpr uint16_t kAnyFunction = 0xFFFF;

// The plain area an argument stands for (names and table references
// followed, the name's area offered with the tag); false when it is none.
bool ArgumentArea(CCallContext& c, const _st_variant& argument, uint16_t functionId, uint8_t index, _st_ref& area);

// The positions of an area worth reading, row by row: inside the sheet's
// used range when the book tells it, and only the stored cells of an area
// too large to walk position by position or whose columns hold far fewer
// cells than it has positions. Returns false when visit did.
bool ForEachPosition(CCallContext& c, const _st_ref& area, CFunctionRef<bool(int32_t row, int32_t column)> visit);

// Whether a conditional function over two areas of one shape walks its
// criteria area and reads the other's cell at each match, in place of the
// other way round: only when no blank meets the criteria (a blank criteria
// cell then never selects), and the criteria area reaches no further into
// the sheet's used rows and columns than the other (an area that moves with
// its formula past the used range would otherwise walk more cells).
bool WalksCriteriaCells(CCallContext& c, const _st_ref& criteriaArea, const CCriteria& criteria, const _st_ref& other);

// Offers every value the argument holds: the non-empty cells of an area row
// by row (hidden rows and columns and SUBTOTAL cells passed over inside
// SUBTOTAL), array elements row by row, or the value itself. An error given
// directly (or by a name standing for it) becomes the result and ends the
// visit with false, unless offerDirectErrors hands it to the filter as any
// other value. Returns false when the filter stopped the visit or the
// calculation must stop.
bool VisitArgument(CCallContext& c, uint32_t index, uint16_t functionId, ValueFilter filter,
                   bool offerDirectErrors = false);

// The totals of the only argument when it is an area one column wide, read
// by the function itself (SUBTOTAL passes over hidden rows): the kept run
// of its column answers. Unavailable leaves the call to visit the cells.
EIndexAnswer SingleColumnTotals(CCallContext& c, CColumnTotals& totals);

// One value of the number lists of SUM, AVERAGE, MAX, COUNT and their kin.
// Numbers and dates count wherever they stand; text, Booleans and blanks in
// cells and arrays are passed over. A value given directly as an argument
// counts as the number it stands for: a Boolean as 1 or 0, an omitted
// argument as 0, and text that reads as a number, a date or a time as that
// number; other text there is #VALUE!.
enum class EListNumber : uint8_t { Number, PassedOver, Refused };
// Only classifies: a refused value leaves the result as it was (COUNT passes
// over what SUM refuses).
EListNumber ReadListNumber(const CCallContext& c, const _st_variant& value, EValueOrigin origin, double& x);
// Classifies and, for a refused value, makes its error (the error itself, or
// #VALUE! for text) the result.
EListNumber ListNumber(CCallContext& c, const _st_variant& value, EValueOrigin origin, double& x);

// Calls take(x) for the numbers of every argument by ListNumber, without
// a list. An error, wherever it stands, or refused text becomes the result,
// ends the visit and gives false.
bool VisitNumbers(CCallContext& c, uint16_t functionId, CFunctionRef<void(double)> take);
// The numbers of every argument by ListNumber. An error, wherever it
// stands, or refused text becomes the result and gives false.
bool CollectNumbers(CCallContext& c, uint16_t functionId, std::vector<double>& numbers);

} // namespace FunctionFactory
