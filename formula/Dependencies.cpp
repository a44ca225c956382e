#include "formula/CalculationEngine.h"

#include "formula/FunctionRegistry.h"
#include "formula/Packed.h"
#include "formula/PostfixTree.h"
#include "formula/PrecedentRule.h"

#include "foundation/Assert.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <tuple>

using namespace CalculationTree;
using CalculationEngine::CPrecedent;
using CalculationEngine::CPrecedentArray;

namespace {

// The calls that read their sum or average range (at position 2) from its
// top-left cell with the shape of their criteria range (at position 0).
bool ReadsRangeInShapeOfCriteria(uint16_t call)
{
    constexpr uint16_t kSumIf = 238, kAverageIf = 302;
    return call == kSumIf || call == kAverageIf;
}

// The area a reader of the range in the shape of another reads, beyond the
// range as written where the other is the larger; a sheet's end bounds it.
void ExtendToShapeOf(_st_ref& range, const _st_ref& shape)
{
    if (!range.IsArea() || !shape.IsArea() || range.IsRefError() || shape.IsRefError() ||
        range.sheet == _st_ref::NoSheet || !range.range.IsValid() || !shape.range.IsValid())
        return;
    const int64_t rows = int64_t{shape.range.last.row} - shape.range.first.row;
    const int64_t columns = int64_t{shape.range.last.column} - shape.range.first.column;
    const int64_t lastRow = std::min<int64_t>(range.range.first.row + rows, _st_range::LastRow);
    const int64_t lastColumn = std::min<int64_t>(range.range.first.column + columns, _st_range::LastColumn);
    range.range.last.row = std::max(range.range.last.row, static_cast<int32_t>(lastRow));
    range.range.last.column = std::max(range.range.last.column, static_cast<int32_t>(lastColumn));
}

} // namespace

void CCalculationEngine::CollectArguments(CFormula& formula, std::set<_st_ref>& references, bool skipIfBranches)
{
    std::vector<_st_ref> collected;
    CollectArguments(formula, collected, skipIfBranches);
    references.insert(collected.begin(), collected.end());
}

// The reference operands of unpacked items with the call and position each
// is an argument of; references inside the branches of IF left out when
// asked.
void CCalculationEngine::ListArguments(const CItem* items, uint16_t count, bool skipIfBranches, std::vector<CArgument>& arguments)
{
    arguments.clear();
    std::vector<uint16_t> parents;
    std::vector<CTreeLink>& links = m_links;
    LinkTree(items, count, links);
    // Only an IF whose condition item names it runs one branch and offers
    // what its branches read as they run; an IF without (written with an
    // omitted argument, or with other than two or three) evaluates every
    // argument, which are then read as any call's.
    std::vector<bool>& branching = m_branchingIfs;
    branching.assign(skipIfBranches ? count : 0, false);
    if (skipIfBranches)
        for (uint16_t i = 0; i < count; ++i)
            if (items[i].Kind() == ItemIfCondition && items[i].id < count)
                branching[items[i].id] = true;
    for (uint16_t i = 0; i < count; ++i) {
        if (items[i].Kind() != ItemOperand)
            continue;
        const _st_ref* ref = items[i].value.GetRef();
        if (ref == nullptr)
            continue;
        if (skipIfBranches) {
            bool inBranch = false;
            for (uint16_t node = i; !inBranch && links[node].parent != CTreeLink::NoParent; node = links[node].parent) {
                const uint16_t call = links[node].parent;
                inBranch = branching[call] && items[call].Kind() == ItemCall && items[call].id == FunctionFactory::FnIf &&
                           (links[node].position == 1 || links[node].position == 2);
            }
            if (inBranch)
                continue;
        }
        const uint16_t parent = links[i].parent;
        const uint16_t id = parent != CTreeLink::NoParent && items[parent].Kind() == ItemCall
            ? items[parent].id : Utils::Invalid<uint16_t>;
        arguments.push_back({*ref, id, links[i].position});
        parents.push_back(parent);
    }
    // A range read in the shape of its call's criteria range names that
    // argument, listed before it as the call's arguments come in order.
    for (size_t k = 0; k < arguments.size(); ++k) {
        if (arguments[k].position != 2 || !ReadsRangeInShapeOfCriteria(arguments[k].call))
            continue;
        // A criteria range given by a name or a function's result has a
        // shape only the calculation knows.
        arguments[k].shapeOf = ShapeUnknown;
        for (size_t j = 0; j < k; ++j)
            if (parents[j] == parents[k] && arguments[j].position == 0)
                arguments[k].shapeOf = static_cast<uint16_t>(j);
    }
}

const std::vector<CCalculationEngine::CArgument>&
CCalculationEngine::ArgumentsOf(const _st_origin& origin, const Packed::CArray& packed, bool skipIfBranches)
{
    const CArgumentShape* shape = ShapeOf(origin, packed, skipIfBranches);
    return shape != nullptr ? shape->arguments : m_uncachedArguments;
}

const CCalculationEngine::CArgumentShape*
CCalculationEngine::ShapeOf(const _st_origin& origin, const Packed::CArray& packed, bool skipIfBranches)
{
    // Unpacking reads references of the home sheet against the origin's
    // (a name's origin has none).
    const bool homeSheet = origin.IsValid();
    // Copies of one formula hold the same bytes of the formula table. The
    // slot is the top of the key multiplied out, which every bit of the
    // address moves: folding a few bit ranges of it together by xor let
    // addresses the heap hands out in a pattern cancel into one slot, where
    // two shapes took turns, each unpacked afresh for every formula.
    const std::uint64_t key = reinterpret_cast<uintptr_t>(packed.data) ^ packed.length ^ (std::uint64_t{origin.sheet} << 7);
    if (m_argumentShapes.empty())
        m_argumentShapes.resize(ArgumentShapeSlots);
    static_assert((ArgumentShapeSlots & (ArgumentShapeSlots - 1)) == 0 && ArgumentShapeSlots > 1);
    constexpr int kSlotBits = std::countr_zero(ArgumentShapeSlots);
    CArgumentShape& slot = m_argumentShapes[(key * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits)];
    if (slot.used && slot.sheet == origin.sheet && slot.homeSheet == homeSheet && slot.skipIfBranches == skipIfBranches &&
        slot.registry == m_registry && slot.bytes.size() == packed.length &&
        std::memcmp(slot.bytes.data(), packed.data, packed.length) == 0)
        return &slot;

    // Unpacked as written: only the relative parts of references depend on
    // the formula's cell, and the caller resolves those.
    const CUnpacked unpacked = Unpack(packed, origin, {m_registry, 0xFFFFFFFF, m_book.GetConsole()});
    if (!unpacked.valid) {
        // Damaged bytes are never kept: each use unpacks (and reports) them.
        ListArguments(unpacked.items, unpacked.count, skipIfBranches, m_uncachedArguments);
        return nullptr;
    }
    slot.used = false;
    ListArguments(unpacked.items, unpacked.count, skipIfBranches, slot.arguments);
    ListCellArguments(slot);
    slot.bytes.assign(packed.data, packed.data + packed.length);
    slot.registry = m_registry;
    slot.sheet = origin.sheet;
    slot.homeSheet = homeSheet;
    slot.skipIfBranches = skipIfBranches;
    slot.used = true;
    return &slot;
}

// As above into a vector, sorted and without duplicates: no node per
// reference, and the vector's storage is reused from formula to formula.
void CCalculationEngine::CollectArguments(CFormula& formula, std::vector<_st_ref>& references, bool skipIfBranches)
{
    references.clear();
    const Packed::CArray packed = formula.PackedItemsIn(m_book);
    if (packed.length == 0) {
        std::u16string message = u"CollectArguments: Invalid formula object\nFormula: " + CellText(formula.Origin());
        if (formula.IsArray())
            message += u"\n Array";
        else if (formula.IsShared())
            message += u"\n Shared";
        throw CAssertException(message);
    }
    const _st_origin origin = formula.Origin();
    const std::vector<CArgument>* arguments = nullptr;
    if (formula.ResultMayStayReference()) {
        // Names and expressions are few: unpacked each time, as a single
        // reference reads nothing.
        const CUnpacked unpacked = Unpack(packed, origin, {m_registry, 0xFFFFFFFF, m_book.GetConsole()});
        if (unpacked.count == 1 && unpacked.items[0].Kind() == ItemOperand)
            return;
        ListArguments(unpacked.items, unpacked.count, skipIfBranches, m_uncachedArguments);
        arguments = &m_uncachedArguments;
    } else {
        arguments = &ArgumentsOf(origin, packed, skipIfBranches);
    }
    ResolveArguments(formula, origin, *arguments, references);
}

void CCalculationEngine::ResolveArguments(CFormula& formula, const _st_origin& origin,
                                          const std::vector<CArgument>& arguments, std::vector<_st_ref>& references)
{
    references.clear();
    std::vector<_st_ref>& resolved = m_resolvedArguments;
    resolved.clear();
    for (const CArgument& argument : arguments) {
        // Made absolute against the cell, as a calculation reads it.
        _st_ref reference = argument.reference.IsArea() ? argument.reference.Resolve(origin) : argument.reference;
        if (reference.IsTable())
            reference = m_book.ResolveReference(reference, formula.Extent());
        resolved.push_back(reference);
        if (argument.shapeOf != Utils::Invalid<uint16_t>) {
            // A shape known only to the calculation (a name, a function's
            // result) may reach as far as the sheet does.
            const bool known = argument.shapeOf < resolved.size() && resolved[argument.shapeOf].IsArea();
            ExtendToShapeOf(reference, known ? resolved[argument.shapeOf]
                                             : _st_ref(reference.sheet, 0, _st_range::LastRow, 0, _st_range::LastColumn));
        }
        if (CalculationEngine::AdmitPrecedent(argument.call, argument.position, reference))
            references.push_back(reference);
    }
    // A formula reads few references: sorted in place as std::sort sorts
    // so few (by insertion), without its set-up for long ranges.
    if (references.size() <= 16) {
        for (size_t i = 1; i < references.size(); ++i)
            for (size_t k = i; k > 0 && references[k] < references[k - 1]; --k)
                std::swap(references[k], references[k - 1]);
    } else {
        std::sort(references.begin(), references.end());
    }
    // Duplicates as an ordered set sees them: neither before the other.
    const auto same = [](const _st_ref& a, const _st_ref& b) { return !(a < b) && !(b < a); };
    references.erase(std::unique(references.begin(), references.end(), same), references.end());
}

std::u16string CCalculationEngine::CellText(const _st_origin& origin) const
{
    _st_ref cell(origin);
    if (cell.IsArea())
        cell.flags = _st_ref::KindArea;  // written as typed: A1, not $A$1
    return m_book.ReferenceText(cell, 1);
}

CPrecedent CCalculationEngine::ToPrecedent(const _st_ref& reference, CFormula& formula)
{
    if (reference.IsName()) {
        if (CFormula* named = m_book.NameFormula(reference.sheet))
            return CPrecedent::Formula(*named);
    } else if (reference.IsTable()) {
        const _st_ref area = m_book.ResolveReference(reference, formula.Extent());
        if (!area.IsTable())
            return ToPrecedent(area, formula);
    } else if (reference.IsSingleCell()) {
        const _st_address a = reference.GetFirstCell();
        if (CalculationEngine::ICell* cell = m_book.CellAt(a.sheet, a.point.row, a.point.column)) {
            if (CFormula* owner = m_book.CellFormula(*cell))
                return CPrecedent::Formula(*owner);
            return CPrecedent::Cell(*cell, a);
        }
    }
    const auto [index, added] = m_ranges.Add(reference);
    if (added)
        m_index->Register(reference, index);
    return CPrecedent::Range(index);
}

void CCalculationEngine::ListCellArguments(CArgumentShape& shape)
{
    shape.cells.clear();
    shape.onlyCells = true;
    for (const CArgument& argument : shape.arguments) {
        const _st_ref& r = argument.reference;
        // Read in another argument's shape: resolved on the general path.
        if (argument.shapeOf != Utils::Invalid<uint16_t>) {
            shape.onlyCells = false;
            shape.cells.clear();
            return;
        }
        // One corner: the first and last parts agree in place and anchoring.
        const bool single = r.IsArea() && r.book == _st_ref::ThisBook && r.sheet != _st_ref::NoSheet &&
                            r.range.IsSingleCell() && r.IsFirstRowAbsolute() == r.IsLastRowAbsolute() &&
                            r.IsFirstColumnAbsolute() == r.IsLastColumnAbsolute();
        if (!single) {
            shape.onlyCells = false;
            shape.cells.clear();
            return;
        }
        // Admitting a single cell depends on the call and position alone.
        _st_ref admitted = r;
        if (CalculationEngine::AdmitPrecedent(argument.call, argument.position, admitted))
            shape.cells.push_back(r);
    }
    // A cell written twice alike is read at the same place by every copy.
    // A formula names few cells: sorted by insertion, which keeps a new
    // shape cheap too.
    const auto key = [](const _st_ref& r) { return std::tie(r.sheet, r.range.first.row, r.range.first.column, r.flags); };
    std::vector<_st_ref>& cells = shape.cells;
    size_t kept = 0;
    for (size_t i = 0; i < cells.size(); ++i) {
        const _st_ref next = cells[i];
        size_t k = kept;
        while (k > 0 && key(next) < key(cells[k - 1]))
            --k;
        if (k > 0 && key(cells[k - 1]) == key(next))
            continue;
        std::move_backward(cells.begin() + static_cast<ptrdiff_t>(k), cells.begin() + static_cast<ptrdiff_t>(kept),
                           cells.begin() + static_cast<ptrdiff_t>(kept + 1));
        cells[k] = next;
        ++kept;
    }
    cells.resize(kept);
}

void CCalculationEngine::CollectCellPrecedents(CFormula& formula, const CArgumentShape& shape, _st_origin origin)
{
    // Most formulas read a few cells: those are resolved first, so that the
    // cells read in one row (as =C2*B2-A2 reads them) are found with one
    // look-up of the row, and their precedents placed at once.
    constexpr size_t kFew = 8;
    const size_t count = shape.cells.size();
    const _st_ref* written[kFew];
    int32_t rows[kFew];
    int32_t columns[kFew];
    CalculationEngine::ICell* cells[kFew];
    size_t placed = 0;
    if (count > kFew)
        formula.staticPrecedents.Reserve(static_cast<uint16_t>(std::min<size_t>(count, 0xFFFF)));
    for (const _st_ref& reference : shape.cells) {
        // Resolved as _st_ref::Resolve does it: a cell moved off the sheet
        // is #REF! and reads nothing.
        const _st_point at = reference.range.first;
        const int64_t row = int64_t{at.row} + (reference.IsFirstRowAbsolute() ? 0 : origin.row);
        const int64_t column = int64_t{at.column} + (reference.IsFirstColumnAbsolute() ? 0 : origin.column);
        const bool moved = !reference.IsFirstRowAbsolute() || !reference.IsFirstColumnAbsolute();
        if (moved && (row < 0 || row > _st_range::LastRow || column < 0 || column > _st_range::LastColumn))
            continue;
        const int32_t r = static_cast<int32_t>(row), c = static_cast<int32_t>(column);
        if (count > kFew) {
            formula.staticPrecedents.Insert(CellPrecedent(formula, reference, r, c, m_book.CellAt(reference.sheet, r, c)));
            continue;
        }
        written[placed] = &reference;
        rows[placed] = r;
        columns[placed] = c;
        ++placed;
    }
    if (count > kFew)
        return;
    for (size_t k = 0, next = 0; k < placed; k = next) {
        const uint16_t sheet = written[k]->sheet;
        next = k + 1;
        while (next < placed && written[next]->sheet == sheet && rows[next] == rows[k])
            ++next;
        if (next == k + 1)
            cells[k] = m_book.CellAt(sheet, rows[k], columns[k]);
        else
            m_book.CellsInRow(sheet, rows[k], columns + k, next - k, cells + k);
    }
    // Precedents keep cells before formulas, each kind by position. The
    // cells come by position (alike anchored, as copies of one formula
    // mostly are, they keep the written order), so the two kinds are only
    // put one after the other; anything else (a formula met twice through
    // the cells of its array, a cell that is none yet, anchoring that
    // changes the order) is sorted. Room only: each precedent is made in
    // place.
    alignas(CPrecedent) unsigned char room[sizeof(CPrecedent) * kFew];
    alignas(CPrecedent) unsigned char formulaRoom[sizeof(CPrecedent) * kFew];
    CPrecedent* found = reinterpret_cast<CPrecedent*>(room);
    CPrecedent* owned = reinterpret_cast<CPrecedent*>(formulaRoom);
    size_t plainCount = 0, ownedCount = 0;
    bool inOrder = true;
    for (size_t k = 0; k < placed; ++k) {
        if (cells[k] == nullptr) {
            new (found + plainCount++) CPrecedent(CellPrecedent(formula, *written[k], rows[k], columns[k], nullptr));
            inOrder = false;
        } else if (CFormula* owner = m_book.CellFormula(*cells[k])) {
            new (owned + ownedCount) CPrecedent(CPrecedent::Formula(*owner));
            inOrder = inOrder && (ownedCount == 0 || owned[ownedCount - 1].position < owned[ownedCount].position);
            ++ownedCount;
        } else {
            new (found + plainCount)
                CPrecedent(CPrecedent::Cell(*cells[k], {written[k]->sheet, {rows[k], columns[k]}}));
            inOrder = inOrder && (plainCount == 0 || found[plainCount - 1].position < found[plainCount].position);
            ++plainCount;
        }
    }
    std::uninitialized_copy_n(owned, ownedCount, found + plainCount);
    if (inOrder)
        formula.staticPrecedents.AssignInOrder(found, placed);
    else
        formula.staticPrecedents.Assign(found, placed);
}

CPrecedent CCalculationEngine::CellPrecedent(CFormula& formula, const _st_ref& written, int32_t row, int32_t column,
                                             CalculationEngine::ICell* cell)
{
    if (cell == nullptr) {
        _st_ref resolved = written;
        resolved.range = _st_range(_st_point(row, column));
        return ToPrecedent(resolved, formula);
    }
    if (CFormula* owner = m_book.CellFormula(*cell))
        return CPrecedent::Formula(*owner);
    return CPrecedent::Cell(*cell, {written.sheet, {row, column}});
}

void CCalculationEngine::CollectPrecedents(CFormula& formula)
{
    formula.staticPrecedents.Clear();
    std::vector<_st_ref>& references = m_collecting;
    // A cell's formula reads the arguments of the shape its bytes share with
    // its copies, without its IF branches; names and expressions (which may
    // stay references) and formulas without bytes take the general path.
    // The origin is read once: it is a virtual call.
    const _st_origin origin = formula.ResultMayStayReference() ? _st_origin() : formula.Origin();
    const Packed::CArray packed =
        origin.IsValid() && origin.row >= 0 && origin.column >= 0 ? formula.PackedItemsIn(m_book) : Packed::CArray{};
    if (packed.length != 0) {
        const CArgumentShape* shape = ShapeOf(origin, packed, true);
        if (shape != nullptr && shape->onlyCells) {
            CollectCellPrecedents(formula, *shape, origin);
            return;
        }
        ResolveArguments(formula, origin, shape != nullptr ? shape->arguments : m_uncachedArguments, references);
    } else {
        CollectArguments(formula, references, true);
    }
    formula.staticPrecedents.Reserve(static_cast<uint16_t>(std::min<size_t>(references.size(), 0xFFFF)));
    for (const _st_ref& reference : references)
        if (!reference.IsRefError())
            formula.staticPrecedents.Insert(ToPrecedent(reference, formula));
}

bool CCalculationEngine::PrecedentChanged(const CPrecedent& p) const
{
    switch (p.kind) {
    case CPrecedent::KindCell:
        return p.cell->IsChangedMarked();
    case CPrecedent::KindFormula: {
        // A change counts in the pass that made it, or when the formula
        // was added since (odd pass); older marks are stale and need no
        // clearing.
        if (p.formula->rank != Utils::Invalid<uint32_t>)
            return p.formula->HasFlag(CFormula::ValueChanged) &&
                   (p.formula->pass == m_pass || IsFreshOddPass(p.formula->pass));
        // A formula the engine does not hold: judged by its cell.
        const _st_origin o = p.formula->Origin();
        const CalculationEngine::ICell* cell = o.IsValid() ? m_book.CellAt(o.sheet, o.row, o.column) : nullptr;
        return cell != nullptr && cell->IsChangedMarked();
    }
    case CPrecedent::KindRange:
        return m_ranges.IsChanged(p.range);
    default:
        return false;
    }
}

bool CCalculationEngine::PrecedentsChanged(const CPrecedentArray& precedents) const
{
    for (const CPrecedent& p : precedents)
        if (PrecedentChanged(p))
            return true;
    return false;
}

bool CCalculationEngine::MarkReferenceChanged(const _st_ref& reference)
{
    bool marked = false;
    m_index->Find(reference, [&](uint32_t index) {
        m_ranges.MarkChanged(index);
        QueueRangeDependents(index);
        marked = true;
    });
    if (!reference.IsArea() || !reference.range.IsValid())
        return marked;
    m_book.ForEachCellIn(reference, [&](CalculationEngine::ICell& cell) {
        if (!cell.IsChangedMarked()) {
            cell.SetChangedMark(true);
            m_changedCells.push_back(&cell);
            if (m_walkingMarked) {
                QueueDependentsOf(cell);
                if (CFormula* own = m_book.CellFormula(cell))
                    QueueDependentsOf(*own);
            }
            marked = true;
        }
    });
    return marked;
}

void CCalculationEngine::ForgetChangedCells(const std::function<bool(const CalculationEngine::ICell&)>& goes)
{
    std::erase_if(m_changedCells, [&](CalculationEngine::ICell* cell) {
        if (!goes(*cell))
            return false;
        cell->SetChangedMark(false);
        return true;
    });
}

void CCalculationEngine::MarkCellDependents(const _st_origin& origin)
{
    // Only ranges of the table are in the index: a book whose formulas read
    // single cells only (most of a large one) has nothing to look up for
    // each new value.
    if (m_ranges.Size() == 0)
        return;
    const _st_ref cell = origin.IsValid() ? _st_ref(origin.sheet, origin.row, origin.column)
                                          : _st_ref::MakeName(static_cast<uint16_t>(origin.column));
    m_index->Find(cell, [&](uint32_t index) {
        m_ranges.MarkChanged(index);
        QueueRangeDependents(index);
        // The marked walk queues the readers before the cursor instead.
        if (m_cursor != Utils::Invalid<uint32_t> && !m_walkingMarked) {
            if (index >= m_lateMarks.size())
                m_lateMarks.resize(std::max<size_t>(index + 1, m_ranges.Size()), 0);
            uint32_t& marker = m_lateMarks[index];
            if (marker == 0 && m_cursor != 0)
                m_lateMarked.push_back(index);
            marker = std::max(marker, m_cursor);
        }
    });
}

void CCalculationEngine::RebuildPositions()
{
    // Holes stay: this may run inside a walk, whose marks follow the ranks.
    m_positions.Clear();
    for (CFormula* formula : m_formulas)
        if (formula && formula->rank != Utils::Invalid<uint32_t>)
            m_positions.Add(*formula);
    m_positionsBuilt = true;
}

// Only formula cells can be precedents in the order: the position index
// finds them without walking every cell of a large range. Each candidate is
// confirmed against its cell, which also skips stale entries unread.
void CCalculationEngine::ForEachFormulaIn(const _st_ref& area, const std::function<void(CFormula&)>& visit)
{
    if (!area.IsArea() || !area.range.IsValid()) {
        m_book.ForEachCellIn(area, [&](CalculationEngine::ICell& cell) {
            if (CFormula* inside = m_book.CellFormula(cell))
                visit(*inside);
        });
        return;
    }
    if (!m_positionsBuilt)
        RebuildPositions();
    m_positions.ForEachIn(
        area,
        [&](int32_t row, int32_t column, CFormula* candidate) {
            const CalculationEngine::ICell* cell = m_book.CellAt(area.sheet, row, column);
            if (cell != nullptr && m_book.CellFormula(*cell) == candidate)
                visit(*candidate);
        },
        [&](CFormula* candidate, const _st_ref& overlap) {
            m_book.ForEachCellIn(overlap, [&](CalculationEngine::ICell& cell) {
                if (m_book.CellFormula(cell) == candidate)
                    visit(*candidate);
            });
        });
}

CalculationEngine::CLevelGrid& CCalculationEngine::LevelGrid(uint32_t levelledBefore)
{
    if (!m_levelGrid.Built())
        m_levelGrid.Build(std::span<CFormula* const>(m_formulas.data(), m_formulas.size()), levelledBefore,
                          [&](const CFormula& formula, uint16_t sheet, int32_t row, int32_t column) {
                              const CalculationEngine::ICell* cell = m_book.CellAt(sheet, row, column);
                              return cell != nullptr && m_book.CellFormula(*cell) == &formula;
                          });
    return m_levelGrid;
}

void CCalculationEngine::ForEachFormulaInRange(uint32_t index, const std::function<void(CFormula&)>& visit)
{
    const _st_ref& range = m_ranges.At(index);
    if (range.IsName()) {
        if (CFormula* named = m_book.NameFormula(range.sheet))
            visit(*named);
    } else {
        ForEachFormulaIn(range, visit);
    }
}

// Called along the order: the formulas before this one have their levels,
// which the grid keeps as they come.
uint32_t CCalculationEngine::ComputeLevel(CFormula& formula)
{
    uint32_t level = 0;
    ForEachPrecedentPart(
        formula,
        [&](CFormula& precedent) {
            if (&precedent != &formula && precedent.rank != Utils::Invalid<uint32_t> && precedent.rank < formula.rank &&
                precedent.level != Utils::Invalid<uint32_t>)
                level = std::max(level, precedent.level + 1);
        },
        [&](const _st_ref& area) { level = std::max(level, LevelGrid(formula.rank).LevelAbove(area)); });
    formula.level = level;
    if (m_levelGrid.Built())
        m_levelGrid.SetLevel(formula.rank, formula, level);
    return level;
}
