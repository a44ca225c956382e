#include "formula/CalculationEngine.h"

#include "foundation/Console.h"

#include <algorithm>
#include <cmath>
#include <limits>

using CalculationEngine::CPrecedent;

namespace {

enum : uint8_t { Unvisited = 0, OnStack = 1, Visited = 2 };

} // namespace

// A precedent changed, or a precedent formula later in the order is not yet
// calculated in this pass and may still change: calculating the formula then
// finds it pending and moves it first.
bool CCalculationEngine::NeedsCalculation(const CFormula& formula, const CalculationEngine::CPrecedentArray& precedents) const
{
    for (const CPrecedent& p : precedents) {
        if (PrecedentChanged(p))
            return true;
        if (p.kind == CPrecedent::KindFormula && p.formula != &formula && !IsReady(*p.formula))
            return true;
    }
    return false;
}

void CCalculationEngine::Recalculate(uint32_t lastRank)
{
    CloseHoles();
    CCallContext context(*this);
    m_checkPending = true;
    m_onStack.assign(m_formulas.size(), Unvisited);
    const bool full = (m_options & OptionFullRecalculation) != 0;
    for (m_cursor = 0; m_cursor <= lastRank && m_cursor < m_formulas.size(); ++m_cursor) {
        CFormula& formula = *m_formulas[m_cursor];
        if (formula.IsCalculatedIn(m_pass) || IsFiltered(formula))
            continue;
        const bool needed = full || formula.HasFlag(CFormula::Volatile) ||
                            NeedsCalculation(formula, formula.staticPrecedents) ||
                            NeedsCalculation(formula, DynamicPrecedents(formula));
        if (!needed) {
            // A value that changed when the formula was added still counts
            // as a change for the formulas after it in this pass.
            if (!HasFreshChange(formula))
                formula.state &= static_cast<uint16_t>(~CFormula::ValueChanged);
            MarkCalculated(formula, m_pass);
            continue;
        }
        uint32_t pending = 0;
        if (CalculateFormula(context, formula, false, pending) || pending == Utils::Invalid<uint32_t>)
            continue;
        ResolvePending(context, m_cursor, pending);
    }
    m_cursor = Utils::Invalid<uint32_t>;
    m_checkPending = false;
}

// Calculates the pending formula and what it needs, depth first with an
// explicit stack, then moves them in front of the formula at the cursor. A
// formula met again while it is on the stack closes a cycle.
void CCalculationEngine::ResolvePending(CCallContext& context, uint32_t& cursor, uint32_t firstPending)
{
    ++m_resolveCount;
    const uint32_t home = cursor;
    std::vector<uint32_t> stack{home};
    std::vector<uint32_t> visited;
    m_onStack[home] = OnStack;
    auto push = [&](uint32_t rank) -> bool {
        if (m_onStack[rank] == OnStack) {
            SettleCycle(stack, static_cast<size_t>(std::find(stack.begin(), stack.end(), rank) - stack.begin()));
            return false;
        }
        m_onStack[rank] = OnStack;
        stack.push_back(rank);
        visited.push_back(rank);
        return true;
    };
    push(firstPending);
    while (!stack.empty() && !(stack.size() == 1 && stack[0] == home)) {
        CFormula& formula = *m_formulas[stack.back()];
        bool pushed = false;
        bool cycle = false;
        for (const CPrecedent& p : formula.staticPrecedents) {
            if (p.kind != CPrecedent::KindFormula || p.formula == &formula || IsReady(*p.formula))
                continue;
            if (m_onStack[p.formula->rank] == OnStack) {
                push(p.formula->rank);
                cycle = true;
                break;
            }
            pushed = push(p.formula->rank) || pushed;
        }
        if (cycle || pushed)
            continue;
        uint32_t pending = 0;
        if (!CalculateFormula(context, formula, true, pending) && pending != Utils::Invalid<uint32_t>) {
            push(pending);
            continue;
        }
        // Done: its level counts the formulas calculated before it here.
        uint32_t level = 0;
        ForEachPrecedentFormula(formula, [&](CFormula& precedent) {
            if (&precedent != &formula && precedent.rank != Utils::Invalid<uint32_t> &&
                precedent.rank < m_onStack.size() && m_onStack[precedent.rank] == Visited)
                level = std::max(level, precedent.level + 1);
        });
        formula.level = level;
        m_onStack[stack.back()] = Visited;
        stack.pop_back();
    }
    m_onStack[home] = Unvisited;
    for (uint32_t rank : visited)
        m_onStack[rank] = Unvisited;
    Reorder(cursor, visited);
}

// The formulas stack[from..] need one another: they are settled together.
void CCalculationEngine::SettleCycle(std::vector<uint32_t>& stack, size_t from)
{
    std::vector<CFormula*> members;
    for (size_t k = from; k < stack.size(); ++k)
        members.push_back(m_formulas[stack[k]]);
    SettleCycleMembers(members);
    for (size_t k = from; k < stack.size(); ++k) {
        MarkCalculated(*m_formulas[stack[k]], m_pass);
        m_onStack[stack[k]] = Visited;
    }
    stack.resize(from);
}

// With iteration on the members are calculated in turn until the values
// settle or the count runs out; otherwise each gets 0, and one console line
// names a cell of the cycle the first time it is met.
void CCalculationEngine::SettleCycleMembers(const std::vector<CFormula*>& members)
{
    m_cycleMembers.insert(members.begin(), members.end());
    const CalculationEngine::CIterationSettings iteration = m_book.Iteration();
    if (iteration.enabled) {
        if (m_iterating)
            return;  // an outer round is iterating this cycle already
        const bool checking = m_checkPending;
        m_checkPending = false;
        m_iterating = true;
        // An empty text is what writers cache for a formula they never
        // calculated: a cycle starts from nothing there, as from a blank,
        // not from a text its arithmetic cannot read.
        for (CFormula* member : members)
            if (const _st_variant start = member->CurrentValue(); start.IsString() && start.GetString().empty())
                member->Store(_st_variant());
        CCallContext context(*this);
        for (uint32_t round = 0; round < iteration.maxCount; ++round) {
            double largest = 0;
            for (CFormula* member : members) {
                const _st_variant before = member->CurrentValue();
                uint32_t pending = 0;
                // Lists made over the member's area before its new value
                // are stale, for the next member and after the cycle.
                ++m_iteratedCalculations;
                CalculateFormula(context, *member, true, pending);
                ++m_iteratedCalculations;
                const _st_variant after = member->CurrentValue();
                if (before.IsNumber() && after.IsNumber())
                    largest = std::max(largest, std::fabs(after.ToDouble() - before.ToDouble()));
                else if (!before.IsExactlyEqual(after))
                    largest = std::numeric_limits<double>::infinity();
            }
            if (largest < iteration.maxChange)
                break;
        }
        m_iterating = false;
        m_checkPending = checking;
        return;
    }
    const bool told = std::any_of(members.begin(), members.end(),
                                  [](const CFormula* member) { return member->HasFlag(CFormula::CycleTold); });
    // A name worked out at each user has its loops closed at those users,
    // which tell them; its own value is read by none, so the note names
    // cells only, as for a loop of cells.
    const bool atUsers = std::any_of(members.begin(), members.end(), [&](const CFormula* member) {
        return _st_ref(member->Origin()).IsName() && ReadsFromItsUser(*member);
    });
    if (!told && !atUsers) {
        const std::u16string where = CellText(members.front()->Origin());
        if (Spreadsheet::Console* console = m_book.GetConsole())
            console->WriteLine(u"Circular reference: " + where);
        m_book.CycleFound(where);
    }
    for (CFormula* member : members) {
        member->state |= CFormula::CycleTold;
        if (member->Store(_st_variant(0.0))) {
            member->state |= CFormula::ValueChanged;
            m_changed = true;
            NoteValueChanged(*member);
            MarkCellDependents(member->Origin());
        }
    }
}

// Moves the formulas calculated while resolving (their ranks in visit order)
// to the cursor, ordered by level, and shifts the rest of the span behind
// them; the cursor ends on the last one moved.
void CCalculationEngine::Reorder(uint32_t& cursor, const std::vector<uint32_t>& visited)
{
    if (visited.empty())
        return;
    const uint32_t highest = *std::max_element(visited.begin(), visited.end());
    if (highest <= cursor)
        return;
    std::vector<CFormula*> taken;
    taken.reserve(visited.size());
    // Later visits were needed by earlier ones: they come first.
    for (auto it = visited.rbegin(); it != visited.rend(); ++it)
        if (*it > cursor)
            taken.push_back(m_formulas[*it]);
    std::vector<uint8_t> isTaken(highest - cursor + 1, 0);
    for (CFormula* formula : taken)
        isTaken[formula->rank - cursor] = 1;
    std::vector<CFormula*> rest;
    for (uint32_t r = cursor; r <= highest; ++r)
        if (!isTaken[r - cursor])
            rest.push_back(m_formulas[r]);
    // The queued marks of the marked walk follow their formulas.
    std::vector<CFormula*> queued;
    if (m_walkingMarked)
        for (uint32_t r = cursor; r <= highest; ++r)
            if (m_queued[r]) {
                m_queued[r] = 0;
                queued.push_back(m_formulas[r]);
            }
    std::stable_sort(taken.begin(), taken.end(), [](const CFormula* a, const CFormula* b) { return a->level < b->level; });
    uint32_t r = cursor;
    for (CFormula* formula : taken) {
        m_formulas[r] = formula;
        formula->rank = r++;
    }
    // A place a removed formula left moves along empty.
    for (CFormula* formula : rest) {
        m_formulas[r] = formula;
        if (formula)
            formula->rank = r;
        ++r;
    }
    for (CFormula* formula : queued)
        m_queued[formula->rank] = 1;
    cursor = static_cast<uint32_t>(cursor + taken.size() - 1);
}

// Formulas that already follow the formulas they read (a book filled row by
// row usually does) keep their order, which the ordering walk would give
// back unchanged; their levels are taken on the way, in one visit of the
// precedents, once those before them have theirs. False, with the level
// untouched, for a formula that reads one after it.
inline bool CCalculationEngine::LevelIfOrdered(uint32_t k)
{
    const size_t n = m_formulas.size();
    CFormula& formula = *m_formulas[k];
    bool ordered = true;
    uint32_t level = 0;
    ForEachPrecedentPart(
        formula,
        [&](CFormula& precedent) {
            if (&precedent == &formula)
                return;
            if (precedent.rank < n && m_formulas[precedent.rank] == &precedent && precedent.rank > k)
                ordered = false;
            // As ComputeLevel counts it.
            if (precedent.rank != Utils::Invalid<uint32_t> && precedent.rank < formula.rank &&
                precedent.level != Utils::Invalid<uint32_t>)
                level = std::max(level, precedent.level + 1);
        },
        [&](const _st_ref& area) {
            CalculationEngine::CLevelGrid& grid = LevelGrid(k);
            const uint32_t last = grid.LastPosition(area);
            if (last != Utils::Invalid<uint32_t> && last > k)
                ordered = false;
            level = std::max(level, grid.LevelAbove(area));
        });
    if (!ordered)
        return false;
    formula.level = level;
    if (m_levelGrid.Built())
        m_levelGrid.SetLevel(k, formula, level);
    return true;
}

void CCalculationEngine::Rebuild(bool keepLoadedValues)
{
    CloseHoles();
    m_busy = true;
    m_checkPending = false;
    CCallContext context(*this);
    uint32_t pending = 0;
    m_book.ForEachNameFormula([&](CFormula& formula) { CalculateFormula(context, formula, false, pending); });
    // A cell's formula is run here only to learn what it reads (a name with
    // relative parts reads from its user): after a load it keeps the value
    // the file gave it, as a formula that is not run does, until a
    // calculation; a loop is not gone round before the calculation goes
    // round it.
    const auto learnReads = [&](CFormula& formula) {
        const _st_variant before = keepLoadedValues && !formula.IsArray() ? formula.CurrentValue() : _st_variant();
        CalculateFormula(context, formula, false, pending);
        // Only a value the file gave is kept: not a reference the formula
        // holds before it first runs.
        if (!before.IsEmpty() && !before.GetRef() && !(formula.CurrentValue() == before)) {
            formula.Store(before);
            formula.state &= static_cast<uint16_t>(~CFormula::ValueChanged);
        }
    };
    // Adding and removing formulas keep an ordered engine's ranks at their
    // places in the order: there they are only checked on the way.
    if (!m_ordered)
        for (uint32_t k = 0; k < m_formulas.size(); ++k)
            m_formulas[k]->rank = k;
    bool ranked = true;
    m_positionsBuilt = false;
    m_levelGrid.Clear();
    InvalidateDependents();
    // Every formula collects its precedents again below.
    m_cellReadersUnsettled = false;
    // An ordered engine keeps its order: each formula takes its level in the
    // same visit, once those before it have theirs, and the levels seldom
    // fall along the order, so neither sorting nor renumbering is needed.
    bool byLevel = true;
    uint32_t lastLevel = 0;
    uint32_t highest = 0;
    const auto noteLevel = [&](uint32_t level) {
        byLevel = byLevel && level >= lastLevel;
        lastLevel = level;
        highest = std::max(highest, level);
    };
    const auto takeLevel = [&](CFormula& formula) { noteLevel(ComputeLevel(formula)); };
    // Formulas not yet ordered keep the order they came in while each
    // follows the formulas it reads, and take their levels on the way.
    bool inGivenOrder = !m_ordered;
    for (uint32_t k = 0; k < m_formulas.size(); ++k) {
        CFormula* formula = m_formulas[k];
        if (formula->rank != k) {
            formula->rank = k;
            ranked = false;
        }
        CollectPrecedents(*formula);
        bool newValue = HasFreshChange(*formula);
        if (formula->HasFlag(CFormula::ReferenceResult)) {
            learnReads(*formula);
            newValue = formula->HasFlag(CFormula::ValueChanged);
        }
        MarkCalculatedOutsideWalk(*formula, newValue);
        if (m_ordered)
            takeLevel(*formula);
        else if (inGivenOrder && (inGivenOrder = LevelIfOrdered(k)))
            noteLevel(formula->level);
    }
    if (m_ordered && !ranked) {
        // A rank was off: levels taken with it are taken again.
        m_levelGrid.Clear();
        byLevel = true;
        lastLevel = 0;
        highest = 0;
        for (CFormula* formula : m_formulas)
            takeLevel(*formula);
    }
    bool reordered = false;
    const bool levelsTaken = m_ordered || inGivenOrder;
    if (!levelsTaken) {
        BuildInitialOrder();
        for (CFormula* formula : m_formulas)
            ComputeLevel(*formula);
        reordered = true;
    }
    if (!levelsTaken || !byLevel)
        reordered = SortByLevel(m_formulas, m_orderScratch, levelsTaken ? highest : Utils::Invalid<uint32_t>) ||
                    reordered;
    // The scratch array held the order before; a big book keeps no copy.
    Utils::HugeVector<CFormula*>().swap(m_orderScratch);
    m_levelGrid.Clear();
    if (reordered)
        Renumber();
    m_ordered = true;
    if (m_changed) {
        // The order kept may still put a formula before one it reads: a
        // value found here stays a change for the next walk, which
        // calculates the readers after it.
        for (CFormula* formula : m_formulas)
            if (formula->HasFlag(CFormula::Volatile) || PrecedentsChanged(formula->staticPrecedents) ||
                PrecedentsChanged(DynamicPrecedents(*formula))) {
                learnReads(*formula);
                MarkCalculatedOutsideWalk(*formula, formula->HasFlag(CFormula::ValueChanged));
            }
        m_changed = false;
    }
    m_busy = false;
}

// Stable, by level ascending. Levels are small numbers (at most the number
// of formulas), so a counting sort does it in linear time.
bool CCalculationEngine::SortByLevel(Utils::HugeVector<CFormula*>& formulas, Utils::HugeVector<CFormula*>& scratch,
                                     uint32_t highest)
{
    const auto byLevel = [](const CFormula* a, const CFormula* b) { return a->level < b->level; };
    if (std::is_sorted(formulas.begin(), formulas.end(), byLevel))
        return false;
    if (highest == Utils::Invalid<uint32_t>) {
        highest = 0;
        for (const CFormula* formula : formulas)
            highest = std::max(highest, formula->level);
    }
    if (highest >= formulas.size()) {
        std::stable_sort(formulas.begin(), formulas.end(), byLevel);
        return true;
    }
    std::vector<uint32_t> start(size_t{highest} + 2, 0);
    for (const CFormula* formula : formulas)
        ++start[formula->level + 1];
    for (size_t k = 1; k < start.size(); ++k)
        start[k] += start[k - 1];
    scratch.assign(formulas.size(), nullptr);
    for (CFormula* formula : formulas)
        scratch[start[formula->level]++] = formula;
    formulas.swap(scratch);
    return true;
}

void CCalculationEngine::Renumber()
{
    for (uint32_t k = 0; k < m_formulas.size(); ++k)
        m_formulas[k]->rank = k;
}

// Orders the formulas so that each comes after the formulas it needs: a
// depth-first walk with an explicit stack, numbering each formula once
// everything it needs is numbered. A range read is one need, which enters
// the formulas inside it one by one as the walk comes back to it, each
// found by the grid past those already entered: the walk costs the formulas
// and the ranges, not the formulas of every range once per reader.
void CCalculationEngine::BuildInitialOrder()
{
    const size_t n = m_formulas.size();
    std::vector<uint8_t> state(n, Unvisited);
    CalculationEngine::CLevelGrid& grid = LevelGrid(0);
    grid.ResetEntered();
    // Built in the scratch array, which keeps the old order's room for the
    // sort by level that follows.
    Utils::HugeVector<CFormula*>& order = m_orderScratch;
    order.clear();
    order.reserve(n);
    // A formula's rank, or an area on a sheet with the column its search
    // got to.
    struct Need {
        const _st_ref* area;
        uint32_t rank;
        uint32_t column;
    };
    std::vector<Need> needs;
    struct Frame {
        uint32_t rank;
        size_t begin;
        size_t next;
        size_t end;
    };
    std::vector<Frame> frames;
    auto enter = [&](uint32_t rank) {
        state[rank] = OnStack;
        grid.Enter(rank);
        const size_t begin = needs.size();
        const auto need = [&](CFormula& precedent) {
            if (precedent.rank < n && m_formulas[precedent.rank] == &precedent && precedent.rank != rank)
                needs.push_back({nullptr, precedent.rank, 0});
        };
        ForEachPrecedentPart(*m_formulas[rank], need, [&](const _st_ref& area) { needs.push_back({&area, 0, 0}); });
        frames.push_back({rank, begin, begin, needs.size()});
    };
    for (uint32_t root = 0; root < n; ++root) {
        if (state[root] != Unvisited)
            continue;
        enter(root);
        while (!frames.empty()) {
            Frame& top = frames.back();
            if (top.next < top.end) {
                Need& need = needs[top.next];
                uint32_t next = need.rank;
                if (need.area == nullptr)
                    ++top.next;
                else if ((next = grid.NextNotEntered(*need.area, need.column)) == Utils::Invalid<uint32_t>)
                    ++top.next;
                if (next == Utils::Invalid<uint32_t>)
                    continue;
                if (state[next] == Unvisited)
                    enter(next);
                else
                    grid.Enter(next);  // never found again
                continue;
            }
            state[top.rank] = Visited;
            order.push_back(m_formulas[top.rank]);
            needs.resize(top.begin);
            frames.pop_back();
        }
    }
    m_formulas.swap(order);
    Renumber();
    // The grid held the places of the order before.
    m_levelGrid.Clear();
    for (CFormula* formula : m_formulas)
        formula->level = Utils::Invalid<uint32_t>;
}
