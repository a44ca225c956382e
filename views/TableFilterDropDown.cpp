/*
 * Fills, lays out and answers the filter drop-down of one table column. SetColumn has to come
 * before ShowFor, which rebuilds the tree from the sheet's cells before the window opens. Cell
 * values are sorted, made distinct and cut by an item divider into paths of tree levels; a leaf
 * keeps its label at index 0 and the untouched value at index 1. OK reads the checked leaves back
 * and hands them to TablesLib, while the sort buttons pass the data rows to SortRange. The root's
 * check state links the parts: it enables OK and decides between clearing the filter and listing
 * values.
 */
#include "views/TableFilterDropDown.h"

#include "controls/Control.h"
#include "controls/DialogHelpers.h"
#include "controls/DropControls.h"
#include "foundation/Assert.h"
#include "foundation/Units.h"
#include "formula/SerialDate.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/Exception.h"
#include "model/IncrementalStyle.h"
#include "model/NumberFormats.h"
#include "model/Row.h"
#include "model/Table.h"
#include "model/vba/Buttons.h"
#include "model/vba/ListEvents.h"
#include "model/vba/ListParts.h"
#include "model/vba/Tree.h"
#include "workbook/Tables.h"
#include "workbook/extractors/Filter.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace TableUI {

namespace filter_drop_detail {

namespace VC = Spreadsheet::Vba::Controls;

// The result of FormatKind and StyleNumberFormatKind that is taken here to mean a date format.
constexpr std::uint8_t kDateKind = 4;
constexpr std::uint8_t kAlignLeft = 1;

// Size and position stay zero because OnSized places the buttons once the client area is known. A
// null from CreateButton is passed on, so callers test the result.
Spreadsheet::SharedPtr<VC::Button> MakeButton(const std::u16string& caption, const std::u16string& name,
                                              std::int32_t tabIndex)
{
    auto button = VirtualForm::CreateButton(caption, name, 0, 0, 0, 0, false);
    if (button) {
        button->SetTabStop(true);
        button->SetTabIndex(tabIndex);
    }
    return button;
}

Spreadsheet::SharedPtr<VC::Button> MakeSortButton(const std::u16string& caption, const std::u16string& name,
                                                  std::int32_t tabIndex)
{
    auto button = MakeButton(caption, name, tabIndex);
    if (button) {
        button->SetBorderStyle(0);
        button->SetTextAlign(kAlignLeft);
    }
    return button;
}

// Tops are negative below the form's upper edge. Sizes are clamped, since a narrow client makes
// them negative: a width of 100 less the margins of 120 gives -20, which becomes 0.
void Place(Spreadsheet::Vba::Control* control, int left, int top, int width, int height)
{
    if (!control)
        return;
    control->SetSize(std::max(width, 0), std::max(height, 0));
    control->SetPosition(left, top);
}

bool IsDateFormat(Spreadsheet::Book& book, std::uint16_t numberFormat)
{
    return numberFormat != Spreadsheet::NumberFormats::None &&
           book.GetNumberFormats().FormatKind(numberFormat) == kDateKind;
}

// Whether the column lists dates: by the column's data format when it sets
// a number format, else by the first data cell's format.
bool ColumnHoldsDates(Spreadsheet::Book& book, Spreadsheet::Datasheet& sheet, const Spreadsheet::Tables::Column& column,
                      std::int32_t firstDataRow, std::int32_t sheetColumn)
{
    const std::uint16_t data = column.GetStyleSet().data;
    // An id equal to that of a default-built StyleSet counts as no data style. A style that sets
    // no number format also falls through to the cell test below.
    if (data != Spreadsheet::Tables::StyleSet().data) {
        const Spreadsheet::IncrementalStyle* format = book.IncrementalStyles().Item(data);
        Utils::Assert(format != nullptr, u"FillControlData: Invalid style");
        if (format->numFmt != Utils::Invalid<std::uint16_t>)
            return IsDateFormat(book, format->numFmt);
    }
    const Spreadsheet::Cell* cell = sheet.FindCell(firstDataRow, sheetColumn);
    // With no cell in the first data row the answer is false, so the column is listed flat even
    // when later rows hold dates.
    return cell && book.StyleNumberFormatKind(cell->StyleIndex()) == kDateKind;
}

} // namespace filter_drop_detail

namespace fdd = filter_drop_detail;

// ---- item dividers ------------------------------------------------------------

void CItemDivider::Split(const _st_variant& value, std::vector<_st_variant>& parts) const
{
    // Replaces whatever the vector held; FillControlData passes the same one for each value.
    parts.assign(1, value);
}

_st_variant CItemDivider::Label(std::uint32_t /*level*/, const _st_variant& part) const
{
    // An empty variant and an empty string share one label, but the leaf's stored value still
    // tells them apart.
    if (part.IsEmpty() || (part.IsString() && part.GetString().empty()))
        return _st_variant(std::u16string(u"(empty)"));
    return part;
}

void CDateItemDivider::Split(const _st_variant& value, std::vector<_st_variant>& parts) const
{
    // Text and other values that are not numbers take the one-level path below, so a date column
    // may mix whole values with year branches.
    const double serial = value.IsNumber() ? value.ToDouble() : 0.0;
    // Serials outside the calendar stay whole values.
    if (!value.IsNumber() || !std::isfinite(serial) || serial < 0 || serial + m_dateOffset > 2958465.0) {
        CItemDivider::Split(value, parts);
        return;
    }
    int year = 0, month = 0, day = 0;
    // The time of day is lost in the parts: with an offset of 0, 45366.25 and 45366.75 both give
    // 2024, 3, 15.
    Utils::SerialToDate(serial + m_dateOffset, year, month, day);
    parts = {_st_variant(double(year)), _st_variant(double(month)), _st_variant(double(day))};
}

_st_variant CDateItemDivider::Label(std::uint32_t level, const _st_variant& part) const
{
    // Level 1 is the month in the path that Split builds. Whole values have just level 0, so they
    // are not mistaken for months, and an empty month name falls back to the number.
    if (level == 1 && part.IsNumber())
        if (std::u16string name = Utils::MonthName(static_cast<int>(part.ToDouble()), false); !name.empty())
            return _st_variant(name);
    return CItemDivider::Label(level, part);
}

// ---- the window -----------------------------------------------------------------

CFilterDropDownWnd::CFilterDropDownWnd(VirtualControls::CControl* owner)
    : m_owner(owner), m_sortAscending(fdd::MakeSortButton(u"Sort ascending", u"btnSortAsc", 3)),
      m_sortDescending(fdd::MakeSortButton(u"Sort descending", u"btnSortDesc", 4)),
      m_ok(fdd::MakeButton(u"Ok", u"btnOK", 1)), m_cancel(fdd::MakeButton(u"Cancel", u"btnCancel", 2)),
      m_tree(VirtualForm::CreateTree(u"tree"))
{
    if (m_ok) {
        VirtualForm::SetButtonStyle(*m_ok, 1);
        m_ok->SetDefault(true);
    }
    if (m_cancel)
        VirtualForm::SetButtonStyle(*m_cancel, 2);
    if (m_tree) {
        m_tree->SetBorderStyle(1);
        m_tree->SetFlag1(true); // check boxes
        m_tree->SetTabStop(true);
        // Tabbing starts at the tree, then goes to OK, Cancel and the sort buttons (1 to 4),
        // although the sort buttons stand at the top.
        m_tree->SetTabIndex(0);
        // One column is added, for the label. The value that FillControlData stores at index 1
        // gets no column here.
        VirtualForm::AddColumn(u"", *m_tree, std::nullopt);
    }
    Listen(true);
}

// Runs while the shared pointers still hold the models, as members are destroyed after the
// destructor's body.
CFilterDropDownWnd::~CFilterDropDownWnd() { Listen(false); }

// Both directions walk the same senders, so whatever is subscribed is also released. A new button
// or tree has to be added here, or its events do not reach this window.
void CFilterDropDownWnd::Listen(bool on)
{
    // The buttons' clicks and the tree items' check changes.
    for (Spreadsheet::Vba::Controls::Button* button : {m_sortAscending.Get(), m_sortDescending.Get(), m_ok.Get(), m_cancel.Get()})
        if (button)
            Subscribe(&button->Sender(), on);
    if (m_tree)
        Subscribe(&m_tree->Items(), on);
}

// Leaves the tree alone until the next FillControlData, whereas ApplyFilter and Sort use the new
// column at once. Changing it while the window is open would therefore apply the old column's
// checks to the new one.
void CFilterDropDownWnd::SetColumn(Spreadsheet::Tables::Table* table, std::uint32_t column)
{
    m_table = Spreadsheet::SharedPtr<Spreadsheet::Tables::Table>(table);
    m_column = column;
}

void CFilterDropDownWnd::CollectModels(std::deque<Spreadsheet::Vba::ControlData*>& models)
{
    // The casts give the list one element type, as the buttons and the tree are different classes.
    // The pointers handed out remain owned by this window's members.
    for (Spreadsheet::Vba::ControlData* model : {static_cast<Spreadsheet::Vba::ControlData*>(m_sortAscending.Get()),
                                                static_cast<Spreadsheet::Vba::ControlData*>(m_sortDescending.Get()),
                                                static_cast<Spreadsheet::Vba::ControlData*>(m_tree.Get()),
                                                static_cast<Spreadsheet::Vba::ControlData*>(m_ok.Get()),
                                                static_cast<Spreadsheet::Vba::ControlData*>(m_cancel.Get())})
        if (model)
            models.push_back(model);
}

void CFilterDropDownWnd::OnCreate()
{
    // The engine's receiver was renewed with the window.
    Listen(true);
}

void CFilterDropDownWnd::ShowFor(Platform::Window& owner)
{
    FillControlData();
    CDropDownWnd::ShowFor(owner);
    // The owner is marked as dropped only when a window exists, because OnCloseWindow is what
    // takes the mark back.
    if (HasHandle())
        SetOwnerDropped(true);
}

void CFilterDropDownWnd::OnCloseWindow()
{
    SetOwnerDropped(false);
    CDropDownWnd::OnCloseWindow();
}

void CFilterDropDownWnd::SetOwnerDropped(bool dropped)
{
    // An owner without a drop state is passed over. The state is set before the change is
    // announced, so a handler that reads it sees the new one.
    if (auto* state = Spreadsheet::Cast::To<VirtualControls::CControlWithDropState>(m_owner)) {
        state->SetDropped(dropped);
        state->OnDropStateChanged();
    }
}

CPoint CFilterDropDownWnd::GetAnchorPoint()
{
    if (!m_owner)
        return {0, 0};
    // Below the button, its left edges aligned.
    CPoint at = VirtualControls::GetFormPosition(m_owner);
    // Heights count downwards as negative, so subtracting moves to the lower edge: a top of -100
    // and a height of 250 give -350.
    at.y -= m_owner->GetHeight();
    Utils::ToPixels(at);
    Platform::Window* parent = OwnerWindow();
    const Platform::IntPoint screen = parent ? parent->ClientToScreen({at.x, at.y}) : Platform::IntPoint{at.x, at.y};
    return {screen.x, screen.y};
}

void CFilterDropDownWnd::OnSized(Platform::IntSize client)
{
    const int w = Utils::PixelsToHiEnglishX(client.cx);
    const int h = Utils::PixelsToHiEnglishY(client.cy);
    if (w <= 0 || h <= 0)
        return;
    // The 180 is three margins of 60: left, middle and right. A width of 2000 gives two buttons of
    // 910, the second from 1030 to 1940.
    const int half = (w - 180) / 2;
    // The tree starts at 680 and leaves 1050 for everything else: 680 above it, then 60, a button
    // row of 250 and 60 below. For a height of 3500 the tree is 2450 high and ends at -3130, and
    // the buttons start at -3190.
    const int buttonsTop = -(h - 1050) - 740;
    fdd::Place(m_sortAscending.Get(), 60, -60, w - 120, 250);
    fdd::Place(m_sortDescending.Get(), 60, -370, w - 120, 250);
    fdd::Place(m_tree.Get(), 60, -680, w - 120, h - 1050);
    fdd::Place(m_ok.Get(), 60, buttonsTop, half, 250);
    fdd::Place(m_cancel.Get(), half + 120, buttonsTop, half, 250);
}

void CFilterDropDownWnd::OnButtonClick(const std::u16string& name)
{
    // The names are those given in the constructor and must stay in step with it. Cancel runs no
    // action and goes on to the close, while an unknown name returns and leaves the window open.
    if (name == u"btnOK")
        ApplyFilter();
    else if (name == u"btnSortAsc")
        Sort(true);
    else if (name == u"btnSortDesc")
        Sort(false);
    else if (name != u"btnCancel")
        return;
    if (Platform::Window* window = GetWindow())
        window->PostClose();
}

void CFilterDropDownWnd::OnEventFired(const EventService::CEvent& event)
{
    CDropDownWnd::OnEventFired(event);
    // Which item changed does not matter, since UpdateOkButton reads the root alone.
    if (event.GetId() == Spreadsheet::Vba::EventTypes::ListItem_CheckStateChanged)
        UpdateOkButton();
}

void CFilterDropDownWnd::UpdateOkButton()
{
    // With nothing checked there is nothing to show: OK waits for a check
    // rather than hide every row.
    if (!m_ok || !m_tree)
        return;
    const Spreadsheet::Vba::Controls::TreeItems& roots = m_tree->Items();
    // Counts on the root's state following its leaves: fully checked (1) and partly checked (2)
    // both enable OK, and an empty tree disables it.
    const bool any = roots.Count() > 0 && roots.Item(0) && roots.Item(0)->CheckState() != 0;
    if (m_ok->Enabled() != any)
        m_ok->SetEnabled(any);
}

// Makes one pass over the sorted values with the column's present filter, sorted alike, walked
// beside them. Clearing comes first, so without a usable table or column the tree stays empty and
// OK disabled.
void CFilterDropDownWnd::FillControlData()
{
    namespace VC = Spreadsheet::Vba::Controls;
    if (!m_tree)
        return;
    m_tree->Items().Clear();
    Spreadsheet::Tables::Table* table = m_table.Get();
    Spreadsheet::Datasheet* sheet = table ? table->Owner() : nullptr;
    Spreadsheet::Book* book = table ? table->GetBook() : nullptr;
    const _st_ref range = table ? TablesLib::ResolveTableRange(*table) : _st_ref();
    if (!sheet || !book || !range.IsArea() || m_column == Utils::Invalid<std::uint32_t>) {
        UpdateOkButton();
        return;
    }
    const auto& columns = table->GetColumns();
    const Spreadsheet::Tables::Column* column = m_column < columns.Count() ? columns.Item(m_column).Get() : nullptr;
    // An index past the table's columns fails here, unlike the unset index above, which just gives
    // an empty tree.
    Utils::Assert(column != nullptr, u"FillControlData: Invalid column");

    const std::int32_t sheetColumn = range.range.first.column + static_cast<std::int32_t>(m_column);
    // Skips the header row and, below, any totals rows. A table on rows 4 to 10 with one totals
    // row lists rows 5 to 9; a negative totals count is taken as 0.
    const std::int32_t firstRow = range.range.first.row + 1;
    std::int32_t lastRow = range.range.last.row - std::max(table->totalsRowCount, 0);

    // Only rows that hold cells can give values: the used range bounds them.
    std::vector<_st_variant> values;
    const _st_ref& used = sheet->UsedRange();
    std::int32_t from = firstRow;
    if (used.IsValid() && used.IsArea()) {
        from = std::max(from, used.range.first.row);
        lastRow = std::min(lastRow, used.range.last.row);
        // A column outside the used range has no cells, so the bounds are crossed to keep the loop
        // from running.
        if (sheetColumn < used.range.first.column || sheetColumn > used.range.last.column)
            lastRow = from - 1;
    }
    for (std::int32_t row = from; row <= lastRow; ++row) {
        const Spreadsheet::Row* rowObject = sheet->FindRow(row);
        // Missing rows and cells add nothing, so "(empty)" is listed only for a cell that exists
        // and holds an empty value.
        if (!rowObject || sheetColumn > rowObject->LastUsedColumn())
            continue;
        if (const Spreadsheet::Cell* cell = sheet->FindCell(rowObject, sheetColumn))
            values.push_back(cell->Value());
    }
    // Both later steps need this order: equal values must be neighbours to be skipped, and dates
    // of one month must be neighbours to share its branch.
    std::sort(values.begin(), values.end());

    const bool dates = fdd::ColumnHoldsDates(*book, *sheet, *column, firstRow, sheetColumn);
    const std::unique_ptr<CItemDivider> divider =
        dates ? std::make_unique<CDateItemDivider>(Utils::DateSystemOffset(book->UsesDate1904()))
              : std::make_unique<CItemDivider>();

    VC::TreeItem* root = m_tree->Items().Add();
    root->ShowCheckBox();
    root->SetValue(0, _st_variant(std::u16string(u"(Select All)")));

    // A null list means no filter and checks every leaf; a list without entries checks none.
    const std::vector<_st_variant>* filter = TablesLib::FilterList(*column);
    std::vector<_st_variant> sortedFilter;
    if (filter) {
        sortedFilter = *filter;
        std::sort(sortedFilter.begin(), sortedFilter.end());
    }
    std::size_t filterAt = 0;

    std::vector<_st_variant> previousParts;
    std::vector<VC::TreeItem*> path; // the previous value's items, by level
    std::vector<_st_variant> parts;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const _st_variant& value = values[i];
        if (i > 0 && value == values[i - 1])
            continue;
        divider->Split(value, parts);
        // Levels whose labels match the previous path's are shared.
        std::size_t shared = 0;
        // The last level is not shared, so each distinct value gets its own leaf. After {2024, 3,
        // 15}, {2024, 4, 1} shares just the year, and a second time on 15 March shares year and
        // month but adds another 15.
        while (shared < parts.size() && shared < previousParts.size() && shared + 1 < parts.size() &&
               divider->Label(std::uint32_t(shared), parts[shared]) ==
                   divider->Label(std::uint32_t(shared), previousParts[shared]))
            ++shared;
        // Between rounds the path holds one item per level of previousParts. Cutting it to the
        // shared levels makes its last item the parent for the new ones.
        path.resize(shared);
        VC::TreeItem* parent = shared > 0 ? path.back() : root;
        for (std::size_t level = shared; level < parts.size(); ++level) {
            VC::TreeItem* item = parent->Children().Add();
            item->ShowCheckBox();
            item->SetValue(0, divider->Label(std::uint32_t(level), parts[level]));
            path.push_back(item);
            parent = item;
        }
        // The leaf carries the value itself beside its label.
        parent->SetValue(1, value);
        previousParts = parts;

        bool checked = !filter;
        if (filter) {
            // Steps over filter entries that match no cell. With values 10, 20, 30 and filter 15,
            // 30, the 15 is passed at 20 and only 30 is checked. Neither list is walked twice.
            while (filterAt < sortedFilter.size() && sortedFilter[filterAt] < value && !(sortedFilter[filterAt] == value))
                ++filterAt;
            if (filterAt < sortedFilter.size() && sortedFilter[filterAt] == value) {
                checked = true;
                ++filterAt;
            }
        }
        // Checks are set on leaves alone; the states of months, years and the root are left to the
        // tree.
        if (checked)
            parent->SetCheckState(1);
    }
    m_tree->Items().Expand(dates ? 2 : 1);
    m_tree->SetSelectedItem(root);
    UpdateOkButton();
}

void CollectFilterItems(const Spreadsheet::Vba::Controls::TreeItems& items, std::vector<_st_variant>& list)
{
    for (unsigned i = 0; i < items.Count(); ++i) {
        const auto& item = items.Item(i);
        Utils::Assert(item != nullptr, u"CollectFilterItems: Invalid item");
        // State 0 drops a whole branch at once, while a partly checked one is entered and settled
        // leaf by leaf.
        if (item->CheckState() == 0)
            continue;
        // An item without children is a leaf at whatever depth: right under the root for plain
        // values, three levels down for dates.
        if (item->Children().Count() > 0)
            CollectFilterItems(item->Children(), list);
        else
            list.push_back(item->Value(1));
    }
}

void CFilterDropDownWnd::ApplyFilter()
{
    Spreadsheet::Tables::Table* table = m_table.Get();
    if (!table || !m_tree || m_tree->Items().Count() == 0 || m_column >= table->GetColumns().Count())
        return;
    Spreadsheet::Tables::Column* column = table->GetColumns().Item(m_column).Get();
    const auto& root = m_tree->Items().Item(0);
    if (!column || !root)
        return;
    switch (root->CheckState()) {
    // Null takes the filter away instead of listing every value, and FillControlData reads a null
    // list back as all checked.
    case 1: TablesLib::ApplyFilter(*column, nullptr); break;
    case 2: {
        std::vector<_st_variant> list;
        CollectFilterItems(root->Children(), list);
        TablesLib::ApplyFilter(*column, &list);
        break;
    }
    default:
        // Nothing checked keeps the filter as it is (OK is disabled then).
        break;
    }
}

void CFilterDropDownWnd::Sort(bool ascending)
{
    Spreadsheet::Tables::Table* table = m_table.Get();
    Spreadsheet::Datasheet* sheet = table ? table->Owner() : nullptr;
    if (!sheet || m_column == Utils::Invalid<std::uint32_t>)
        return;
    const _st_ref range = TablesLib::ResolveTableRange(*table);
    if (!range.IsArea())
        return;
    SpreadsheetExtractors::Sort::CSortRange rows;
    rows.ascending = ascending;
    // The same bounds as in FillControlData, so header and totals rows stay in place, but here
    // they are not cut to the used range.
    rows.firstRow = range.range.first.row + 1;
    rows.lastRow = range.range.last.row - std::max(table->totalsRowCount, 0);
    // A table without data rows ends here: a header on row 4 and totals on row 5 give first 5 and
    // last 4.
    if (rows.lastRow < rows.firstRow)
        return;
    // A sort that would part an array formula is refused before any row
    // moves: the user is told why.
    try {
        // The key is a column of the sheet, not of the table: index 2 in a table that starts at
        // column 3 sorts by column 5.
        SpreadsheetExtractors::Sort::SortRange({range.range.first.column + static_cast<std::int32_t>(m_column)},
                                               *sheet, rows);
    } catch (const Spreadsheet::Exception& refused) {
        // Sort then returns normally, so OnButtonClick still closes the window. Exceptions of
        // other types pass through.
        Spreadsheet::Application::Instance().MsgBox(refused.Message(), 16);
    }
}

} // namespace TableUI
