/*
 * Gives a table its look and its filtering by writing formats to cells and hiding rows. A style
 * name is turned into a set of elements, either from the definitions built in here or from the
 * book's style descriptors, and a column's filter is kept both as a saved list and as a selection.
 * A rebuild reads those elements and selections, resolves the table's range, and then treats the
 * header, data rows and totals in turn. Formats are overlaid and stored in the book's table of
 * incremental styles, so cells receive only an index into it. Style and filter must therefore be
 * set before the rebuild that is to show them.
 */
#include "workbook/Tables.h"

#include "workbook/BookImpl.h"
#include "workbook/Guards.h"
#include "workbook/extractors/Lookups.h"
#include "workbook/extractors/Styles.h"

#include "foundation/Assert.h"
#include "foundation/Strings.h"
#include "model/Book.h"
#include "model/Datasheet.h"
#include "model/IncrementalStyle.h"
#include "model/Sheets.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace TablesLib {

namespace {

using Spreadsheet::Color;
using Spreadsheet::IncrementalStyle;
using Spreadsheet::SharedPtr;

// Keys under which a style holds its elements. ApplyStyleName looks up the same numbers in a
// descriptor's elements, so renumbering them would make those lookups miss or pick the wrong
// element.
enum Element : std::int32_t {
    WholeTable = 1,
    HeaderRow = 2,
    TotalsRow = 3,
    FirstRowStripe = 4,
    FirstColumnStripe = 5,
    ExtraFirst = 6,
    ExtraSecond = 7,
};

// Tints applied to theme colors: this one for the stripes of the medium styles and the table fill
// of the dark one, the next for the medium styles' edges.
constexpr double LightTint = 0.7999816888943144;
constexpr double EdgeTint = 0.3999755851924192;

// One element of a built-in definition.
struct CElementLook {
    // An empty optional means the element says nothing about that part, which differs from setting
    // it to a default color.
    std::optional<Color> fill;
    bool bold = false;
    // Left at Automatic, it counts as no font color.
    Color fontColor;
    std::optional<Color> top, bottom, left, right;
};

Color Theme(std::uint32_t index, double tint = 0.0) { return Color::FromTheme(index, tint); }

// Builds only the parts the look speaks of; a part left null gives the overlay nothing to apply,
// so what lies beneath it stays.
SharedPtr<Spreadsheet::Object> MakeElement(const CElementLook& look)
{
    auto format = Spreadsheet::MakeShared<IncrementalStyle>();
    if (look.fill)
        format->fill = Spreadsheet::MakeShared<Spreadsheet::Fill>(*look.fill);
    // A color alone is enough to create the font, and bold is then written too, even when false.
    if (look.bold || look.fontColor.Type != Color::Automatic) {
        format->font = Spreadsheet::MakeShared<Spreadsheet::Font>();
        format->font->b = look.bold;
        if (look.fontColor.Type != Color::Automatic)
            format->font->clr = look.fontColor;
    }
    if (look.top || look.bottom || look.left || look.right) {
        format->border = Spreadsheet::MakeShared<Spreadsheet::Border>();
        // Once any edge is set the border object exists, so the sides without a color are filled
        // with a default edge.
        auto edge = [](const std::optional<Color>& color) {
            return color ? Spreadsheet::MakeShared<Spreadsheet::BorderElement>(1, *color) : Spreadsheet::Border::Edge();
        };
        format->border->SetTop(edge(look.top));
        format->border->SetBottom(edge(look.bottom));
        format->border->SetLeft(edge(look.left));
        format->border->SetRight(edge(look.right));
    }
    return format;
}

// Clears the style first, so that elements of a previously applied name do not survive beside the
// new ones.
void SetLooks(Spreadsheet::Tables::Style& style, std::initializer_list<std::pair<std::int32_t, CElementLook>> looks)
{
    style.ClearElements();
    for (const auto& [kind, look] : looks)
        style.SetElement(kind, MakeElement(look));
}

// The edge color goes to top and bottom, and to left and right only when sideEdges is set; without
// a color, sideEdges has no effect.
CElementLook Look(std::optional<Color> fill, bool bold, Color font = Color(),
                 std::optional<Color> horizontalEdges = std::nullopt, bool sideEdges = false)
{
    CElementLook look;
    look.fill = fill;
    look.bold = bold;
    look.fontColor = font;
    look.top = look.bottom = horizontalEdges;
    if (sideEdges)
        look.left = look.right = horizontalEdges;
    return look;
}

// Works on its own copy and replaces both edges, so passing nullopt removes an edge the look had.
// Left and right stay as they were.
CElementLook WithEdge(CElementLook look, std::optional<Color> top, std::optional<Color> bottom)
{
    look.top = top;
    look.bottom = bottom;
    return look;
}

void LightStyle(Spreadsheet::Tables::Style& style)
{
    const CElementLook extra = Look(std::nullopt, true, Theme(1));
    const CElementLook stripe = Look(Theme(0, -0.1499984740745262), false);
    // The whole-table element is overlaid on each cell by the rebuild, so its top and bottom edges
    // rule every row, not just the table's outline.
    SetLooks(style, {{WholeTable, Look(std::nullopt, false, Theme(1), Theme(1))},
                     {HeaderRow, WithEdge(extra, std::nullopt, Theme(1))},
                     {TotalsRow, WithEdge(extra, Theme(1), std::nullopt)},
                     {ExtraFirst, extra},
                     {ExtraSecond, extra},
                     {FirstRowStripe, stripe},
                     {FirstColumnStripe, stripe}});
}

// One layout for all the medium names, varied by the theme color index: with accent 4 the header
// is filled with theme color 4 and the stripes with its light tint.
void MediumStyle(Spreadsheet::Tables::Style& style, std::uint32_t accent)
{
    const CElementLook extra = Look(std::nullopt, true, Theme(1));
    const CElementLook stripe = Look(Theme(accent, LightTint), false);
    SetLooks(style, {{WholeTable, Look(std::nullopt, false, Theme(1), Theme(accent, EdgeTint), true)},
                     {HeaderRow, Look(Theme(accent), true, Theme(0))},
                     {TotalsRow, WithEdge(extra, Theme(accent), std::nullopt)},
                     {ExtraFirst, extra},
                     {ExtraSecond, extra},
                     {FirstRowStripe, stripe},
                     {FirstColumnStripe, stripe}});
}

void DarkBandStyle(Spreadsheet::Tables::Style& style)
{
    // Header and totals share this look; unlike the light and medium styles, the table here also
    // has a fill of its own beneath the stripes.
    const CElementLook edgeRow = Look(Theme(4), true, Theme(0));
    const CElementLook extra = Look(Theme(4), false);
    const CElementLook stripe = Look(Theme(4, 0.5999938962981048), false);
    SetLooks(style, {{WholeTable, Look(Theme(4, LightTint), false, Color(), Theme(0), true)},
                     {HeaderRow, edgeRow},
                     {TotalsRow, edgeRow},
                     {ExtraFirst, extra},
                     {ExtraSecond, extra},
                     {FirstRowStripe, stripe},
                     {FirstColumnStripe, stripe}});
}

// Text of equal length that contains the other must be equal to it, so the size test turns the
// containment search into a comparison ignoring case.
bool SameName(std::u16string_view a, std::u16string_view b)
{
    return a.size() == b.size() && Utils::ContainsNoCase(a, b);
}

// Null when the style has no element of that kind or the cast yields none. The pointer is
// borrowed: the style must keep the element while the result is in use.
const IncrementalStyle* ElementFormat(const Spreadsheet::Tables::Style& style, std::int32_t kind)
{
    const SharedPtr<Spreadsheet::Object> element = style.Element(kind);
    return element ? static_cast<const IncrementalStyle*>(element->Cast(IncrementalStyle::TypeId())) : nullptr;
}

const IncrementalStyle* PartialFormat(Spreadsheet::Book& book, std::uint16_t index)
{
    return book.IncrementalStyles().Item(index);
}

// The formats overlaid in order, found or appended in the book's table.
std::uint16_t Overlay(Spreadsheet::Book& book, std::initializer_list<const IncrementalStyle*> formats)
{
    IncrementalStyle result;
    // Null formats are skipped, so callers can list every layer without testing which of them
    // exist.
    for (const IncrementalStyle* format : formats)
        if (format)
            SpreadsheetExtractors::OverlayPartialFormat(result, *format);
    return book.IncrementalStyles().FindOrAdd(result);
}

// The same overlays recur for every column of a table: each is looked for in
// the book's table once per rebuild, so a table thousands of columns wide
// costs a search per distinct look, not several per column. The formats are
// held by the style and the book's table, whose entries stay in place.
class CTableOverlays {
public:
    explicit CTableOverlays(Spreadsheet::Book& book) : m_book(book) {}
    // The key is the sequence of pointers, nulls included, so order matters and two equal formats
    // at different addresses count as different. The 0 put in by try_emplace is a placeholder,
    // replaced at once when the key is new. A thousand columns without a format of their own thus
    // share one entry for the same layers.
    std::uint16_t operator()(std::initializer_list<const IncrementalStyle*> formats)
    {
        const auto [at, added] = m_found.try_emplace(std::vector<const IncrementalStyle*>(formats), 0);
        if (added)
            at->second = Overlay(m_book, formats);
        return at->second;
    }

private:
    Spreadsheet::Book& m_book;
    std::map<std::vector<const IncrementalStyle*>, std::uint16_t> m_found;
};

} // namespace

// An empty selection gives null like no selection at all, so the rebuild treats the column as
// unfiltered instead of refusing every value in it.
const std::vector<_st_variant>* SelectedValues(const Spreadsheet::Tables::Column& column)
{
    const auto* selected = dynamic_cast<const CSelectedValues*>(column.GetFilter().GetCriteria().Get());
    return selected && !selected->values.empty() ? &selected->values : nullptr;
}

// The live selection wins over the saved list, which serves when no selection has been set. The
// result points into the column's filter, so it must not be used after that filter changes.
const std::vector<_st_variant>* FilterList(const Spreadsheet::Tables::Column& column)
{
    if (const std::vector<_st_variant>* selected = SelectedValues(column))
        return selected;
    const auto& list = column.GetFilter().Values();
    return list && !list->empty() ? &*list : nullptr;
}

// A null or empty list removes the filter: the saved values become empty and the criteria null.
void ApplyFilter(Spreadsheet::Tables::Column& column, const std::vector<_st_variant>* values)
{
    Spreadsheet::Tables::Filter& filter = column.GetFilter();
    // Copied before anything is set, since the caller's pointer may come from FilterList on this
    // same column and lead into the values replaced below.
    std::vector<_st_variant> list = values ? *values : std::vector<_st_variant>();
    std::sort(list.begin(), list.end());
    // The list is what a save keeps; the selection is what the table
    // filters by, and setting it rebuilds the table.
    filter.SetValues(list);
    Spreadsheet::SharedPtr<Spreadsheet::Tables::Criteria> criteria;
    if (!list.empty()) {
        auto selected = Spreadsheet::MakeShared<CSelectedValues>();
        selected->values = std::move(list);
        criteria = Spreadsheet::SharedPtr<Spreadsheet::Tables::Criteria>(selected.Get());
    }
    filter.SetCriteria(criteria);
}

// Built-in names are tried first, so they need no owner and win over a descriptor of the same
// name. Any other name needs an owner that belongs to a book. A name found nowhere leaves the
// style's elements unchanged.
void ApplyStyleName(Spreadsheet::Tables::Style& style, Spreadsheet::Tables::Table* owner)
{
    const std::u16string& name = style.Name();
    static constexpr std::array<std::pair<std::u16string_view, std::uint32_t>, 5> medium = {{
        {u"TableStyleMedium1", 1}, {u"TableStyleMedium2", 4}, {u"TableStyleMedium3", 5},
        {u"TableStyleMedium4", 6}, {u"TableStyleMedium5", 7},
    }};
    if (SameName(name, u"TableStyleLight1"))
        return LightStyle(style);
    for (const auto& [builtin, accent] : medium)
        if (SameName(name, builtin))
            return MediumStyle(style, accent);
    if (SameName(name, u"TableStyleMedium9"))
        return DarkBandStyle(style);

    Spreadsheet::Book* book = owner ? owner->GetBook() : nullptr;
    Utils::Assert(book != nullptr, u"OnSetName: Invalid book");
    const Spreadsheet::Tables::StyleDescriptors* descriptors = &book->TableStyleDescriptors();
    Utils::Assert(descriptors != nullptr, u"OnSetName: Invalid style descriptors");
    for (const auto& descriptor : *descriptors) {
        Utils::Assert(descriptor != nullptr, u"OnSetName: Invalid style descriptor");
        // Descriptors not marked for tables are passed over even when the name matches; the first
        // one that fits ends the search.
        if (!descriptor->table || !SameName(descriptor->name, name))
            continue;
        style.ClearElements();
        for (std::int32_t kind : {WholeTable, HeaderRow, TotalsRow, ExtraFirst, ExtraSecond, FirstRowStripe, FirstColumnStripe}) {
            const auto found = descriptor->elements.find(kind);
            if (found == descriptor->elements.end())
                continue;
            // The style gets a copy, so it does not share the entry in the book's table. An index
            // without a format leaves that element unset.
            if (const IncrementalStyle* format = PartialFormat(*book, found->second))
                style.SetElement(kind, Spreadsheet::MakeShared<IncrementalStyle>(*format));
        }
        return;
    }
}

void RebuildTables(Spreadsheet::Book& book)
{
    // Taken once, at the first table, for every table: each switch turned
    // and turned back is announced to every sheet of the book, so the locks
    // of each table's own rebuild would cost tables x sheets.
    struct CAllTablesLocks {
        // The calculation lock needs the book, and this constructor lets emplace pass it on.
        // Members are released in reverse order, so calculation is switched back last, as in
        // RebuildTable.
        explicit CAllTablesLocks(Spreadsheet::Book& locked) : calculation(&locked) {}
        SpreadsheetExtractors::CCalculationLock calculation;
        SpreadsheetExtractors::CScreenUpdatingLock screen;
        SpreadsheetExtractors::CEnableEventsLock events;
    };
    // Stays empty in a book without such tables, so nothing is switched or announced there.
    std::optional<CAllTablesLocks> locks;
    const Spreadsheet::Sheets& sheets = book.GetSheets();
    for (std::uint32_t position = 0; position < sheets.Count(); ++position) {
        auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(sheets.Item(position));
        if (!sheet)
            continue;
        for (const auto& table : sheet->GetTables())
            if (auto* logic = dynamic_cast<CTable<Spreadsheet::Tables::Table>*>(table.Get())) {
                if (!locks)
                    locks.emplace(book);
                // Keep leaves row visibility as it stands; the stripes are laid around the rows
                // already hidden.
                logic->OnRebuild(TableRows::Keep);
            }
    }
}

// Resolves the range text against the table's own sheet without touching any cell. Returns an
// empty reference when the text is empty, the table has no sheet or book, or the result is not a
// valid area.
_st_ref ResolveTableRange(Spreadsheet::Tables::Table& table)
{
    Spreadsheet::Book* book = table.GetBook();
    Spreadsheet::Datasheet* sheet = table.Owner();
    const WbLib::CBookImpl* impl = book ? WbLib::CBookImpl::Of(book) : nullptr;
    if (table.Range().empty() || !sheet || !impl)
        return {};
    const _st_ref parsed = impl->ParseReference(table.Range(), sheet->SheetIndex());
    const _st_ref resolved = SpreadsheetExtractors::ResolveReference(book, parsed, _st_ref());
    return resolved.IsArea() && resolved.range.IsValid() ? resolved : _st_ref();
}

// Returns the area it worked on, or an empty reference when the range cannot be resolved, in which
// case no cell or row has been changed. With Filter, row visibility is decided anew from the
// columns' selections; with Keep, it is only read.
_st_ref RebuildTable(Spreadsheet::Tables::Table& table, TableRows keepOrFilter)
{
    Spreadsheet::Book* book = table.GetBook();
    Spreadsheet::Datasheet* sheet = table.Owner();
    if (table.Range().empty() || !book || !sheet)
        return {};
    // Held until return, early returns included, so the cell and row changes below run with
    // calculation, screen updating and events locked.
    SpreadsheetExtractors::CCalculationLock calculation(book);
    SpreadsheetExtractors::CScreenUpdatingLock screen;
    SpreadsheetExtractors::CEnableEventsLock events;

    const WbLib::CBookImpl* impl = WbLib::CBookImpl::Of(book);
    if (!impl)
        return {};
    const _st_ref parsed = impl->ParseReference(table.Range(), sheet->SheetIndex());
    const _st_ref resolved = SpreadsheetExtractors::ResolveReference(book, parsed, _st_ref());
    if (!resolved.IsArea() || !resolved.range.IsValid())
        return {};
    const _st_range& range = resolved.range;

    const auto& columns = table.GetColumns();
    // Sets make the test for each cell a lookup, not a scan of the selection. The flags beside
    // them mark which columns filter at all.
    std::vector<std::set<_st_variant>> filters(columns.Count());
    std::vector<bool> filtered(columns.Count(), false);
    for (unsigned i = 0; i < columns.Count(); ++i) {
        const auto& column = columns.Item(i);
        Utils::Assert(column != nullptr, u"OnRebuild: Invalid column");
        if (const std::vector<_st_variant>* values = SelectedValues(*column)) {
            filters[i].insert(values->begin(), values->end());
            filtered[i] = true;
        }
    }

    CTableOverlays overlay(*book);
    const Spreadsheet::Tables::Style& style = table.GetStyle();
    const Spreadsheet::Tables::StyleSet& own = table.GetStyleSet();
    // These layers are borrowed pointers, null where nothing is defined. A stripe that is switched
    // off is null as well, so the overlays below need no separate test for it.
    const IncrementalStyle* w = ElementFormat(style, WholeTable);
    const IncrementalStyle* t = PartialFormat(*book, own.data);
    const IncrementalStyle* r = style.showRowStripes ? ElementFormat(style, FirstRowStripe) : nullptr;
    const IncrementalStyle* c = style.showColumnStripes ? ElementFormat(style, FirstColumnStripe) : nullptr;
    const IncrementalStyle* h = ElementFormat(style, HeaderRow);
    const IncrementalStyle* ht = PartialFormat(*book, own.header);

    // Header row.
    for (unsigned i = 0; i < columns.Count(); ++i) {
        const Spreadsheet::Tables::StyleSet& set = columns.Item(i)->GetStyleSet();
        // With no layer from style, table or column there is nothing to apply, and the cell keeps
        // the format it has.
        if (!w && !h && !ht && set.header == Spreadsheet::Tables::StyleSet().header)
            continue;
        if (Spreadsheet::Cell* cell = sheet->FindCell(range.first.row, range.first.column + static_cast<std::int32_t>(i)))
            cell->SetIncrementalStyle(overlay({w, ht, PartialFormat(*book, set.header), h}));
    }

    // The four data formats of each column: plain, column stripe, row
    // stripe, both.
    std::vector<std::array<std::uint16_t, 4>> data(columns.Count());
    for (unsigned i = 0; i < columns.Count(); ++i) {
        const IncrementalStyle* own_ = PartialFormat(*book, columns.Item(i)->GetStyleSet().data);
        // The position is a sum: 1 for a column stripe plus 2 for a row stripe. The cell loop
        // below picks by the same sum, so the order here must match it.
        data[i] = {overlay({own_, w, t}), overlay({own_, w, t, c}), overlay({own_, w, t, r}),
                   overlay({own_, w, t, r, c})};
    }

    Spreadsheet::Rows& rows = sheet->GetRows();
    const bool filter = keepOrFilter == TableRows::Filter;
    // Shows the rows hidden by an earlier filter, header and totals included; those still refused
    // are hidden again in one step after the cells are done.
    if (filter)
        rows.SetHidden(range.first.row, range.last.row, false);

    // The range's first row is the header and, with totals, its last row is the totals row;
    // neither is filtered or striped. For rows 4 to 10 with totals, the data runs from 5 to 9.
    const std::int32_t lastData = table.totalsRowCount >= 1 ? range.last.row - 1 : range.last.row;
    const std::int32_t firstData = std::max(range.first.row + 1, 0);
    // Only the cells that exist, walked down the table's columns: a table
    // over whole columns, thousands of columns wide, or one of many beside
    // a long sheet, costs its cells, not its area nor the sheet's rows.
    const std::int32_t lastColumn =
        static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{range.first.column} + columns.Count() - 1,
                                                         _st_range::LastColumn));
    // Row numbers in ascending order, matching refused entry by entry, so a position found here
    // also serves as an index there.
    std::vector<std::int32_t> hidden;
    if (columns.Count() != 0 && firstData <= lastData) {
        // A row is filtered out when a cell of a filtered column there
        // holds a value the filter does not select; the cells left of the
        // first such column still take their format.
        std::vector<std::pair<std::int32_t, std::int32_t>> refused; // row, column
        // A row the book keeps hidden (the open keeps rows as the file hid
        // them) stays so and takes no stripe, as a filtered-out row.
        for (std::int32_t row = firstData; !filter && row <= lastData; row = rows.Hidden().RunLast(row) + 1) {
            // The loop moves by runs of equally hidden or visible rows, so a long visible stretch
            // costs one step. The run is cut at the last data row, as it may reach beyond the
            // table.
            const std::int32_t runLast = std::min(rows.Hidden().RunLast(row), lastData);
            // Noted at the table's first column, so that no cell of a hidden row takes a format.
            if (rows.IsHidden(row))
                for (std::int32_t at = row; at <= runLast; ++at)
                    refused.emplace_back(at, range.first.column);
        }
        for (unsigned i = 0; filter && i < columns.Count(); ++i) {
            const std::int32_t column = range.first.column + static_cast<std::int32_t>(i);
            if (!filtered[i] || column > lastColumn)
                continue;
            sheet->ForEachCellOfArea(_st_range({firstData, column}, {lastData, column}), [&](Spreadsheet::Cell& cell) {
                if (!filters[i].count(cell.Value()))
                    refused.emplace_back(cell.RowIndex(), column);
            });
        }
        // Sorting by row and then column before dropping repeats keeps the leftmost refusing
        // column of each row: (7, 5) and (7, 3) leave (7, 3). The search by row below also relies
        // on this order.
        std::sort(refused.begin(), refused.end());
        refused.erase(std::unique(refused.begin(), refused.end(),
                                  [](const auto& a, const auto& b) { return a.first == b.first; }),
                      refused.end());
        for (const auto& [row, column] : refused)
            hidden.push_back(row);
        // Row stripes alternate over the visible rows: a row's place is its
        // distance from the first data row less the hidden rows above it.
        sheet->ForEachCellOfArea(_st_range({firstData, range.first.column}, {lastData, lastColumn}),
                                 [&](Spreadsheet::Cell& cell) {
            const std::int32_t row = cell.RowIndex();
            // The distance from the start is the number of hidden rows above this one; the
            // iterator stands on the row itself when it is hidden.
            const auto above = std::lower_bound(hidden.begin(), hidden.end(), row);
            if (above != hidden.end() && *above == row &&
                cell.ColumnIndex() >= refused[static_cast<std::size_t>(above - hidden.begin())].second)
                return;
            // The area walked starts at the table's first column and ends no later than its last,
            // so this is a valid index into columns and data.
            const auto i = static_cast<unsigned>(cell.ColumnIndex() - range.first.column);
            const bool plain = columns.Item(i)->GetStyleSet().data == Spreadsheet::Tables::StyleSet().data;
            if (plain && !w && !t && !r && !c)
                return;
            // With first data row 5 and rows 6 and 7 hidden, row 5 gives 0 and is striped, row 8
            // gives 8 - 5 - 2 = 1 and is not, and row 9 gives 2 and is striped again.
            const std::int64_t visible = std::int64_t{row} - firstData - (above - hidden.begin());
            const bool rowStripe = visible % 2 == 0;
            const bool columnStripe = i % 2 == 0;
            cell.SetIncrementalStyle(data[i][(rowStripe ? 2 : 0) + (columnStripe ? 1 : 0)]);
        });
    }
    // One change for all filtered rows, so the book recalculates once.
    if (filter)
        rows.SetHidden(hidden, true);

    if (table.totalsRowCount >= 1) {
        const IncrementalStyle* totals = ElementFormat(style, TotalsRow);
        const IncrementalStyle* tt = PartialFormat(*book, own.totalRow);
        for (unsigned i = 0; i < columns.Count(); ++i) {
            const Spreadsheet::Tables::Column& column = *columns.Item(i);
            Spreadsheet::Cell* cell = sheet->GetCell(range.last.row, range.first.column + static_cast<std::int32_t>(i), true);
            if (!cell)
                continue;
            // A label replaces the cell's value; without one the value, such as a total already
            // there, is left alone.
            if (!column.totalRowLabel.empty())
                cell->SetValue(_st_variant(column.totalRowLabel));
            // The column's own totals format comes last in the overlay, after the style's element
            // and the table's format.
            cell->SetIncrementalStyle(overlay({w, totals, tt, PartialFormat(*book, column.GetStyleSet().totalRow)}));
        }
    }
    return resolved;
}

} // namespace TablesLib
