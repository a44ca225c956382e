#include "formula/CalculationEngine.h"

#include "formula/Packed.h"

#include "foundation/Assert.h"
#include "foundation/Console.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

using namespace CalculationTree;
using CalculationEngine::CPrecedent;

CCalculationEngine::CCalculationEngine(CalculationEngine::IBookLogic& book)
    : m_index(std::make_shared<CalculationEngine::CDependencyIndex>()), m_book(book)
{
}

CCalculationEngine::~CCalculationEngine() = default;

const CalculationEngine::CPrecedentArray CCalculationEngine::s_noPrecedents;

CalculationEngine::CPrecedentArray& CCalculationEngine::NewDynamicPrecedents(CFormula& formula)
{
    uint32_t slot = 0;
    if (!m_freeDynamicSlots.empty()) {
        slot = m_freeDynamicSlots.back();
        m_freeDynamicSlots.pop_back();
    } else {
        if ((m_dynamicSlots & kDynamicSlotMask) == 0)
            m_dynamicBlocks.push_back(std::make_unique<CDynamicPrecedents[]>(kDynamicSlotMask + 1));
        slot = m_dynamicSlots++;
    }
    CDynamicPrecedents& entry = DynamicEntry(slot);
    entry.owner = &formula;
    // A slot given back still holds what its last formula found.
    entry.precedents.Clear();
    formula.dynamicPrecedentSlot = slot;
    return entry.precedents;
}

void CCalculationEngine::ClearDynamicPrecedents(CFormula& formula)
{
    if (CalculationEngine::CPrecedentArray* held = MutableDynamicPrecedents(formula))
        held->Clear();
}

void CCalculationEngine::DropDynamicPrecedents(CFormula& formula)
{
    if (HeldDynamic(formula)) {
        const uint32_t slot = formula.dynamicPrecedentSlot;
        // Emptied when the slot serves again.
        DynamicEntry(slot).owner = nullptr;
        m_freeDynamicSlots.push_back(slot);
    }
    formula.dynamicPrecedentSlot = Utils::Invalid<uint32_t>;
}

void CCalculationEngine::ForgetDynamicReads(const std::function<bool(const CFormula*)>& left)
{
    if (m_freeDynamicSlots.size() == m_dynamicSlots)
        return;
    std::vector<CalculationEngine::CPrecedent> gone;
    for (uint32_t slot = 0; slot < m_dynamicSlots; ++slot) {
        CDynamicPrecedents& entry = DynamicEntry(slot);
        if (!entry.owner)
            continue;
        gone.clear();
        for (const CalculationEngine::CPrecedent& p : entry.precedents)
            if (p.kind == CalculationEngine::CPrecedent::KindFormula && left(p.formula))
                gone.push_back(p);
        for (const CalculationEngine::CPrecedent& p : gone)
            entry.precedents.Remove(p);
    }
}

void CCalculationEngine::NoteDynamicRead(const CFormula& reader, const CPrecedent& p)
{
    if (p.kind != CPrecedent::KindFormula || !HeldDynamic(reader))
        return;
    CDynamicReaders& readers = m_dynamicReaders[p.formula];
    std::vector<uint32_t>& slots = readers.slots;
    const uint32_t slot = reader.dynamicPrecedentSlot;
    if (!slots.empty() && slots.back() == slot)
        return;
    // Every reader notes the formula again at each of its calculations (a
    // volatile INDIRECT at every edit): a search of the list would make n
    // readers cost n each. Repeats are dropped in one pass when they have
    // doubled the list instead.
    slots.push_back(slot);
    if (slots.size() >= 2 * readers.distinct + 8) {
        std::sort(slots.begin(), slots.end());
        slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
        readers.distinct = slots.size();
    }
}

void CCalculationEngine::ForgetDynamicReadsOf(CFormula& formula)
{
    const auto found = m_dynamicReaders.find(&formula);
    if (found == m_dynamicReaders.end())
        return;
    std::vector<uint32_t> slots = std::move(found->second.slots);
    std::sort(slots.begin(), slots.end());
    slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
    m_dynamicReaders.erase(found);
    const _st_origin o = formula.Origin();
    CalculationEngine::ICell* cell = o.IsValid() ? m_book.CellAt(o.sheet, o.row, o.column) : nullptr;
    std::vector<CPrecedent> gone;
    for (const uint32_t slot : slots) {
        if (slot >= m_dynamicSlots)
            continue;
        CDynamicPrecedents& entry = DynamicEntry(slot);
        if (!entry.owner)
            continue;
        gone.clear();
        for (const CPrecedent& p : entry.precedents)
            if (p.kind == CPrecedent::KindFormula && p.formula == &formula)
                gone.push_back(p);
        for (const CPrecedent& p : gone)
            entry.precedents.Remove(p);
        // The reader keeps following the place: the value the cell holds now.
        if (!gone.empty() && cell)
            entry.precedents.Insert(CPrecedent::Cell(*cell, {o.sheet, {o.row, o.column}}));
    }
}

std::vector<CFormula*> CCalculationEngine::DynamicReadersOf(const CFormula& formula) const
{
    std::vector<CFormula*> readers;
    const auto found = m_dynamicReaders.find(&formula);
    if (found == m_dynamicReaders.end())
        return readers;
    for (const uint32_t slot : found->second.slots) {
        if (slot >= m_dynamicSlots)
            continue;
        const CDynamicPrecedents& entry = DynamicEntry(slot);
        if (!entry.owner || !Holds(*entry.owner))
            continue;
        for (const CPrecedent& p : entry.precedents)
            if (p.kind == CPrecedent::KindFormula && p.formula == &formula) {
                readers.push_back(m_formulas[entry.owner->rank]);
                break;
            }
    }
    // In the order of the calculation, so that each joins after those it reads.
    std::sort(readers.begin(), readers.end(), [](const CFormula* a, const CFormula* b) { return a->rank < b->rank; });
    readers.erase(std::unique(readers.begin(), readers.end()), readers.end());
    return readers;
}

std::vector<CFormula*> CCalculationEngine::ReadersThroughNames(std::vector<uint16_t> names,
                                                              const std::vector<CFormula*>& also) const
{
    // Most names are defined with no formula naming them yet.
    if (also.empty() && std::none_of(names.begin(), names.end(),
                                     [&](uint16_t name) { return m_nameReaders.HasReaders(name); }))
        return {};
    std::unordered_set<uint16_t> named(names.begin(), names.end());
    std::unordered_set<const CFormula*> found;
    std::vector<CFormula*> readers;
    // A name's formula among the readers gives its name's readers too.
    const auto take = [&](CFormula* reader) {
        if (!found.insert(reader).second)
            return;
        // A name reading another book is filed with no place in the order:
        // it rejoins too, or it would stay filed under the names it named.
        if (reader->rank != Utils::Invalid<uint32_t> || m_nameReaders.Holds(*reader))
            readers.push_back(reader);
        if (IsNameFormula(*reader) && named.insert(static_cast<uint16_t>(reader->Origin().column)).second)
            names.push_back(static_cast<uint16_t>(reader->Origin().column));
    };
    for (CFormula* formula : also)
        take(formula);
    while (!names.empty()) {
        const uint16_t name = names.back();
        names.pop_back();
        for (CFormula* reader : m_nameReaders.ReadersOf(name))
            take(reader);
    }
    // Ranks keep their order while holes wait to be closed.
    std::sort(readers.begin(), readers.end(), [](const CFormula* a, const CFormula* b) { return a->rank < b->rank; });
    return readers;
}

void CCalculationEngine::CallUserFunction(const CItem&, FunctionFactory::CCallContext& context)
{
    *context.result = Spreadsheet::ErrorName;
}

bool CCalculationEngine::IsReadyOtherwise(const CFormula& formula) const
{
    if (formula.rank == Utils::Invalid<uint32_t> || !m_checkPending || m_pass == 0 || IsFiltered(formula))
        return true;
    // The marked walk passes over unmarked formulas: those before the
    // cursor are as good as calculated.
    return m_walkingMarked && formula.rank < m_cursor && formula.rank < m_queued.size() && !m_queued[formula.rank] &&
           (m_cycleMembers.empty() || !m_cycleMembers.contains(&formula));
}

void CCalculationEngine::MarkCalculated(CFormula& formula, uint16_t pass)
{
    formula.state = static_cast<uint16_t>((formula.state & ~CFormula::StateMask) | CFormula::StateCalculated);
    formula.pass = pass;
}

void CCalculationEngine::AddFormula(CFormula& formula)
{
    const Packed::CArray packed = formula.PackedItemsIn(m_book);
    if (packed.length == 0)
        return;
    // A formula reading another book, a cell's or a name's, is not
    // calculated here, but its text must follow the names it names as they
    // are defined and deleted: a deleted one would be written as nothing.
    if (formula.HasFlag(CFormula::OtherBook)) {
        m_nameReaders.File(formula, packed);
        if (!IsNameFormula(formula) && m_otherBook.insert(&formula).second)
            ++m_generation;
        return;
    }
    ++m_generation;
    m_nameReaders.File(formula, packed);
    if (!m_ordered) {
        InvalidateDependents();
        // Held already (its items changed): it keeps its place.
        if (Holds(formula))
            return;
        // Room first: a formula given a rank the list could not take would
        // share it with the next one and be skipped when added again.
        Utils::ReserveOneMore(m_formulas);
        formula.rank = static_cast<uint32_t>(m_formulas.size());
        m_formulas.push_back(&formula);
        return;
    }
    // Reader lists that are complete stay so: the formula's precedents join
    // them below, and the next change walks only what it marks. Throwing them
    // away made a column filled row by row cost the whole book per row.
    const bool keepDependents = m_dependentsState != Dependents::Invalid && !m_busy;
    if (!keepDependents)
        InvalidateDependents();
    m_leftSinceBuild.erase(&formula);
    if (formula.rank != Utils::Invalid<uint32_t>) {
        ClearDynamicPrecedents(formula);
    } else {
        Utils::ReserveOneMore(m_formulas);
        formula.rank = static_cast<uint32_t>(m_formulas.size());
        m_formulas.push_back(&formula);
        if (m_positionsBuilt)
            m_positions.Add(formula);
        // The walk's marks are all clear between walks: one more clear mark
        // keeps them sized without clearing them all again.
        if (keepDependents && m_queued.size() + 1 == m_formulas.size())
            m_queued.push_back(0);
        if (m_onStack.size() + 1 == m_formulas.size())
            m_onStack.push_back(0);
    }
    CollectPrecedents(formula);
    TakeOverCellReaders(formula, keepDependents);
    if (keepDependents && m_dependentsState == Dependents::Valid)
        NoteStaticPrecedents(formula);
    formula.state &= static_cast<uint16_t>(~CFormula::StateMask);
    const bool checking = m_checkPending;
    m_checkPending = false;
    CCallContext context(*this);
    uint32_t pending = 0;
    CalculateFormula(context, formula, false, pending);
    m_checkPending = checking;
    MarkCalculatedOutsideWalk(formula, true);
}

void CCalculationEngine::RemoveFormula(CFormula& formula)
{
    // Every formula held has its rank, ordered or not: one without is not
    // here (it left with a bulk removal, whose cells go one by one).
    m_nameReaders.Forget(formula);
    if (!m_otherBook.empty() && m_otherBook.erase(&formula) != 0)
        ++m_generation;
    // A name's formula leaving takes its answer with it: a macro defining
    // and deleting names in a loop would otherwise add an entry each time.
    m_namesFromUser.erase(&formula);
    if (!m_readersOfGone.empty())
        m_readersOfGone.erase(&formula);
    // A name outside the engine (emptied, or reading another book) keeps
    // no precedents: the formulas it read may go while it is out, and it
    // finds them afresh when it joins again.
    if (IsNameFormula(formula))
        formula.staticPrecedents.Clear();
    const uint32_t rank = formula.rank;
    if (rank == Utils::Invalid<uint32_t>)
        return;
    ++m_generation;
    Utils::Assert(rank < m_formulas.size(), u"RemoveFormula: Invalid formula rank");
    Utils::Assert(m_formulas[rank] == &formula, u"RemoveFormula: Wrong formula rank");
    if (m_positionsBuilt)
        m_positions.Remove(formula);
    m_cycleMembers.erase(&formula);
    if (m_busy) {
        // A walk in progress steps over the vector: no hole may open there.
        InvalidateDependents();
        formula.rank = Utils::Invalid<uint32_t>;
        DropDynamicPrecedents(formula);
        ForgetDynamicReadsOf(formula);
        m_formulas.erase(m_formulas.begin() + rank);
        for (size_t k = rank; k < m_formulas.size(); ++k)
            m_formulas[k]->rank = static_cast<uint32_t>(k);
        return;
    }
    // Reader lists that are complete stay so, as they do when a formula is
    // added: the formula's readers follow its cell from now on, and the
    // next change walks only what it marks. Throwing them away made a macro
    // clearing or replacing formulas one by one cost the whole book each.
    formula.rank = Utils::Invalid<uint32_t>;
    if (m_dependentsState != Dependents::Invalid) {
        if (m_dependentsState == Dependents::Valid)
            HandReadersToCell(formula);
        m_leftSinceBuild.insert(&formula);
        // Many formulas gone from the lists ask for a fresh build in time.
        if (++m_dependentsAdded > m_dependentCount + 1024)
            m_dependentsState = Dependents::Stale;
    }
    DropDynamicPrecedents(formula);
    ForgetDynamicReadsOf(formula);
    // The place stays empty until the next walk closes every hole in one
    // sweep: removing the formulas of a column one by one (a fill-down
    // joined into one shared formula, a range given new formulas) would
    // otherwise move the rest of the vector for each.
    m_formulas[rank] = nullptr;
    ++m_holes;
}

void CCalculationEngine::CloseHoles() const
{
    if (m_holes == 0)
        return;
    size_t kept = 0;
    for (CFormula* formula : m_formulas) {
        if (!formula)
            continue;
        formula->rank = static_cast<uint32_t>(kept);
        m_formulas[kept++] = formula;
    }
    m_formulas.resize(kept);
    m_holes = 0;
}

void CCalculationEngine::RemoveFormulas(const _st_ref& area)
{
    CloseHoles();
    InvalidateDependents();
    ++m_generation;
    std::unordered_set<const CFormula*> left;
    size_t kept = 0;
    for (CFormula* formula : m_formulas) {
        Utils::Assert(formula != nullptr, u"RemoveFormulas: Formula is NULL");
        const _st_origin o = formula->Origin();
        if (o.IsValid() && o.sheet == area.sheet && area.range.Contains(_st_point(o.row, o.column))) {
            if (m_positionsBuilt)
                m_positions.Remove(*formula);
            m_cycleMembers.erase(formula);
            m_nameReaders.Forget(*formula);
            m_namesFromUser.erase(formula);
            m_readersOfGone.erase(formula);
            formula->rank = Utils::Invalid<uint32_t>;
            DropDynamicPrecedents(*formula);
            left.insert(formula);
            continue;
        }
        if (formula->rank != Utils::Invalid<uint32_t>)
            formula->rank = static_cast<uint32_t>(kept);
        m_formulas[kept++] = formula;
    }
    m_formulas.resize(kept);
    // Those reading another book go with their cells too.
    std::erase_if(m_otherBook, [&](CFormula* formula) {
        const _st_origin o = formula->Origin();
        if (o.sheet != area.sheet || !area.range.Contains(_st_point(o.row, o.column)))
            return false;
        m_nameReaders.Forget(*formula);
        return true;
    });
    if (!left.empty())
        ForgetDynamicReads([&](const CFormula* read) { return left.count(read) != 0; });
    for (const CFormula* formula : left)
        m_dynamicReaders.erase(formula);
}

std::vector<CFormula*> CCalculationEngine::ForgetReadsWhere(const std::function<bool(const CPrecedent&)>& goes,
                                                           const std::function<bool(const CFormula&)>& leaves)
{
    std::vector<CFormula*> readers;
    if (m_freeDynamicSlots.size() == m_dynamicSlots)
        return readers;
    std::vector<CPrecedent> gone;
    for (uint32_t slot = 0; slot < m_dynamicSlots; ++slot) {
        CDynamicPrecedents& entry = DynamicEntry(slot);
        if (!entry.owner)
            continue;
        gone.clear();
        for (const CPrecedent& p : entry.precedents)
            if (goes(p))
                gone.push_back(p);
        for (const CPrecedent& p : gone)
            entry.precedents.Remove(p);
        if (!gone.empty() && !leaves(*entry.owner))
            readers.push_back(const_cast<CFormula*>(entry.owner));
    }
    return readers;
}

std::vector<CFormula*> CCalculationEngine::ForgetReadsOfSheet(uint16_t sheet)
{
    return ForgetReadsWhere(
        [sheet](const CPrecedent& p) {
            return (p.kind == CPrecedent::KindCell || p.kind == CPrecedent::KindFormula) && (p.position >> 38) == sheet;
        },
        // The sheet's own formulas go with it.
        [sheet](const CFormula& owner) { return owner.Origin().sheet == sheet; });
}

std::vector<CFormula*> CCalculationEngine::ForgetReadsOfCells(const std::function<bool(const CalculationEngine::ICell&)>& goes,
                                                             const std::function<bool(const CFormula&)>& leaves)
{
    return ForgetReadsWhere([&](const CPrecedent& p) { return p.kind == CPrecedent::KindCell && goes(*p.cell); }, leaves);
}

void CCalculationEngine::RemoveFormulaForGood(CFormula& formula)
{
    m_goneForGood.insert(&formula);
    // Only complete lists name every reader: formulas added while they are
    // stale or invalid are not in them, nor readers of a formula not held.
    if (!Holds(formula) || m_dependentsState != Dependents::Valid || m_cellReadersUnsettled) {
        m_goneNeedsWalk = true;
    } else if (!m_goneNeedsWalk) {
        // The list holds the readers a calculation found (INDIRECT, a
        // branch of IF) as well; entries no longer true are left out.
        const CPrecedent held = CPrecedent::Formula(formula);
        for (CFormula* reader : m_dependents.Find(formula))
            if (!HasLeft(*reader) && Holds(*reader) &&
                (reader->staticPrecedents.Contains(held) || DynamicPrecedents(*reader).Contains(held)))
                m_readersOfGone.insert(reader);
    }
    RemoveFormula(formula);
}

void CCalculationEngine::RejoinReadersOfGone()
{
    if (m_goneForGood.empty())
        return;
    const std::unordered_set<const CFormula*> gone = std::move(m_goneForGood);
    const bool walk = m_goneNeedsWalk;
    std::vector<CFormula*> readers(m_readersOfGone.begin(), m_readersOfGone.end());
    m_goneForGood.clear();
    m_readersOfGone.clear();
    m_goneNeedsWalk = false;
    const auto readsGone = [&](const CFormula& formula) {
        for (const CalculationEngine::CPrecedentArray* array : {&formula.staticPrecedents, &DynamicPrecedents(formula)})
            for (const CPrecedent& p : *array)
                if (p.kind == CPrecedent::KindFormula && gone.contains(p.formula))
                    return true;
        return false;
    };
    if (walk) {
        readers.clear();
        CloseHoles();
        for (CFormula* formula : m_formulas)
            if (readsGone(*formula))
                readers.push_back(formula);
    }
    // In the order of the calculation, so that each joins after those it reads.
    std::sort(readers.begin(), readers.end(), [](const CFormula* a, const CFormula* b) { return a->rank < b->rank; });
    for (CFormula* reader : readers) {
        RemoveFormula(*reader);
        AddFormula(*reader);
    }
}

CUnpacked CCalculationEngine::UnpackChecked(const CFormula& formula, const _st_origin& origin) const
{
    const CUnpacked unpacked =
        Unpack(formula.PackedItemsIn(m_book), origin, {m_registry, 0xFFFFFFFF, m_book.GetConsole()});
    ResolveRelativeReferences(unpacked.items, unpacked.count, origin);
    return unpacked;
}

bool CCalculationEngine::RunFormula(CFormula& formula, CCallContext& context)
{
    const CUnpacked unpacked = UnpackChecked(formula, formula.Origin());
    // A function called below may evaluate another formula.
    const CUnpackScope keep;
    return Interpret(formula, unpacked.items, unpacked.count, context);
}

bool CCalculationEngine::CalculateFormula(CCallContext& context, CFormula& formula, bool resolving, uint32_t& pending)
{
    pending = Utils::Invalid<uint32_t>;
    if (IsFiltered(formula))
        return false;
    const bool forced = HasFreshChange(formula);
    formula.state = static_cast<uint16_t>((formula.state & ~CFormula::StateMask) | CFormula::StateRunning);
    context.readsRunning = false;
    // Plain arithmetic reads only plain numbers: it leaves nothing pending
    // and collects no references, so the call context is prepared only for
    // the interpreter.
    bool changed = false;
    const bool plain = RunPlainFormula(formula, resolving, context, changed);
    if (!plain) {
        context.Prepare(formula);
        context.resolving = resolving;
        changed = RunFormula(formula, context);
    }
    formula.state &= static_cast<uint16_t>(~CFormula::StateMask);
    // A formula that reads itself is a cycle on every route that calculates
    // it (a pass, a formula entered or moved, a defined name).
    if (context.readsRunning) {
        context.readsRunning = false;
        formula.Store(context.valueBeforeCycle);
        SettleCycleMembers({&formula});
        MarkCalculated(formula, m_pass);
        return true;
    }
    if (!plain && context.pendingRank != Utils::Invalid<uint32_t>) {
        pending = context.pendingRank;
        return false;
    }
    changed = changed || forced;
    if (changed)
        formula.state |= CFormula::ValueChanged;
    else if (m_pass != 0)
        formula.state &= static_cast<uint16_t>(~CFormula::ValueChanged);
    MarkCalculated(formula, m_pass);
    if (!plain && formula.HasFlag(CFormula::ReferenceResult)) {
        // A formula whose references are all among its static precedents
        // (a lookup in a fixed range, say) takes no slot.
        CalculationEngine::CPrecedentArray* dynamic = MutableDynamicPrecedents(formula);
        if (dynamic)
            dynamic->Clear();
        for (const _st_ref& reference : context.collected) {
            if (reference.IsRefError())
                continue;
            const CPrecedent p = ToPrecedent(reference, formula);
            if (formula.staticPrecedents.Contains(p))
                continue;
            if (!dynamic)
                dynamic = &NewDynamicPrecedents(formula);
            dynamic->Insert(p);
            NoteDynamicRead(formula, p);
        }
    }
    const bool overflow = !plain && context.collectionOverflow;
    if (overflow)
        formula.state |= CFormula::Volatile;
    if (!plain && (formula.HasFlag(CFormula::ReferenceResult) || overflow))
        NoteDynamicPrecedents(formula);
    if (changed) {
        m_changed = true;
        if (m_changedExtents)
            m_changedExtents->push_back(formula.Extent());
        NoteValueChanged(formula);
        // Only ranges are found by a cell: without any the origin is not
        // even asked for.
        if (m_ranges.Size() != 0)
            MarkCellDependents(formula.Origin());
    }
    return true;
}

void CCalculationEngine::CalculateNow(CFormula& formula)
{
    CollectPrecedents(formula);
    if (formula.HasFlag(CFormula::ReferenceResult)) {
        const uint16_t pass = m_pass;
        const bool checking = m_checkPending;
        m_pass = 0;
        m_checkPending = false;
        CCallContext context(*this);
        uint32_t pending = 0;
        CalculateFormula(context, formula, false, pending);
        m_pass = pass;
        m_checkPending = checking;
    }
    MarkCalculated(formula, 0);
}

bool CCalculationEngine::EvaluateAt(CFormula& formula, const _st_ref& cell)
{
    CCallContext context(*this);
    context.Prepare(formula);
    context.home = cell;
    context.currentCell = cell.range.first;
    const CUnpacked unpacked = UnpackChecked(formula, _st_origin(cell));
    const CUnpackScope keep;
    const bool checking = m_checkPending;
    m_checkPending = false;
    const bool changed = Interpret(formula, unpacked.items, unpacked.count, context);
    m_checkPending = checking;
    return changed;
}

void CCalculationEngine::AdvancePass()
{
    m_pass = static_cast<uint16_t>(m_pass + 2);
    if (m_pass == 0) {
        // The pass number wrapped: no old pass may pass for the new one.
        m_pass = 2;
        for (CFormula* formula : m_formulas)
            if (formula)
                formula->pass = 0xFFFF;
        InvalidateDependents();
    }
}

bool CCalculationEngine::NeedsAnotherRound() const
{
    if (m_lateMarked.empty())
        return false;
    for (const CFormula* formula : m_formulas) {
        if (!formula)
            continue;
        for (const auto* precedents : {&formula->staticPrecedents, &DynamicPrecedents(*formula)})
            for (const CPrecedent& p : *precedents) {
                if (p.kind != CPrecedent::KindRange)
                    continue;
                if (p.range < m_lateMarks.size() && formula->rank < m_lateMarks[p.range])
                    return true;
            }
    }
    return false;
}

void CCalculationEngine::ClearLateMarks()
{
    for (const uint32_t range : m_lateMarked)
        m_lateMarks[range] = 0;
    m_lateMarked.clear();
}

bool CCalculationEngine::EvaluateOffset(CFormula& formula, int32_t rows, int32_t columns)
{
    const _st_origin origin = formula.Origin();
    return EvaluateAt(formula, _st_ref(origin.sheet, origin.row + rows, origin.column + columns));
}

bool CCalculationEngine::Calculate(uint16_t options, uint16_t sheet)
{
    // The walk of marked formulas steps over the places removed formulas
    // left: they are closed up once they are many, not for every change.
    if (m_holes > m_formulas.size() / 2)
        CloseHoles();
    // Formulas added before any order was built are held as they came: a
    // name read by an earlier name would be calculated after its reader.
    if (!m_ordered && !m_formulas.empty())
        Rebuild();
    m_busy = true;
    m_changed = false;
    m_resolveCount = 0;
    if (!m_formulas.empty()) {
        AdvancePass();
        m_options = options;
        m_sheetFilter = sheet;
        SettleCellReaders();
        if (CanWalkMarked()) {
            RecalculateMarked();
        } else {
            // An unfiltered full walk settles every changed bit.
            const bool settles = m_ordered && m_sheetFilter == Utils::Invalid<uint16_t>;
            if (settles)
                m_changedSinceSettle = 0;
            Recalculate(static_cast<uint32_t>(m_formulas.size() - 1));
            // The readers of every cell are listed now, with the order just
            // learnt, so that the first change costs what later ones do.
            if (settles && m_dependentsState == Dependents::Invalid)
                BuildDependents();
        }
        // A formula that changed a range read by a formula already passed:
        // one more pass with the marks kept recalculates that reader, and
        // finding the changed formula pending moves it in front.
        for (int round = 0; round < MaxExtraRounds; ++round) {
            const bool again = NeedsAnotherRound();
            ClearLateMarks();
            if (!again)
                break;
            AdvancePass();
            Recalculate(static_cast<uint32_t>(m_formulas.size() - 1));
        }
        ClearLateMarks();
        m_changedOutsideWalk.clear();
        m_options = 0;
        m_sheetFilter = Utils::Invalid<uint16_t>;
    }
    ResetChanges();
    m_busy = false;
    return m_changed;
}

void CCalculationEngine::ResetChanges()
{
    for (CalculationEngine::ICell* cell : m_changedCells)
        cell->SetChangedMark(false);
    m_changedCells.clear();
    m_ranges.ResetChanges();
}
