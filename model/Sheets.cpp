#include "model/Sheets.h"

#include "foundation/Assert.h"
#include "foundation/CharCase.h"
#include "foundation/Invalid.h"
#include "foundation/ObjectEvent.h"
#include "model/Application.h"
#include "model/Exception.h"
#include "model/ModelEventTypes.h"

#include <algorithm>

namespace Spreadsheet {

Sheets::Sheets(BookServices* book) : m_book(book)
{
    m_byIndex.reserve(100);
    m_tabOrder.reserve(100);
}

Sheets::~Sheets()
{
    // A sheet held elsewhere (a macro's variable) may outlive its book's
    // collection and the book itself: it then belongs to no book, and its
    // members answer as for a sheet without one.
    for (Sheet* sheet : m_tabOrder) {
        if (sheet->m_sheets == this)
            sheet->m_sheets = nullptr;
        if (sheet->m_book == m_book)
            sheet->LeaveBook();
    }
}

void Sheets::Add(Sheet* sheet)
{
    if (!sheet)
        return;
    const size_t index = sheet->SheetIndex();
    if (m_byIndex.size() < index + 1)
        m_byIndex.resize(index + 1);
    Utils::Assert(!m_byIndex[index] || m_byIndex[index] == sheet, u"Add: Sheet index is taken");
    if (!m_byIndex[index] && index > 0)
        ++m_heldIndexes;
    // A sheet this collection holds points back at it (IndexName): asking
    // so costs nothing, where a search of the tabs would cost every sheet.
    if (sheet->m_sheets != this) {
        m_tabOrder.push_back(sheet);
        IndexName(*sheet);
    }
    m_byIndex[index] = SharedPtr<Sheet>(sheet);
    m_sender.FireEvent(Object_Event<Sheet>(sheet, EventTypes::Sheets_SheetAdded));
}

void Sheets::Remove(Sheet* sheet)
{
    const uint32_t position = IndexOf(sheet);
    if (position == Utils::Invalid<uint32_t>)
        return;
    const bool otherVisible =
        std::any_of(m_tabOrder.begin(), m_tabOrder.end(), [&](const Sheet* s) { return s != sheet && s->IsVisible(); });
    if (!otherVisible)
        throw Exception(u"Book must have at least one visible sheet");

    const SharedPtr<Sheet> hold(sheet); // alive until every receiver has seen it go
    const Application::SheetsChanging changing;
    m_sender.FireEvent(Object_Event<Sheet>(sheet, EventTypes::Sheets_SheetRemoved));
    if (m_byIndex[sheet->SheetIndex()] && sheet->SheetIndex() > 0)
        --m_heldIndexes;
    m_byIndex[sheet->SheetIndex()] = nullptr;
    m_tabOrder.erase(m_tabOrder.begin() + position);
    UnindexName(*sheet);
    m_sender.FireEvent(Object_Event<Sheet>(sheet, EventTypes::Sheets_OrderChanged));
}

Sheet* Sheets::Item(uint16_t sheetIndex) const
{
    return sheetIndex < m_byIndex.size() ? m_byIndex[sheetIndex].Get() : nullptr;
}

Sheet* Sheets::Item(uint32_t position) const { return position < m_tabOrder.size() ? m_tabOrder[position] : nullptr; }

Sheet* Sheets::Item(std::u16string_view name) const
{
    const auto [first, last] = m_byName.equal_range(Utils::ToUpper(name));
    if (first == last)
        return nullptr;
    if (std::next(first) == last)
        return first->second;
    // Sheets added under one name before any was renamed: the first by tab.
    Sheet* found = nullptr;
    uint32_t foundAt = Utils::Invalid<uint32_t>;
    for (auto it = first; it != last; ++it) {
        const uint32_t at = IndexOf(it->second);
        if (at < foundAt) {
            found = it->second;
            foundAt = at;
        }
    }
    return found;
}

void Sheets::OnSheetRenamed(Sheet& sheet)
{
    UnindexName(sheet);
    IndexName(sheet);
}

void Sheets::IndexName(Sheet& sheet)
{
    std::u16string key = Utils::ToUpper(sheet.Name());
    m_byName.emplace(key, &sheet);
    m_nameKeys[&sheet] = std::move(key);
    sheet.m_sheets = this;
}

void Sheets::UnindexName(Sheet& sheet)
{
    const auto found = m_nameKeys.find(&sheet);
    if (found == m_nameKeys.end())
        return;
    const auto [first, last] = m_byName.equal_range(found->second);
    for (auto it = first; it != last; ++it)
        if (it->second == &sheet) {
            m_byName.erase(it);
            break;
        }
    m_nameKeys.erase(found);
    if (sheet.m_sheets == this)
        sheet.m_sheets = nullptr;
}

uint32_t Sheets::IndexOf(const Sheet* sheet) const
{
    auto it = std::find(m_tabOrder.begin(), m_tabOrder.end(), sheet);
    return it == m_tabOrder.end() ? Utils::Invalid<uint32_t> : static_cast<uint32_t>(it - m_tabOrder.begin());
}

uint16_t Sheets::NextFreeIndex() const
{
    if (m_byIndex.size() < 2)
        return 1;
    // Every index from 1 up held: the next is the first past them, found
    // without a walk (a long book adds its sheets one after another).
    if (m_heldIndexes == m_byIndex.size() - 1)
        return static_cast<uint16_t>(m_byIndex.size());
    for (size_t i = 1; i < m_byIndex.size(); ++i) {
        if (!m_byIndex[i])
            return static_cast<uint16_t>(i);
    }
    return static_cast<uint16_t>(m_byIndex.size());
}

} // namespace Spreadsheet
