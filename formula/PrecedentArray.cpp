#include "formula/PrecedentArray.h"

#include "formula/BookLogic.h"
#include "formula/Formula.h"

#include "foundation/Assert.h"

#include <algorithm>
#include <tuple>

namespace CalculationEngine {

CPrecedent CPrecedent::Cell(ICell& cell)
{
    CPrecedent p;
    p.kind = KindCell;
    const _st_address a = cell.Address();
    p.sheet = a.sheet;
    p.row = a.point.row;
    p.column = a.point.column;
    p.cell = &cell;
    return p;
}

CPrecedent CPrecedent::Formula(CFormula& formula)
{
    CPrecedent p;
    p.kind = KindFormula;
    const _st_origin o = formula.Origin();
    p.sheet = o.sheet;
    p.row = o.row;
    p.column = o.column;
    p.formula = &formula;
    return p;
}

CPrecedent CPrecedent::Range(uint32_t index)
{
    CPrecedent p;
    p.kind = KindRange;
    p.range = index;
    return p;
}

static auto Key(const CPrecedent& p)
{
    // Two objects at one position (a name and a cell formula never share
    // one, but stay apart by pointer all the same) differ by their pointer.
    const uintptr_t object = p.kind == CPrecedent::KindRange ? p.range : reinterpret_cast<uintptr_t>(p.cell);
    return std::make_tuple(p.kind, p.sheet, p.row, p.column, object);
}

bool operator<(const CPrecedent& a, const CPrecedent& b)
{
    return Key(a) < Key(b);
}

bool operator==(const CPrecedent& a, const CPrecedent& b)
{
    return Key(a) == Key(b);
}

uint16_t CPrecedentArray::Grown(uint16_t capacity)
{
    uint16_t step = 1;
    if (capacity >= 100)
        step = 100;
    else if (capacity >= 50)
        step = 50;
    else if (capacity >= 20)
        step = 10;
    else if (capacity >= 10)
        step = 5;
    Utils::Assert(capacity <= 0xFFFF - step, u"CPrecedentArray: Too many precedents");
    return static_cast<uint16_t>(capacity + step);
}

bool CPrecedentArray::Contains(const CPrecedent& element) const
{
    return std::binary_search(begin(), end(), element);
}

void CPrecedentArray::Reserve(uint16_t capacity)
{
    if (capacity <= m_capacity)
        return;
    auto grown = std::make_unique<CPrecedent[]>(capacity);
    std::copy(m_elements.get(), m_elements.get() + m_count, grown.get());
    m_elements = std::move(grown);
    m_capacity = capacity;
}

bool CPrecedentArray::Insert(const CPrecedent& element)
{
    CPrecedent* first = m_elements.get();
    CPrecedent* place = std::lower_bound(first, first + m_count, element);
    if (place != first + m_count && *place == element)
        return false;
    const size_t at = static_cast<size_t>(place - first);
    if (m_count == m_capacity) {
        const uint16_t capacity = Grown(m_capacity);
        auto grown = std::make_unique<CPrecedent[]>(capacity);
        std::copy(first, first + m_count, grown.get());
        m_elements = std::move(grown);
        m_capacity = capacity;
        first = m_elements.get();
    }
    std::copy_backward(first + at, first + m_count, first + m_count + 1);
    first[at] = element;
    ++m_count;
    return true;
}

} // namespace CalculationEngine
