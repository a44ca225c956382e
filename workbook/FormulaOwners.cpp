#include "workbook/FormulaOwners.h"

#include "workbook/BookImpl.h"
#include "workbook/Cell.h"
#include "workbook/Engine.h"
#include "workbook/LoadNotes.h"
#include "workbook/PackedFormulaTable.h"
#include "workbook/Serialization.h"

#include "foundation/VariantArray.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/Exception.h"
#include "model/Factory.h"
#include "model/Sheets.h"

namespace WbLib {

bool SameFormulaValue(const _st_variant& a, const _st_variant& b)
{
    if (a.Type() != b.Type())
        return false;
    if (a.IsString())
        return a.GetString() == b.GetString();
    return a.IsExactlyEqual(b);
}

namespace formula_owner_detail {

// Interns bytes read from a book file into the loading book's table (the
// caller holds the use); a full table fails the load.
std::uint32_t InternLoaded(CBookImpl& book, const std::uint8_t* bytes, std::uint32_t length)
{
    try {
        return book.FormulaTable().Intern(bytes, length);
    } catch (const Spreadsheet::Exception& full) {
        throw Serialization::CException(full.Message());
    }
}

// The formula's place in the calculation order as a saved file keeps it.
std::uint32_t SavedRank(const CFormula& formula, const Spreadsheet::Book* book)
{
    const CBookImpl* impl = CBookImpl::Of(book);
    return impl ? impl->Engine().SavedRank(formula) : formula.rank;
}

} // namespace formula_owner_detail

std::uint32_t CName<Spreadsheet::DefinedName>::LayerValue32() const
{
    return formula_owner_detail::SavedRank(*this, GetBook());
}

std::uint32_t CArrayFormula<Spreadsheet::ArrayFormula>::LayerValue32() const
{
    return formula_owner_detail::SavedRank(*this, GetBook());
}

// ---- Defined names.

CName<Spreadsheet::DefinedName>::CName(std::uint16_t identifier)
    : Spreadsheet::DefinedName(identifier), m_origin(_st_origin::NoSheet, _st_point::None, identifier)
{
}

Packed::CArray CName<Spreadsheet::DefinedName>::PackedItems() const
{
    return CBookImpl::PackedItemsOf(GetBook(), FormulaIndex());
}

bool CName<Spreadsheet::DefinedName>::Store(const _st_variant& value)
{
    if (SameFormulaValue(value, Value()))
        return false;
    SetValue(value);
    return true;
}

void CName<Spreadsheet::DefinedName>::SetFormula(const std::u16string& text)
{
    CBookImpl* impl = CBookImpl::Of(GetBook());
    if (!impl)
        return;
    // A formula given now replaces the one the file held and the book kept.
    SetUnreadFormula({});
    // Readers that reach the name through a branch they chose are forgotten
    // when its formula leaves: they join again below and read the new one.
    const std::vector<CFormula*> branchReaders = impl->Engine().DynamicReadersOf(*this);
    // "=" alone empties the formula as "" does.
    if (!text.empty() && text != u"=") {
        uint16_t flags = 0;
        const uint32_t identifier = impl->CompileFormula(m_origin, text, false, flags);
        if (identifier != CPackedFormulaTable::NoFormula) {
            impl->Engine().RemoveFormula(*this);
            const uint32_t previous = FormulaIndex();
            SetFormulaIndex(identifier);
            impl->FormulaTable().Release(previous);
            state = static_cast<uint16_t>((state & StateMask) | flags);
            m_placeholder = false;  // defined by the user now
            impl->Engine().AddFormula(*this);
        }
    } else {
        impl->Engine().RemoveFormula(*this);
        impl->FormulaTable().Release(FormulaIndex());
        SetFormulaIndex(NoFormula);
        // No formula, no value: the last one calculated would otherwise
        // stand as the name's constant for its readers.
        SetValue(_st_variant());
    }
    // Every formula that names the name joins again, those that read only
    // its reference (ROWS, OFFSET) or read it on a branch included, and
    // what reads them through other names.
    impl->RejoinNameReaders(impl->IsReady() ? std::vector<uint16_t>{Identifier()} : std::vector<uint16_t>{},
                            branchReaders);
    // The readers show the name's new value at once.
    if (impl->IsReady()) {
        impl->RecalculateRange(_st_ref::MakeName(Identifier()), false);
        impl->RequestCalculation();
    }
    SetModified(true);
}

void CName<Spreadsheet::DefinedName>::SetPackedFormula(const std::uint8_t* bytes, std::uint32_t length)
{
    CBookImpl* impl = CBookImpl::Of(GetBook());
    if (!impl)
        return;
    const uint32_t identifier = formula_owner_detail::InternLoaded(*impl, bytes, length);
    impl->Engine().RemoveFormula(*this);
    const uint32_t previous = FormulaIndex();
    SetFormulaIndex(identifier);
    impl->FormulaTable().Release(previous);
    impl->Engine().AddFormula(*this);
}

void CName<Spreadsheet::DefinedName>::ReplaceFormulaIndex(std::uint32_t identifier)
{
    const uint32_t previous = FormulaIndex();
    SetFormulaIndex(identifier);
    if (CBookImpl* impl = CBookImpl::Of(GetBook()))
        impl->FormulaTable().Release(previous);
}

void CName<Spreadsheet::DefinedName>::MarkPlaceholder()
{
    if (m_placeholder)
        state = 0x200;
}

void CName<Spreadsheet::DefinedName>::DefineInPlace(const std::u16string& text)
{
    if (!m_placeholder)
        return;
    m_placeholder = false;
    state = 0;
    SetName(text);
    SetValue(_st_variant());
    if (CBookImpl* impl = CBookImpl::Of(GetBook()); impl && impl->IsReady()) {
        impl->RejoinNameReaders({Identifier()});
        impl->RecalculateRange(_st_ref::MakeName(Identifier()), false);
        impl->RequestCalculation();
    }
    SetModified(true);
}

// ---- Array formulas.

Packed::CArray CArrayFormula<Spreadsheet::ArrayFormula>::PackedItems() const
{
    return CBookImpl::PackedItemsOf(GetBook(), FormulaIndex());
}

_st_origin CArrayFormula<Spreadsheet::ArrayFormula>::Origin() const
{
    const _st_ref& range = Reference();
    return _st_origin(range.sheet, range.range.first.row, range.range.first.column);
}

void CArrayFormula<Spreadsheet::ArrayFormula>::SetFormula(const std::u16string& text)
{
    if (CBookImpl* impl = CBookImpl::Of(GetBook())) {
        if (!text.empty()) {
            uint16_t flags = 0;
            const uint32_t identifier = impl->CompileFormula(Origin(), text, true, flags);
            if (identifier != CPackedFormulaTable::NoFormula) {
                impl->Engine().RemoveFormula(*this);
                ReplaceFormulaIndex(identifier);
                state = static_cast<uint16_t>((state & StateMask) | flags);
                impl->Engine().AddFormula(*this);
            }
        } else {
            impl->Engine().RemoveFormula(*this);
            ReplaceFormulaIndex(NoIndex);
        }
        // Storing the result marked the member cells changed; their readers
        // are calculated with them now, as a cell's are when it is edited.
        if (impl->IsReady())
            impl->RequestCalculation();
    }
    SetModified(true);
}

void CArrayFormula<Spreadsheet::ArrayFormula>::SetPackedFormula(const std::uint8_t* bytes, std::uint32_t length)
{
    CBookImpl* impl = CBookImpl::Of(GetBook());
    if (!impl)
        return;
    const uint32_t identifier = formula_owner_detail::InternLoaded(*impl, bytes, length);
    impl->Engine().RemoveFormula(*this);
    ReplaceFormulaIndex(identifier);
    impl->Engine().AddFormula(*this);
}

void CArrayFormula<Spreadsheet::ArrayFormula>::ReplaceFormulaIndex(std::uint32_t identifier)
{
    const uint32_t previous = FormulaIndex();
    SetFormulaIndex(identifier);
    if (CBookImpl* impl = CBookImpl::Of(GetBook()))
        impl->FormulaTable().Release(previous);
}

bool CArrayFormula<Spreadsheet::ArrayFormula>::StoreAt(int32_t row, int32_t column, const _st_variant& value)
{
    Spreadsheet::Datasheet* sheet = GetDatasheet();
    Spreadsheet::Cell* cell = sheet ? sheet->GetCell(row, column, true) : nullptr;
    if (!cell || SameFormulaValue(value, cell->Value()))
        return false;
    cell->SetValue(value);
    if (CBookImpl* impl = CBookImpl::Of(GetBook()))
        impl->Engine().MarkReferenceChanged(_st_ref(sheet->SheetIndex(), row, column));
    return true;
}

bool CArrayFormula<Spreadsheet::ArrayFormula>::Store(const _st_variant& value)
{
    const _st_range& range = Range();
    CBookImpl* impl = CBookImpl::Of(GetBook());
    if (!impl || !range.IsValid())
        return false;
    if (const _st_ref* ref = value.GetRef()) {
        if (ref->IsName()) {
            // Read as the formula reads it, from the extent's first cell.
            const Spreadsheet::Datasheet* sheet = GetDatasheet();
            const _st_variant named = sheet ? FunctionFactory::NameValueFrom(
                                                  impl->NameValue(ref->sheet),
                                                  _st_ref(sheet->SheetIndex(), range.first.row, range.first.column))
                                            : impl->NameValue(ref->sheet);
            return named.GetRef() && named.GetRef()->IsName() ? false : Store(named);
        }
        if (ref->IsArea() && ref->range.IsValid()) {
            const Spreadsheet::Sheet* source = impl->OwnerBook().GetSheets().Item(ref->sheet);
            const auto* sourceSheet = dynamic_cast<const Spreadsheet::Datasheet*>(source);
            const _st_range& from = ref->range;
            const uint32_t rows = static_cast<uint32_t>(from.last.row - from.first.row + 1);
            const uint32_t columns = static_cast<uint32_t>(from.last.column - from.first.column + 1);
            return Spread(rows, columns, [&](uint32_t r, uint32_t c) {
                const Spreadsheet::Cell* cell =
                    sourceSheet ? sourceSheet->FindCell(from.first.row + int32_t(r), from.first.column + int32_t(c))
                                : nullptr;
                // An empty or missing cell shows 0, as a cell formula
                // reading it does; skipped, the old value stayed.
                const _st_variant read = cell ? cell->Value() : _st_variant();
                return read.IsEmpty() ? _st_variant(0.0) : read;
            });
        }
    }
    const _st_variant::Array* array = value.GetArray();
    if (!array)
        return Spread(1, 1, [&](uint32_t, uint32_t) { return value; });
    // Elements without bounds that hold them all are one row.
    const bool bounded = std::size_t(array->Rows()) * array->Columns() == array->elements.size();
    const uint32_t rows = bounded ? array->Rows() : 1;
    const uint32_t columns = bounded ? array->Columns() : static_cast<uint32_t>(array->elements.size());
    return Spread(rows, columns,
                  [&](uint32_t r, uint32_t c) { return array->elements[std::size_t(r) * columns + c]; });
}

bool CArrayFormula<Spreadsheet::ArrayFormula>::Spread(uint32_t rows, uint32_t columns,
                                                      const std::function<_st_variant(uint32_t, uint32_t)>& at)
{
    // A result of one row (or one column) repeats down (or across) the
    // extent; places past the result show #N/A.
    const _st_range& range = Range();
    bool changed = false;
    for (int32_t row = range.first.row; row <= range.last.row; ++row)
        for (int32_t column = range.first.column; column <= range.last.column; ++column) {
            const uint32_t r = rows == 1 ? 0 : static_cast<uint32_t>(row - range.first.row);
            const uint32_t c = columns == 1 ? 0 : static_cast<uint32_t>(column - range.first.column);
            changed |= StoreAt(row, column, r < rows && c < columns ? at(r, c) : _st_variant(Spreadsheet::ErrorNA));
        }
    return changed;
}

// ---- Shared formulas.

Packed::CArray CSharedFormula<Spreadsheet::SharedFormula>::PackedItems() const
{
    return CBookImpl::PackedItemsOf(GetBook(), FormulaIndex());
}

_st_origin CSharedFormula<Spreadsheet::SharedFormula>::Origin() const
{
    const Spreadsheet::Datasheet* sheet = GetDatasheet();
    return _st_origin(sheet ? sheet->SheetIndex() : _st_origin::NoSheet, Range().first.row, Range().first.column);
}

_st_ref CSharedFormula<Spreadsheet::SharedFormula>::Extent() const
{
    const Spreadsheet::Datasheet* sheet = GetDatasheet();
    return _st_ref(sheet ? sheet->SheetIndex() : _st_ref::NoSheet, Range());
}

void CSharedFormula<Spreadsheet::SharedFormula>::SetPackedFormula(const std::uint8_t* bytes, std::uint32_t length)
{
    if (CBookImpl* impl = CBookImpl::Of(GetBook()))
        ReplaceIndex(*impl, formula_owner_detail::InternLoaded(*impl, bytes, length));
    SetModified(true);
}

void CSharedFormula<Spreadsheet::SharedFormula>::SetFormula(const std::u16string& text)
{
    CBookImpl* impl = CBookImpl::Of(GetBook());
    if (!impl || text.empty() || !Range().IsValid())
        return;
    uint16_t flags = 0;
    const uint32_t identifier = impl->CompileFormula(Origin(), text, true, flags);
    if (identifier == CPackedFormulaTable::NoFormula)
        return;
    state = static_cast<uint16_t>((state & StateMask) | flags);
    ReplaceIndex(*impl, identifier);
    SetModified(true);
}

CSharedFormula<Spreadsheet::SharedFormula>::~CSharedFormula()
{
    if (Index() != Spreadsheet::SharedFormula::NoIndex || !GetDatasheet())
        return;
    if (CBookImpl* impl = CBookImpl::Of(GetBook()))
        impl->FormulaTable().Release(FormulaIndex());
}

void CSharedFormula<Spreadsheet::SharedFormula>::GiveOwnFormula(Spreadsheet::Cell& cell)
{
    CBookImpl* impl = CBookImpl::Of(GetBook());
    CCell* layered = CCell::Of(&cell);
    const std::uint32_t identifier = FormulaIndex();
    // A cell of an array formula keeps it, as it refuses any other.
    if (!impl || !layered || identifier == CPackedFormulaTable::NoFormula ||
        (cell.GetFlags() & Spreadsheet::Cell::ArrayMember))
        return;
    // A loader's cell given these very items already (a fill-down written
    // cell by cell) is left as it is.
    if (!(cell.GetFlags() & Spreadsheet::Cell::UsesSharedFormula) && layered->OwnFormulaIndex() == identifier)
        return;
    layered->SetCompiledFormula(identifier, static_cast<std::uint16_t>(state & CFormula::CompilerFlags),
                                impl->FormulaTable().Generation(identifier));
}

void CSharedFormula<Spreadsheet::SharedFormula>::ReplaceIndex(CBookImpl& book, std::uint32_t identifier)
{
    // The member cells read the new items before the old ones may go.
    const uint32_t previous = FormulaIndex();
    SetIndex(identifier);
    book.FormulaTable().Release(previous);
}

void SetSharedFormula(Spreadsheet::Datasheet& sheet, const _st_range& range, const std::u16string& text)
{
    if (!range.IsValid())
        return;
    if (range.IsSingleCell()) {
        if (Spreadsheet::Cell* cell = sheet.FindCell(range.first.row, range.first.column))
            cell->SetFormula(text);
        return;
    }
    CBookImpl* impl = CBookImpl::Of(sheet.GetBook());
    if (!impl || text.empty())
        return;
    // A shared formula cannot take over cells of an array formula. The
    // member cells tell, at the cost of the range the binding walks anyway,
    // however many array formulas the sheet holds.
    for (std::int32_t row = range.first.row; row <= range.last.row; ++row)
        for (std::int32_t column = range.first.column; column <= range.last.column; ++column)
            if (const Spreadsheet::Cell* cell = sheet.FindCell(row, column);
                cell && (cell->GetFlags() & Spreadsheet::Cell::ArrayMember))
                throw Spreadsheet::Exception(u"Can't change part of the array");
    // Compiled once, for the first cell, before anything changes: a text
    // that does not compile leaves the sheet as it was.
    uint16_t flags = 0;
    const uint32_t identifier =
        impl->CompileFormula(_st_origin(sheet.SheetIndex(), range.first.row, range.first.column), text, true, flags);
    if (identifier == CPackedFormulaTable::NoFormula)
        return;
    auto created = Spreadsheet::SharedPtr<Spreadsheet::SharedFormula>::Adopt(
        Spreadsheet::Factory::Current().CreateSharedFormula());
    created->SetRange(range);
    created->SetIndex(identifier);
    if (auto* layered = dynamic_cast<CSharedFormula<Spreadsheet::SharedFormula>*>(created.Get()))
        layered->state = static_cast<uint16_t>((layered->state & CFormula::StateMask) | flags);
    // Binding makes the cells that are missing.
    sheet.GetSharedFormulas().Add(created);
    created->SetModified(true);
    // The cells' readers learn of their new values, as they do of a formula
    // typed into one cell; a book still being filled has none to tell.
    if (impl->IsReady())
        impl->RecalculateRange(_st_ref(sheet.SheetIndex(), range), false);
}

// ---- Expressions.

unsigned CExpression<Spreadsheet::Expression>::TypeId() noexcept
{
    return Spreadsheet::Cast::TypeIdOf<CExpression<Spreadsheet::Expression>>();
}

Packed::CArray CExpression<Spreadsheet::Expression>::PackedItems() const
{
    return CBookImpl::PackedItemsOf(Owner(), FormulaIndex());
}

void CExpression<Spreadsheet::Expression>::DropCompiled()
{
    if (CBookImpl* impl = CBookImpl::Of(Owner()))
        TakeFormulaIndex(*impl, NoFormula);
    else
        SetFormulaIndex(NoFormula);
}

void CExpression<Spreadsheet::Expression>::ShareFormulaIndex(std::uint32_t identifier)
{
    CBookImpl* impl = CBookImpl::Of(Owner());
    if (!impl)
        return;
    impl->FormulaTable().Retain(identifier);
    TakeFormulaIndex(*impl, identifier);
}

void CExpression<Spreadsheet::Expression>::TakeFormulaIndex(CBookImpl& book, std::uint32_t identifier)
{
    const uint32_t previous = FormulaIndex();
    SetFormulaIndex(identifier);
    book.FormulaTable().Release(previous);
}

bool CExpression<Spreadsheet::Expression>::Store(const _st_variant& value)
{
    if (SameFormulaValue(value, Value()))
        return false;
    SetValue(value);
    return true;
}

void CExpression<Spreadsheet::Expression>::Compile()
{
    CBookImpl* impl = CBookImpl::Of(Owner());
    if (!impl || FormulaText().empty())
        return;
    uint16_t flags = 0;
    uint32_t identifier = CPackedFormulaTable::NoFormula;
    try {
        identifier = impl->CompileFormula(Origin(), FormulaText(), true, flags);
    } catch (const Spreadsheet::Exception&) {
        // A book of more different rule formulas than its table holds still
        // opens: the formulas past it keep their text (which a save writes)
        // and are not applied, and the open says so. An edit past the
        // limit is refused.
        if (impl->IsReady() || !impl->FormulaTable().Full())
            throw;
        impl->NoteRuleFormulaPastTheTable(*this, m_sheet);
        return;
    }
    if (identifier == CPackedFormulaTable::NoFormula)
        return;
    TakeFormulaIndex(*impl, identifier);
    state = static_cast<uint16_t>((state & StateMask) | flags);
}

_st_variant CExpression<Spreadsheet::Expression>::Evaluate(const _st_address& position, _st_point offset, std::uint32_t)
{
    return EvaluateAt(_st_origin(position.sheet, position.point.row, position.point.column), offset, nullptr);
}

_st_variant CExpression<Spreadsheet::Expression>::EvaluateFor(const _st_address& cell, _st_point anchor)
{
    // The text names positions as seen from the anchor: read from the
    // sheet's first cell, then moved.
    const _st_point offset(cell.point.row - anchor.row, cell.point.column - anchor.column);
    const _st_origin home(cell.sheet, cell.point.row, cell.point.column);
    return EvaluateAt(_st_origin(cell.sheet, 0, 0), offset, &home);
}

_st_variant CExpression<Spreadsheet::Expression>::EvaluateAt(const _st_origin& origin, _st_point offset,
                                                             const _st_origin* home)
{
    CBookImpl* impl = CBookImpl::Of(Owner());
    if (FormulaIndex() == NoFormula || !impl)
        return Value();
    impl->EvaluateFormulaAt(*this, origin, offset, home);
    // A rule's bound or condition that is a plain cell reference ("$E$1")
    // means the cell's value; the expression itself keeps the reference.
    if (const _st_ref* reference = Value().GetRef(); reference && reference->range.IsSingleCell()) {
        const _st_variant* cell = impl->CellValueAt(_st_address(reference->sheet, reference->range.first));
        return cell ? *cell : _st_variant();
    }
    return Value();
}

// ---- Conditions.

Packed::CArray CConditionImpl::PackedItems() const
{
    return {items.data(), static_cast<std::uint32_t>(items.size())};
}

bool CConditionImpl::Store(const _st_variant& value)
{
    if (SameFormulaValue(value, result))
        return false;
    result = value;
    return true;
}

} // namespace WbLib
