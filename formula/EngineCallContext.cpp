#include "formula/CalculationEngine.h"

#include "formula/AreaList.h"
#include "formula/Arguments.h"
#include "formula/PrecedentRule.h"

#include <algorithm>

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
    if (reference.IsName() && formula != nullptr) {
        CFormula* named = m_engine.m_book.NameFormula(reference.sheet);
        _st_variant value;
        if (named != nullptr && home.IsArea() && home.range.IsValid() && m_engine.ReadsFromItsUser(*named) &&
            m_engine.NameValueAt(*named, *this, value))
            return value;
        CheckReady(named);
    }
    return FunctionFactory::CCallContext::ReferenceValue(reference);
}

namespace {

// A name's formula run at one user's cell: the value it gives is kept here,
// not in the name.
class CNameAtCell : public CFormula {
public:
    CNameAtCell(const CFormula& name, const _st_origin& cell) : m_name(name), m_cell(cell)
    {
        state = static_cast<uint16_t>((name.state & CompilerFlags) | StateCalculated);
    }
    Packed::CArray PackedItems() const override { return m_name.PackedItems(); }
    Packed::CArray PackedItemsIn(const CalculationEngine::IBookLogic& book) const override
    {
        return m_name.PackedItemsIn(book);
    }
    // As the name's own value, a reference it gives is left to its reader.
    bool ResultMayStayReference() const override { return true; }
    _st_origin Origin() const override { return m_cell; }
    _st_variant CurrentValue() const override { return value; }
    bool Store(const _st_variant& given) override
    {
        value = given;
        return true;
    }

    _st_variant value;

private:
    const CFormula& m_name;
    _st_origin m_cell;
};

} // namespace

bool CCalculationEngine::IsLoneRelativeArea(const CFormula& name) const
{
    const CalculationTree::CUnpacked unpacked =
        CalculationTree::Unpack(name.PackedItemsIn(m_book), name.Origin(), {m_registry, 0xFFFFFFFF, nullptr});
    const _st_ref* ref = unpacked.valid && unpacked.count == 1 ? unpacked.items[0].value.GetRef() : nullptr;
    return ref != nullptr && ref->IsArea() &&
           !(ref->IsFirstRowAbsolute() && ref->IsLastRowAbsolute() && ref->IsFirstColumnAbsolute() &&
             ref->IsLastColumnAbsolute());
}

bool CCalculationEngine::ReadsFromItsUser(const CFormula& name)
{
    const Packed::CArray packed = name.PackedItemsIn(m_book);
    auto& [bytes, relative] = m_namesFromUser[&name];
    if (packed.data != nullptr && bytes.size() == packed.length &&
        std::equal(bytes.begin(), bytes.end(), packed.data))
        return relative;
    bytes.assign(packed.data, packed.data + packed.length);
    relative = false;
    const CalculationTree::CUnpacked unpacked =
        CalculationTree::Unpack(packed, name.Origin(), {m_registry, 0xFFFFFFFF, nullptr});
    // A lone area is counted from its user where it is read; a lone name
    // reads from the user when the name it names does.
    if (!unpacked.valid || unpacked.count == 0)
        return false;
    if (unpacked.count == 1) {
        const _st_ref* lone = unpacked.items[0].value.GetRef();
        if (lone == nullptr || !lone->IsName())
            return false;
    }
    bool result = false;
    for (uint16_t i = 0; i < unpacked.count && !result; ++i) {
        const _st_ref* ref = unpacked.items[i].Kind() == CalculationTree::ItemOperand ? unpacked.items[i].value.GetRef() : nullptr;
        if (ref == nullptr)
            continue;
        if (ref->IsArea())
            result = !(ref->IsFirstRowAbsolute() && ref->IsLastRowAbsolute() && ref->IsFirstColumnAbsolute() &&
                       ref->IsLastColumnAbsolute());
        // A name naming one that reads from its user reads from that user
        // too (=Calc+1 with Calc =$A1*2, or =Left+1 with Left a lone
        // relative area, which only a user's cell places). Its own entry,
        // stored above, says no while it is asked, which ends a loop of
        // names; the depth ends a long chain.
        else if (ref->IsName() && ref->book == _st_ref::ThisBook && m_nameDepth < unsigned(FunctionFactory::kMaxNameHops))
            if (const CFormula* inner = m_book.NameFormula(ref->sheet); inner != nullptr && inner != &name) {
                const CalculationTree::CUnpackScope own;
                ++m_nameDepth;
                result = ReadsFromItsUser(*inner) || IsLoneRelativeArea(*inner);
                --m_nameDepth;
            }
    }
    relative = result;
    return result;
}

bool CCalculationEngine::NameValueAt(const CFormula& name, CCallContext& user, _st_variant& value)
{
    const _st_origin cell(user.home.sheet, user.home.range.first.row, user.home.range.first.column);
    // A name read through itself at the same cell is a cycle of its user,
    // as names reading each other without relative parts are: the user
    // takes 0 and the note (or is iterated), whatever the loop's length.
    if (std::find(m_namesRunning.begin(), m_namesRunning.end(), std::pair{&name, cell}) != m_namesRunning.end()) {
        const _st_variant before = m_nameUser != nullptr ? m_nameUser->CurrentValue() : _st_variant();
        if (!m_iterating && !user.readsRunning) {
            user.readsRunning = true;
            user.valueBeforeCycle = before;
        }
        value = m_iterating ? before : _st_variant(0.0);
        return true;
    }
    // A chain of names longer than that ends as one of names naming only
    // names does.
    if (m_nameDepth >= static_cast<unsigned>(FunctionFactory::kMaxNameHops)) {
        value = Spreadsheet::ErrorRef;
        return true;
    }
    const auto key = std::make_tuple(&name, user.home.sheet, user.home.range.first.row, user.home.range.first.column,
                                     m_nameDepth);
    if (const auto known = m_namesAtCells.find(key); known != m_namesAtCells.end()) {
        if (known->second.readsRunning && !user.readsRunning) {
            user.readsRunning = true;
            user.valueBeforeCycle = known->second.valueBeforeCycle;
        }
        value = known->second.value;
        return known->second.given;
    }
    if (m_nameDepth == 0)
        m_nameUser = user.formula;
    ++m_nameDepth;
    m_namesRunning.emplace_back(&name, cell);
    struct CLeave {
        CCalculationEngine& engine;
        ~CLeave()
        {
            engine.m_namesRunning.pop_back();
            if (--engine.m_nameDepth == 0) {
                engine.m_namesAtCells.clear();
                engine.m_nameUser = nullptr;
            }
        }
    } leave{*this};
    CNameAtCell at(name, cell);
    CCallContext context(*this);
    context.Prepare(at);
    context.resolving = user.resolving;
    const CalculationTree::CUnpacked unpacked = UnpackChecked(at, cell);
    // The areas it names, counted from the user's cell, are the user's
    // precedents (the name's own formula stands at no cell).
    std::vector<CArgument> arguments;
    ListArguments(unpacked.items, unpacked.count, false, arguments);
    for (CArgument& argument : arguments)
        if (argument.reference.IsArea() && !argument.reference.IsRefError() &&
            CalculationEngine::AdmitPrecedent(argument.call, argument.position, argument.reference))
            user.AddReference(argument.reference, {});
    const CalculationTree::CUnpackScope keep;
    Interpret(at, unpacked.items, unpacked.count, context);
    // The user waits for what the name waits for, closes the cycles it
    // closes and follows the cells it read.
    if (context.pendingRank != Utils::Invalid<uint32_t> && user.CanContinue()) {
        user.pendingRank = context.pendingRank;
        if (user.result != nullptr)
            *user.result = Spreadsheet::ErrorNA;
    }
    if (context.readsRunning && !user.readsRunning) {
        user.readsRunning = true;
        user.valueBeforeCycle = context.valueBeforeCycle;
    }
    for (const _st_ref& reference : context.collected)
        if (!reference.IsRefError())
            user.AddReference(reference, {});
    user.collectionOverflow = user.collectionOverflow || context.collectionOverflow;
    // A reference it gives (OFFSET, INDEX) counts from this user as well;
    // areas it gives (a union) are read from the name's own value, whose
    // areas outlive this evaluation.
    const bool given = !FunctionFactory::IsAreaList(at.value);
    if (given)
        value = at.value;
    // A name that waits gives nothing to keep: the user waits too.
    if (context.pendingRank == Utils::Invalid<uint32_t>)
        m_namesAtCells[key] = {given ? at.value : _st_variant(), given, context.readsRunning, context.valueBeforeCycle};
    return given;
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
                                                                 double& out, bool& empty, bool& ready, uint16_t& hint)
{
    using CalculationEngine::CPrecedent;
    // CPrecedent::Position of a cell on the grid, which the fast path's
    // cells always are.
    if (row < 0 || row > _st_range::LastRow || column < 0 || column > _st_range::LastColumn)
        return false;
    const uint64_t position =
        (uint64_t{sheet} << 38) | (static_cast<uint64_t>(row + 1) << 17) | static_cast<uint64_t>(column + 1);
    // A range's key is its index in the range table, which may equal a
    // cell's: only cells and formulas are taken.
    const auto holds = [position](const CPrecedent& p) {
        return p.position == position && (p.kind == CPrecedent::KindFormula || p.kind == CPrecedent::KindCell);
    };
    const CPrecedent* const first = plainReader->staticPrecedents.begin();
    const uint16_t count = plainReader->staticPrecedents.Count();
    const CPrecedent* found = hint < count && holds(first[hint]) ? first + hint : nullptr;
    for (uint16_t k = 0; found == nullptr && k < count; ++k)
        if (holds(first[k])) {
            found = first + k;
            hint = k;
        }
    if (found == nullptr)
        return false;
    const CPrecedent& p = *found;
    // Each is confirmed at the address: a precedent left from before a
    // cell moved, lost its formula or joined an array is read the general
    // way.
    if (p.kind == CPrecedent::KindFormula) {
        const CFormula& read = *p.formula;
        if (read.rank == Utils::Invalid<uint32_t> || read.IsArray())
            return false;
        // A cell's formula lends its value in place, with the place
        // confirmed in the same call.
        const _st_origin at(sheet, row, column);
        const _st_variant* value = read.ValueAt(at);
        if (value == nullptr && read.Origin() != at)
            return false;
        // Read after it was calculated in this pass, as nearly always in a
        // full walk: the general test is not called for.
        if (!read.IsCalculatedIn(m_engine.m_pass) && !Ready(read)) {
            ready = false;
            return true;
        }
        ready = value != nullptr ? TakePlainNumber(*value, out, empty)
                                 : TakePlainNumber(read.CurrentValue(), out, empty);
        return true;
    }
    const _st_variant* value = m_engine.m_book.PlainValueAt(*p.cell, _st_address(sheet, _st_point(row, column)));
    if (value == nullptr)
        return false;
    ready = TakePlainNumber(*value, out, empty);
    return true;
}

inline bool CCalculationEngine::CCallContext::ReadPlainNumber(uint16_t sheet, int32_t row, int32_t column, double& out,
                                                               bool& empty, uint16_t& hint)
{
    out = 0;
    empty = true;
    bool ready = true;
    if (plainReader != nullptr && PrecedentNumberAt(sheet, row, column, out, empty, ready, hint))
        return ready;
    return LookedUpNumberAt(sheet, row, column, out, empty);
}

bool CCalculationEngine::CCallContext::NumberAt(uint16_t sheet, int32_t row, int32_t column, double& out, bool& empty)
{
    uint16_t hint = 0;
    return ReadPlainNumber(sheet, row, column, out, empty, hint);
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
        bool NumberAt(uint16_t sheet, int32_t row, int32_t column, double& out, bool& empty, uint16_t& hint)
        {
            return context.ReadPlainNumber(sheet, row, column, out, empty, hint);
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

bool CCalculationEngine::CCallContext::ForEachCellValue(const _st_ref& area, CellValueVisit visit)
{
    const CalculationEngine::IBookLogic& book = m_engine.m_book;
    const _st_range& r = area.range;
    // A few positions are found quicker one by one than by a walk.
    if (uint64_t(r.last.row - r.first.row + 1) * uint64_t(r.last.column - r.first.column + 1) <= m_engine.lookedUpArea)
        return FunctionFactory::CCallContext::ForEachCellValue(area, visit);
    return book.WalkCellsIn(area, [&](CalculationEngine::ICell& cell) {
        if (formula != nullptr)
            CheckReady(book.CellFormula(cell));
        const _st_variant& value = book.CellValue(cell);
        return value.IsEmpty() || visit(book.CellAddress(cell).point, value);
    });
}
