#include "workbook/Cell.h"

#include "workbook/BookImpl.h"
#include "workbook/ConditionalFormatEngine.h"
#include "workbook/Engine.h"
#include "workbook/FormulaOwners.h"
#include "workbook/PackedFormulaTable.h"
#include "workbook/Serialization.h"

#include "foundation/Cast.h"
#include "model/ArrayFormulas.h"
#include "model/Book.h"
#include "model/Datasheet.h"
#include "model/Exception.h"
#include "model/SharedFormulas.h"

#include <cstddef>
#include <new>
#include <vector>

namespace WbLib {

namespace cell_layer_detail {

Spreadsheet::SharedFormula* SharedFormulaAt(const Spreadsheet::Cell& cell, uint16_t index)
{
    Spreadsheet::Datasheet* sheet = cell.GetDatasheet();
    return sheet && index != Spreadsheet::Cell::NoIndex ? sheet->GetSharedFormulas().Item(index) : nullptr;
}

Spreadsheet::ArrayFormula* ArrayFormulaOf(const Spreadsheet::Cell& cell)
{
    Spreadsheet::Datasheet* sheet = cell.GetDatasheet();
    return sheet ? sheet->GetArrayFormulas().OfCell(cell) : nullptr;
}

// Kept apart, so that the plain cells' way through CCell::Formula, which
// the engine takes for every cell it reads, stays short.
[[gnu::noinline]] CFormula* ArrayFormulaObjectOf(const Spreadsheet::Cell& cell)
{
    return dynamic_cast<CFormula*>(ArrayFormulaOf(cell));
}

} // namespace cell_layer_detail

// ---- CFormulaImpl.

unsigned CFormulaImpl::TypeId() noexcept { return Spreadsheet::Cast::TypeIdOf<CFormulaImpl>(); }

CFormulaImpl::CFormulaImpl(CCell& cell) : m_cell(cell) { UpdateOrigin(); }

CFormulaImpl::CFormulaImpl(CCell& cell, const _st_origin& at)
    : m_cell(cell), m_row(at.row), m_column(static_cast<int16_t>(at.column)), m_sheet(at.sheet)
{
    // A new object's place changes from none, as UpdateOrigin counts it.
    ++s_originMoves;
}

static_assert(Spreadsheet::Datasheet::LastColumn <= INT16_MAX);
static_assert(sizeof(CFormulaImpl) == 56);
// An unwritten side word names no formula.
static_assert(CFormulaObjectSlots::NoSideWord == CPackedFormulaTable::NoFormula);
static_assert(sizeof(CFormulaImpl) <= CFormulaObjectSlots::kSlotBytes &&
              alignof(CFormulaImpl) <= alignof(std::max_align_t));
// A book holds one per cell.
static_assert(sizeof(CCell) == 32);

void CFormulaImpl::UpdateOrigin()
{
    const _st_address address = m_cell.Spreadsheet::Cell::Address();
    if (Origin() != _st_origin(address.sheet, address.point.row, address.point.column))
        ++s_originMoves;
    m_row = address.point.row;
    m_column = static_cast<int16_t>(address.point.column);
    m_sheet = address.sheet;
}

Packed::CArray CFormulaImpl::PackedItems() const
{
    const uint8_t flags = m_cell.GetFlags();
    if (flags & Spreadsheet::Cell::UsesSharedFormula) {
        const Spreadsheet::SharedFormula* shared = cell_layer_detail::SharedFormulaAt(m_cell, m_cell.FormulaIndex());
        return shared ? CBookImpl::PackedItemsOf(m_cell.GetBook(), shared->FormulaIndex()) : Packed::CArray{};
    }
    if (flags & Spreadsheet::Cell::ArrayMember)
        return {};
    return CBookImpl::PackedItemsOf(m_cell.GetBook(), m_cell.IdentifierInWord(m_cell.FormulaIndex()));
}

Packed::CArray CFormulaImpl::PackedItemsIn(const CalculationEngine::IBookLogic& book) const
{
    if (m_cell.GetFlags() & (Spreadsheet::Cell::UsesSharedFormula | Spreadsheet::Cell::ArrayMember))
        return PackedItems();
    return book.CompiledItems(m_cell.IdentifierInWord(m_cell.FormulaIndex()));
}

bool CFormulaImpl::IsShared() const { return (m_cell.GetFlags() & Spreadsheet::Cell::UsesSharedFormula) != 0; }

_st_variant CFormulaImpl::CurrentValue() const { return m_cell.Spreadsheet::Cell::Value(); }

const _st_variant* CFormulaImpl::ValueAt(const _st_origin& origin) const
{
    // The fields themselves: a call of Origin would be a virtual one.
    const bool here = origin.sheet == m_sheet && origin.row == m_row && origin.column == m_column;
    return here ? &m_cell.Spreadsheet::Cell::Value() : nullptr;
}

bool CFormulaImpl::Store(const _st_variant& value)
{
    if (SameFormulaValue(value, m_cell.Spreadsheet::Cell::Value()))
        return false;
    m_cell.SetValue(value);
    return true;
}

bool CFormulaImpl::StoreNumber(double value)
{
    // Most results of a repeated calculation are what the cell holds: they
    // end here, without a call into the model.
    const _st_variant& held = m_cell.Spreadsheet::Cell::Value();
    if (held.Type() == VariantType::Number && held.ToDouble() == value)
        return false;
    return m_cell.StoreNumber(value);
}

// ---- CCell.

unsigned CCell::TypeId() noexcept { return Spreadsheet::Cast::TypeIdOf<CCell>(); }

namespace cell_layer_detail {

const Spreadsheet::Cell::LayerHooks kCellHooks{
    [](const Spreadsheet::Cell& cell, unsigned typeId) { return static_cast<const CCell&>(cell).Cast(typeId); },
    [](Spreadsheet::Cell& cell, uint16_t index) { static_cast<CCell&>(cell).SetSharedFormula(index); },
    [](Spreadsheet::Cell& cell, const std::u16string& text) { static_cast<CCell&>(cell).SetFormula(text); },
    [](Spreadsheet::Cell& cell) { static_cast<CCell&>(cell).UpdateOrigin(); },
    [](Spreadsheet::Cell& cell) { static_cast<CCell&>(cell).OnDetached(); },
    [](const Spreadsheet::Cell& cell) {
        if (const Spreadsheet::Datasheet* sheet = cell.GetDatasheet())
            if (CBookImpl* impl = CBookImpl::Of(const_cast<Spreadsheet::Book*>(sheet->GetBook())))
                // Rule formulas are not evaluated inside a calculation pass
                // (a function of it reading a look): the cell shows what it
                // had, as the refresh after the pass is still to come.
                if (!impl->Engine().IsBusy())
                    impl->ConditionFormats().BringUpToDate(cell);
    },
};

} // namespace cell_layer_detail

CCell::CCell() : Spreadsheet::Cell(cell_layer_detail::kCellHooks) {}

CCell::~CCell()
{
    if (CFormulaImpl* formula = FormulaObject()) {
        formula->~CFormulaImpl();
        CFormulaObjectSlots::Give(OwnerBits());
        SetOwnerBits(CFormulaObjectSlots::NoHandle);
    }
}

const void* CCell::Cast(unsigned typeId) const
{
    if (typeId == TypeId())
        return this;
    if (typeId == CFormula::TypeId())
        return static_cast<const CFormula*>(FormulaObject());
    if (typeId == CFormulaImpl::TypeId())
        return FormulaObject();
    return nullptr;
}

void* CCell::Cast(unsigned typeId)
{
    return const_cast<void*>(static_cast<const CCell*>(this)->Cast(typeId));
}

CFormulaImpl& CCell::FormulaObjectOnDemand(const _st_origin* at)
{
    if (CFormulaImpl* formula = FormulaObject())
        return *formula;
    return MakeFormulaObject(at);
}

CFormulaImpl& CCell::MakeFormulaObject(const _st_origin* at)
{
    const std::uint32_t handle = CFormulaObjectSlots::Take();
    CFormulaImpl* formula = nullptr;
    try {
        void* room = CFormulaObjectSlots::At(handle);
        formula = at ? ::new (room) CFormulaImpl(*this, *at) : ::new (room) CFormulaImpl(*this);
    } catch (...) {
        CFormulaObjectSlots::Give(handle);
        throw;
    }
    SetOwnerBits(handle);
    return *formula;
}

void CCell::Rejoin(CFormula& formula)
{
    if (CBookImpl* impl = CBookImpl::Of(GetBook())) {
        impl->Engine().RemoveFormula(formula);
        impl->Engine().AddFormula(formula);
    }
}

std::uint32_t CCell::OwnFormulaIndex() const
{
    if (GetFlags() & (UsesSharedFormula | ArrayMember))
        return CPackedFormulaTable::NoFormula;
    return IdentifierInWord(FormulaIndex());
}

void CCell::StoreOwnFormulaIndex(std::uint32_t identifier)
{
    if (identifier < WideFormula) {
        SetOwnFormulaIndex(static_cast<std::uint16_t>(identifier));
    } else if (identifier == CPackedFormulaTable::NoFormula) {
        SetOwnFormulaIndex(NoIndex);
    } else {
        FormulaObjectOnDemand();
        CFormulaObjectSlots::SetSideWord(OwnerBits(), identifier);
        SetOwnFormulaIndex(WideFormula);
    }
}

void CCell::PrepareOwnFormulaIndex(CBookImpl* impl, std::uint32_t identifier, bool release, const _st_origin* at)
{
    if (identifier < WideFormula || identifier == CPackedFormulaTable::NoFormula)
        return;
    try {
        FormulaObjectOnDemand(at);
        CFormulaObjectSlots::ReserveSideWord(OwnerBits());
    } catch (...) {
        if (impl && release)
            impl->FormulaTable().Release(identifier);
        throw;
    }
}

void CCell::ReleaseOwnFormula(CBookImpl& book)
{
    const std::uint32_t own = OwnFormulaIndex();
    if (own == CPackedFormulaTable::NoFormula)
        return;
    StoreOwnFormulaIndex(CPackedFormulaTable::NoFormula);
    book.FormulaTable().Release(own);
}

bool CCell::UsesSubtotal() const
{
    const CFormulaImpl* formula = FormulaObject();
    return formula && formula->HasFlag(CFormula::Subtotal);
}

CFormula* CCell::Formula() const
{
    if (GetFlags() & ArrayMember) [[unlikely]]
        return cell_layer_detail::ArrayFormulaObjectOf(*this);
    return FormulaIndex() != NoIndex ? FormulaObject() : nullptr;
}

void CCell::SetFormula(const std::u16string& text)
{
    RefuseArrayMember();
    CBookImpl* impl = CBookImpl::Of(GetBook());
    // Compiled first: a text the table cannot take leaves the cell as it was.
    uint32_t identifier = CPackedFormulaTable::NoFormula;
    uint16_t flags = 0;
    if (impl && !text.empty()) {
        try {
            identifier = impl->CompileFormula(FormulaObjectOnDemand().Origin(), text, true, flags);
        } catch (const Spreadsheet::Exception&) {
            // The book's table of different formulas is full. While a file
            // loads, the cell is left without a formula, keeping the file's
            // value, and its loader keeps the text, which a save writes
            // back; an edit is refused.
            if (impl->IsReady())
                throw;
            identifier = CPackedFormulaTable::NoFormula;
        }
    }
    AttachCompiled(impl, identifier, flags);
}

bool CCell::SetCompiledFormula(std::uint32_t identifier, std::uint16_t flags, std::uint32_t generation)
{
    RefuseArrayMember();
    CBookImpl* impl = CBookImpl::Of(GetBook());
    if (!impl)
        return false;
    // The other cell may have let go of the entry since, and the identifier
    // may name other bytes now; else this cell is one more user.
    if (!impl->FormulaTable().RetainKept(identifier, generation))
        return false;
    AttachCompiled(impl, identifier, static_cast<uint16_t>(flags & CFormula::CompilerFlags));
    return true;
}

bool CCell::SetCompiledFormula(CBookImpl& impl, std::uint32_t identifier, std::uint16_t flags,
                               std::uint32_t generation, const _st_origin& at)
{
    // Without a formula the cell is no member of an array formula.
    if (HasFormula() || !impl.FormulaTable().RetainKept(identifier, generation))
        return false;
    AttachCompiled(&impl, identifier, static_cast<uint16_t>(flags & CFormula::CompilerFlags), &at);
    return true;
}

std::uint32_t CCell::FormulaGeneration() const
{
    const CBookImpl* impl = CBookImpl::Of(GetBook());
    return impl ? impl->FormulaTable().Generation(OwnFormulaIndex()) : 0;
}

std::uint16_t CCell::CompilerFlags() const
{
    const CFormulaImpl* formula = FormulaObject();
    return formula ? static_cast<std::uint16_t>(formula->state & CFormula::CompilerFlags) : 0;
}

void CCell::RefuseArrayMember() const
{
    if (!HasFormula() || !(GetFlags() & ArrayMember))
        return;
    std::u16string message = u"Can't change part of the array";
    const Spreadsheet::Book* book = GetBook();
    if (const Spreadsheet::ArrayFormula* array = cell_layer_detail::ArrayFormulaOf(*this); array && book)
        message += u": " + book->ReferenceText(array->Reference(), 0);
    throw Spreadsheet::Exception(message);
}

void CCell::AttachCompiled(CBookImpl* impl, uint32_t identifier, uint16_t flags, const _st_origin* at)
{
    PrepareOwnFormulaIndex(impl, identifier, true, at);
    // A shared formula let go of below is the cell's own for a moment.
    if (GetFlags() & UsesSharedFormula) {
        if (const Spreadsheet::SharedFormula* shared = cell_layer_detail::SharedFormulaAt(*this, SharedFormulaIndex())) {
            try {
                PrepareOwnFormulaIndex(impl, shared->FormulaIndex(), false);
            } catch (...) {
                if (impl)
                    impl->FormulaTable().Release(identifier);
                throw;
            }
        }
    }
    DropUnreadFormula();
    const bool had = HasFormula();
    if (GetFlags() & UsesSharedFormula)
        SetSharedFormula(NoIndex);
    if (impl) {
        if (had) {
            if (CFormulaImpl* formula = FormulaObject())
                impl->Engine().RemoveFormula(*formula);
            ReleaseOwnFormula(*impl);
        }
        if (identifier != CPackedFormulaTable::NoFormula) {
            CFormulaImpl& formula = FormulaObjectOnDemand(at);
            StoreOwnFormulaIndex(identifier);
            formula.state = static_cast<uint16_t>((formula.state & CFormula::StateMask) | flags);
            impl->Engine().AddFormula(formula);
        }
        // The cell's readers learn of its new value, as they do of a typed
        // one; a book still being filled has none to tell.
        if ((had || identifier != CPackedFormulaTable::NoFormula) && impl->IsReady())
            impl->RecalculateRange(_st_ref(Address()), false);
    }
    SetModified(true);
}

void CCell::SetPackedFormula(const std::uint8_t* bytes, std::uint32_t length)
{
    CBookImpl* impl = CBookImpl::Of(GetBook());
    if (!impl)
        return;
    uint32_t identifier = CPackedFormulaTable::NoFormula;
    try {
        identifier = impl->FormulaTable().Intern(bytes, length);
    } catch (const Spreadsheet::Exception& full) {
        throw Serialization::CException(full.Message());
    }
    PrepareOwnFormulaIndex(impl, identifier, true);
    if (CFormulaImpl* formula = FormulaObject(); formula && HasFormula())
        impl->Engine().RemoveFormula(*formula);
    CFormulaImpl& formula = FormulaObjectOnDemand();
    ReplaceFormulaIndex(identifier);
    impl->Engine().AddFormula(formula);
    // A formula placed in an open book (a copy, a move) is an edit: its
    // readers learn of its value as they do of a typed formula's. A book
    // being loaded has none to tell.
    if (impl->IsReady())
        impl->RecalculateRange(_st_ref(Address()), false);
}

void CCell::ReplaceFormulaIndex(std::uint32_t identifier)
{
    CBookImpl* impl = CBookImpl::Of(GetBook());
    PrepareOwnFormulaIndex(impl, identifier, true);
    const std::uint32_t previous = OwnFormulaIndex();
    if (GetFlags() & UsesSharedFormula)
        StoreSharedFormulaIndex(NoIndex);
    StoreOwnFormulaIndex(identifier);
    if (impl)
        impl->FormulaTable().Release(previous);
}

Packed::CArray CCell::PackedFormula() const
{
    const CFormulaImpl* formula = FormulaObject();
    return formula ? formula->PackedItems() : Packed::CArray{};
}

void CCell::SetSharedFormula(uint16_t sharedFormulaIndex)
{
    const uint16_t current = SharedFormulaIndex();
    if (sharedFormulaIndex == current)
        return;
    CBookImpl* impl = CBookImpl::Of(GetBook());
    if (!impl) {
        StoreSharedFormulaIndex(sharedFormulaIndex);
        return;
    }
    const bool had = HasFormula();
    const Spreadsheet::SharedFormula* previous = cell_layer_detail::SharedFormulaAt(*this, current);
    // A formula of the cell's own that the shared one replaces: let go of
    // once the engine has the cell afresh.
    const std::uint32_t own = sharedFormulaIndex != NoIndex ? OwnFormulaIndex() : CPackedFormulaTable::NoFormula;
    if (sharedFormulaIndex == NoIndex && previous)
        PrepareOwnFormulaIndex(impl, previous->FormulaIndex(), false);
    CFormulaImpl& formula = FormulaObjectOnDemand();
    if (sharedFormulaIndex != NoIndex) {
        StoreSharedFormulaIndex(sharedFormulaIndex);
        const auto* shared = dynamic_cast<const CFormula*>(cell_layer_detail::SharedFormulaAt(*this, sharedFormulaIndex));
        const uint16_t flags = shared ? static_cast<uint16_t>(shared->state & CFormula::CompilerFlags) : 0;
        formula.state = static_cast<uint16_t>((formula.state & CFormula::StateMask) | flags);
    } else {
        StoreSharedFormulaIndex(NoIndex);
        // The cell keeps the shared formula's items as its own: one more user.
        if (previous) {
            impl->FormulaTable().Retain(previous->FormulaIndex());
            StoreOwnFormulaIndex(previous->FormulaIndex());
        }
    }
    if (!had)
        impl->Engine().AddFormula(formula);
    else
        Rejoin(formula);
    impl->FormulaTable().Release(own);
}

void CCell::SetFormulaFlags(std::uint16_t flags) { FormulaObjectOnDemand().TakeGivenFlags(flags); }

std::uint16_t CCell::FormulaFlags() const
{
    const CFormulaImpl* formula = FormulaObject();
    return formula ? formula->state : 0;
}

std::uint32_t CCell::CalcRank() const
{
    const CFormulaImpl* formula = FormulaObject();
    if (!formula)
        return Utils::Invalid<std::uint32_t>;
    const CBookImpl* impl = CBookImpl::Of(GetBook());
    return impl ? impl->Engine().SavedRank(*formula) : formula->rank;
}

void CCell::UpdateOrigin()
{
    if (CFormulaImpl* formula = FormulaObject())
        formula->UpdateOrigin();
}

void CCell::OnDetached()
{
    // The formulas of the rows or columns that go left the engine in one
    // step before any cell went (the book's row and column events); one
    // by one here they would cost a pass over the engine each.
    if (CBookImpl* impl = CBookImpl::Of(GetBook()))
        ReleaseOwnFormula(*impl);
}

} // namespace WbLib
