/*
 * Carries out the changes to one cell's value, style, partial format and formula binding, and
 * keeps the records around it in step. A changed value passes BeginStore, which refuses an equal
 * one and adjusts the non-empty counts, and then EndStore, which drops rich text, marks the cell
 * and tells the book. Row, column, sheet and book are reached through the cell's row, so a
 * detached cell changes only itself. Rarely used data sits in a program-wide table keyed by the
 * cell's address, and a flag bit tells whether an entry exists. Detach must undo the counts and
 * style reference while the row is still known.
 */
#include "model/Cell.h"

#include "foundation/Assert.h"
#include "foundation/NumberText.h"
#include "model/Book.h"
#include "model/BookServices.h"
#include "model/Column.h"
#include "model/Datasheet.h"
#include "model/IncrementalStyle.h"
#include "model/Row.h"

#include <memory>
#include <unordered_map>
#include <utility>

namespace Spreadsheet {

namespace {
BookServices* OwnerOf(const Cell& cell)
{
    const Datasheet* sheet = cell.GetDatasheet();
    return sheet ? sheet->Owner() : nullptr;
}
} // namespace

// A book holds one per cell.
static_assert(sizeof(Cell) == 24);

namespace {
// The rarely used data of every cell that has some, keyed by the cell. Never
// destroyed: cells that outlive static destruction still leave it. One
// thread only, like the model.
std::unordered_map<const Cell*, std::unique_ptr<Cell::ExtraData>>& ExtraTable()
{
    // Values are held through pointers, so an ExtraData reference stays good when the table
    // rehashes.
    static auto* table = new std::unordered_map<const Cell*, std::unique_ptr<Cell::ExtraData>>;
    return *table;
}
} // namespace

// Drops only the side record, whose key would otherwise outlive the cell and be found by a later
// cell at the same address. Counts and style references are given back by Detach, not here.
Cell::~Cell() { DropExtra(); }

// The lookup result is used unchecked, so callers test HasExtra first: the flag and the table
// entry must come and go together.
Cell::ExtraData* Cell::FindExtra() const { return ExtraTable().find(this)->second.get(); }

void Cell::DropExtra()
{
    if (!HasExtra())
        return;
    ExtraTable().erase(this);
    FlagBits() &= static_cast<uint8_t>(~kExtraFlag);
}

const Book* Cell::GetBook() const
{
    const BookServices* book = OwnerOf(*this);
    return book ? book->AsBook() : nullptr;
}

Book* Cell::GetBook()
{
    BookServices* book = OwnerOf(*this);
    return book ? book->AsBook() : nullptr;
}

void Cell::StoreSharedFormulaIndex(uint16_t sharedFormulaIndex)
{
    // NoIndex clears the word only when flag 0x10 says it holds a shared index. Without the flag
    // the same word may name an array formula or the cell's own formula, and that must survive.
    if (sharedFormulaIndex == NoIndex) {
        if (FlagBits() & UsesSharedFormula) {
            FlagBits() &= static_cast<uint8_t>(~UsesSharedFormula);
            FormulaWord() = NoIndex;
        }
        return;
    }
    FlagBits() |= UsesSharedFormula;
    FormulaWord() = sharedFormulaIndex;
}

void Cell::OnModifiedNotice()
{
    // The base class's SetModified is named explicitly, so the call goes to Object's version even
    // if Row declares its own.
    if (Row* row = GetRow(); row && (FlagBits() & Modified))
        row->Object::SetModified(true);
}

void Cell::DropRichText()
{
    if (HasExtra())
        FindExtra()->richText = nullptr;
}

// Numbers compare to the last bit and strings exactly, so that correcting
// the letter case of a text is a change.
bool Cell::SameValue(const _st_variant& a, const _st_variant& b)
{
    // Types must match first, so the number 5 and the text "5" differ and storing one over the
    // other is a change.
    if (a.Type() != b.Type())
        return false;
    if (a.IsString())
        return a.GetString() == b.GetString();
    return a.IsExactlyEqual(b);
}

void Cell::DropUnreadFormula()
{
    if (!HasExtra() || FindExtra()->unreadFormula.empty())
        return;
    // The text is emptied before the sheet is told, so the cell's state already agrees with the
    // notice. The side record itself stays.
    FindExtra()->unreadFormula.clear();
    if (Datasheet* sheet = GetDatasheet())
        sheet->NoteKeptFormula(*this, false);
}

void Cell::SetUnreadFormula(std::u16string text)
{
    if (text.empty()) {
        DropUnreadFormula();
        return;
    }
    Extra().unreadFormula = std::move(text);
    if (Datasheet* sheet = GetDatasheet())
        sheet->NoteKeptFormula(*this, true);
}

void Cell::SetValue(const _st_variant& value)
{
    // Runs before the equality test: giving a cell the value it already shows still replaces the
    // formula text kept from a file.
    DropUnreadFormula();
    BookServices* owner = OwnerOf(*this);
    // Numeric text typed under a number format is stored as its number.
    // The text is looked at first: most texts (a formula's empty result
    // among them) fail at their first character, and the format's kind
    // costs a classification.
    if (value.IsString() && Utils::IsNumber(value.GetString()) && owner && StyleWord() != NoIndex &&
        owner->StyleNumberFormatKind(StyleWord()) == 1) {
        // With format kind 1, the text "12" is stored as the number 12. If the cell already holds
        // 12, BeginStore then finds nothing to change.
        StoreValue(_st_variant(Utils::ParseNumber(value.GetString())), owner);
        return;
    }
    // The store spelled out rather than called: a sheet is filled through
    // here cell by cell.
    if (!BeginStore(value))
        return;
    m_value = value;
    EndStore(owner);
}

void Cell::TakeValue(_st_variant&& value)
{
    DropUnreadFormula();
    BookServices* owner = OwnerOf(*this);
    if (value.IsString() && Utils::IsNumber(value.GetString()) && owner && StyleWord() != NoIndex &&
        owner->StyleNumberFormatKind(StyleWord()) == 1) {
        // Only the parsed number will be kept, so there is no text block worth moving and the
        // copying path serves.
        SetValue(value);
        return;
    }
    if (!BeginStore(value))
        return;
    m_value = std::move(value);
    EndStore(owner);
}

bool Cell::StoreNumber(double value)
{
    // Tested before the unread formula is dropped, so an equal number leaves that text in place,
    // unlike SetValue.
    if (m_value.Type() == VariantType::Number && m_value.ToDouble() == value)
        return false;
    DropUnreadFormula();
    // A number is never empty, so the counts can only rise here; the falling case of BeginStore
    // isn't needed.
    if (m_value.IsEmpty())
        CountNonEmpty(1);
    m_value = value;
    EndStore(OwnerOf(*this));
    return true;
}

void Cell::StoreValue(const _st_variant& stored, BookServices* owner)
{
    if (!BeginStore(stored))
        return;
    m_value = stored;
    EndStore(owner);
}

void Cell::Load(uint16_t style, const _st_variant& value)
{
    BookServices* owner = OwnerOf(*this);
    if (style != StyleWord()) {
        if (owner && StyleWord() != NoIndex)
            owner->ReleaseStyleReference(StyleWord());
        StyleWord() = style;
        if (owner && style != NoIndex)
            owner->AddStyleReference(style);
        // Marked at once, because the value part below returns early when the value is unchanged
        // and the new style would go unrecorded.
        SetModified(true);
    }
    // A load fills empty cells, mostly with numbers: that store stays
    // inline.
    if (m_value.IsEmpty() && !value.IsEmpty())
        CountNonEmpty(1);
    else if (!BeginStore(value))
        return;
    if (value.Type() == VariantType::Number)
        m_value = value.ToDouble();
    else
        m_value = value;
    DropRichText();
    if (!HasFormula())
        SetModified(true);
    if (owner)
        owner->OnCellChanged(*this);
}

bool Cell::RowSheetAndBookMarked() const
{
    // Walked here rather than through the row's own test, which a load of
    // every cell would pay a call for.
    const Row* row = GetRow();
    // Each step yields null when its level is missing or unmarked, so a detached cell or a sheet
    // without a book answers false and the full notice runs.
    const Datasheet* sheet = row && row->IsModified() ? row->GetDatasheet() : nullptr;
    const BookServices* owner = sheet && sheet->Modified() ? sheet->Owner() : nullptr;
    return owner && owner->IsMarkedModified();
}

bool Cell::BeginStore(const _st_variant& stored)
{
    if (SameValue(stored, m_value))
        return false;

    // Must run while m_value still holds the old value. Text put in an empty cell counts +1, an
    // empty value over 5 counts -1, and 7 over 5 leaves the counts alone.
    if (m_value.IsEmpty())
        CountNonEmpty(1);
    else if (stored.IsEmpty())
        CountNonEmpty(-1);
    return true;
}

void Cell::EndStore(BookServices* owner)
{
    DropRichText();
    // A formula cell isn't marked for a new value, since its value is a result and not an edit;
    // the book still hears of it below.
    if (!HasFormula())
        SetModified(true);
    if (owner)
        owner->OnCellChanged(*this);
}

void Cell::RefuseRowAddress() { throw CAssertException(u"Cell::Attach: Row address out of range"); }

Column* Cell::GetColumn() const
{
    const Row* row = GetRow();
    const Datasheet* sheet = row ? row->GetDatasheet() : nullptr;
    return sheet ? sheet->ColumnAtStorage(ColumnStorageIndex()) : nullptr;
}

// Needs a row that belongs to a sheet, and a cell attached to it: nothing is tested here.
Column& Cell::AttachedColumn(const Row& row) const { return row.GetDatasheet()->GetColumns().OfAttachedCell(ColumnStorageIndex()); }

void Cell::CountNonEmpty(int16_t change)
{
    Row* row = GetRow();
    if (!row)
        return;
    // Row and column counts move together, by +1 or -1, so each keeps matching the filled cells it
    // holds. A detached cell has nothing to count in.
    row->m_nonEmptyCells = static_cast<int16_t>(row->m_nonEmptyCells + change);
    AttachedColumn(*row).m_nonEmptyCells += change;
}

_st_address Cell::Address() const
{
    const Row* row = GetRow();
    if (!row)
        return {};
    return _st_address(row->GetDatasheet()->SheetIndex(), _st_point(row->Index(), AttachedColumn(*row).Index()));
}

int32_t Cell::RowIndex() const
{
    const Row* row = GetRow();
    return row ? row->Index() : -1;
}

int32_t Cell::ColumnIndex() const
{
    const Row* row = GetRow();
    return row ? AttachedColumn(*row).Index() : -1;
}

Datasheet* Cell::GetDatasheet() const
{
    const Row* row = GetRow();
    return row ? row->GetDatasheet() : nullptr;
}

void Cell::SetStyle(uint16_t index, bool notify)
{
    if (index == StyleWord())
        return;
    // The equal index was ruled out above, so exactly one reference moves from the old record to
    // the new. NoIndex stands for no record and is never counted.
    BookServices* book = OwnerOf(*this);
    if (book && StyleWord() != NoIndex)
        book->ReleaseStyleReference(StyleWord());
    StyleWord() = index;
    if (book && index != NoIndex)
        book->AddStyleReference(index);
    SetModified(true);
    if (notify) {
        if (Datasheet* sheet = GetDatasheet())
            sheet->NotifyCellChanged(*this);
    }
}

void Cell::SetIncrementalStyle(uint16_t index)
{
    const bool hadLook = StoredMadeLook() != nullptr;
    if (index == IncrementalWord() && !hadLook)
        return;
    // The look goes before the word is written, since Overlay prefers a made look and would keep
    // showing it over the new index.
    if (hadLook)
        FindExtra()->madeLook = nullptr;
    IncrementalWord() = index;
    if (Datasheet* sheet = GetDatasheet(); sheet && s_quietLooks == 0)
        sheet->NotifyCellChanged(*this);
}

const IncrementalStyle* Cell::StoredMadeLook() const
{
    const ExtraData* extra = ExtraIfAny();
    return extra && extra->madeLook ? Cast::To<IncrementalStyle>(extra->madeLook.Get()) : nullptr;
}

const IncrementalStyle* Cell::Overlay() const
{
    // The layer's hook may write a look or an index, so it has to run before either is read.
    WantLook();
    if (const IncrementalStyle* look = StoredMadeLook())
        return look;
    if (IncrementalWord() == NoIndex)
        return nullptr;
    const Book* book = GetBook();
    return book ? const_cast<Book*>(book)->IncrementalStyles().Item(IncrementalWord()) : nullptr;
}

void Cell::SetMadeLook(const SharedPtr<IncrementalStyle>& look)
{
    // Looks are compared by object, not by content: an equal look in another object replaces this
    // one and is announced.
    if (StoredMadeLook() == look.Get())
        return;
    // Dropping a look from a cell without a side record must not create one.
    if (look || HasExtra())
        Extra().madeLook = look;
    if (look)
        IncrementalWord() = NoIndex;
    if (Datasheet* sheet = GetDatasheet(); sheet && s_quietLooks == 0)
        sheet->NotifyCellChanged(*this);
}

Cell::ExtraData& Cell::Extra()
{
    if (HasExtra())
        return *FindExtra();
    // The flag is set only after the entry is in the table. If the allocation throws, the flag
    // stays clear and FindExtra isn't called for a missing entry.
    ExtraData& extra = *ExtraTable().emplace(this, std::make_unique<ExtraData>()).first->second;
    FlagBits() |= kExtraFlag;
    return extra;
}

void Cell::SetModified(bool modified)
{
    if (modified == IsModified())
        return;
    // Written before the notice, which reads this flag and passes nothing on when it is clear.
    FlagBits() = modified ? (FlagBits() | Modified) : (FlagBits() & static_cast<uint8_t>(~Modified));
    // A sheet is filled cell by cell: after its first cell of a row the
    // row, the sheet and the book are marked, and walking up to them again
    // for every cell would only find that.
    if (modified && RowSheetAndBookMarked())
        return;
    OnModifiedNotice();
}

void Cell::SetArrayFormula(uint16_t arrayFormulaIndex)
{
    if (arrayFormulaIndex == NoIndex) {
        FlagBits() &= static_cast<uint8_t>(~ArrayMember);
        FormulaWord() = NoIndex;
    } else {
        FlagBits() |= ArrayMember;
        FormulaWord() = arrayFormulaIndex;
    }
}

_st_ref Cell::MergeArea() const
{
    const Row* row = GetRow();
    if (!row)
        return {};
    const Datasheet* sheet = row->GetDatasheet();
    const uint16_t sheetIndex = sheet->SheetIndex();
    if (sheet && IsMerged()) {
        // When the slot yields no range or an invalid one, the cell answers with its own address,
        // as an unmerged cell does.
        const _st_range* merged = sheet->MergedRange(MergedIndex());
        if (merged && merged->IsValid())
            return _st_ref(sheetIndex, *merged);
    }
    return _st_ref(sheetIndex, row->Index(), AttachedColumn(*row).Index());
}

std::u16string Cell::FormulaText() const
{
    const BookServices* book = OwnerOf(*this);
    return HasFormula() && book ? book->CellFormulaText(*this) : std::u16string();
}

void Cell::Detach()
{
    // The layer's hook comes first, while the cell still has its row, value and formula word. The
    // steps below also need the row, to reach the counts and the book.
    OnDetached();
    if (!m_value.IsEmpty()) {
        CountNonEmpty(-1);
        m_value.Clear();
    }
    if (StyleWord() != NoIndex) {
        if (BookServices* book = OwnerOf(*this))
            book->ReleaseStyleReference(StyleWord());
        StyleWord() = NoIndex;
    }
    // Has to precede the flag reset: with the extra flag already cleared, DropExtra would return
    // and leave the entry in the table.
    DropExtra();
    // Only the layer bit survives, so flags 0x2A become 0x20 and a reused cell still reaches its
    // hooks.
    FlagBits() &= kLayerFlag;
    FormulaWord() = NoIndex;
    IncrementalWord() = NoIndex;
    m_place = 0;
}

} // namespace Spreadsheet
