// Rows or columns inserted or removed: every formula of the book is
// rewritten so that its references follow the cells they pointed at, shrink
// or break where cells went, and formulas that moved are encoded relative
// to their new place. The free-standing texts of conditional formats,
// validation rules, chart series and their label ranges follow the same rule.

#include "workbook/BookImpl.h"

#include "workbook/Cell.h"
#include "workbook/ConditionalFormatEngine.h"
#include "workbook/ConditionalFormatEval.h"
#include "workbook/Engine.h"
#include "workbook/FormulaOwners.h"
#include "workbook/PackedFormulaTable.h"
#include "workbook/ReferenceParser.h"

#include "formula/Compiler.h"
#include "formula/FunctionRegistry.h"
#include "formula/Packed.h"

#include "foundation/CharCase.h"
#include "foundation/Utf.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/ChartArea.h"
#include "model/ChartDataSet.h"
#include "model/ChartPlot.h"
#include "model/ChartSeries.h"
#include "model/ConditionalFormatItems.h"
#include "model/ConditionalFormatRule.h"
#include "model/Datasheet.h"
#include "model/Exception.h"
#include "model/Expressions.h"
#include "model/Factory.h"
#include "model/RangeShift.h"
#include "model/ShapeList.h"
#include "model/Sheets.h"
#include "model/Table.h"
#include "model/ValidationRules.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace WbLib {

namespace reference_adjust_detail {

using CalculationTree::CItem;

int32_t& Position(_st_point& point, bool rows) { return rows ? point.row : point.column; }

// A position of the sheet before the change, for one after it.
int32_t OldPosition(const CReferenceChange& change, int32_t position)
{
    if (change.inserted)
        return position >= change.first + change.count ? position - change.count : position;
    return position >= change.first ? position + change.count : position;
}

// The reference after the change; the #REF! reference when it broke. A
// reference past the grid's end breaks when its first corner goes past and
// otherwise keeps its last corner on the edge; one spanning every row (or
// column) stays whole. In a defined name (aroundEdges) a relative part in
// the far half of the sheet is an offset back from the name's user (the row
// above is the last row): it stands before every line and stays, where
// pushing it on would take it off the sheet.
_st_ref AdjustArea(const CReferenceChange& change, const _st_ref& ref, bool aroundEdges = false)
{
    if (!ref.IsArea() || ref.book != _st_ref::ThisBook || ref.sheet != change.sheet)
        return ref;
    const int32_t limit = change.rows ? _st_range::LastRow : _st_range::LastColumn;
    _st_range range = ref.range;
    int32_t& first = Position(range.first, change.rows);
    int32_t& last = Position(range.last, change.rows);
    if (first == 0 && last == limit)
        return ref;
    const auto back = [&](int32_t p, bool absolute) { return aroundEdges && !absolute && p > limit / 2; };
    const bool firstBack = back(first, change.rows ? ref.IsFirstRowAbsolute() : ref.IsFirstColumnAbsolute());
    const bool lastBack = back(last, change.rows ? ref.IsLastRowAbsolute() : ref.IsLastColumnAbsolute());
    const int64_t end = int64_t{change.first} + change.count;
    auto inBlock = [&](int32_t p) { return !change.inserted && p >= change.first && p < end; };
    const int64_t delta = change.inserted ? change.count : -int64_t{change.count};
    int64_t newFirst = first;
    int64_t newLast = last;
    if (first >= change.first && !firstBack)
        newFirst = inBlock(first) ? change.first : first + delta;
    if (last >= change.first && !lastBack) {
        if (inBlock(last)) {
            if (change.first == 0)
                return {};
            newLast = change.first - 1;
        } else {
            newLast = last + delta;
        }
    }
    if (newFirst > limit)
        return {};
    newLast = std::min<int64_t>(newLast, limit);
    if (newLast < newFirst)
        return {};
    first = static_cast<int32_t>(newFirst);
    last = static_cast<int32_t>(newLast);
    _st_ref adjusted = ref;
    adjusted.SetRange(range);
    return adjusted;
}

int64_t Span(const _st_range& range) { return int64_t{range.last.row - range.first.row} << 20 ^ (range.last.column - range.first.column); }

// What adjusting one list of items did.
struct CAdjusted {
    bool changed = false;    // a reference moved, shrank or broke
    bool reshaped = false;   // a reference shrank, grew or broke
    bool positional = false; // a call reads positions (ROW, COLUMN, CELL)
};

// The items' area references after the change; the items hold absolute
// positions of the sheet before it.
// A structured reference's column after columns of its table came or went;
// false when its column went.
bool AdjustTableColumn(const std::vector<CTableColumnChange>& changes, _st_ref& ref)
{
    const std::uint8_t bits = static_cast<std::uint8_t>(ref.range.last.row);
    if ((bits & CReferenceParser::ItemColumn) == 0)
        return true;
    std::int32_t& column = ref.range.first.row;
    for (const CTableColumnChange& change : changes) {
        if (change.table != ref.sheet || column < change.at)
            continue;
        if (change.inserted)
            column += change.count;
        else if (column < change.at + change.count)
            return false;
        else
            column -= change.count;
    }
    return true;
}

CAdjusted AdjustItems(const CReferenceChange& change, CItem* items, uint16_t count, const std::vector<uint16_t>& positional,
                      const std::vector<CTableColumnChange>& tableColumns = {}, bool aroundEdges = false)
{
    CAdjusted result;
    for (uint16_t i = 0; i < count; ++i) {
        CItem& item = items[i];
        if (item.IsCall() && std::find(positional.begin(), positional.end(), item.id) != positional.end())
            result.positional = true;
        if (item.Kind() != CalculationTree::ItemOperand && item.Kind() != CalculationTree::ItemZeroShortCircuit)
            continue;
        const _st_ref* ref = item.value.GetRef();
        if (ref && ref->IsTable() && !tableColumns.empty()) {
            _st_ref moved = *ref;
            const bool kept = AdjustTableColumn(tableColumns, moved);
            if (kept && moved == *ref)
                continue;
            result.changed = result.reshaped = true;
            if (kept)
                item.value = moved;
            else
                item.value = Spreadsheet::ErrorRef;
            continue;
        }
        if (!ref || !ref->IsArea())
            continue;
        const _st_ref adjusted = AdjustArea(change, *ref, aroundEdges);
        if (adjusted == *ref)
            continue;
        result.changed = true;
        if (adjusted.IsRefError() || Span(adjusted.range) != Span(ref->range))
            result.reshaped = true;
        if (adjusted.IsRefError())
            item.value = Spreadsheet::ErrorRef;
        else
            item.value = adjusted;
    }
    return result;
}

void MakeRelative(CItem* items, uint16_t count, const _st_origin& origin)
{
    if (!origin.IsValid())
        return;
    for (uint16_t i = 0; i < count; ++i) {
        CItem& item = items[i];
        if (item.Kind() != CalculationTree::ItemOperand && item.Kind() != CalculationTree::ItemZeroShortCircuit)
            continue;
        if (const _st_ref* ref = item.value.GetRef(); ref && ref->IsArea())
            item.value = ref->MakeRelative(origin);
    }
}

// A compiled formula that belongs to no owner: the bytes of a text, read at
// an origin, so that the text writer can write it back.
class CDetachedFormula : public CFormula {
public:
    CDetachedFormula(std::vector<uint8_t> bytes, const _st_origin& origin) : m_bytes(std::move(bytes)), m_origin(origin) {}
    Packed::CArray PackedItems() const override { return {m_bytes.data(), static_cast<uint32_t>(m_bytes.size())}; }
    _st_origin Origin() const override { return m_origin; }
    _st_variant CurrentValue() const override { return {}; }
    bool Store(const _st_variant&) override { return false; }

private:
    std::vector<uint8_t> m_bytes;
    _st_origin m_origin;
};

// What adjusting needs of one formula shape (its bytes, read on one sheet):
// its area references as unpacked, relative parts still offsets, and
// whether it calls a function that reads positions. Copies of a formula
// share their bytes, so a book holds few shapes.
struct CShapeAreas {
    std::vector<uint8_t> bytes;
    uint16_t sheet = 0;
    bool valid = false;
    bool positional = false;
    std::vector<_st_ref> areas;
    // Every area lies on the formula's own sheet and is relative in all
    // its parts, spanning offsets rows [firstRow, lastRow] and columns
    // [firstColumn, lastColumn] from the formula: it moves as its formula.
    bool relative = true;
    int32_t firstRow = 0, lastRow = 0, firstColumn = 0, lastColumn = 0;
};

class CShapeAreasCache {
public:
    explicit CShapeAreasCache(const std::vector<uint16_t>& positional) : m_positional(positional) {}

    const CShapeAreas& Of(const Packed::CArray& packed, const _st_origin& origin)
    {
        std::vector<CShapeAreas>& bucket = m_shapes[packed.data];
        for (const CShapeAreas& shape : bucket)
            if (shape.sheet == origin.sheet && shape.bytes.size() == packed.length &&
                std::memcmp(shape.bytes.data(), packed.data, packed.length) == 0)
                return shape;
        CShapeAreas& shape = bucket.emplace_back();
        shape.bytes.assign(packed.data, packed.data + packed.length);
        shape.sheet = origin.sheet;
        // Unpacking reads relative parts as offsets whatever the cell: only
        // the origin's sheet matters.
        const CalculationTree::CUnpacked unpacked = CalculationTree::Unpack(packed, origin);
        shape.valid = unpacked.valid;
        for (uint16_t i = 0; shape.valid && i < unpacked.count; ++i) {
            const CItem& item = unpacked.items[i];
            if (item.IsCall() && std::find(m_positional.begin(), m_positional.end(), item.id) != m_positional.end())
                shape.positional = true;
            if (item.Kind() != CalculationTree::ItemOperand && item.Kind() != CalculationTree::ItemZeroShortCircuit)
                continue;
            if (const _st_ref* ref = item.value.GetRef(); ref && ref->IsArea())
                Note(shape, *ref);
        }
        shape.relative = shape.relative && origin.IsValid();
        return shape;
    }

private:
    static void Note(CShapeAreas& shape, const _st_ref& ref)
    {
        const _st_range& r = ref.range;
        const bool relative = ref.book == _st_ref::ThisBook && ref.sheet == shape.sheet &&
                              (ref.flags & _st_ref::AllAbsolute) == 0 && !r.IsEntireRow() && !r.IsEntireColumn();
        if (relative && shape.areas.empty()) {
            shape.firstRow = std::min(r.first.row, r.last.row);
            shape.lastRow = std::max(r.first.row, r.last.row);
            shape.firstColumn = std::min(r.first.column, r.last.column);
            shape.lastColumn = std::max(r.first.column, r.last.column);
        } else if (relative) {
            shape.firstRow = std::min({shape.firstRow, r.first.row, r.last.row});
            shape.lastRow = std::max({shape.lastRow, r.first.row, r.last.row});
            shape.firstColumn = std::min({shape.firstColumn, r.first.column, r.last.column});
            shape.lastColumn = std::max({shape.lastColumn, r.first.column, r.last.column});
        }
        shape.relative = shape.relative && relative;
        shape.areas.push_back(ref);
    }

    const std::vector<uint16_t>& m_positional;
    std::unordered_map<const uint8_t*, std::vector<CShapeAreas>> m_shapes;
};

// Which side of the change a position lies on: 0 before it, 1 after it,
// -1 inside a removed block.
int Side(const CReferenceChange& change, int64_t position)
{
    if (position < change.first)
        return 0;
    if (change.inserted || position >= int64_t{change.first} + change.count)
        return 1;
    return -1;
}

// The common case without resolving each reference: a formula whose areas
// are all relative, all on the same side of the change as the formula and
// kept inside the grid, moves with all it reads. False when it cannot say.
bool AdjustAlong(const CReferenceChange& change, const CShapeAreas& shape, const _st_origin& old, CAdjusted& result)
{
    if (!shape.relative)
        return false;
    result = {};
    result.positional = shape.positional;
    if (old.sheet != change.sheet || shape.areas.empty())
        return true;  // nothing it reads is on the changed sheet, and it stays
    const int64_t row = old.row, column = old.column;
    if (row + shape.firstRow < 0 || row + shape.lastRow > _st_range::LastRow || column + shape.firstColumn < 0 ||
        column + shape.lastColumn > _st_range::LastColumn)
        return false;
    const int64_t at = change.rows ? row : column;
    const int64_t low = at + (change.rows ? shape.firstRow : shape.firstColumn);
    const int64_t high = at + (change.rows ? shape.lastRow : shape.lastColumn);
    const int side = Side(change, at);
    if (side < 0 || Side(change, low) != side || Side(change, high) != side)
        return false;
    const int64_t limit = change.rows ? _st_range::LastRow : _st_range::LastColumn;
    if (side == 1 && change.inserted && high + change.count > limit)
        return false;
    result.changed = side == 1;
    return true;
}

// AdjustItems for a formula whose bytes stay as they are: every area
// reference, resolved at the old place, adjusted and made relative to the
// new one, comes back as written. False when some reference would be
// written anew (or breaks), for the full rewrite to do.
bool AdjustInPlace(const CReferenceChange& change, const CShapeAreas& shape, const _st_origin& old,
                   const _st_origin& origin, bool aroundEdges, CAdjusted& result)
{
    result = {};
    result.positional = shape.positional;
    for (const _st_ref& written : shape.areas) {
        const _st_ref resolved = written.Resolve(old);
        if (!resolved.IsArea())
            return false;
        const _st_ref adjusted = AdjustArea(change, resolved, aroundEdges);
        if (adjusted.IsRefError())
            return false;
        if (adjusted != resolved) {
            result.changed = true;
            if (Span(adjusted.range) != Span(resolved.range))
                result.reshaped = true;
        }
        // A reference that stays while its formula moves is written anew.
        if ((origin.IsValid() ? adjusted.MakeRelative(origin) : adjusted) != written)
            return false;
    }
    return true;
}

// Gives the formula the adjusted items (absolute positions), encoded
// relative to its origin; nothing when the bytes come out the same.
void StoreItems(Spreadsheet::Book& book, CFormula& formula, const CalculationTree::CUnpacked& unpacked,
                const _st_origin& origin, const Packed::CArray& packed, std::vector<uint8_t>& bytes)
{
    MakeRelative(unpacked.items, unpacked.count, origin);
    bytes.clear();
    if (!CalculationTree::Pack(unpacked.items, unpacked.count, _st_ref(origin), bytes))
        return;
    if (bytes.size() == packed.length && std::memcmp(bytes.data(), packed.data, bytes.size()) == 0)
        return;
    CBookImpl* impl = CBookImpl::Of(&book);
    if (!impl)
        return;
    std::uint32_t identifier = CPackedFormulaTable::NoFormula;
    try {
        identifier = impl->FormulaTable().Intern(bytes.data(), static_cast<uint32_t>(bytes.size()));
    } catch (const Spreadsheet::Exception& full) {
        book.GetConsole().WriteLine(u"Adjust: " + full.Message());
        return;
    }
    // The owner takes over the use Intern gave. A cell that cannot make the
    // room of a wide identifier gives the use back and keeps its formula: it
    // stays unadjusted, as when the table is full, and the change goes on, so
    // that the engine still learns of every formula it moved.
    if (auto* cell = dynamic_cast<CFormulaImpl*>(&formula)) {
        try {
            cell->Cell().ReplaceFormulaIndex(identifier);
        } catch (const std::bad_alloc&) {
            book.GetConsole().WriteLine(u"Adjust: out of memory");
        }
    } else if (auto* name = dynamic_cast<CName<Spreadsheet::DefinedName>*>(&formula))
        name->ReplaceFormulaIndex(identifier);
    else if (auto* array = dynamic_cast<CArrayFormula<Spreadsheet::ArrayFormula>*>(&formula))
        array->ReplaceFormulaIndex(identifier);
    else
        impl->FormulaTable().Release(identifier);
}

Spreadsheet::RangeShift ShiftOf(const CReferenceChange& change)
{
    return {change.first, change.count, change.rows, !change.inserted};
}

// The rule texts of conditional formats after one change. Many items share
// a text (a format copied down a column): each text of a sheet is adjusted,
// compiled and looked at once, and the other expressions holding it take
// the result.
class CRuleTexts {
public:
    struct CEntry {
        std::u16string text;
        bool changed = false;
        // Reads relative to the item's cells, was never compiled, or lost a
        // reference to the change: the item's precedents do not simply
        // follow the shift, and its cells are judged again.
        bool relative = false;
        bool broken = false;
        bool compiled = false;
        std::uint32_t identifier = Spreadsheet::Expression::NoFormula;
        std::uint16_t flags = 0;
    };

    CRuleTexts(CBookImpl& book, const CReferenceChange& change) : m_book(book), m_change(change) {}

    const CEntry& Adjust(Spreadsheet::Expression* expression, std::uint16_t sheet)
    {
        static const CEntry none;
        if (!expression || expression->FormulaText().empty())
            return none;
        auto* compiled = CExpression<Spreadsheet::Expression>::Of(expression);
        const bool wasCompiled = compiled && compiled->FormulaIndex() != Spreadsheet::Expression::NoFormula;
        m_key.clear();
        m_key += static_cast<char16_t>(sheet);
        m_key += static_cast<char16_t>(compiled ? compiled->Sheet() : 0xFFFF);
        m_key += static_cast<char16_t>(wasCompiled);
        m_key += expression->FormulaText();
        // Items in a row mostly share their text: the last entry is tried
        // first, which spares the hashing.
        bool fresh = false;
        if (m_last == nullptr || m_last->first != m_key) {
            const auto [found, added] = m_entries.try_emplace(m_key);
            m_last = &*found;
            fresh = added;
        }
        CEntry& entry = m_last->second;
        if (fresh) {
            entry.text = m_book.AdjustFormulaText(m_change, expression->FormulaText(), sheet);
            entry.changed = entry.text != expression->FormulaText();
            entry.broken = entry.changed && BrokenReferences(entry.text) > BrokenReferences(expression->FormulaText());
            entry.relative = !wasCompiled || entry.broken;
        }
        if (entry.changed)
            expression->SetFormula(entry.text);
        if (!wasCompiled)
            return entry;
        if (entry.changed) {
            if (!entry.compiled) {
                compiled->Compile();
                entry.compiled = true;
                entry.identifier = compiled->FormulaIndex();
                entry.flags = static_cast<std::uint16_t>(compiled->state & ~CFormula::StateMask);
            } else {
                compiled->ShareFormulaIndex(entry.identifier);
                compiled->state = static_cast<std::uint16_t>((compiled->state & CFormula::StateMask) | entry.flags);
            }
        }
        if (fresh)
            entry.relative = entry.broken || ReadsRelative(*compiled);
        return entry;
    }

private:
    static std::size_t BrokenReferences(std::u16string_view text)
    {
        std::size_t count = 0;
        for (std::size_t at = text.find(u"#REF!"); at != std::u16string_view::npos; at = text.find(u"#REF!", at + 1))
            ++count;
        return count;
    }

    static bool ReadsRelative(const CExpression<Spreadsheet::Expression>& expression)
    {
        const Packed::CArray packed = expression.PackedItems();
        if (packed.length == 0)
            return true;
        const CalculationTree::CUnpackScope scope;
        const CalculationTree::CUnpacked unpacked = CalculationTree::Unpack(packed, expression.Origin());
        if (!unpacked.valid)
            return true;
        for (std::uint16_t i = 0; i < unpacked.count; ++i) {
            const _st_ref* found = unpacked.items[i].value.GetRef();
            if (found && found->IsArea() &&
                !(found->IsFirstRowAbsolute() && found->IsLastRowAbsolute() && found->IsFirstColumnAbsolute() &&
                  found->IsLastColumnAbsolute()))
                return true;
        }
        return false;
    }

    CBookImpl& m_book;
    const CReferenceChange& m_change;
    std::unordered_map<std::u16string, CEntry> m_entries;
    std::pair<const std::u16string, CEntry>* m_last = nullptr;
    std::u16string m_key;
};

} // namespace reference_adjust_detail

void CBookImpl::FileLineReach(reference_adjust_detail::CShapeAreasCache& shapes)
{
    const CLineReach::Stamps stamps{m_engine->Generation(), m_formulas.Stamp(), CFormulaImpl::OriginMoves()};
    if (m_lineReach.Current(stamps))
        return;
    m_lineReach.Start(stamps);
    struct CReach {
        std::uint16_t sheet;
        std::int32_t row;
        std::int32_t column;
    };
    std::vector<CReach> reach;
    auto extend = [&](std::uint16_t sheet, std::int32_t row, std::int32_t column) {
        for (CReach& known : reach)
            if (known.sheet == sheet) {
                known.row = std::max(known.row, row);
                known.column = std::max(known.column, column);
                return;
            }
        reach.push_back({sheet, row, column});
    };
    const auto file = [&](CFormula* formula) {
        const Packed::CArray packed = formula->PackedItems();
        if (packed.length == 0)
            return;
        const _st_origin origin = formula->Origin();
        const reference_adjust_detail::CShapeAreas& shape = shapes.Of(packed, origin);
        if (!shape.valid)
            return;
        reach.clear();
        if (origin.IsValid())
            extend(origin.sheet, origin.row, origin.column);
        bool everywhere = false;
        for (const _st_ref& written : shape.areas) {
            const _st_ref resolved = written.Resolve(origin);
            if (!resolved.IsArea()) {
                everywhere = true;
                break;
            }
            if (resolved.book != _st_ref::ThisBook)
                continue;
            // A reference over every row (column) keeps its span whatever
            // rows (columns) come or go.
            const _st_range& r = resolved.range;
            const bool allRows = std::min(r.first.row, r.last.row) == 0 && std::max(r.first.row, r.last.row) == _st_range::LastRow;
            const bool allColumns = std::min(r.first.column, r.last.column) == 0 &&
                                    std::max(r.first.column, r.last.column) == _st_range::LastColumn;
            extend(resolved.sheet, allRows ? -1 : std::max(r.first.row, r.last.row),
                   allColumns ? -1 : std::max(r.first.column, r.last.column));
        }
        if (everywhere) {
            m_lineReach.FileEverywhere(*formula);
            return;
        }
        for (const CReach& known : reach) {
            if (known.row >= 0)
                m_lineReach.File(known.sheet, true, known.row, *formula);
            if (known.column >= 0)
                m_lineReach.File(known.sheet, false, known.column, *formula);
        }
    };
    for (CFormula* formula : m_engine->Formulas())
        file(formula);
    // The formulas reading another book move with their cells as well.
    for (CFormula* formula : m_engine->OtherBookFormulas())
        file(formula);
    m_lineReach.Finish();
}

void CBookImpl::AdjustFormulas(const CReferenceChange& change)
{
    using namespace reference_adjust_detail;
    std::vector<uint16_t> positional;
    for (const char* name : {"ROW", "COLUMN", "CELL"})
        if (const uint16_t id = m_registry->FindFunctionID(name); id != 0xFFFF)
            positional.push_back(id);

    // Structured references keep their text; the areas they stand for move.
    std::vector<CTableColumnChange> tableColumns;
    bool rebuild = AdjustTables(change, tableColumns);
    CShapeAreasCache shapes(positional);
    std::vector<CFormula*> formulas;
    if (tableColumns.empty()) {
        // Only the formulas the edit moves or whose references reach its
        // line: the others keep their bytes and places.
        FileLineReach(shapes);
        m_lineReach.ForEachFrom(change.sheet, change.rows, change.first,
                                [&](CFormula& formula) { formulas.push_back(&formula); });
    } else {
        formulas.assign(m_engine->Formulas().begin(), m_engine->Formulas().end());
        const std::vector<CFormula*> others = m_engine->OtherBookFormulas();
        formulas.insert(formulas.end(), others.begin(), others.end());
    }
    ForEachNameFormula([&](CFormula& formula) {
        if (formula.rank == Utils::Invalid<uint32_t>)
            formulas.push_back(&formula);
    });
    std::vector<CFormula*> recalculate;
    std::vector<uint8_t> bytes;
    for (CFormula* formula : formulas) {
        const _st_origin origin = formula->Origin();
        const bool onSheet = origin.IsValid() && origin.sheet == change.sheet;
        _st_origin old = origin;
        if (onSheet) {
            if (change.rows)
                old.row = OldPosition(change, origin.row);
            else
                old.column = OldPosition(change, origin.column);
        }
        const bool moved = onSheet && old != origin;
        const Packed::CArray packed = formula->PackedItems();
        if (packed.length == 0)
            continue;
        // Most formulas move with what they read (or neither moves): their
        // bytes stay, and only the engine must learn of the move.
        const CShapeAreas& shape = shapes.Of(packed, old);
        if (!shape.valid)
            continue;
        const bool name = dynamic_cast<CName<Spreadsheet::DefinedName>*>(formula) != nullptr;
        // Columns of a table came or went: structured references are
        // rewritten below, so every formula is looked at (this is rare).
        if (CAdjusted same; tableColumns.empty() &&
                            (AdjustAlong(change, shape, old, same) || AdjustInPlace(change, shape, old, origin, name, same))) {
            if (same.reshaped || (same.positional && (same.changed || moved)))
                recalculate.push_back(formula);
            rebuild = rebuild || same.changed || moved;
            continue;
        }
        const CalculationTree::CUnpacked unpacked = CalculationTree::Unpack(packed, old);
        if (!unpacked.valid)
            continue;
        CalculationTree::ResolveRelativeReferences(unpacked.items, unpacked.count, old);
        const CAdjusted adjusted = AdjustItems(change, unpacked.items, unpacked.count, positional, tableColumns, name);
        if (adjusted.reshaped || (adjusted.positional && (adjusted.changed || moved)))
            recalculate.push_back(formula);
        if (!adjusted.changed && !moved)
            continue;
        rebuild = true;
        StoreItems(m_book, *formula, unpacked, origin, packed, bytes);
    }
    ++m_edits;
    // Formulas moved or read elsewhere: they are filed anew at the next edit
    // (an array formula moves with its range, which no stamp sees).
    if (rebuild)
        m_lineReach.Forget();
    if (rebuild && m_engine->IsOrdered())
        m_engine->Rebuild();
    for (CFormula* formula : recalculate)
        if (formula->rank != Utils::Invalid<uint32_t>)
            m_engine->AddFormula(*formula);
    AdjustRules(change);
    AdjustChartSeries(change);
    AdjustKeptFormulas(change);
    NoteSourceChange(change);
    if (!recalculate.empty() && m_ready)
        RequestCalculation();
}

void CBookImpl::RewriteReferences(std::uint16_t sheet, const std::function<bool(_st_variant&)>& rewrite)
{
    std::vector<CFormula*> formulas;
    for (CFormula* formula : m_engine->Formulas())
        if (sheet == _st_ref::NoSheet || formula->Origin().sheet == sheet)
            formulas.push_back(formula);
    for (CFormula* formula : m_engine->OtherBookFormulas())
        if (sheet == _st_ref::NoSheet || formula->Origin().sheet == sheet)
            formulas.push_back(formula);
    ForEachNameFormula([&](CFormula& formula) {
        if (formula.rank == Utils::Invalid<uint32_t> && (sheet == _st_ref::NoSheet || formula.Origin().sheet == sheet))
            formulas.push_back(&formula);
    });
    const std::vector<CFormula*> rewritten = RewriteItems(formulas, rewrite);
    if (rewritten.empty())
        return;
    // The formulas the engine holds join it afresh with what they read now,
    // as a formula typed anew does: an edit of a few readers costs those
    // readers, not an order built again over the whole book. A name's
    // formula the engine does not hold is calculated only when the order is
    // built, so a rewritten one still asks for that.
    const bool nameRewritten = std::any_of(rewritten.begin(), rewritten.end(), [](const CFormula* formula) {
        return formula->rank == Utils::Invalid<uint32_t> && CEngine::IsNameFormula(*formula);
    });
    if (nameRewritten && m_engine->IsOrdered()) {
        m_engine->Rebuild();
        for (CFormula* formula : rewritten)
            if (formula->rank != Utils::Invalid<uint32_t>)
                m_engine->AddFormula(*formula);
    } else {
        for (CFormula* formula : rewritten) {
            m_engine->RemoveFormula(*formula);
            m_engine->AddFormula(*formula);
        }
    }
    if (m_ready)
        RequestCalculation();
}

void CBookImpl::MoveReferences(const _st_ref& source, const _st_ref& target, const std::function<void()>& moveCells)
{
    using namespace reference_adjust_detail;
    const _st_range& from = source.range;
    const int32_t rows = target.range.first.row - from.first.row;
    const int32_t columns = target.range.first.column - from.first.column;
    if (!source.IsArea() || !target.IsArea() || source.book != _st_ref::ThisBook ||
        (rows == 0 && columns == 0 && source.sheet == target.sheet)) {
        moveCells();
        return;
    }
    auto moved = [&](_st_point point) { return _st_point(point.row + rows, point.column + columns); };
    std::vector<CFormula*> formulas(m_engine->Formulas().begin(), m_engine->Formulas().end());
    const std::vector<CFormula*> others = m_engine->OtherBookFormulas();
    formulas.insert(formulas.end(), others.begin(), others.end());
    ForEachNameFormula([&](CFormula& formula) {
        if (formula.rank == Utils::Invalid<uint32_t>)
            formulas.push_back(&formula);
    });
    bool rewritten = false;
    std::vector<std::tuple<uint16_t, int32_t, int32_t>> readers;
    std::vector<uint8_t> bytes;
    for (CFormula* formula : formulas) {
        const _st_origin origin = formula->Origin();
        const bool moving = origin.IsValid() && origin.sheet == source.sheet && from.Contains(_st_point(origin.row, origin.column));
        if (moving && !dynamic_cast<CFormulaImpl*>(formula))
            continue;
        const Packed::CArray packed = formula->PackedItems();
        if (packed.length == 0)
            continue;
        const CalculationTree::CUnpacked unpacked = CalculationTree::Unpack(packed, origin);
        if (!unpacked.valid)
            continue;
        CalculationTree::ResolveRelativeReferences(unpacked.items, unpacked.count, origin);
        bool changed = false;
        for (uint16_t i = 0; i < unpacked.count; ++i) {
            CItem& item = unpacked.items[i];
            if (item.Kind() != CalculationTree::ItemOperand && item.Kind() != CalculationTree::ItemZeroShortCircuit)
                continue;
            const _st_ref* ref = item.value.GetRef();
            if (!ref || !ref->IsArea() || ref->book != _st_ref::ThisBook || ref->sheet != source.sheet ||
                !from.Contains(ref->range))
                continue;
            _st_ref follows = *ref;
            follows.sheet = target.sheet;
            follows.SetRange(_st_range(moved(ref->range.first), moved(ref->range.last)));
            item.value = follows;
            changed = true;
        }
        if (!changed && !moving)
            continue;
        const _st_point at = moved(_st_point(origin.row, origin.column));
        StoreItems(m_book, *formula, unpacked, moving ? _st_origin(target.sheet, at.row, at.column) : origin, packed,
                   bytes);
        // A reader that now reads elsewhere is the user's change, for the
        // data file to keep; a moving cell is marked where it lands.
        if (auto* cell = dynamic_cast<CFormulaImpl*>(formula); cell && !moving) {
            cell->Cell().SetModified(true);
            readers.push_back({origin.sheet, origin.row, origin.column});
        }
        rewritten = true;
    }
    ++m_edits;
    m_lineReach.Forget();
    moveCells();
    if (!rewritten)
        return;
    // Once every formula stands in its new place (those the move overwrote
    // are gone), the readers join the engine afresh with the precedents
    // they have now, and the order is built again.
    std::sort(readers.begin(), readers.end());
    const std::vector<CFormula*> live(m_engine->Formulas().begin(), m_engine->Formulas().end());
    for (CFormula* formula : live) {
        const _st_origin at = formula->Origin();
        if (dynamic_cast<CFormulaImpl*>(formula) &&
            std::binary_search(readers.begin(), readers.end(), std::make_tuple(at.sheet, at.row, at.column))) {
            m_engine->RemoveFormula(*formula);
            m_engine->AddFormula(*formula);
        }
    }
    if (m_engine->IsOrdered())
        m_engine->Rebuild();
    RecalculateRange(target, false);
}

void CBookImpl::BreakSheetReferences(std::uint16_t removed, const std::vector<std::uint16_t>& names)
{
    RewriteReferences(_st_ref::NoSheet, [&](_st_variant& value) {
        const _st_ref* ref = value.GetRef();
        if (!ref || ref->book != _st_ref::ThisBook)
            return false;
        const bool gone = ref->IsArea() ? ref->sheet == removed
                                        : ref->IsName() && std::binary_search(names.begin(), names.end(), ref->sheet);
        if (!gone)
            return false;
        value = Spreadsheet::ErrorRef;
        return true;
    });
}

std::vector<CFormula*> CBookImpl::RewriteItems(const std::vector<CFormula*>& formulas,
                                               const std::function<bool(_st_variant&)>& rewrite)
{
    using namespace reference_adjust_detail;
    std::vector<CFormula*> rewritten;
    std::vector<uint8_t> bytes;
    for (CFormula* formula : formulas) {
        const _st_origin origin = formula->Origin();
        const Packed::CArray packed = formula->PackedItems();
        if (packed.length == 0)
            continue;
        const CalculationTree::CUnpacked unpacked = CalculationTree::Unpack(packed, origin);
        if (!unpacked.valid)
            continue;
        CalculationTree::ResolveRelativeReferences(unpacked.items, unpacked.count, origin);
        bool changed = false;
        for (uint16_t i = 0; i < unpacked.count; ++i) {
            CItem& item = unpacked.items[i];
            if (item.Kind() == CalculationTree::ItemOperand || item.Kind() == CalculationTree::ItemZeroShortCircuit)
                changed = rewrite(item.value) || changed;
        }
        if (!changed)
            continue;
        StoreItems(m_book, *formula, unpacked, origin, packed, bytes);
        // One the engine does not hold, as it reads another book, is filed
        // again under the names it names now: no rejoining does it.
        if (formula->rank == Utils::Invalid<uint32_t> && formula->HasFlag(CFormula::OtherBook))
            m_engine->AddFormula(*formula);
        rewritten.push_back(formula);
    }
    ++m_edits;
    if (!rewritten.empty())
        m_lineReach.Forget();
    return rewritten;
}

void CBookImpl::BindPlaceholderReaders(std::uint16_t placeholder, std::uint16_t name, std::uint16_t sheet, bool onSheet)
{
    // Only the formulas that name the placeholder are looked at, and only
    // they and what reads them through names join the calculation again.
    std::vector<CFormula*> readers = m_engine->NameReaders(placeholder);
    if (sheet != _st_ref::NoSheet)
        std::erase_if(readers,
                      [&](const CFormula* reader) { return (NamesSheetAt(reader->Origin()) == sheet) != onSheet; });
    const std::vector<CFormula*> rewritten = RewriteItems(readers, [&](_st_variant& value) {
        const _st_ref* ref = value.GetRef();
        if (!ref || !ref->IsName() || ref->book != _st_ref::ThisBook || ref->sheet != placeholder)
            return false;
        value = _st_ref::MakeName(name);
        return true;
    });
    RejoinNameReaders({}, rewritten);
}

void CBookImpl::RejoinNameReaders(const std::vector<std::uint16_t>& names, const std::vector<CFormula*>& also)
{
    const std::vector<CFormula*> readers = m_engine->ReadersThroughNames(names, also);
    for (CFormula* reader : readers) {
        m_engine->RemoveFormula(*reader);
        m_engine->AddFormula(*reader);
    }
    if (!readers.empty() && m_ready)
        RequestCalculation();
}

std::u16string CBookImpl::RewriteFormulaText(std::u16string_view text, const _st_origin& from, const _st_origin& to,
                                             const std::function<bool(CalculationTree::CItem*, uint16_t)>& change)
{
    using namespace reference_adjust_detail;
    if (text.empty())
        return std::u16string(text);
    const bool equals = text.front() == u'=';
    const std::string utf8 = Utils::ToUtf8(equals ? text : u"=" + std::u16string(text));
    FormulaCompiler::CCompiled compiled;
    m_compiler->Compile(from, Utils::CStringRef(utf8), compiled, true);
    if (compiled.length == 0)
        return std::u16string(text);
    const CalculationTree::CUnpacked unpacked =
        CalculationTree::Unpack({compiled.data, compiled.length}, from);
    if (!unpacked.valid)
        return std::u16string(text);
    CalculationTree::ResolveRelativeReferences(unpacked.items, unpacked.count, from);
    if (!change(unpacked.items, unpacked.count))
        return std::u16string(text);
    MakeRelative(unpacked.items, unpacked.count, to);
    std::vector<uint8_t> bytes;
    if (!CalculationTree::Pack(unpacked.items, unpacked.count, _st_ref(to), bytes))
        return std::u16string(text);
    const CDetachedFormula detached(std::move(bytes), to);
    std::u16string written;
    if (!FormulaCompiler::GetFormulaText(*m_registry, *this, detached, written))
        return std::u16string(text);
    return equals ? u"=" + written : written;
}

std::u16string CBookImpl::AdjustFormulaText(const CReferenceChange& change, std::u16string_view text, std::uint16_t sheet)
{
    using namespace reference_adjust_detail;
    // Positions of the sheet's first cell stand still: the references are
    // adjusted as the positions they name.
    const _st_origin origin(sheet, 0, 0);
    return RewriteFormulaText(text, origin, origin, [&](CalculationTree::CItem* items, uint16_t count) {
        return AdjustItems(change, items, count, {}).changed;
    });
}

std::u16string CBookImpl::KeptFormulaTextAt(std::u16string_view text, const _st_origin& from, const _st_origin& to)
{
    using namespace reference_adjust_detail;
    if (text.empty() || from == to)
        return std::u16string(text);
    const std::string utf8 = Utils::ToUtf8(u"=" + std::u16string(text));
    FormulaCompiler::CCompiled compiled;
    m_compiler->Compile(from, Utils::CStringRef(utf8), compiled, true);
    if (compiled.length == 0)
        return std::u16string(text);
    // The compiled items count relative references from their cell: read
    // at the new cell, they name the places the copy would.
    const CDetachedFormula detached(std::vector<uint8_t>(compiled.data, compiled.data + compiled.length), to);
    std::u16string written;
    if (!FormulaCompiler::GetFormulaText(*m_registry, *this, detached, written))
        return std::u16string(text);
    return written;
}

std::optional<std::pair<_st_origin, _st_origin>>
CBookImpl::RuleFirstCellMove(const std::vector<_st_range>& ranges, const CReferenceChange& change, std::uint16_t sheet)
{
    if (change.inserted || ranges.empty())
        return std::nullopt;
    const _st_point before = ranges.front().first;
    const _st_point after = reference_adjust_detail::ShiftOf(change).FirstCellLeftBefore(ranges);
    if (before == after)
        return std::nullopt;
    return std::pair(_st_origin(sheet, before.row, before.column), _st_origin(sheet, after.row, after.column));
}

void CBookImpl::MoveValidationFirstCells(const CReferenceChange& change)
{
    auto* datasheet = dynamic_cast<Spreadsheet::Datasheet*>(m_book.GetSheets().Item(change.sheet));
    if (!datasheet)
        return;
    for (const Spreadsheet::SharedPtr<Spreadsheet::Validation::Rule>& rule : datasheet->GetValidationRules()) {
        const auto move = rule ? RuleFirstCellMove(rule->Ranges(), change, change.sheet) : std::nullopt;
        if (!move)
            continue;
        if (auto* ranged = dynamic_cast<Spreadsheet::Validation::RuleRange*>(rule.Get())) {
            for (Spreadsheet::Expression* expression : {ranged->Formula1(), ranged->Formula2()})
                if (expression && !expression->FormulaText().empty())
                    expression->SetFormula(KeptFormulaTextAt(expression->FormulaText(), move->first, move->second));
        } else if (auto* list = dynamic_cast<Spreadsheet::Validation::RuleList*>(rule.Get())) {
            if (!list->DataRange().empty())
                list->SetDataRange(KeptFormulaTextAt(list->DataRange(), move->first, move->second));
        }
    }
}

std::u16string CBookImpl::MovedKeptFormulaText(std::u16string_view text, const _st_origin& from, const _st_origin& to)
{
    // The positions the references name stay: counted again from the new
    // cell, they name the same cells of the sheet they were read on.
    if (from == to)
        return std::u16string(text);
    return RewriteFormulaText(text, from, to, [](CalculationTree::CItem*, uint16_t) { return true; });
}

void CBookImpl::AdjustRules(const CReferenceChange& change)
{
    using namespace reference_adjust_detail;
    const Spreadsheet::RangeShift shift = ShiftOf(change);
    auto adjustExpression = [&](Spreadsheet::Expression* expression, std::uint16_t sheet) {
        if (!expression || expression->FormulaText().empty())
            return;
        const std::u16string text = AdjustFormulaText(change, expression->FormulaText(), sheet);
        if (text != expression->FormulaText())
            expression->SetFormula(text);
    };
    // Conditional formats move with the shift in the engine's index; only
    // items whose rules read relative to their own cells, or that lost
    // every cell, are stored again, after the hold.
    m_conditionFormats->Shift(change.sheet, shift);
    struct CHoldItems {
        explicit CHoldItems(CConditionFormattingEngine& engine) : held(engine) { held.Hold(true); }
        ~CHoldItems() { held.Hold(false); }
        CConditionFormattingEngine& held;
    };
    std::vector<Spreadsheet::ConditionalFormatting::Item*> storeAgain;
    // Items whose rules lost a reference: no change of a cell they read
    // will come to set their cells' marks again, so they are set now.
    std::vector<Spreadsheet::ConditionalFormatting::Item*> judgeAgain;
    Spreadsheet::Sheets& sheets = m_book.GetSheets();
    const CHoldItems hold(*m_conditionFormats);
    CRuleTexts ruleTexts(*this, change);
    for (std::uint32_t i = 0; i < sheets.Count(); ++i) {
        auto* datasheet = dynamic_cast<Spreadsheet::Datasheet*>(sheets.Item(i));
        if (!datasheet)
            continue;
        const std::uint16_t sheet = datasheet->SheetIndex();
        // Validation ranges follow their cells with the sheet; their
        // formulas are texts.
        for (const Spreadsheet::SharedPtr<Spreadsheet::Validation::Rule>& rule : datasheet->GetValidationRules()) {
            if (auto* ranged = dynamic_cast<Spreadsheet::Validation::RuleRange*>(rule.Get())) {
                adjustExpression(ranged->Formula1(), sheet);
                adjustExpression(ranged->Formula2(), sheet);
            } else if (auto* list = dynamic_cast<Spreadsheet::Validation::RuleList*>(rule.Get())) {
                const std::u16string text = AdjustFormulaText(change, list->DataRange(), sheet);
                if (text != list->DataRange())
                    list->SetDataRange(text);
            }
        }
        auto& items = datasheet->GetConditionalFormats();
        for (unsigned k = 0; k < items.Count(); ++k) {
            Spreadsheet::ConditionalFormatting::Item* item = items.Item(k).Get();
            if (!item)
                continue;
            if (sheet == change.sheet)
                if (const auto move = RuleFirstCellMove(item->Ranges(), change, sheet))
                    for (const auto& rule : item->GetRules())
                        if (rule)
                            for (Spreadsheet::Expression* expression : rule->Formulas())
                                if (expression && !expression->FormulaText().empty())
                                    expression->SetFormula(
                                        KeptFormulaTextAt(expression->FormulaText(), move->first, move->second));
            CRuleTexts::CEntry summary;
            for (const auto& rule : item->GetRules())
                if (rule)
                    for (Spreadsheet::Expression* expression : rule->Formulas()) {
                        const CRuleTexts::CEntry& entry = ruleTexts.Adjust(expression, sheet);
                        summary.changed = summary.changed || entry.changed;
                        summary.relative = summary.relative || entry.relative;
                        summary.broken = summary.broken || entry.broken;
                    }
            bool moved = false;
            if (sheet == change.sheet) {
                std::vector<_st_range>& ranges = item->Ranges();
                for (_st_range& range : ranges) {
                    const _st_range after = shift.Apply(range);
                    moved = moved || after != range;
                    range = after;
                }
                if (moved)
                    std::erase_if(ranges, [](const _st_range& range) { return !range.IsValid(); });
            }
            // The index moved the rest with the shift.
            if ((moved || summary.changed) && (summary.relative || item->Ranges().empty()))
                storeAgain.push_back(item);
            if (summary.broken)
                judgeAgain.push_back(item);
        }
    }
    m_conditionFormats->Hold(false);  // the guard only covers a throw
    for (Spreadsheet::ConditionalFormatting::Item* item : storeAgain) {
        item->OnRangesChanged();
        m_conditionFormats->Reregister(*item);
    }
    m_conditionFormats->Settle();
    const CConditionFormattingEngine::CBatch batch(*m_conditionFormats);
    for (Spreadsheet::ConditionalFormatting::Item* item : judgeAgain)
        ConditionalFormatting::ApplyAll(*item);
}

bool CBookImpl::AdjustTables(const CReferenceChange& change, std::vector<CTableColumnChange>& tableColumns)
{
    using namespace reference_adjust_detail;
    auto* datasheet = dynamic_cast<Spreadsheet::Datasheet*>(m_book.GetSheets().Item(change.sheet));
    if (!datasheet || datasheet->SheetIndex() != change.sheet)
        return false;
    const Spreadsheet::RangeShift shift = ShiftOf(change);
    Spreadsheet::Tables::TableObjects& tables = datasheet->GetTables();
    bool changed = false;
    for (unsigned i = 0; i < tables.Count();) {
        Spreadsheet::Tables::Table* table = tables.Item(i).Get();
        const _st_ref area = table ? ParseReference(table->Range(), change.sheet) : _st_ref();
        if (!area.IsArea() || !area.range.IsValid() || area.sheet != change.sheet) {
            ++i;
            continue;
        }
        const _st_range after = shift.Apply(area.range);
        if (after == area.range) {
            ++i;
            continue;
        }
        changed = true;
        if (!after.IsValid()) {
            tables.RemoveAt(i);  // every row or column of it went
            continue;
        }
        if (!change.rows) {
            // Columns inserted or removed inside the table are its columns.
            Spreadsheet::Tables::Columns& columns = table->GetColumns();
            const std::int32_t first = area.range.first.column;
            if (change.inserted && change.first > first && change.first <= area.range.last.column) {
                const std::int32_t added = after.last.column - after.first.column - (area.range.last.column - first);
                if (added > 0)
                    tableColumns.push_back({table->id, change.first - first, added, true});
                for (std::int32_t k = 0; k < added; ++k) {
                    std::u16string name;
                    for (int n = 1; name.empty(); ++n) {
                        const std::u16string candidate = u"Column" + Utils::DecodeUtf8(std::to_string(n));
                        bool used = false;
                        for (const auto& column : columns)
                            used = used || (column && Utils::EqualsNoCase(column->name, candidate));
                        if (!used)
                            name = candidate;
                    }
                    auto column = Spreadsheet::SharedPtr<Spreadsheet::Tables::Column>::Adopt(
                        Spreadsheet::Application::Instance().GetFactory().CreateTableColumn());
                    column->SetName(name);
                    columns.Add(column, static_cast<unsigned>(change.first - first + k));
                }
            } else if (!change.inserted) {
                const std::int64_t end = std::int64_t{change.first} + change.count;  // one past the removal
                const std::int64_t from = std::max<std::int64_t>(change.first, first);
                const std::int64_t to = std::min<std::int64_t>(end, std::int64_t{area.range.last.column} + 1);
                if (to > from)
                    tableColumns.push_back({table->id, static_cast<std::int32_t>(from - first),
                                            static_cast<std::int32_t>(to - from), false});
                for (std::int64_t k = to - 1; k >= from; --k)
                    columns.RemoveAt(static_cast<unsigned>(k - first));
            }
        }
        table->SetRange(after.ToString());
        ++i;
    }
    return changed;
}

void CBookImpl::ForEachChartSerie(const Spreadsheet::Sheet& sheet,
                                  const std::function<void(Spreadsheet::Charts::Area&, Spreadsheet::Charts::Serie&)>& visit)
{
    // A chart sheet's chart is one of its shapes too.
    for (const auto& shape : sheet.GetShapes()) {
        auto* area = dynamic_cast<Spreadsheet::Charts::Area*>(shape.Get());
        if (!area)
            continue;
        Spreadsheet::Charts::Plot& plot = area->GetPlot();
        for (unsigned g = 0; g < plot.Count(); ++g) {
            const auto group = plot.Item(g);
            if (!group)
                continue;
            Spreadsheet::Charts::Series& series = group->GetSeries();
            for (unsigned s = 0; s < series.Count(); ++s)
                if (const auto serie = series.Item(s))
                    visit(*area, *serie);
        }
    }
}

void CBookImpl::AdjustChartSeries(const CReferenceChange& change)
{
    const auto adjust = [&](Spreadsheet::Charts::Area&, Spreadsheet::Charts::Serie& serie) {
        for (const auto* data : {&serie.Categories(), &serie.Values()}) {
            auto* reference = dynamic_cast<Spreadsheet::Charts::DataSetRef*>(data->Get());
            if (!reference || reference->Reference().empty())
                continue;
            const std::u16string text = AdjustFormulaText(change, reference->Reference(), _st_ref::NoSheet);
            if (text != reference->Reference())
                reference->SetReference(text);
        }
        // The cells the data labels show as their text.
        if (const auto& labels = serie.Labels(); labels && !labels->range.empty()) {
            const std::u16string text = AdjustFormulaText(change, labels->range, _st_ref::NoSheet);
            if (text != labels->range)
                labels->SetRange(text);
        }
    };
    Spreadsheet::Sheets& sheets = m_book.GetSheets();
    for (std::uint32_t i = 0; i < sheets.Count(); ++i)
        ForEachChartSerie(*sheets.Item(i), adjust);
}

} // namespace WbLib
