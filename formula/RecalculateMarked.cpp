// Recalculation after a change that visits only the formulas marked by it:
// the formulas reading a changed cell, range or formula are queued by rank
// and taken in rank order, so that the cost follows the dependents rather
// than the size of the book. Each queued formula still decides, as in the
// full walk, whether it needs calculating.

#include "formula/CalculationEngine.h"

#include <algorithm>

using CalculationEngine::CPrecedent;

namespace {

enum : uint8_t { NotYetOnStack = 0 };

bool LaterRank(const CFormula* a, const CFormula* b)
{
    return a->rank > b->rank;
}

} // namespace

bool CCalculationEngine::CanWalkMarked() const
{
    return m_ordered && m_dependentsState != Dependents::Invalid &&
           (m_options & OptionFullRecalculation) == 0 && m_sheetFilter == Utils::Invalid<uint16_t>;
}

void CCalculationEngine::InvalidateDependents()
{
    // The full walk that follows visits every formula.
    m_changedOutsideWalk.clear();
    m_dependentsState = Dependents::Invalid;
    m_changedSinceSettle = 0;
}

// A formula precedent the engine no longer holds (its cell took a value):
// its readers are listed under the cell, whose changes they follow now, as
// PrecedentChanged judges it.
CalculationEngine::ICell* CCalculationEngine::DroppedFormulaCell(const CPrecedent& p) const
{
    if (p.kind != CPrecedent::KindFormula || p.formula->rank != Utils::Invalid<uint32_t>)
        return nullptr;
    const _st_origin o = p.formula->Origin();
    return o.IsValid() ? m_book.CellAt(o.sheet, o.row, o.column) : nullptr;
}

void CCalculationEngine::BuildDependents()
{
    CloseHoles();
    SettleCellReaders();
    m_dependents.Clear();
    m_rangeDependents.clear();
    m_volatile.clear();
    m_dependentCount = 0;
    m_dependentsAdded = 0;
    m_dependentsState = Dependents::Valid;
    m_leftSinceBuild.clear();
    // The readers of each cell and formula are counted first and placed
    // after, so that the lists share one array. Room for a list a formula
    // (a book's formulas mostly read other formulas and a cell or two):
    // a pass over every formula to count its precedents first cost more than
    // the list table growing now and then.
    m_dependents.ReserveLists(m_formulas.size());
    // Each precedent's key is counted first. The second pass finds the
    // key's list again through the key's own field, which the count set:
    // no array of a list per precedent, as big as the book, is kept
    // between the passes.
    constexpr uint32_t kNoList = Utils::Invalid<uint32_t>;
    const auto countReaders = [this](const CalculationEngine::CPrecedentArray& array) {
        for (const CPrecedent& p : array) {
            if (p.kind == CPrecedent::KindCell)
                m_dependents.Count(*p.cell);
            else if (CalculationEngine::ICell* cell = DroppedFormulaCell(p))
                m_dependents.Count(*cell);
            else if (p.kind == CPrecedent::KindFormula)
                m_dependents.Count(*p.formula);
        }
    };
    for (const CFormula* formula : m_formulas) {
        if (const CDynamicPrecedents* held = HeldDynamic(*formula))
            countReaders(held->precedents);
        countReaders(formula->staticPrecedents);
    }
    m_dependents.Reserve();
    const auto countedList = [this](const CPrecedent& p) {
        if (p.kind == CPrecedent::KindCell)
            return p.cell->DependentList();
        if (p.kind != CPrecedent::KindFormula)
            return kNoList;
        if (CalculationEngine::ICell* cell = DroppedFormulaCell(p))
            return cell->DependentList();
        return p.formula->dependentList;
    };
    // The readers placed as NoteDynamicPrecedents and NoteStaticPrecedents
    // place them: dynamic ones first.
    for (CFormula* formula : m_formulas) {
        for (const CPrecedent& p : DynamicPrecedents(*formula)) {
            const uint32_t at = countedList(p);
            if (p.kind == CPrecedent::KindRange) {
                if (!AddRangeReader(p.range, *formula, true))
                    continue;
            } else if (at != kNoList) {
                if (m_dependents.EndsWith(at, formula))
                    continue;
                m_dependents.Place(at, formula);
            } else {
                continue;
            }
            ++m_dependentsAdded;
        }
        if (formula->HasFlag(CFormula::Volatile))
            m_volatile.push_back(formula);
        for (const CPrecedent& p : formula->staticPrecedents) {
            const uint32_t at = countedList(p);
            if (p.kind == CPrecedent::KindRange)
                AddRangeReader(p.range, *formula, false);
            else if (at != kNoList)
                m_dependents.Place(at, formula);
            else
                continue;
            ++m_dependentsAdded;
        }
    }
    m_dependents.Seal();
    m_dependentCount = m_dependentsAdded;
    m_dependentsAdded = 0;
    // Sized here, with the build, so that the first change does not pay.
    m_queued.assign(m_formulas.size(), 0);
}

bool CCalculationEngine::AddRangeReader(uint32_t range, CFormula& reader, bool once)
{
    if (range >= m_rangeDependents.size())
        m_rangeDependents.resize(range + 1u);
    std::vector<CFormula*>& readers = m_rangeDependents[range];
    if (once && !readers.empty() && readers.back() == &reader)
        return false;
    readers.push_back(&reader);
    return true;
}

void CCalculationEngine::NoteStaticPrecedents(CFormula& formula)
{
    if (formula.HasFlag(CFormula::Volatile) && (m_volatile.empty() || m_volatile.back() != &formula))
        m_volatile.push_back(&formula);
    for (const CPrecedent& p : formula.staticPrecedents) {
        if (p.kind == CPrecedent::KindRange) {
            AddRangeReader(p.range, formula, false);
        } else if (p.kind == CPrecedent::KindCell) {
            m_dependents.Add(*p.cell, &formula);
        } else if (CalculationEngine::ICell* cell = DroppedFormulaCell(p)) {
            m_dependents.Add(*cell, &formula);
        } else if (p.kind == CPrecedent::KindFormula) {
            m_dependents.Add(*p.formula, &formula);
        } else {
            continue;
        }
        ++m_dependentsAdded;
    }
}

// A reader of a value cell holds the cell itself as its precedent; once the
// cell holds a formula the reader must hold the formula instead, or it
// neither follows the formula's new values nor comes after it in the order.
void CCalculationEngine::TakeOverCellReaders(CFormula& formula, bool withReaderLists)
{
    if (!withReaderLists) {
        m_cellReadersUnsettled = true;
        return;
    }
    const CPrecedent taken = CPrecedent::Formula(formula);
    const _st_ref extent = formula.Extent();
    const auto takeOver = [&](CalculationEngine::ICell& cell) {
        if (m_book.CellFormula(cell) != &formula)
            return;
        const CalculationEngine::CDependentMap::CList list = m_dependents.Find(cell);
        if (list.empty())
            return;
        const CPrecedent named = CPrecedent::Cell(cell, m_book.CellAddress(cell));
        // The map grows while readers are added to it: the list is copied.
        const std::vector<CFormula*> readers(list.begin(), list.end());
        for (CFormula* reader : readers) {
            if (HasLeft(*reader))
                continue;
            bool moved = false;
            for (CalculationEngine::CPrecedentArray* array :
                 {&reader->staticPrecedents, MutableDynamicPrecedents(*reader)}) {
                if (!array)
                    continue;
                if (array->Remove(named)) {
                    array->Insert(taken);
                    NoteDynamicRead(*reader, taken);
                    moved = true;
                }
                // A formula the cell held before, which left the engine (an
                // owner may give the cell a new formula object).
                for (const CPrecedent& p : *array)
                    if (p.kind == CPrecedent::KindFormula && p.position == taken.position && p.formula != &formula &&
                        p.formula->rank == Utils::Invalid<uint32_t>) {
                        const CPrecedent earlier = p;
                        array->Remove(earlier);
                        array->Insert(taken);
                        NoteDynamicRead(*reader, taken);
                        moved = true;
                        break;
                    }
            }
            // A reader of the cell's earlier formula, listed under the cell
            // while the formula was away, follows the formula again too.
            moved = moved || reader->staticPrecedents.Contains(taken) || DynamicPrecedents(*reader).Contains(taken);
            if (moved && m_dependentsState == Dependents::Valid) {
                m_dependents.Add(formula, reader);
                ++m_dependentsAdded;
            }
        }
        // Every reader follows the formula now: the cell's list starts
        // afresh, so that a cell given formula after formula keeps a short one.
        if (m_dependentsState == Dependents::Valid)
            m_dependents.Empty(cell);
    };
    if (extent.IsSingleCell()) {
        const _st_address a = extent.GetFirstCell();
        if (CalculationEngine::ICell* cell = m_book.CellAt(a.sheet, a.point.row, a.point.column))
            takeOver(*cell);
    } else if (extent.IsArea() && extent.range.IsValid()) {
        m_book.ForEachCellIn(extent, takeOver);
    }
}

// The readers of a formula that leaves the engine follow its cell, where a
// build of the lists puts them (DroppedFormulaCell); the formula's own list
// starts afresh. Readers that no longer read it are left out.
void CCalculationEngine::HandReadersToCell(CFormula& formula)
{
    const CPrecedent held = CPrecedent::Formula(formula);
    CalculationEngine::ICell* cell = DroppedFormulaCell(held);
    if (!cell)
        return;
    const CalculationEngine::CDependentMap::CList list = m_dependents.Find(formula);
    if (list.empty())
        return;
    // The map grows while readers are added to it: the list is copied.
    const std::vector<CFormula*> readers(list.begin(), list.end());
    m_dependents.Empty(formula);
    for (CFormula* reader : readers)
        if (!HasLeft(*reader) &&
            (reader->staticPrecedents.Contains(held) || DynamicPrecedents(*reader).Contains(held))) {
            m_dependents.Add(*cell, reader);
            ++m_dependentsAdded;
        }
}

// Every reader of a cell that holds a formula the engine holds takes the
// formula, after cells gained formulas without reader lists at hand.
void CCalculationEngine::SettleCellReaders()
{
    if (!m_cellReadersUnsettled)
        return;
    CloseHoles();
    m_cellReadersUnsettled = false;
    for (CFormula* reader : m_formulas)
        for (CalculationEngine::CPrecedentArray* array :
             {&reader->staticPrecedents, MutableDynamicPrecedents(*reader)}) {
            if (!array)
                continue;
            std::vector<CPrecedent> taken;
            for (const CPrecedent& p : *array)
                if (p.kind == CPrecedent::KindCell)
                    if (CFormula* owner = m_book.CellFormula(*p.cell); owner && owner != reader &&
                                                           owner->rank != Utils::Invalid<uint32_t>)
                        taken.push_back(p);
            for (const CPrecedent& p : taken) {
                CFormula& owner = *m_book.CellFormula(*p.cell);
                array->Remove(p);
                array->Insert(CPrecedent::Formula(owner));
                NoteDynamicRead(*reader, CPrecedent::Formula(owner));
            }
        }
}

// The dynamic precedents a calculation just learnt: their formulas join the
// dependents. Old entries stay until the maps are built again.
void CCalculationEngine::NoteDynamicPrecedents(CFormula& formula)
{
    if (m_dependentsState != Dependents::Valid)
        return;
    for (const CPrecedent& p : DynamicPrecedents(formula)) {
        if (p.kind == CPrecedent::KindRange) {
            if (!AddRangeReader(p.range, formula, true))
                continue;
        } else if (p.kind == CPrecedent::KindCell || DroppedFormulaCell(p)) {
            CalculationEngine::ICell& cell = p.kind == CPrecedent::KindCell ? *p.cell : *DroppedFormulaCell(p);
            const CalculationEngine::CDependentMap::CList list = m_dependents.Find(cell);
            if (!list.empty() && list.back() == &formula)
                continue;
            m_dependents.Add(cell, &formula);
        } else if (p.kind == CPrecedent::KindFormula) {
            const CalculationEngine::CDependentMap::CList list = m_dependents.Find(*p.formula);
            if (!list.empty() && list.back() == &formula)
                continue;
            m_dependents.Add(*p.formula, &formula);
        } else {
            continue;
        }
        ++m_dependentsAdded;
    }
    if (formula.HasFlag(CFormula::Volatile) && (m_volatile.empty() || m_volatile.back() != &formula))
        m_volatile.push_back(&formula);
    // Many repeated or stale entries: build the maps afresh next time.
    if (m_dependentCount != 0 && m_dependentsAdded > m_dependentCount + 1024)
        m_dependentsState = Dependents::Stale;
}

void CCalculationEngine::NoteValueChanged(CFormula& formula)
{
    if (m_changedSinceSettle > m_formulas.size() + 1024)
        InvalidateDependents();  // a long run of filtered walks: settle with a full one
    ++m_changedSinceSettle;
    if (m_walkingMarked)
        QueueDependentsOf(formula);
}

void CCalculationEngine::Queue(CFormula& formula)
{
    if (HasLeft(formula))
        return;
    const uint32_t rank = formula.rank;
    if (rank >= m_queued.size() || m_formulas[rank] != &formula || m_queued[rank])
        return;
    m_queued[rank] = 1;
    m_queue.push_back(&formula);
    std::push_heap(m_queue.begin(), m_queue.end(), LaterRank);
}

void CCalculationEngine::QueueDependentsOf(const CalculationEngine::ICell& cell)
{
    for (CFormula* dependent : m_dependents.Find(cell))
        Queue(*dependent);
}

void CCalculationEngine::QueueDependentsOf(const CFormula& formula)
{
    for (CFormula* dependent : m_dependents.Find(formula))
        Queue(*dependent);
}

void CCalculationEngine::QueueRangeDependents(uint32_t range)
{
    if (!m_walkingMarked || range >= m_rangeDependents.size())
        return;
    for (CFormula* dependent : m_rangeDependents[range])
        Queue(*dependent);
}

void CCalculationEngine::RecalculateMarked()
{
    // Places removed formulas left stay: no formula is queued at one.
    std::vector<CFormula*> changedOutside;
    changedOutside.swap(m_changedOutsideWalk);
    std::erase_if(changedOutside, [this](const CFormula* formula) { return HasLeft(*formula); });
    if (m_dependentsState == Dependents::Stale)
        BuildDependents();
    CCallContext context(*this);
    m_checkPending = true;
    // Both marks are back to zero after every walk (a popped formula drops
    // its queued mark, a resolved one its stack mark), so a change costs
    // what it queues: the arrays are only cleared when their size changes.
    if (m_onStack.size() != m_formulas.size())
        m_onStack.assign(m_formulas.size(), NotYetOnStack);
    if (m_queued.size() != m_formulas.size())
        m_queued.assign(m_formulas.size(), 0);
    m_queue.clear();
    // Changed bits left by earlier walks belong to older passes, which
    // PrecedentChanged does not count: nothing is cleared formula by formula.
    m_changedSinceSettle = 0;
    m_walkingMarked = true;
    m_cursor = 0;
    // Volatile formulas that left the engine leave the list here, so that
    // replacing them one by one does not make it longer each time.
    std::erase_if(m_volatile, [this](const CFormula* formula) { return HasLeft(*formula) || !Holds(*formula); });
    for (CFormula* formula : m_volatile)
        Queue(*formula);
    for (CFormula* formula : changedOutside)
        if (Holds(*formula) && HasFreshChange(*formula))
            QueueDependentsOf(*formula);
    for (CalculationEngine::ICell* cell : m_changedCells) {
        QueueDependentsOf(*cell);
        if (CFormula* own = m_book.CellFormula(*cell))
            QueueDependentsOf(*own);  // a formula the engine does not hold is judged by its cell
    }
    for (uint32_t range : m_ranges.Marked())
        QueueRangeDependents(range);
    while (!m_queue.empty()) {
        std::pop_heap(m_queue.begin(), m_queue.end(), LaterRank);
        CFormula& formula = *m_queue.back();
        m_queue.pop_back();
        m_queued[formula.rank] = 0;
        m_cursor = formula.rank;
        if (formula.IsCalculatedIn(m_pass))
            continue;
        const bool needed = formula.HasFlag(CFormula::Volatile) || NeedsCalculation(formula, formula.staticPrecedents) ||
                            NeedsCalculation(formula, DynamicPrecedents(formula));
        if (!needed) {
            if (!HasFreshChange(formula))
                formula.state &= static_cast<uint16_t>(~CFormula::ValueChanged);
            MarkCalculated(formula, m_pass);
            continue;
        }
        uint32_t pending = 0;
        if (CalculateFormula(context, formula, false, pending) || pending == Utils::Invalid<uint32_t>)
            continue;
        // The precedents resolved now stand before the formula; ranks in
        // between moved, so the queue is ordered again.
        ResolvePending(context, m_cursor, pending);
        Queue(formula);
        std::make_heap(m_queue.begin(), m_queue.end(), LaterRank);
    }
    m_walkingMarked = false;
    m_cursor = Utils::Invalid<uint32_t>;
    m_checkPending = false;
}
