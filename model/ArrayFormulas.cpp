/*
 * Keeps the array formulas of one sheet and links them to their member cells, which carry a
 * formula's number rather than a pointer. m_items holds the formulas in the order added, with null
 * holes where some were removed, and m_counts is a binary indexed tree over those places, so that
 * Item can find the nth remaining formula without walking the list. m_byNumber leads from a cell's
 * number back to its formula, and freed numbers are reused. Add and Remove must keep all of these
 * in step with m_live; CloseUp squeezes out the holes, and Shift moves ranges and removes formulas
 * left without cells.
 */
#include "model/ArrayFormulas.h"

#include "model/Book.h"
#include "model/BookEvents.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/Exception.h"
#include "model/Factory.h"

namespace Spreadsheet {

namespace array_formulas_detail {
// The axis is chosen by the flag, so the cut tests below serve rows and columns with the same
// code.
int32_t First(const _st_range& r, bool rows) { return rows ? r.first.row : r.first.column; }
int32_t Last(const _st_range& r, bool rows) { return rows ? r.last.row : r.last.column; }
} // namespace array_formulas_detail

const Book* ArrayFormula::GetBook() const { return m_datasheet ? m_datasheet->GetBook() : nullptr; }

Book* ArrayFormula::GetBook() { return m_datasheet ? m_datasheet->GetBook() : nullptr; }

void ArrayFormula::BindCells(std::uint16_t index)
{
    const _st_range& r = m_range.range;
    if (!m_datasheet || !r.IsValid())
        return;
    for (int32_t row = r.first.row; row <= r.last.row; ++row) {
        for (int32_t column = r.first.column; column <= r.last.column; ++column) {
            // Clearing skips cells that FindCell does not find, as they have no number to lose.
            Cell* cell = index == NoIndex ? m_datasheet->FindCell(row, column) : m_datasheet->GetCell(row, column, true);
            if (cell)
                cell->SetArrayFormula(index);
        }
    }
}

void ArrayFormula::SetIndex(std::uint16_t index)
{
    // The old number is cleared before the new one is written; the other way round, clearing would
    // wipe the new binding. Without a sheet only the number is stored.
    if (m_datasheet && m_index != NoIndex)
        BindCells(NoIndex);
    m_index = index;
    if (m_datasheet && index != NoIndex)
        BindCells(index);
}

// The formula does not listen to its sheet: every event of the sheet would
// reach each of its array formulas, and removing them one by one would cost
// their count squared.
void ArrayFormula::Attach(Datasheet* datasheet)
{
    // Binds no cells itself. Null detaches the formula and leaves the sheet index in its range as
    // it was.
    m_datasheet = datasheet;
    if (datasheet)
        m_range.sheet = datasheet->SheetIndex();
}

void ArrayFormula::MoveTo(const _st_range& range)
{
    // Changes the range only; no cell is bound or cleared.
    m_range.range = range;
    OnRangeMoved();
}

std::u16string ArrayFormula::FormulaText() const
{
    const Book* book = GetBook();
    return book ? book->ArrayFormulaText(*this) : std::u16string();
}

ArrayFormulas::~ArrayFormulas()
{
    // Formulas are shared and may outlive the collection, so each loses its pointer to the sheet.
    // Cells are not unbound and no removal is announced.
    for (auto& item : m_items)
        if (item)
            item->m_datasheet = nullptr;
}

namespace array_formulas_detail {

// The number of places that a tree entry spans: 12 is 1100 in binary and gives 4. Unsigned
// wrap-around makes the negation well defined.
std::uint32_t LowestBit(std::uint32_t place) { return place & (0u - place); }

// How many formulas the first places hold.
std::uint32_t HeldBefore(const std::vector<std::uint32_t>& counts, std::uint32_t places)
{
    std::uint32_t held = 0;
    // Entry n counts the places that end at n, as many as its lowest bit. For 6 places this adds
    // entry 6 (places 5 and 6) and entry 4 (places 1 to 4).
    for (; places != 0; places -= LowestBit(places))
        held += counts[places];
    return held;
}

void Forget(std::vector<std::uint32_t>& counts, std::uint32_t place)
{
    // Places count from 0 and entries from 1. Each entry whose span covers the place is lowered:
    // place 2 among 8 touches entries 3, 4 and 8.
    for (std::uint32_t at = place + 1; at < counts.size(); at += LowestBit(at))
        --counts[at];
}

// The place of the formula at the position: the first place before which
// position + 1 formulas are held.
std::uint32_t PlaceOf(const std::vector<std::uint32_t>& counts, std::uint32_t position)
{
    // Descends by halving steps from the largest power of two that fits. With three places and the
    // middle one empty, position 1 starts with left = 2: entry 2 counts 1, so at becomes 2 and
    // left 1; entry 3 is not less than 1, and the result is place 2. The position must be below
    // the number held, which Item checks first.
    const std::uint32_t places = static_cast<std::uint32_t>(counts.size() - 1);
    std::uint32_t step = 1;
    while (step * 2 <= places)
        step *= 2;
    std::uint32_t at = 0;
    std::uint32_t left = position + 1;
    for (; step != 0; step /= 2)
        if (at + step <= places && counts[at + step] < left) {
            at += step;
            left -= counts[at];
        }
    return at;
}

} // namespace array_formulas_detail

std::uint16_t ArrayFormulas::TakeNumber()
{
    if (!m_freeNumbers.empty()) {
        const std::uint16_t number = m_freeNumbers.top();
        m_freeNumbers.pop();
        return number;
    }
    // Checked before the list grows, so an exception leaves the collection unchanged.
    CheckRoom(1);
    m_byNumber.push_back(nullptr);
    return static_cast<std::uint16_t>(m_byNumber.size() - 1);
}

void ArrayFormulas::CheckRoom(std::uint32_t wanted, std::uint32_t freed) const
{
    // New numbers run from 0 up to just below NoIndex, which therefore stays free to mean none.
    // With 65530 of 65535 numbers made and 2 of them free there is room for 7, or for 10 if the
    // caller will free 3.
    const std::size_t room = m_freeNumbers.size() + (ArrayFormula::NoIndex - m_byNumber.size()) + freed;
    if (room < wanted)
        throw Exception(u"A sheet holds at most 65535 array formulas");
}

std::uint16_t ArrayFormulas::Add(SharedPtr<ArrayFormula> formula)
{
    // Comes first because it may throw when the sheet is full, before anything here has changed.
    const std::uint16_t number = TakeNumber();
    formula->SetIndex(number);
    m_byNumber[number] = formula.Get();
    formula->m_place = static_cast<std::uint32_t>(m_items.size());
    m_items.push_back(formula);
    // The new place counts itself and the places its tree entry spans.
    if (m_counts.empty())
        m_counts.push_back(0);
    const auto place = static_cast<std::uint32_t>(m_counts.size());
    // With three held places before it, entry 4 becomes 1 + 3 - 0 = 4; had one of them been
    // emptied, it would be 3.
    m_counts.push_back(1 + array_formulas_detail::HeldBefore(m_counts, place - 1) -
                       array_formulas_detail::HeldBefore(m_counts, place - array_formulas_detail::LowestBit(place)));
    ++m_live;
    formula->Attach(m_datasheet);
    // SetIndex ran before the sheet was attached, so the cells are bound here. A reference error
    // has no cells to bind.
    if (!formula->Reference().IsRefError())
        formula->BindCells(number);
    // The position among the live formulas, as Item takes it, not the number stored in the cells.
    return static_cast<std::uint16_t>(m_live - 1);
}

std::uint16_t ArrayFormulas::Add(const _st_range& range)
{
    const _st_ref reference(m_datasheet ? m_datasheet->SheetIndex() : _st_ref::NoSheet, range);
    return Add(SharedPtr<ArrayFormula>::Adopt(Factory::Current().CreateArrayFormula(reference)));
}

ArrayFormula* ArrayFormulas::Item(std::uint32_t index) const
{
    if (index >= m_live)
        return nullptr;
    // Without holes, position and place are the same and the tree is not needed.
    if (m_live == m_items.size())
        return m_items[index].Get();
    return m_items[array_formulas_detail::PlaceOf(m_counts, index)].Get();
}

ArrayFormula* ArrayFormulas::OfCell(const Cell& cell) const
{
    // The cell's formula index is read as an array formula number only under this flag.
    if (!(cell.GetFlags() & Cell::ArrayMember))
        return nullptr;
    const std::uint16_t number = cell.FormulaIndex();
    return number < m_byNumber.size() ? m_byNumber[number] : nullptr;
}

void ArrayFormulas::Remove(ArrayFormula* formula)
{
    // Accepts only a formula that sits at its own place in this collection, so one already removed
    // or belonging to another sheet is left alone.
    if (!formula || formula->m_place >= m_items.size() || m_items[formula->m_place].Get() != formula)
        return;
    // Emptying the place may drop the last other reference, while the formula is still used below.
    const SharedPtr<ArrayFormula> held = m_items[formula->m_place];
    const std::uint16_t number = formula->Index();
    // Unbound first: receivers see the member cells as plain cells, so that
    // what read the array through them reads the cells from now on.
    formula->SetIndex(ArrayFormula::NoIndex);
    FireEvent(Object_Event<ArrayFormula>(formula, EventTypes::ArrayFormulas_Removed));
    // Looked up again: a receiver may have changed the collection.
    const std::uint32_t place = formula->m_place;
    if (place < m_items.size() && m_items[place].Get() == formula) {
        m_items[place] = nullptr;
        array_formulas_detail::Forget(m_counts, place);
        --m_live;
    }
    // Frees the number only while it still leads to this formula, so it cannot enter the free list
    // twice.
    if (number < m_byNumber.size() && m_byNumber[number] == formula) {
        m_byNumber[number] = nullptr;
        m_freeNumbers.push(number);
    }
    // Detached after the event, so receivers can still reach the sheet through the formula.
    formula->Attach(nullptr);
    CloseUp();
}

void ArrayFormulas::CloseUp()
{
    if (m_live == 0) {
        m_items.clear();
        m_counts.clear();
        m_byNumber.clear();
        m_freeNumbers = {};
        return;
    }
    // Closes up once at least half the places are empty: with 5 live formulas, 9 places stay and
    // 10 are squeezed. This keeps the cost per removal low on average.
    if (m_items.size() < 2 * std::size_t{m_live})
        return;
    std::size_t kept = 0;
    for (auto& item : m_items)
        if (item) {
            // Written before the move, which gives the item away. Order and numbers stay the same,
            // so no cell needs touching.
            item->m_place = static_cast<std::uint32_t>(kept);
            m_items[kept++] = std::move(item);
        }
    m_items.resize(kept);
    // Each place holds one formula; an entry spans the places below it.
    m_counts.assign(kept + 1, 1);
    m_counts[0] = 0;
    // Going upwards, each entry is complete before it is added to the next one that spans it. For
    // 4 places the entries end as 1, 2, 1 and 4.
    for (std::uint32_t at = 1; at <= kept; ++at)
        if (const std::uint32_t up = at + array_formulas_detail::LowestBit(at); up <= kept)
            m_counts[up] += m_counts[at];
}

ArrayFormula* ArrayFormulas::CutBy(int32_t position, bool rows) const
{
    for (const auto& item : m_items) {
        if (!item)
            continue;
        const _st_range& r = item->Range();
        // An insertion in front of the first line moves the whole range and does not cut it: for
        // rows 3 to 5, positions 4 and 5 cut, while 3 and 6 do not.
        if (r.IsValid() && position > array_formulas_detail::First(r, rows) && position <= array_formulas_detail::Last(r, rows))
            return item.Get();
    }
    return nullptr;
}

ArrayFormula* ArrayFormulas::CutByRemoval(int32_t position, int32_t count, bool rows) const
{
    // Computed in 64 bits, since position plus count may exceed 32.
    const int64_t end = int64_t{position} + count - 1;
    for (const auto& item : m_items) {
        if (!item)
            continue;
        const _st_range& r = item->Range();
        if (!r.IsValid() || end < array_formulas_detail::First(r, rows) || position > array_formulas_detail::Last(r, rows))
            continue;
        // Only a partial removal cuts. For rows 3 to 5, removing 3 to 4 does, while removing 2 to
        // 6 takes the whole array and is allowed.
        if (position > array_formulas_detail::First(r, rows) || end < array_formulas_detail::Last(r, rows))
            return item.Get();
    }
    return nullptr;
}

void ArrayFormulas::Shift(const RangeShift& change)
{
    // Collected first, because Remove may close up m_items while the loop is still walking it.
    std::vector<ArrayFormula*> lost;
    for (auto& item : m_items) {
        if (!item)
            continue;
        const _st_range& r = item->Range();
        if (change.Misses(r))
            continue;
        item->MoveTo(change.Apply(r));
        if (!item->Range().IsValid())
            lost.push_back(item.Get());
    }
    // A formula whose cells all went has no place left: kept, it would
    // still count against the sheet's limit and be saved without cells.
    for (ArrayFormula* formula : lost)
        Remove(formula);
}

} // namespace Spreadsheet
