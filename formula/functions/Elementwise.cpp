#include "formula/functions/Elementwise.h"

#include "formula/AreaList.h"
#include "formula/Arguments.h"
#include "formula/functions/LookupIndex.h"
#include "formula/functions/SheetCells.h"

#include "foundation/VariantArray.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <vector>

namespace FunctionFactory {

namespace {

// Operands of more than this many elements would not fit a sheet.
constexpr uint64_t kMaxElements = uint64_t{1} << 24;

// An operand as the evaluation reads it, element by element without a copy
// of each: an array by index into its elements, a value that is no area the
// same element everywhere, and a reference to an area as a block of its
// values read in one walk of its stored cells, so that each element costs an
// index instead of resolving the reference and searching the sheet for the
// cell again. Formulas filled down over one fixed area share its block for
// the calculation pass.
class COperand {
public:
    COperand(CCallContext& c, const _st_variant& value)
    {
        // A list of areas is held as an array of its references: it makes
        // no elements (#VALUE! everywhere).
        const _st_variant::Array* array = IsAreaList(value) ? nullptr : value.GetShortArray();
        if (array != nullptr && array->hasTail) {
            // A short array is read as a block of its stored rows with its
            // tail outside them, as an area's blanks are below its block:
            // a full array still costs an index and no test of its row.
            m_isArea = true;
            m_rows = array->Rows();
            m_columns = array->Columns();
            m_height = array->StoredRows();
            m_width = m_columns;
            m_cells = array->elements.empty() ? nullptr : array->elements.data();
            m_outside = &array->tail;
            return;
        }
        if (array != nullptr) {
            m_array = array;
            m_rows = array->Rows();
            m_columns = array->Columns();
            return;
        }
        if (value.GetRef() == nullptr || IsAreaList(value) || !AreaOf(c, value, m_area)) {
            m_constant = ElementOf(c, value, 0, 0);
            return;
        }
        const _st_range& r = m_area.range;
        m_rows = int64_t{r.last.row} - r.first.row + 1;
        m_columns = int64_t{r.last.column} - r.first.column + 1;
        m_isArea = true;
        // The block spans the used part of the area only: an area of whole
        // columns over a short table holds no more than the table.
        _st_range block = r;
        if (const ISheetCells* sheetCells = c.BookSheetCells()) {
            const _st_range used = sheetCells->UsedRange(m_area.sheet);
            block = used.IsValid() ? r.Intersection(used) : _st_range();
        }
        if (!block.IsValid())
            return;
        m_top = block.first.row - r.first.row;
        m_left = block.first.column - r.first.column;
        m_height = block.last.row - block.first.row + 1;
        m_width = block.last.column - block.first.column + 1;
        const _st_ref blockRef(m_area.sheet, block);
        m_block = AreaValues(c, blockRef, [&](std::vector<_st_variant>& values) {
            values.resize(size_t(m_height) * size_t(m_width));
            c.ForEachCellValue(blockRef, [&](const _st_point& at, const _st_variant& cell) {
                values[size_t(at.row - block.first.row) * size_t(m_width) + size_t(at.column - block.first.column)] = cell;
                return true;
            });
            // A cell not calculated yet in this pass stops the evaluation:
            // what was read must not be kept.
            return c.CanContinue();
        });
        if (m_block != nullptr)
            m_cells = m_block->data();
    }

    // The element at (row, column) of the result, as ElementOf gives it;
    // scratch holds it when it has to be made.
    const _st_variant& Read(CCallContext& c, int32_t row, int32_t column, _st_variant& scratch) const
    {
        if (m_array == nullptr && !m_isArea)
            return m_constant;
        const int64_t atRow = m_rows == 1 ? 0 : row, atColumn = m_columns == 1 ? 0 : column;
        if (atRow < 0 || atColumn < 0 || atRow >= m_rows || atColumn >= m_columns)
            return NotAvailable();
        const _st_variant* element = nullptr;
        if (m_array != nullptr) {
            element = &m_array->elements[size_t(atRow) * size_t(m_columns) + size_t(atColumn)];
        } else {
            const int64_t inRow = atRow - m_top, inColumn = atColumn - m_left;
            if (m_cells == nullptr || inRow < 0 || inColumn < 0 || inRow >= m_height || inColumn >= m_width)
                return *m_outside;
            element = &m_cells[size_t(inRow) * size_t(m_width) + size_t(inColumn)];
        }
        if (element->Type() != VariantType::Reference)
            return *element;
        scratch = Dereference(*element, c, true);
        return scratch;
    }

    // The rows of a result of the given height from which on this operand
    // gives the same element in every row: a blank below the used part of
    // its sheet, an array's tail, #N/A past its end.
    uint32_t DistinctRows(uint32_t height) const
    {
        if ((m_array == nullptr && !m_isArea) || m_rows == 1)
            return 0;
        if (m_rows < height || m_array != nullptr)
            return uint32_t(m_rows);
        return m_cells != nullptr ? uint32_t(m_top + m_height) : 0;
    }

private:
    static const _st_variant& NotAvailable()
    {
        static const _st_variant kNotAvailable = _st_variant::Error(Spreadsheet::ErrorNA);
        return kNotAvailable;
    }

    _st_variant m_constant;
    const _st_variant::Array* m_array = nullptr;  // held in full
    _st_ref m_area;
    bool m_isArea = false;  // or a short array: read through the block
    int64_t m_rows = 0, m_columns = 0;
    int64_t m_top = 0, m_left = 0, m_height = 0, m_width = 0;
    std::shared_ptr<const std::vector<_st_variant>> m_block;
    // The block's elements (an area's kept values or a short array's stored
    // rows) and the element of every position outside them.
    const _st_variant* m_cells = nullptr;
    const _st_variant* m_outside = &_st_variant::Empty();
};

// The extent of the result over the operands, or false (with #NUM! set)
// when it would not fit a sheet.
bool ResultExtent(CCallContext& c, const _st_variant* const* operands, uint32_t count, uint32_t& height,
                  uint32_t& width)
{
    CExtent rows, columns;
    for (uint32_t i = 0; i < count; ++i)
        GrowExtent(*operands[i], c, rows, columns);
    height = static_cast<uint32_t>(rows.last - rows.first + 1);
    width = static_cast<uint32_t>(columns.last - columns.first + 1);
    if (uint64_t{height} * width > kMaxElements) {
        c.SetError(Spreadsheet::ErrorNum);
        return false;
    }
    return true;
}

// Results with at least this many rows below the operands' distinct ones
// keep those rows as a tail.
constexpr uint32_t kLeastTail = 1024;

// Whether two elements are the same value to the last bit and letter.
bool SameElement(const _st_variant& a, const _st_variant& b)
{
    if (a.Type() != b.Type())
        return false;
    switch (a.Type()) {
    case VariantType::Number:
    case VariantType::Date: return std::bit_cast<uint64_t>(a.ToDouble()) == std::bit_cast<uint64_t>(b.ToDouble());
    case VariantType::String: return a.GetString() == b.GetString();
    case VariantType::Empty:
    case VariantType::Boolean:
    case VariantType::Error: return a.IsExactlyEqual(b);
    default: return false;
    }
}

// Makes the result of height x width elements, write(row, column, out)
// giving each into an empty out and false when the calculation stops. Rows
// where no operand differs any more (a whole column over a short table) all
// give the element of the first of them: when there are many and the row is
// one value across, it is worked out once and held as the array's tail
// instead of a million times. An array whose elements are not all such
// rows is made as before, element by element and nothing else.
template <class Write>
void MakeResult(CCallContext& c, const std::vector<COperand>& read, uint32_t height, uint32_t width, Write&& write)
{
    uint32_t distinct = 0;
    if (height >= kLeastTail)
        for (const COperand& operand : read)
            distinct = std::max(distinct, operand.DistinctRows(height));
    _st_variant tail;
    bool hasTail = false;
    if (height >= kLeastTail && height - distinct >= kLeastTail) {
        if (!write(distinct, 0, tail))
            return;
        hasTail = true;
        for (uint32_t j = 1; j < width && hasTail; ++j) {
            _st_variant other;
            if (!write(distinct, j, other))
                return;
            hasTail = SameElement(tail, other);
        }
    }
    const uint32_t stored = hasTail ? distinct : height;
    _st_variant out;
    _st_variant::Array& array = out.SetArray(stored, width);
    _st_variant* element = array.elements.data();
    for (uint32_t i = 0; i < stored; ++i)
        for (uint32_t j = 0; j < width; ++j, ++element)
            if (!write(i, j, *element))
                return;
    if (hasTail) {
        array.lastRow = static_cast<int32_t>(height) - 1;
        array.hasTail = true;
        array.storedRows = stored;
        array.tail = std::move(tail);
    }
    *c.result = std::move(out);
}

} // namespace

bool IsElementwiseOperand(CCallContext& c, const _st_variant& value)
{
    if (value.GetShortArray() != nullptr)
        return true;
    return c.arrayMode && value.GetRef() != nullptr && IsMultiCell(c, value);
}

bool ElementwiseApplies(CCallContext& c, uint32_t count)
{
    if (!c.arrayMode)
        return false;
    for (uint32_t i = 0; i < count && i < c.ArgumentCount(); ++i)
        if (IsElementwiseOperand(c, ArgumentAt(c, i)))
            return true;
    return false;
}

_st_variant ElementOf(CCallContext& c, const _st_variant& value, int32_t row, int32_t column)
{
    if (const _st_variant::Array* array = value.GetArray()) {
        if (array->Rows() == 1)
            row = 0;
        if (array->Columns() == 1)
            column = 0;
    }
    _st_variant element = ElementAt(value, c, row, column);
    if (element.GetRef() != nullptr)
        element = Dereference(element, c, true);
    return element;
}

void EvaluateElementwise(CCallContext& c, const _st_variant* const* operands, uint32_t count, ElementRule rule)
{
    uint32_t height = 0, width = 0;
    if (!ResultExtent(c, operands, count, height, width))
        return;
    std::vector<COperand> read;
    read.reserve(count);
    for (uint32_t k = 0; k < count; ++k) {
        read.emplace_back(c, *operands[k]);
        if (!c.CanContinue())
            return;
    }
    std::vector<_st_variant> elements(count);
    _st_variant scratch;
    MakeResult(c, read, height, width, [&](uint32_t i, uint32_t j, _st_variant& out) {
        for (uint32_t k = 0; k < count; ++k)
            elements[k] = read[k].Read(c, static_cast<int32_t>(i), static_cast<int32_t>(j), scratch);
        if (!c.CanContinue())
            return false;
        out = rule(elements.data());
        return true;
    });
}

namespace {

// Writes the array of write(elements, out) at every position of the
// operands, each element read in place.
template <size_t Count, class Write>
void EvaluateInPlace(CCallContext& c, const _st_variant* const (&operands)[Count], Write&& write)
{
    uint32_t height = 0, width = 0;
    if (!ResultExtent(c, operands, Count, height, width))
        return;
    std::vector<COperand> read;
    read.reserve(Count);
    for (const _st_variant* operand : operands) {
        read.emplace_back(c, *operand);
        if (!c.CanContinue())
            return;
    }
    _st_variant scratch[Count];
    const _st_variant* elements[Count];
    MakeResult(c, read, height, width, [&](uint32_t i, uint32_t j, _st_variant& out) {
        for (size_t k = 0; k < Count; ++k)
            elements[k] = &read[k].Read(c, static_cast<int32_t>(i), static_cast<int32_t>(j), scratch[k]);
        if (!c.CanContinue())
            return false;
        write(elements, out);
        return true;
    });
}

} // namespace

void EvaluateEachElement(CCallContext& c, const _st_variant& operand, SingleRule rule)
{
    const _st_variant* operands[] = {&operand};
    EvaluateInPlace(c, operands, [&](const _st_variant* const* e, _st_variant& out) { rule(*e[0], out); });
}

void EvaluatePairElementwise(CCallContext& c, const _st_variant& first, const _st_variant& second, PairRule rule)
{
    const _st_variant* operands[] = {&first, &second};
    EvaluateInPlace(c, operands, [&](const _st_variant* const* e, _st_variant& out) { rule(*e[0], *e[1], out); });
}

void EvaluateArgumentsElementwise(CCallContext& c, uint32_t count, ElementRule rule)
{
    std::vector<const _st_variant*> operands;
    for (uint32_t i = 0; i < count; ++i)
        operands.push_back(&ArgumentAt(c, i));
    EvaluateElementwise(c, operands.data(), count, rule);
}

} // namespace FunctionFactory
