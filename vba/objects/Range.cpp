#include "vba/objects/Range.h"

#include "vba/Engine.h"

#include "foundation/Assert.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Datasheet.h"
#include "model/Exception.h"
#include "model/Names.h"
#include "model/Sheets.h"
#include "workbook/extractors/Lookups.h"

namespace VBE {

namespace range_detail {

Spreadsheet::RangeList ListOf(Spreadsheet::Book* book, const _st_ref& given)
{
    _st_ref reference = given;
    if (reference.IsName()) {
        const Spreadsheet::DefinedName* name = SpreadsheetExtractors::Name(book, reference.sheet);
        const _st_ref* target = name ? name->Value().GetRef() : nullptr;
        reference = target ? *target : (name ? reference : _st_ref());
    }
    Spreadsheet::RangeList list;
    list.sheet = reference.sheet;
    if (reference.IsArea() && reference.range.IsValid())
        list.ranges.push_back(reference.range);
    return list;
}

void RaiseSheetRemoved() { RaiseMemberError(u"Range: Its worksheet has been deleted"); }

} // namespace range_detail

void RaiseMemberError(const std::u16string& message) { CEngine::Instance().RaiseError(message, nullptr, 95); }

CRange::CRange(Spreadsheet::Book* book, const _st_ref& reference) : m_book(book)
{
    SetAreas(range_detail::ListOf(book, reference));
}

CRange::CRange(Spreadsheet::Book* book, Spreadsheet::RangeList areas) : m_book(book) { SetAreas(std::move(areas)); }

CRange::CRange(Spreadsheet::Datasheet& sheet, const _st_ref& reference) : m_book(sheet.GetBook())
{
    SetAreas(range_detail::ListOf(m_book.Get(), reference));
}

CRange::~CRange() = default;

const void* CRange::Cast(unsigned typeId) const
{
    if (typeId == TypeId())
        return this;
    if (typeId == Spreadsheet::Cast::TypeIdOf<CVbObject>())
        return static_cast<const CVbObject*>(this);
    return nullptr;
}

void* CRange::Cast(unsigned typeId)
{
    if (typeId == TypeId())
        return this;
    if (typeId == Spreadsheet::Cast::TypeIdOf<CVbObject>())
        return static_cast<CVbObject*>(this);
    return nullptr;
}

void CRange::SetAreas(Spreadsheet::RangeList areas)
{
    // Only valid rectangles inside the grid count: every member may then
    // walk them without checking again.
    std::erase_if(areas.ranges, [](const _st_range& r) {
        return !r.IsValid() || r.first.row < 0 || r.first.column < 0 || r.last.row > _st_range::LastRow ||
               r.last.column > _st_range::LastColumn;
    });
    m_areas = std::move(areas);
    Spreadsheet::Book* book = m_book.Get();
    m_sheet = Spreadsheet::SharedPtr<Spreadsheet::Sheet>(book ? book->GetSheets().Item(m_areas.sheet) : nullptr);
    m_counts.clear();
    std::uint64_t total = 0;
    for (const _st_range& r : m_areas.ranges) {
        total += std::uint64_t(r.last.row - r.first.row + 1) * std::uint64_t(r.last.column - r.first.column + 1);
        // The whole sheet holds more cells than 32 bits count.
        m_counts.push_back(static_cast<std::uint32_t>(std::min<std::uint64_t>(total, 0xFFFFFFFFu)));
    }
}

Spreadsheet::Book* CRange::Book() const
{
    // The range holds no reference on its book: a closed book may live on
    // in other hands, or be gone.
    Spreadsheet::Book* book = m_book.Get();
    if (!book)
        return nullptr;
    const Spreadsheet::Books& books = Spreadsheet::Application::Instance().GetBooks();
    for (unsigned i = 0; i < books.Count(); ++i)
        if (books.Item(i).Get() == book)
            return book;
    return nullptr;
}

Spreadsheet::Datasheet* CRange::Sheet() const
{
    Spreadsheet::Book* book = Book();
    Spreadsheet::Sheet* sheet = book ? book->GetSheets().Item(m_areas.sheet) : nullptr;
    return m_sheet && sheet != m_sheet.Get() ? nullptr : Spreadsheet::Datasheet::Of(sheet);
}

bool CRange::SheetRemoved() const { return m_sheet && !m_sheet->IsInBook() && Book(); }

_st_ref CRange::FirstArea() const
{
    return m_areas.ranges.empty() ? _st_ref() : _st_ref(m_areas.sheet, m_areas.ranges.front());
}

bool CRange::CellAt(std::int64_t index, _st_point& cell) const
{
    if (index < 1 || index > Count())
        return false;
    std::uint64_t k = static_cast<std::uint64_t>(index - 1);
    for (std::size_t i = 0; i < m_counts.size(); ++i) {
        if (k >= m_counts[i])
            continue;
        if (i > 0)
            k -= m_counts[i - 1];
        const _st_range& area = m_areas.ranges[i];
        const auto columns = static_cast<std::uint64_t>(area.last.column - area.first.column + 1);
        cell = {area.first.row + static_cast<std::int32_t>(k / columns),
                area.first.column + static_cast<std::int32_t>(k % columns)};
        return true;
    }
    return false;
}

_st_variant CRange::NewRange(Spreadsheet::RangeList areas) const
{
    _st_variant value;
    value.SetObject(new CRange(m_book.Get(), std::move(areas)), false);
    return value;
}

// Model refusals (an array formula cut, a full format table) become VBA
// run-time errors carrying the model's text, so that On Error sees them.
bool CRange::Invoke(const std::u16string& name, const CArguments& arguments, _st_variant& result)
{
    result.Clear();
    if (SheetRemoved())
        return range_detail::RaiseSheetRemoved(), true;
    try {
        return InvokeMember(name, arguments, result);
    } catch (const Spreadsheet::Exception& refusal) {
        RaiseMemberError(refusal.Message());
        return true;
    }
}

bool CRange::GetProperty(const std::u16string& name, _st_variant& result)
{
    if (SheetRemoved())
        return range_detail::RaiseSheetRemoved(), true;
    try {
        return GetMember(name, result);
    } catch (const Spreadsheet::Exception& refusal) {
        RaiseMemberError(refusal.Message());
        return true;
    }
}

bool CRange::SetProperty(const std::u16string& name, const _st_variant& value)
{
    if (SheetRemoved())
        return range_detail::RaiseSheetRemoved(), true;
    try {
        return SetMember(name, value);
    } catch (const Spreadsheet::Exception& refusal) {
        RaiseMemberError(refusal.Message());
        return true;
    }
}

} // namespace VBE
