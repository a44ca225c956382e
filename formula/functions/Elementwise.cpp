#include "formula/functions/Elementwise.h"

#include "formula/AreaList.h"
#include "formula/Arguments.h"
#include "formula/functions/SheetCells.h"

#include "foundation/VariantArray.h"

#include <vector>

namespace FunctionFactory {

namespace {

// Operands of more than this many elements would not fit a sheet.
constexpr uint64_t kMaxElements = uint64_t{1} << 24;

// An operand as the evaluation reads it. A reference to an area is read
// once, in one walk of its stored cells, into a block of its values, so that
// each element costs an index instead of resolving the reference and
// searching the sheet for the cell again.
class COperand {
public:
    COperand(CCallContext& c, const _st_variant& value) : m_value(value)
    {
        if (value.GetRef() == nullptr || IsAreaList(value) || !AreaOf(c, value, m_area))
            return;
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
        m_block.resize(size_t(m_height) * size_t(m_width));
        c.ForEachCellValue(_st_ref(m_area.sheet, block), [&](const _st_point& at, const _st_variant& cell) {
            m_block[size_t(at.row - block.first.row) * size_t(m_width) + size_t(at.column - block.first.column)] = cell;
            return true;
        });
    }

    // The element at (row, column) of the result, as ElementOf gives it.
    void Read(CCallContext& c, int32_t row, int32_t column, _st_variant& element) const
    {
        if (!m_isArea) {
            element = ElementOf(c, m_value, row, column);
            return;
        }
        const int64_t atRow = m_rows == 1 ? 0 : row, atColumn = m_columns == 1 ? 0 : column;
        if (atRow < 0 || atColumn < 0 || atRow >= m_rows || atColumn >= m_columns) {
            element = _st_variant::Error(Spreadsheet::ErrorNA);
            return;
        }
        const int64_t inRow = atRow - m_top, inColumn = atColumn - m_left;
        if (inRow < 0 || inColumn < 0 || inRow >= m_height || inColumn >= m_width) {
            element = _st_variant();
            return;
        }
        const _st_variant& cell = m_block[size_t(inRow) * size_t(m_width) + size_t(inColumn)];
        if (cell.GetRef() != nullptr)
            element = Dereference(cell, c, true);
        else
            element = cell;
    }

private:
    const _st_variant& m_value;
    _st_ref m_area;
    bool m_isArea = false;
    int64_t m_rows = 0, m_columns = 0;
    int64_t m_top = 0, m_left = 0, m_height = 0, m_width = 0;
    std::vector<_st_variant> m_block;
};

} // namespace

bool IsElementwiseOperand(CCallContext& c, const _st_variant& value)
{
    if (value.GetArray() != nullptr)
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
    CExtent rows, columns;
    for (uint32_t i = 0; i < count; ++i)
        GrowExtent(*operands[i], c, rows, columns);
    const uint32_t height = static_cast<uint32_t>(rows.last - rows.first + 1);
    const uint32_t width = static_cast<uint32_t>(columns.last - columns.first + 1);
    if (uint64_t{height} * width > kMaxElements) {
        c.SetError(Spreadsheet::ErrorNum);
        return;
    }
    std::vector<COperand> read;
    read.reserve(count);
    for (uint32_t k = 0; k < count; ++k) {
        read.emplace_back(c, *operands[k]);
        if (!c.CanContinue())
            return;
    }
    _st_variant out;
    _st_variant::Array& array = out.SetArray(height, width);
    std::vector<_st_variant> elements(count);
    for (uint32_t i = 0; i < height; ++i) {
        for (uint32_t j = 0; j < width; ++j) {
            for (uint32_t k = 0; k < count; ++k)
                read[k].Read(c, static_cast<int32_t>(i), static_cast<int32_t>(j), elements[k]);
            if (!c.CanContinue())
                return;
            array.elements[size_t{i} * width + j] = rule(elements.data());
        }
    }
    *c.result = std::move(out);
}

void EvaluateArgumentsElementwise(CCallContext& c, uint32_t count, ElementRule rule)
{
    std::vector<const _st_variant*> operands;
    for (uint32_t i = 0; i < count; ++i)
        operands.push_back(&ArgumentAt(c, i));
    EvaluateElementwise(c, operands.data(), count, rule);
}

} // namespace FunctionFactory
