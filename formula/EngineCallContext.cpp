#include "formula/CalculationEngine.h"

#include "formula/PrecedentRule.h"

namespace {

// One area that with the other makes a rectangle: same rows and adjoining
// columns, or same columns and adjoining rows.
bool Adjoins(const _st_ref& a, const _st_ref& b)
{
    if (!a.IsArea() || !b.IsArea() || a.sheet != b.sheet || a.book != b.book)
        return false;
    const _st_range& x = a.range;
    const _st_range& y = b.range;
    if (x.first.row == y.first.row && x.last.row == y.last.row)
        return y.last.column + 1 == x.first.column || x.last.column + 1 == y.first.column;
    if (x.first.column == y.first.column && x.last.column == y.last.column)
        return y.last.row + 1 == x.first.row || x.last.row + 1 == y.first.row;
    return false;
}

bool Covers(const _st_ref& outer, const _st_ref& inner)
{
    if (outer == inner)
        return true;
    return outer.IsArea() && inner.IsArea() && outer.book == inner.book && outer.Contains(inner);
}

} // namespace

CCalculationEngine::CCallContext::CCallContext(CCalculationEngine& engine)
    : FunctionFactory::CCallContext(&engine.m_book), m_engine(engine)
{
}

void CCalculationEngine::CCallContext::Prepare(CFormula& f)
{
    collected.clear();
    collectionOverflow = false;
    formula = &f;
    pendingRank = Utils::Invalid<uint32_t>;
    dynamic = f.HasFlag(CFormula::ReferenceResult);
    extent = f.Extent();
    arrayMode = f.IsArray() ? 1 : 0;
    home = _st_ref(f.Origin());
    Prepared();
}

void CCalculationEngine::CCallContext::AddReference(const _st_ref& reference, const FunctionFactory::CReferenceInfo&)
{
    if (!reference.IsValid())
        return;
    for (const _st_ref& entry : collected)
        if (Covers(entry, reference))
            return;
    for (size_t i = 0; i < collected.size(); ++i) {
        _st_ref& entry = collected[i];
        if (entry.IsRefError())
            continue;
        if (Covers(reference, entry) || Adjoins(entry, reference)) {
            entry.Extend(reference);
            // The grown entry may now cover or adjoin earlier ones.
            for (size_t j = 0; j < collected.size(); ++j) {
                if (j == i || collected[j].IsRefError())
                    continue;
                if (Covers(entry, collected[j]))
                    collected[j] = _st_ref();
                else if (j < i && Adjoins(collected[j], entry)) {
                    collected[j].Extend(entry);
                    entry = _st_ref();
                    break;
                }
            }
            return;
        }
    }
    if (collected.size() >= MaxCollectedReferences) {
        // Too many to follow: the formula recalculates on every pass instead.
        collectionOverflow = true;
        return;
    }
    collected.push_back(reference);
}

void CCalculationEngine::CCallContext::OfferReference(const _st_ref& reference, const FunctionFactory::CReferenceInfo& info)
{
    _st_ref copy = reference;
    if (CalculationEngine::AdmitPrecedent(info.functionId, info.position, copy))
        AddReference(copy, info);
}

bool CCalculationEngine::CCallContext::Ready(const CFormula& read)
{
    if (read.IsCalculatedIn(m_engine.m_pass))
        return true;
    if (read.IsRunning() && !m_engine.m_iterating) {
        if (!readsRunning)
            valueBeforeCycle = read.CurrentValue();
        readsRunning = true;
        return false;
    }
    return m_engine.IsReadyOtherwise(read);
}

bool CCalculationEngine::CCallContext::CheckReady(CFormula* f)
{
    if (f == nullptr || Ready(*f))
        return true;
    pendingRank = f->rank;
    if (result != nullptr)
        *result = Spreadsheet::ErrorNA;
    return false;
}

_st_variant CCalculationEngine::CCallContext::ReferenceValue(const _st_ref& reference)
{
    if (reference.IsName() && formula != nullptr)
        CheckReady(m_engine.m_book.NameFormula(reference.sheet));
    return FunctionFactory::CCallContext::ReferenceValue(reference);
}

namespace {

// A number or an empty cell as the fast path takes them; false for anything else.
bool TakePlainNumber(const _st_variant& value, double& out, bool& empty)
{
    if (value.Type() == VariantType::Number) {
        out = value.ToDouble();
        empty = false;
        return true;
    }
    return value.IsEmpty();
}

} // namespace

inline bool CCalculationEngine::CCallContext::PrecedentNumberAt(uint16_t sheet, int32_t row, int32_t column,
                                                                 double& out, bool& empty, bool& ready)
{
    // CPrecedent::Position of a cell on the grid, which the fast path's
    // cells always are.
    if (row < 0 || row > _st_range::LastRow || column < 0 || column > _st_range::LastColumn)
        return false;
    const uint64_t position =
        (uint64_t{sheet} << 38) | (static_cast<uint64_t>(row + 1) << 17) | static_cast<uint64_t>(column + 1);
    for (const CalculationEngine::CPrecedent& p : plainReader->staticPrecedents) {
        if (p.position != position)
            continue;
        // Each is confirmed at the address: a precedent left from before a
        // cell moved, lost its formula or joined an array is read the
        // general way.
        if (p.kind == CalculationEngine::CPrecedent::KindFormula) {
            const CFormula& read = *p.formula;
            if (read.rank == Utils::Invalid<uint32_t> || read.IsArray())
                return false;
            // A cell's formula lends its value in place, with the place
            // confirmed in the same call.
            const _st_origin at(sheet, row, column);
            const _st_variant* value = read.ValueAt(at);
            if (value == nullptr && read.Origin() != at)
                return false;
            if (!Ready(read)) {
                ready = false;
                return true;
            }
            ready = value != nullptr ? TakePlainNumber(*value, out, empty)
                                     : TakePlainNumber(read.CurrentValue(), out, empty);
            return true;
        }
        if (p.kind == CalculationEngine::CPrecedent::KindCell) {
            const _st_variant* value = m_engine.m_book.PlainValueAt(*p.cell, _st_address(sheet, _st_point(row, column)));
            if (value == nullptr)
                return false;
            ready = TakePlainNumber(*value, out, empty);
            return true;
        }
    }
    return false;
}

inline bool CCalculationEngine::CCallContext::ReadPlainNumber(uint16_t sheet, int32_t row, int32_t column, double& out,
                                                               bool& empty)
{
    out = 0;
    empty = true;
    bool ready = true;
    if (plainReader != nullptr && PrecedentNumberAt(sheet, row, column, out, empty, ready))
        return ready;
    return LookedUpNumberAt(sheet, row, column, out, empty);
}

bool CCalculationEngine::CCallContext::NumberAt(uint16_t sheet, int32_t row, int32_t column, double& out, bool& empty)
{
    return ReadPlainNumber(sheet, row, column, out, empty);
}

bool CCalculationEngine::CCallContext::LookedUpNumberAt(uint16_t sheet, int32_t row, int32_t column, double& out,
                                                        bool& empty)
{
    // Read once: across the calls below the compiler would fetch it anew.
    const CalculationEngine::IBookLogic& book = m_engine.m_book;
    const CalculationEngine::ICell* cell = book.CellAt(sheet, row, column);
    if (cell == nullptr)
        return true;
    const CFormula* read = book.CellFormula(*cell);
    if (read != nullptr && !Ready(*read))
        return false;
    return TakePlainNumber(book.CellValue(*cell), out, empty);
}

// Here beside the reads of the call context: its programs read their cells
// through them without a virtual call each.
bool CCalculationEngine::RunPlainFormula(CFormula& formula, bool resolving, CCallContext& context, bool& changed)
{
    double plain = 0;
    if (m_registry == nullptr || formula.IsArray() || formula.ResultMayStayReference() ||
        formula.HasFlag(CFormula::ReferenceResult))
        return false;
    const CalculationEngine::CPlainProgram* program = m_plainPrograms.Find(formula.PackedItemsIn(m_book), *m_registry);
    if (program == nullptr)
        return false;
    // The program's reads, inlined.
    struct CDirectCells {
        CCallContext& context;
        bool NumberAt(uint16_t sheet, int32_t row, int32_t column, double& out, bool& empty)
        {
            return context.ReadPlainNumber(sheet, row, column, out, empty);
        }
    } cells{context};
    context.plainReader = &formula;
    const bool evaluated = program->Run(formula.Origin(), !resolving, cells, plain);
    context.plainReader = nullptr;
    if (!evaluated)
        return false;
    changed = formula.StoreNumber(plain);
    return true;
}

_st_variant CCalculationEngine::CCallContext::CellValueAt(const _st_address& address)
{
    const CalculationEngine::IBookLogic& book = m_engine.m_book;
    const CalculationEngine::ICell* cell = book.CellAt(address.sheet, address.point.row, address.point.column);
    if (cell == nullptr)
        return {};
    if (formula != nullptr)
        CheckReady(book.CellFormula(*cell));
    return book.CellValue(*cell);
}
