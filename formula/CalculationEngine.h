#pragma once
// Evaluates the compiled formulas of one book. The formulas sit in one vector
// whose order is the calculation order; whenever a formula needs a precedent
// not yet calculated in the current pass, the precedent is calculated first
// and moved in front of it, so the vector learns a precedents-first order.

#include "formula/BookLogic.h"
#include "formula/CalcItem.h"
#include "formula/CallContext.h"
#include "formula/DependencyIndex.h"
#include "formula/DependentMap.h"
#include "formula/Formula.h"
#include "formula/FormulaPositions.h"
#include "formula/LevelGrid.h"
#include "formula/LazyArguments.h"
#include "formula/NameReaders.h"
#include "formula/PlainArithmetic.h"
#include "formula/PostfixTree.h"
#include "formula/RangeTable.h"

#include "foundation/BulkAllocator.h"
#include "foundation/Invalid.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace FunctionFactory {
class CRegistry;
}

class CCalculationEngine {
public:
    enum : uint16_t { OptionFullRecalculation = 0x40 };
    static constexpr uint32_t MaxCollectedReferences = 1000;

    // The engine's call context: notices precedents that are not calculated
    // in the current pass and collects the references a formula used.
    class CCallContext : public FunctionFactory::CCallContext, public CalculationEngine::IPlainCells {
    public:
        explicit CCallContext(CCalculationEngine& engine);

        void Prepare(CFormula& formula);

        void AddReference(const _st_ref& reference, const FunctionFactory::CReferenceInfo& info) override;
        void OfferReference(const _st_ref& reference, const FunctionFactory::CReferenceInfo& info) override;
        _st_variant ReferenceValue(const _st_ref& reference) override;
        _st_variant CellValueAt(const _st_address& address) override;
        // Areas of more positions than the engine's lookedUpArea are read
        // in one walk of the book's stored cells.
        bool ForEachCellValue(const _st_ref& area, CellValueVisit visit) override;
        bool CanContinue() override { return pendingRank == Utils::Invalid<uint32_t>; }
        // A plain number for the arithmetic fast path; false for anything
        // the interpreter must read itself (a formula not ready included).
        bool NumberAt(uint16_t sheet, int32_t row, int32_t column, double& out, bool& empty) override;
        // NumberAt, inlined into the engine's own calculation pass; hint:
        // where among the reader's precedents to look first, set to where
        // the cell was found.
        [[gnu::always_inline]] bool ReadPlainNumber(uint16_t sheet, int32_t row, int32_t column, double& out,
                                                    bool& empty, uint16_t& hint);
        // The formula the arithmetic fast path runs: its precedents hold the
        // cells it reads, found without looking them up again.
        const CFormula* plainReader = nullptr;

        // Marks the formula pending when it is not calculated in this pass.
        bool CheckReady(CFormula* formula);
        // Whether the formula read is calculated in this pass; a read of
        // one being calculated (itself, or a name that reads itself) closes
        // a cycle and is noted in readsRunning, with the value the formula
        // had before this calculation.
        bool Ready(const CFormula& read);
        bool readsRunning = false;
        _st_variant valueBeforeCycle;

        std::vector<_st_ref> collected;
        bool collectionOverflow = false;  // more references than the bound
        CFormula* formula = nullptr;
        _st_ref extent;
        bool resolving = false;
        bool dynamic = false;
        bool dereference = true;
        uint32_t pendingRank = Utils::Invalid<uint32_t>;

    private:
        // The number of a cell read through the reader's precedents, with
        // ready false for a formula not calculated in this pass; false when
        // no precedent is known to be that cell.
        [[gnu::always_inline]] bool PrecedentNumberAt(uint16_t sheet, int32_t row, int32_t column, double& out,
                                                      bool& empty, bool& ready, uint16_t& hint);
        // The number of the cell at the place looked up in the book, as
        // ReadPlainNumber gives it: the way of a cell no precedent holds.
        bool LookedUpNumberAt(uint16_t sheet, int32_t row, int32_t column, double& out, bool& empty);

        CCalculationEngine& m_engine;
    };

    explicit CCalculationEngine(CalculationEngine::IBookLogic& book);
    virtual ~CCalculationEngine();
    CCalculationEngine(const CCalculationEngine&) = delete;
    CCalculationEngine& operator=(const CCalculationEngine&) = delete;

    // A call of a function the registry does not know; the workbook layer
    // runs its user function. This one answers #NAME?.
    virtual void CallUserFunction(const CalculationTree::CItem& call, FunctionFactory::CCallContext& context);

    void SetRegistry(const FunctionFactory::CRegistry* registry) { m_registry = registry; }
    CalculationEngine::IBookLogic& Book() const { return m_book; }

    void AddFormula(CFormula& formula);
    void RemoveFormula(CFormula& formula);
    // The formulas held that read the formula on a path their own values
    // chose (a branch of IF): the reader lists do not hold them, and the
    // formula's removal forgets them, so what replaces the formula (a
    // name's new definition) must hand its value to them itself.
    std::vector<CFormula*> DynamicReadersOf(const CFormula& formula) const;
    // Drops every formula whose origin lies inside the area.
    void RemoveFormulas(const _st_ref& area);
    // Forgets the cells and formulas of the sheet that formulas elsewhere
    // read as they ran (INDIRECT, OFFSET): they go with the sheet. Answers
    // those readers, which the owner joins again once the sheet is gone.
    std::vector<CFormula*> ForgetReadsOfSheet(uint16_t sheet);
    // Forgets the cells about to be destroyed (their rows or columns go)
    // that formulas read as they ran, while the cells still stand: a reader
    // must never reach a destroyed cell, whose slot serves the next new
    // one. Answers the readers that stay (not `leaves`), to join again.
    std::vector<CFormula*> ForgetReadsOfCells(const std::function<bool(const CalculationEngine::ICell&)>& goes,
                                              const std::function<bool(const CFormula&)>& leaves);
    // Removes a formula its owner destroys once the formulas holding it
    // among their precedents have joined again (an array formula, whose
    // readers read its member cells from then on). Its readers are found
    // now through the reader lists, so that removing formulas one by one
    // costs their readers and not the book; without complete lists the
    // rejoin looks at every formula once for all removals since the last.
    void RemoveFormulaForGood(CFormula& formula);
    // The readers of the formulas removed for good since the last call
    // join the engine afresh: the owner may destroy those formulas after.
    void RejoinReadersOfGone();

    // Builds precedents and the calculation order from scratch. After a
    // load, the formulas run only to learn what they read keep the values
    // the file gave them.
    void Rebuild(bool keepLoadedValues = false);
    // One recalculation as the workbook layer runs it: a new pass with the
    // options and sheet filter, the walk over every formula, then the change
    // marks are reset. True when a formula value changed.
    bool Calculate(uint16_t options = 0, uint16_t sheet = Utils::Invalid<uint16_t>);
    void Recalculate(uint32_t lastRank);
    void ResetChanges();
    // While set, every calculation adds the extent of each formula whose
    // value it changed (names and conditions add theirs as they are).
    void CollectChangedExtents(std::vector<_st_ref>* sink) { m_changedExtents = sink; }
    // The most positions of an area that formulas read cell by cell, each
    // found by its position; larger areas are read in one walk of their
    // stored cells. Both read alike: a book read only by position answers
    // as one read by walks.
    uint64_t lookedUpArea = 16;

    // False with pending set when a precedent must be calculated first, false
    // without pending when the formula lies outside the sheet filter.
    bool CalculateFormula(CCallContext& context, CFormula& formula, bool resolving, uint32_t& pending);
    void CalculateNow(CFormula& formula);
    // Evaluates the formula for one cell of its extent and stores the result.
    bool EvaluateAt(CFormula& formula, const _st_ref& cell);
    // Evaluates a shared formula for the cell at an offset from its origin.
    bool EvaluateOffset(CFormula& formula, int32_t rows, int32_t columns);
    bool Interpret(CFormula& formula, CalculationTree::CItem* items, uint16_t count, CCallContext& context);
    // Whether a name's formula is an expression (not a lone reference)
    // with relative parts: those count from the cell that uses the name, so
    // its one value cannot serve every user.
    bool ReadsFromItsUser(const CFormula& name);
    // Whether a name's formula is one area with a relative part alone.
    bool IsLoneRelativeArea(const CFormula& name) const;
    // The name's formula evaluated at the user's cell, for that user: what
    // it waits for, reads and cycles through count as the user's own. False
    // when it gives a reference, which the name's own value stands for.
    bool NameValueAt(const CFormula& name, CCallContext& user, _st_variant& value);

    // Dependencies.
    void CollectArguments(CFormula& formula, std::set<_st_ref>& references, bool skipIfBranches);
    void CollectArguments(CFormula& formula, std::vector<_st_ref>& references, bool skipIfBranches);
    void CollectPrecedents(CFormula& formula);
    CalculationEngine::CPrecedent ToPrecedent(const _st_ref& reference, CFormula& formula);
    bool PrecedentsChanged(const CalculationEngine::CPrecedentArray& precedents) const;
    bool PrecedentChanged(const CalculationEngine::CPrecedent& precedent) const;
    bool MarkReferenceChanged(const _st_ref& reference);
    // Cells that go (their rows, columns or sheet removed) leave the cells
    // marked changed for the next calculation, which would write into them.
    void ForgetChangedCells(const std::function<bool(const CalculationEngine::ICell&)>& goes);
    void MarkCellDependents(const _st_origin& origin);
    uint32_t ComputeLevel(CFormula& formula);

    // The precedents the formula's last calculation found beyond those it
    // names (INDIRECT, OFFSET, a name's reference): empty for most formulas.
    const CalculationEngine::CPrecedentArray& DynamicPrecedents(const CFormula& formula) const
    {
        const CDynamicPrecedents* held = HeldDynamic(formula);
        return held ? held->precedents : s_noPrecedents;
    }

    // The held formulas that name one of the names anywhere in their items,
    // or the name of a formula among them or among also (held ones), with
    // those of also, and the names reading another book filed with them:
    // what a name's new meaning reaches, in the order of the calculation.
    // Costs the readers, not the book.
    std::vector<CFormula*> ReadersThroughNames(std::vector<uint16_t> names, const std::vector<CFormula*>& also = {}) const;
    // A defined name's formula: its origin is the name's identifier.
    static bool IsNameFormula(const CFormula& formula)
    {
        const _st_origin o = formula.Origin();
        return !o.IsValid() && o.row == _st_point::None && o.column >= 0 && o.column < Utils::Invalid<uint16_t>;
    }
    // The formulas that name the name themselves: those held, and those
    // reading another book.
    std::vector<CFormula*> NameReaders(uint16_t name) const { return m_nameReaders.ReadersOf(name); }
    // How many names' formulas have their answer of ReadsFromItsUser kept.
    size_t NamesWorkedOutAtUsers() const { return m_namesFromUser.size(); }

    // Cells' formulas reading another book: not calculated here, so not
    // held, but their references move with cells and sheets as a held
    // formula's do. In no order.
    std::vector<CFormula*> OtherBookFormulas() const { return {m_otherBook.begin(), m_otherBook.end()}; }
    const Utils::HugeVector<CFormula*>& Formulas() const
    {
        CloseHoles();
        return m_formulas;
    }
    // The formula's place in the order as a saved file keeps it: without
    // the places removed formulas left, which are closed up first.
    uint32_t SavedRank(const CFormula& formula) const
    {
        CloseHoles();
        return formula.rank;
    }
    uint16_t Pass() const { return m_pass; }
    // Grows with each formula an iterated cycle calculates: within one pass
    // its members' values change after others have read them.
    uint64_t IteratedCalculations() const { return m_iteratedCalculations; }
    // Grows whenever a formula joins or leaves the engine (or joins again
    // with new items): what is derived from the held formulas is stale.
    uint64_t Generation() const { return m_generation; }
    bool IsOrdered() const { return m_ordered; }
    bool IsBusy() const { return m_busy; }
    bool HasChanged() const { return m_changed; }
    // How many times the last Calculate had to resolve pending precedents.
    uint32_t ResolveCount() const { return m_resolveCount; }
    const CalculationEngine::CRangeTable& Ranges() const { return m_ranges; }

private:
    struct IfEntry {
        uint8_t flags;
        uint16_t call;
    };
    enum : uint8_t { IfError = 0x01, IfUsable = 0x02, IfFalse = 0x04 };

    bool IsFiltered(const CFormula& formula) const
    {
        return m_sheetFilter != Utils::Invalid<uint16_t> && formula.Origin().sheet != m_sheetFilter;
    }
    // A formula calculated in this pass is ready whatever else holds: that
    // test, made for every precedent a formula reads, comes first.
    bool IsReady(const CFormula& formula) const { return formula.IsCalculatedIn(m_pass) || IsReadyOtherwise(formula); }
    bool IsReadyOtherwise(const CFormula& formula) const;
    bool NeedsCalculation(const CFormula& formula, const CalculationEngine::CPrecedentArray& precedents) const;
    void MarkCalculated(CFormula& formula, uint16_t pass);
    // A formula given a value outside a walk takes the odd pass after the
    // engine's (AddFormula, Rebuild): no walk uses it, and the walk that
    // follows, whose pass comes next, counts the value as its own change.
    // The walk after that does not: a walk that visits only the formulas
    // its change marks leaves the others' passes as they were.
    bool IsFreshOddPass(uint16_t pass) const
    {
        return (pass & 1) != 0 &&
               (static_cast<uint16_t>(pass + 1) == m_pass || static_cast<uint16_t>(m_pass + 1) == pass);
    }
    bool HasFreshChange(const CFormula& formula) const
    {
        return formula.HasFlag(CFormula::ValueChanged) && IsFreshOddPass(formula.pass);
    }
    // Marks a formula calculated between walks; a new value takes the odd
    // pass, so that the next walk still passes the change on to the
    // formulas that read it.
    void MarkCalculatedOutsideWalk(CFormula& formula, bool newValue)
    {
        MarkCalculated(formula, static_cast<uint16_t>(newValue ? m_pass + 1 : m_pass));
        if (newValue && m_dependentsState != Dependents::Invalid)
            m_changedOutsideWalk.push_back(&formula);
    }
    // Plain arithmetic straight from the packed bytes; false when the
    // formula is no such thing and the interpreter must run it.
    bool RunPlainFormula(CFormula& formula, bool resolving, CCallContext& context, bool& changed);
    bool RunFormula(CFormula& formula, CCallContext& context);
    // The formula's items resolved against the origin; damage is reported
    // on the book's console and leaves a single #VALUE! operand.
    CalculationTree::CUnpacked UnpackChecked(const CFormula& formula, const _st_origin& origin) const;
    uint8_t ClassifyCondition(const _st_variant& value, CCallContext& context, int depth);
    void Offer(CCallContext& context, const CalculationTree::CItem& item, uint16_t id, uint16_t position, uint16_t flags);
    static const _st_variant& Top(const std::vector<CalculationTree::CItem*>& stack);
    void ResolvePending(CCallContext& context, uint32_t& cursor, uint32_t firstPending);
    void SettleCycle(std::vector<uint32_t>& stack, size_t from);
    // Iterates the members of a cycle when the book asks for it, else gives
    // each 0 and tells the user once per formula.
    void SettleCycleMembers(const std::vector<CFormula*>& members);
    void Reorder(uint32_t& cursor, const std::vector<uint32_t>& visited);
    void BuildInitialOrder();
    // The level of the formula at rank k when it comes after every formula
    // it reads; see Recalculate.cpp.
    [[gnu::always_inline]] inline bool LevelIfOrdered(uint32_t k);
    // The formulas among the precedents, and those inside range precedents.
    // A template: it runs for every formula when the order is built.
    template <class Visit>
    void ForEachPrecedentFormula(const CFormula& formula, Visit&& visit)
    {
        for (const CalculationEngine::CPrecedentArray* array : {&formula.staticPrecedents, &DynamicPrecedents(formula)})
            for (const CalculationEngine::CPrecedent& p : *array) {
                if (p.kind == CalculationEngine::CPrecedent::KindFormula)
                    visit(*p.formula);
                else if (p.kind == CalculationEngine::CPrecedent::KindRange)
                    ForEachFormulaInRange(p.range, visit);
            }
    }
    // As ForEachPrecedentFormula, but an area on a sheet that holds cell
    // formulas goes to onArea whole, for the level grid to answer once; its
    // wider formulas (array and shared ones), which the grid does not keep,
    // still go to onFormula.
    // Inlined: it runs for every formula of a rebuild.
    template <class OnFormula, class OnArea>
    [[gnu::always_inline]] void ForEachPrecedentPart(const CFormula& formula, OnFormula&& onFormula, OnArea&& onArea)
    {
        for (const CalculationEngine::CPrecedentArray* array : {&formula.staticPrecedents, &DynamicPrecedents(formula)})
            for (const CalculationEngine::CPrecedent& p : *array) {
                if (p.kind == CalculationEngine::CPrecedent::KindFormula) {
                    onFormula(*p.formula);
                } else if (p.kind == CalculationEngine::CPrecedent::KindRange) {
                    const _st_ref& range = m_ranges.At(p.range);
                    if (range.IsArea() && range.range.IsValid()) {
                        if (!m_positionsBuilt)
                            RebuildPositions();
                        if (m_positions.AnyCellFormulaIn(range))
                            onArea(range);
                        ForEachWideFormulaIn(range, onFormula);
                    } else {
                        ForEachFormulaInRange(p.range, onFormula);
                    }
                }
            }
    }
    // The grid of this building of the order, built on first use; the
    // formulas before position levelledBefore have their levels.
    CalculationEngine::CLevelGrid& LevelGrid(uint32_t levelledBefore);
    // The wider formulas of ForEachFormulaIn alone. A template: most
    // sheets have none, and a reader pays only the look at the list.
    template <class Visit>
    void ForEachWideFormulaIn(const _st_ref& area, Visit&& visit)
    {
        if (!m_positionsBuilt)
            RebuildPositions();
        m_positions.ForEachWideIn(area, [&](CFormula* candidate, const _st_ref& overlap) {
            m_book.ForEachCellIn(overlap, [&](CalculationEngine::ICell& cell) {
                if (m_book.CellFormula(cell) == candidate)
                    visit(*candidate);
            });
        });
    }
    // The name's formula, or the held formulas inside the area.
    void ForEachFormulaInRange(uint32_t range, const std::function<void(CFormula&)>& visit);
    // The held formulas of the cells inside an area.
    void ForEachFormulaIn(const _st_ref& area, const std::function<void(CFormula&)>& visit);
    void RebuildPositions();
    void Renumber();
    // Whether the formula is the one held at its rank.
    bool Holds(const CFormula& formula) const
    {
        return formula.rank < m_formulas.size() && m_formulas[formula.rank] == &formula;
    }
    // Removed formulas leave their places empty; every walk over the
    // formulas first closes them up and renumbers the rest.
    void CloseHoles() const;
    // True when it moved a formula. highest: the highest level, Invalid
    // when not known.
    static bool SortByLevel(Utils::HugeVector<CFormula*>& formulas, Utils::HugeVector<CFormula*>& scratch,
                            uint32_t highest);
    // The walk over the marked formulas only, in rank order; see
    // RecalculateMarked.cpp.
    bool CanWalkMarked() const;
    void RecalculateMarked();
    void BuildDependents();
    // The formula's own precedents joined to complete reader lists.
    void NoteStaticPrecedents(CFormula& formula);
    // Formulas that read the formula's cells while they held values read the
    // formula from now on. With reader lists at hand only the cells' readers
    // are looked at; without, the next calculation looks at every formula.
    void TakeOverCellReaders(CFormula& formula, bool withReaderLists);
    void SettleCellReaders();
    CalculationEngine::ICell* DroppedFormulaCell(const CalculationEngine::CPrecedent& p) const;
    void HandReadersToCell(CFormula& formula);
    void InvalidateDependents();
    void Queue(CFormula& formula);
    void QueueDependentsOf(const CalculationEngine::ICell& cell);
    void QueueDependentsOf(const CFormula& formula);
    void QueueRangeDependents(uint32_t range);
    void NoteValueChanged(CFormula& formula);
    void NoteDynamicPrecedents(CFormula& formula);
    // The reader joins the range's readers; with once, not when it is the
    // last reader already. False when it did not join.
    bool AddRangeReader(uint32_t range, CFormula& reader, bool once);
    bool NeedsAnotherRound() const;
    // The text of a formula's cell for messages, with its sheet.
    std::u16string CellText(const _st_origin& origin) const;
    void AdvancePass();
    static constexpr int MaxExtraRounds = 4;

    // The dynamic precedents by slot, each with the formula it belongs to:
    // a slot is trusted only for its owner, so that a formula destroyed
    // without leaving the engine, whose slot stays taken, misleads no new
    // formula at its address. In blocks that never move, so that an array
    // stays where it is while others are added.
    struct CDynamicPrecedents {
        const CFormula* owner = nullptr;
        CalculationEngine::CPrecedentArray precedents;
    };
    static constexpr unsigned kDynamicBlockBits = 8;
    static constexpr uint32_t kDynamicSlotMask = (1u << kDynamicBlockBits) - 1;
    CDynamicPrecedents& DynamicEntry(uint32_t slot)
    {
        return m_dynamicBlocks[slot >> kDynamicBlockBits][slot & kDynamicSlotMask];
    }
    const CDynamicPrecedents& DynamicEntry(uint32_t slot) const
    {
        return m_dynamicBlocks[slot >> kDynamicBlockBits][slot & kDynamicSlotMask];
    }
    // The formula's entry when it holds one, else null: inline, as the
    // loops over every formula ask it of each, and most hold none (their
    // slot is Invalid, beyond any slot handed out).
    const CDynamicPrecedents* HeldDynamic(const CFormula& formula) const
    {
        const uint32_t slot = formula.dynamicPrecedentSlot;
        if (slot >= m_dynamicSlots)
            return nullptr;
        const CDynamicPrecedents& entry = DynamicEntry(slot);
        return entry.owner == &formula ? &entry : nullptr;
    }
    // Null when the formula has none.
    CalculationEngine::CPrecedentArray* MutableDynamicPrecedents(const CFormula& formula)
    {
        return HeldDynamic(formula) ? &DynamicEntry(formula.dynamicPrecedentSlot).precedents : nullptr;
    }
    // An empty array in a slot of its own, for a formula that holds none.
    CalculationEngine::CPrecedentArray& NewDynamicPrecedents(CFormula& formula);
    void ClearDynamicPrecedents(CFormula& formula);
    // The formula leaves the engine, and may be destroyed: its slot serves
    // the next formula that needs one.
    void DropDynamicPrecedents(CFormula& formula);
    // Formulas leaving the engine may be destroyed: no formula's dynamic
    // precedents may still name one, or the next ordering reads it.
    void ForgetDynamicReads(const std::function<bool(const CFormula*)>& left);
    // The same for one formula, through the slots that named it: its readers
    // follow its cell from now on, as the reader lists do.
    void ForgetDynamicReadsOf(CFormula& formula);
    // Drops the dynamic precedents `goes` picks; answers their readers but
    // those that `leaves` picks.
    std::vector<CFormula*> ForgetReadsWhere(const std::function<bool(const CalculationEngine::CPrecedent&)>& goes,
                                            const std::function<bool(const CFormula&)>& leaves);
    // A formula precedent placed among the reader's dynamic precedents is
    // noted, so that the formula leaving finds the readers that name it.
    void NoteDynamicRead(const CFormula& reader, const CalculationEngine::CPrecedent& p);
    // The slots whose precedents named each formula (some may have dropped
    // it since; a slot may serve another owner by now: both only cost a look).
    // Repeats are kept until they make half the list.
    struct CDynamicReaders {
        std::vector<uint32_t> slots;
        size_t distinct = 0;
    };
    std::unordered_map<const CFormula*, CDynamicReaders> m_dynamicReaders;
    std::vector<std::unique_ptr<CDynamicPrecedents[]>> m_dynamicBlocks;
    // Slots handed out so far, and those given back.
    uint32_t m_dynamicSlots = 0;
    std::vector<uint32_t> m_freeDynamicSlots;
    static const CalculationEngine::CPrecedentArray s_noPrecedents;

    std::shared_ptr<CalculationEngine::CDependencyIndex> m_index;
    CalculationEngine::IBookLogic& m_book;
    const FunctionFactory::CRegistry* m_registry = nullptr;
    // Mutable for CloseHoles: the held formulas stay the same.
    mutable Utils::HugeVector<CFormula*> m_formulas;
    mutable size_t m_holes = 0;
    // Room for a new order while the formulas are ordered again.
    Utils::HugeVector<CFormula*> m_orderScratch;
    uint16_t m_pass = 0;
    uint64_t m_generation = 0;
    bool m_ordered = false;
    bool m_busy = false;
    uint16_t m_options = 0;
    uint16_t m_sheetFilter = Utils::Invalid<uint16_t>;
    bool m_changed = false;
    // Whether reads check that the formula read is calculated in this pass.
    bool m_checkPending = false;
    // While a cycle iterates its members read their own current values.
    bool m_iterating = false;
    uint64_t m_iteratedCalculations = 0;
    // The formulas met in a cycle: no order of a cycle's formulas puts each
    // after what it reads, so the walk of marked formulas, which takes every
    // formula before the cursor as calculated, never takes a member so. A
    // member read before it is calculated is pending, and resolving it
    // closes the cycle again: a cycle costs its members, not the book.
    std::unordered_set<const CFormula*> m_cycleMembers;
    // The formulas removed for good whose readers have not joined again,
    // their readers as the lists knew them (a reader leaving the engine
    // leaves this set too), and whether the lists were incomplete for one.
    std::unordered_set<const CFormula*> m_goneForGood;
    std::unordered_set<CFormula*> m_readersOfGone;
    bool m_goneNeedsWalk = false;
    // Formulas that left the engine since the reader lists were built: the
    // lists may still name them as readers, and an owner may destroy one
    // once it left (an array formula), so the lists' entries are checked
    // here before they are followed. Cleared with every build.
    std::unordered_set<const CFormula*> m_leftSinceBuild;
    // Formulas whose value changed between walks while the reader lists
    // were kept: the next walk of marked formulas queues their readers (a
    // cell's readers are queued by the cell's mark too; a name's only so).
    std::vector<CFormula*> m_changedOutsideWalk;
    bool HasLeft(const CFormula& formula) const
    {
        return !m_leftSinceBuild.empty() && m_leftSinceBuild.contains(&formula);
    }
    uint32_t m_cursor = Utils::Invalid<uint32_t>;
    uint32_t m_resolveCount = 0;

    // The value and IF stacks of one running Interpret; a formula evaluated
    // while another runs (from a user function) gets the next frame.
    struct CInterpretFrame {
        std::vector<CalculationTree::CItem*> stack;
        std::vector<IfEntry> ifStack;
        CLazyArguments lazy;
    };
    std::vector<std::unique_ptr<CInterpretFrame>> m_frames;
    size_t m_interpretDepth = 0;
    // A byte per formula: on the heap below a whole bulk block, as a huge
    // page of its own would be cleared in full for a fraction used.
    using CFormulaMarks = std::vector<uint8_t, Utils::CBulkAllocator<uint8_t, Platform::kBulkBlockBytes>>;
    CFormulaMarks m_onStack;

    CalculationEngine::CRangeTable m_ranges;
    CalculationEngine::CNameReaders m_nameReaders;
    std::unordered_set<CFormula*> m_otherBook;
    // ReadsFromItsUser by name, with the bytes it was worked out from.
    std::unordered_map<const CFormula*, std::pair<std::vector<uint8_t>, bool>> m_namesFromUser;
    unsigned m_nameDepth = 0;
    // The names NameValueAt is working out, with their cells, and the
    // formula of the outermost user: a name met again at its own cell
    // closes a cycle of that user, as a formula reading itself does.
    std::vector<std::pair<const CFormula*, _st_origin>> m_namesRunning;
    const CFormula* m_nameUser = nullptr;
    // What NameValueAt gave while the outermost one runs, by name, cell and
    // depth: a name read many times through others is worked out once at
    // each depth, not once per path (names each reading the next one k
    // times cost k to the power of their number).
    struct CNameAtCellResult {
        _st_variant value;
        bool given = false;
        bool readsRunning = false;
        _st_variant valueBeforeCycle;
    };
    std::map<std::tuple<const CFormula*, uint16_t, int32_t, int32_t, unsigned>, CNameAtCellResult> m_namesAtCells;
    CalculationEngine::CPlainPrograms m_plainPrograms;
    // Positions of the held formulas; built on first use after a rebuild.
    CalculationEngine::CFormulaPositions m_positions;
    bool m_positionsBuilt = false;
    // The held formulas by place while a rebuild orders and levels them.
    CalculationEngine::CLevelGrid m_levelGrid;
    // Ranges a formula's new value marked during the walk, with the cursor
    // at that moment: formulas before it that read the range were passed.
    // By range index (0: none), with the indexes set: a cell inside many
    // ranges (a running total's) marks each at the cost of a store.
    std::vector<uint32_t> m_lateMarks;
    std::vector<uint32_t> m_lateMarked;
    void ClearLateMarks();
    std::vector<CalculationEngine::ICell*> m_changedCells;
    std::vector<_st_ref>* m_changedExtents = nullptr;
    // Scratch storage of CollectPrecedents, kept to spare allocations.
    std::vector<_st_ref> m_collecting;
    std::vector<CalculationTree::CTreeLink> m_links;
    std::vector<bool> m_branchingIfs;

    // The reference arguments of a compiled formula as written (relative
    // parts unresolved), with the call and position each is an argument
    // of. Copies of a formula (its bytes at other cells) share them, so
    // only the first copy is unpacked and walked to collect precedents.
    struct CArgument {
        _st_ref reference;
        uint16_t call;
        uint16_t position;
        // A range read from its top-left cell with the shape of another
        // argument of its call (SUMIF's sum range takes its criteria
        // range's): that argument's index, ShapeUnknown when that argument
        // is no plain reference, else Invalid.
        uint16_t shapeOf = Utils::Invalid<uint16_t>;
    };
    static constexpr uint16_t ShapeUnknown = Utils::Invalid<uint16_t> - 1;
    struct CArgumentShape {
        std::vector<uint8_t> bytes;
        const FunctionFactory::CRegistry* registry = nullptr;
        uint16_t sheet = 0;
        bool homeSheet = false;
        bool skipIfBranches = false;
        bool used = false;
        std::vector<CArgument> arguments;
        // Every argument a single cell of this book as written: most
        // formulas read only such cells, and their precedents are found
        // without the general path. Those that count as precedents, each
        // once, by sheet, row and column as written: copies whose cells are
        // anchored alike find them in the order their precedents keep.
        bool onlyCells = false;
        std::vector<_st_ref> cells;
    };
    static constexpr size_t ArgumentShapeSlots = 256;
    // The arguments of a formula's bytes read at its origin, unpacked and listed when no
    // slot holds them yet.
    const std::vector<CArgument>& ArgumentsOf(const _st_origin& origin, const Packed::CArray& packed, bool skipIfBranches);
    // The slot holding them; null for damaged bytes, whose arguments are
    // listed afresh in m_uncachedArguments.
    const CArgumentShape* ShapeOf(const _st_origin& origin, const Packed::CArray& packed, bool skipIfBranches);
    void ListArguments(const CalculationTree::CItem* items, uint16_t count, bool skipIfBranches,
                       std::vector<CArgument>& arguments);
    // The precedents of a formula at the origin whose arguments are all
    // single cells.
    void CollectCellPrecedents(CFormula& formula, const CArgumentShape& shape, _st_origin origin);
    // The precedent of a single cell argument resolved to the row and
    // column, with the cell found there (null when none).
    CalculationEngine::CPrecedent CellPrecedent(CFormula& formula, const _st_ref& written, int32_t row, int32_t column,
                                                CalculationEngine::ICell* cell);
    // The arguments made absolute against the origin, admitted, sorted and
    // without duplicates.
    void ResolveArguments(CFormula& formula, const _st_origin& origin, const std::vector<CArgument>& arguments,
                          std::vector<_st_ref>& references);
    static void ListCellArguments(CArgumentShape& shape);
    std::vector<CArgumentShape> m_argumentShapes;
    std::vector<CArgument> m_uncachedArguments;
    // Scratch storage of ResolveArguments: each argument as resolved.
    std::vector<_st_ref> m_resolvedArguments;

    // Who depends on what, for the walk over marked formulas: formulas by
    // the cell or formula they read, and by range index. Entries may be
    // stale or repeated (a dynamic precedent dropped later): a queued
    // formula still checks its precedents before it is calculated.
    //   Invalid: a full walk must first settle every formula's changed bit;
    //   Stale: the maps must be built again; Valid: the maps are complete.
    enum class Dependents : uint8_t { Invalid, Stale, Valid };
    Dependents m_dependentsState = Dependents::Invalid;
    CalculationEngine::CDependentMap m_dependents;
    std::vector<std::vector<CFormula*>> m_rangeDependents;
    std::vector<CFormula*> m_volatile;
    // Entries at the last build, and entries appended since: too many
    // appended (dynamic precedents churning) asks for a fresh build.
    size_t m_dependentCount = 0;
    size_t m_dependentsAdded = 0;
    // Values changed by walks since the changed bits were last settled: a
    // long run of filtered walks asks for a full one. Only counted: the bits
    // of older passes do not count, so nothing is cleared formula by formula.
    size_t m_changedSinceSettle = 0;
    // Cells gained formulas while the reader lists were not at hand: their
    // readers still name the cells until SettleCellReaders runs.
    bool m_cellReadersUnsettled = false;
    // The marked walk: a min-heap of queued formulas by rank, and the
    // queued mark by rank.
    bool m_walkingMarked = false;
    std::vector<CFormula*> m_queue;
    CFormulaMarks m_queued;
};
