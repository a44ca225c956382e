#pragma once
// Form controls bound to worksheet cells. ControlSource names one cell: the
// control's value follows the cell and the cell follows the control.
// RowSource names a range whose rows (or, for one row, columns) become the
// list's items, with the row above giving the column captions. Both are
// layers over the control model, built in by the object factory.

#include "foundation/Assert.h"
#include "foundation/CellReference.h"
#include "foundation/Variant.h"
#include "model/Book.h"
#include "model/BookEvents.h"
#include "model/Cell.h"
#include "model/ModelEventTypes.h"
#include "foundation/ObjectEvent.h"
#include "model/Datasheet.h"
#include "model/RichText.h"
#include "model/Row.h"
#include "model/Rows.h"
#include "model/Shape.h"
#include "model/vba/ControlContainer.h"
#include "model/vba/ListModel.h"
#include "workbook/CellValueShowing.h"
#include "workbook/LoadBudget.h"
#include "workbook/LoadNotes.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace SpreadsheetControls {

namespace cell_links_detail {

// The worksheet at an index of the book; null for a chart sheet or none.
Spreadsheet::Datasheet* WorksheetAt(Spreadsheet::Book& book, std::uint16_t index);
// The range a reference names, or null when it names no range of a
// worksheet of the book.
Spreadsheet::Datasheet* RangeSheet(Spreadsheet::Book& book, const _st_ref& reference);

// Lists hold at most this many items and columns from a range: a whole
// column would otherwise make a million items.
inline constexpr std::int64_t kMaxItems = 65536;
inline constexpr std::int64_t kMaxColumns = 256;

// Sets a flag for the life of the guard.
class CFlagGuard {
public:
    explicit CFlagGuard(std::uint8_t& flag) : m_flag(flag), m_saved(flag) { m_flag = 1; }
    ~CFlagGuard() { m_flag = m_saved; }
    CFlagGuard(const CFlagGuard&) = delete;
    CFlagGuard& operator=(const CFlagGuard&) = delete;

private:
    std::uint8_t& m_flag;
    std::uint8_t m_saved;
};

} // namespace cell_links_detail

template <class T>
class CControlSource : public T {
public:
    using T::T;

    const _st_address& LinkedCell() const { return m_linkedCell; }
    bool IsBound() const { return m_linkedCell.sheet != _st_address::NoSheet; }

    // Binds the control once it has a sheet, a ControlSource and a book;
    // an unopened book binds it when it opens.
    void InitControlSource()
    {
        if (!this->Owner() || IsBound() || this->ControlSource().empty())
            return;
        Spreadsheet::Book* book = this->GetBook();
        if (!book)
            return;
        if (!m_bookSender) {
            m_bookSender = book->BookSender();
            this->Subscribe(m_bookSender);
        }
        if (book->IsOpened())
            SetupControlCount(*book);
    }

    // Parses ControlSource (a range binds its top-left cell), then shows the
    // cell's value, making the cell when it does not exist.
    void SetupControlCount(Spreadsheet::Book& book)
    {
        Utils::Assert(!this->ControlSource().empty(), u"SetupControlCount: Invalid book");
        m_linkedCell = _st_address();
        const _st_ref reference = this->CellReference(this->ControlSource());
        Spreadsheet::Datasheet* sheet = cell_links_detail::RangeSheet(book, reference);
        if (!sheet)
            return;
        m_linkedCell = _st_address(reference.sheet, reference.range.first);
        if (Spreadsheet::Cell* cell = sheet->GetCell(m_linkedCell.point.row, m_linkedCell.point.column, true))
            ApplyCellValue(cell->Value());
    }

    void OnEventFired(const EventService::CEvent& event) override
    {
        T::OnEventFired(event);
        namespace Types = Spreadsheet::EventTypes;
        const EventService::EventId id = event.GetId();
        if (id == Types::Cell_ValueChanged) {
            if (m_writing || !IsBound())
                return;
            const auto* cell = static_cast<const Spreadsheet::Object_Event<Spreadsheet::Cell>&>(event).Sender();
            if (cell && cell->Address() == m_linkedCell)
                ApplyCellValue(cell->Value());
        } else if (id == Types::Book_RangeChanged) {
            // Cells written with events off (a paste, a copy, a replace,
            // code that switched them off) are announced once, by range,
            // when events come back on.
            if (!m_writing && IsBound())
                ApplyRecordedChange(static_cast<const Spreadsheet::Events::Book::RangeChanged&>(event).Lists());
        } else if (id == Types::Book_Open) {
            if (!IsBound() && !this->ControlSource().empty())
                if (Spreadsheet::Book* book = this->GetBook())
                    SetupControlCount(*book);
        }
    }

    // The control's new value goes into the linked cell.
    void OnValueChanged() override
    {
        T::OnValueChanged();
        if (!m_applying && IsBound())
            WriteLinkedCell();
    }

protected:
    void OnControlSourceChanged() override
    {
        T::OnControlSourceChanged();
        m_linkedCell = _st_address();
        InitControlSource();
    }
    void OnOwnerAttached() override
    {
        T::OnOwnerAttached();
        InitControlSource();
    }
    void OnOwnerDetaching() override
    {
        Unbind();
        T::OnOwnerDetaching();
    }

private:
    void Unbind()
    {
        if (m_bookSender)
            this->Unsubscribe(m_bookSender);
        m_bookSender = nullptr;
        m_linkedCell = _st_address();
    }
    void ApplyCellValue(const _st_variant& value)
    {
        cell_links_detail::CFlagGuard guard(m_applying);
        const WbLib::CCellValueShowing showing;
        this->SetValue(value);
    }
    void ApplyRecordedChange(const std::vector<Spreadsheet::ChangedRanges>& lists)
    {
        for (const Spreadsheet::ChangedRanges& list : lists) {
            if (list.sheet != m_linkedCell.sheet)
                continue;
            for (const _st_range& range : list.ranges)
                if (range.IsValid() && range.Contains(m_linkedCell.point)) {
                    Spreadsheet::Book* book = this->GetBook();
                    Spreadsheet::Datasheet* sheet =
                        book ? cell_links_detail::WorksheetAt(*book, m_linkedCell.sheet) : nullptr;
                    if (!sheet)
                        return;
                    const Spreadsheet::Cell* cell = sheet->FindCell(m_linkedCell.point.row, m_linkedCell.point.column);
                    ApplyCellValue(cell ? cell->Value() : _st_variant());
                    return;
                }
        }
    }
    void WriteLinkedCell()
    {
        Spreadsheet::Book* book = this->GetBook();
        Utils::Assert(book != nullptr, u"Unable to get workbook for control with ControlSource property");
        Spreadsheet::Datasheet* sheet = cell_links_detail::WorksheetAt(*book, m_linkedCell.sheet);
        Spreadsheet::Cell* cell =
            sheet ? sheet->GetCell(m_linkedCell.point.row, m_linkedCell.point.column, true) : nullptr;
        Utils::Assert(cell != nullptr, u"ControlSource - invalid cell");
        cell_links_detail::CFlagGuard guard(m_writing);
        cell->SetValue(this->Value());
    }

    _st_address m_linkedCell;
    std::uint8_t m_writing = 0;
    // Set while the cell's value is shown, so that it is not written back.
    std::uint8_t m_applying = 0;
    const EventService::CSender* m_bookSender = nullptr;
};

template <class T>
class CRowSource : public T {
public:
    using T::T;

    const _st_ref& RowSourceRange() const { return m_range; }

    // Empties the list and fills it again from RowSource.
    void ReloadItems()
    {
        if (!this->Owner())
            return;
        if (Spreadsheet::Vba::Controls::ListItems* items = this->Rows())
            items->Clear();
        m_heldItems.Release();
        if (this->RowSource().empty())
            return;
        if (Spreadsheet::Book* book = this->GetBook())
            SetupItems(*book);
    }

    // Enough columns and items for the range (none removed), then their
    // values.
    void SetupItems(Spreadsheet::Book& book)
    {
        Utils::Assert(this->Owner() != nullptr, u"SetupItems: Invalid parent");
        Utils::Assert(!this->RowSource().empty(), u"SetupItems: No RowSource");
        ParseRowSource();
        if (!cell_links_detail::RangeSheet(book, m_range))
            return;
        if (Spreadsheet::Vba::Controls::Columns* columns = this->GetColumns()) {
            const _st_range& r = m_range.range;
            const std::int64_t needed = r.first.row == r.last.row ? 1 : ColumnCount();
            while (columns->Count() < needed)
                columns->Insert(Spreadsheet::MakeShared<Spreadsheet::Vba::Controls::Column>());
        }
        RefreshItems();
    }

    // Copies the range's cells into the items and the row above into the
    // captions; cells are never made here.
    void RefreshItems()
    {
        if (this->RowSource().empty())
            return;
        Spreadsheet::Book* book = this->GetBook();
        Utils::Assert(book != nullptr, u"RefreshItems: Book is NULL");
        Utils::Assert(this->Owner() != nullptr, u"RefreshItems: Invalid parent");
        Spreadsheet::Datasheet* sheet = cell_links_detail::RangeSheet(*book, m_range);
        Spreadsheet::Vba::Controls::ListItems* items = this->Rows();
        if (!sheet || !items)
            return;
        const WbLib::CCellValueShowing showing;
        const _st_variant selected = this->Value();
        // Rows VBA removed since the list was filled come back: the range
        // still has them. Only the range's used part makes items (a list
        // over a whole column holds the rows up to the sheet's last cell),
        // and what they take comes from the book's budget for lists.
        const _st_range& span = m_range.range;
        const bool across = span.first.row == span.last.row;
        const std::int64_t rows = UsedCount(*sheet, across);
        Spreadsheet::Vba::Controls::Columns* columns = this->GetColumns();
        const _st_range& r = m_range.range;
        const std::int64_t n = std::min<std::int64_t>(ColumnCount(), columns ? columns->Count() : 1);
        if (items->Count() < rows) {
            // The rows held in all, not those added now: rows VBA removed
            // were paid for when they were first filled.
            const std::uint64_t cost =
                static_cast<std::uint64_t>(rows) * static_cast<std::uint64_t>(std::max<std::int64_t>(n, 1));
            if (m_heldItems.HoldInAll(*book, cost)) {
                while (items->Count() < rows)
                    items->Insert(Spreadsheet::MakeShared<Spreadsheet::Vba::Controls::ListItem>());
            } else if (!m_cutNoted) {
                m_cutNoted = true;
                WbLib::NoteLoadLoss(*book, WbLib::ListItemsNote, this->Name());
            }
        }
        // The row above names the columns whenever there is one.
        if (columns && r.first.row != r.last.row && r.first.row >= 1)
            for (std::int64_t j = 0; j < n; ++j)
                if (Spreadsheet::Cell* cell = sheet->FindCell(r.first.row - 1, r.first.column + std::int32_t(j)))
                    if (auto column = columns->Item(unsigned(j)))
                        column->SetCaption(cell->Value().ToString());
        auto put = [&](std::int64_t item, std::uint32_t column, std::int32_t row, std::int32_t col) {
            if (Spreadsheet::Cell* cell = sheet->FindCell(row, col))
                if (auto target = items->Item(unsigned(item)))
                    target->SetValue(column, cell->Value());
        };
        if (r.first.row == r.last.row && r.last.column > r.first.column) {
            for (std::int64_t i = 0; i < ColumnCount(); ++i)
                put(i, 0, r.first.row, r.first.column + std::int32_t(i));
        } else {
            // Only the rows the sheet holds are visited: a list over a whole
            // column must not look up a million empty rows at every
            // recalculation.
            Spreadsheet::Rows& sheetRows = sheet->GetRows();
            const auto last = static_cast<unsigned>(r.first.row + RowCount() - 1);
            unsigned number = 0;
            for (unsigned cursor = static_cast<unsigned>(std::max(r.first.row, 0));
                 sheetRows.FindNext(cursor, number) && number <= last; cursor = number + 1) {
                if (const Spreadsheet::Row* row = sheetRows.Item(number))
                    for (std::int64_t j = 0; j < n; ++j)
                        if (Spreadsheet::Cell* cell = sheet->FindCell(row, r.first.column + std::int32_t(j)))
                            if (auto target = items->Item(unsigned(number - unsigned(r.first.row))))
                                target->SetValue(std::uint32_t(j), cell->Value());
                if (number == Spreadsheet::Rows::LastIndex)
                    break;
            }
        }
        this->SetValue(selected);
    }

    // A new item with the text as its first value, at the index or last.
    void AddItem(const _st_variant& text, std::optional<std::int32_t> index = std::nullopt)
    {
        Spreadsheet::Vba::Controls::ListItems* items = this->Rows();
        if (!items)
            return;
        auto item = Spreadsheet::MakeShared<Spreadsheet::Vba::Controls::ListItem>(text);
        if (index && *index >= 0)
            items->Insert(item, unsigned(*index));
        else
            items->Insert(item);
    }

    // An opened book fills the list; each recalculation and each new value
    // of a cell of the range (or of its caption row) shows the range's new
    // values.
    void OnEventFired(const EventService::CEvent& event) override
    {
        T::OnEventFired(event);
        namespace Types = Spreadsheet::EventTypes;
        const EventService::EventId id = event.GetId();
        if ((id != Types::Book_Open && id != Types::Book_Calculate && id != Types::Cell_ValueChanged) ||
            this->RowSource().empty() || !this->Owner())
            return;
        if (id == Types::Cell_ValueChanged) {
            const auto* cell = static_cast<const Spreadsheet::Object_Event<Spreadsheet::Cell>&>(event).Sender();
            if (cell && ShowsCell(cell->Address()))
                RefreshItems();
        } else if (id == Types::Book_Calculate) {
            RefreshItems();
        } else if (Spreadsheet::Book* book = this->GetBook()) {
            SetupItems(*book);
        }
    }

protected:
    void OnRowSourceChanged() override
    {
        T::OnRowSourceChanged();
        m_range = _st_ref();
        ListenToBook();
        ReloadItems();
    }
    // Items a file or AddItem gave a list without a RowSource are kept.
    void OnOwnerAttached() override
    {
        T::OnOwnerAttached();
        if (!this->RowSource().empty()) {
            ListenToBook();
            ReloadItems();
        }
    }

private:
    void ListenToBook()
    {
        if (this->Owner() && !this->RowSource().empty())
            if (Spreadsheet::Book* book = this->GetBook())
                this->Subscribe(book->BookSender());
    }
    // Whether the cell is one of the range's or of the caption row above it.
    bool ShowsCell(const _st_address& address) const
    {
        if (!m_range.IsValid() || !m_range.IsArea() || address.sheet != m_range.sheet)
            return false;
        _st_range shown = m_range.range;
        if (shown.first.row >= 1)
            shown.first.row -= 1;
        return shown.Contains(address.point);
    }
    void ParseRowSource()
    {
        if (!m_range.IsValid())
            m_range = this->CellReference(this->RowSource());
    }
    // The items the range's used part makes: its rows (its columns for a
    // list across one row) up to the sheet's last used one.
    std::int64_t UsedCount(const Spreadsheet::Datasheet& sheet, bool across) const
    {
        const _st_ref used = sheet.UsedRange();
        if (!used.IsArea() || !used.range.IsValid())
            return 0;
        const _st_range& r = m_range.range;
        const std::int64_t first = across ? r.first.column : r.first.row;
        const std::int64_t last = across ? used.range.last.column : used.range.last.row;
        return std::clamp<std::int64_t>(last - first + 1, 0, across ? ColumnCount() : RowCount());
    }
    std::int64_t RowCount() const
    {
        return std::min<std::int64_t>(std::int64_t(m_range.range.last.row) - m_range.range.first.row + 1,
                                      cell_links_detail::kMaxItems);
    }
    std::int64_t ColumnCount() const
    {
        return std::min<std::int64_t>(std::int64_t(m_range.range.last.column) - m_range.range.first.column + 1,
                                      cell_links_detail::kMaxColumns);
    }

    _st_ref m_range;
    WbLib::CListItemsHold m_heldItems; // of the book's budget for lists
    bool m_cutNoted = false;
};

// A sheet text box whose value is the text of the first field of its rich
// text (empty without one), so that ControlSource can show a cell in it.
template <class T>
class CTextLink : public T {
public:
    using T::T;

    _st_variant Value() const override
    {
        const Spreadsheet::RichText::Item* field = FirstField();
        return field ? _st_variant(field->StoredText()) : _st_variant();
    }
    void SetValue(const _st_variant& value) override
    {
        Spreadsheet::RichText::Item* field = FirstField();
        if (!field)
            return;
        const std::u16string text = value.ToString();
        if (field->StoredText() == text)
            return;
        field->SetText(text);
        this->OnTextChanged();
    }

protected:
    // A new rich text has fields of its own: the next read searches again.
    void OnTextChanged() override
    {
        m_searched = false;
        m_field = nullptr;
        T::OnTextChanged();
    }

private:
    static Spreadsheet::RichText::Item* FindField(const Spreadsheet::RichText::Item& item)
    {
        for (unsigned i = 0; i < item.Count(); ++i) {
            const auto& child = item.Child(i);
            if (!child)
                continue;
            if (child->GetKind() == Spreadsheet::RichText::Item::KindField)
                return child.Get();
            if (Spreadsheet::RichText::Item* found = FindField(*child))
                return found;
        }
        return nullptr;
    }
    // The first field, depth first; the search runs once per text.
    Spreadsheet::RichText::Item* FirstField() const
    {
        if (m_searched)
            return m_field;
        m_searched = true;
        const Spreadsheet::RichText::Text& text = this->GetText();
        for (unsigned b = 0; b < text.Count() && !m_field; ++b) {
            const auto& block = text.Item(b);
            for (unsigned i = 0; block && i < block->Count() && !m_field; ++i) {
                const auto& item = block->Item(i);
                if (!item)
                    continue;
                m_field = item->GetKind() == Spreadsheet::RichText::Item::KindField ? item.Get() : FindField(*item);
            }
        }
        return m_field;
    }

    mutable Spreadsheet::RichText::Item* m_field = nullptr; // held by the shape's rich text
    mutable bool m_searched = false;
};

// Puts a user-form control (a Spreadsheet::Vba::Control) under the cell-link
// layers: its container is its owner, its book resolves the reference
// texts, and joining or leaving a container is what the layers hear.
template <class T>
class CFormControlLink : public T {
public:
    using T::T;

    Spreadsheet::Vba::ControlContainer* Owner() const { return this->Parent(); }
    _st_ref CellReference(const std::u16string& text) const { return this->ResolveReference(text); }

protected:
    virtual void OnOwnerAttached() {}
    virtual void OnOwnerDetaching() {}
    void OnAttached() override
    {
        T::OnAttached();
        if (this->Parent())
            OnOwnerAttached();
    }
    void OnDetaching() override
    {
        if (this->Parent())
            OnOwnerDetaching();
        T::OnDetaching();
    }
};

} // namespace SpreadsheetControls
