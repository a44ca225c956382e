#include "workbook/LoadBudget.h"

#include "workbook/BookImpl.h"

#include "foundation/SerializationError.h"

#include <algorithm>
#include <string>

namespace WbLib {

namespace {

std::uint64_t g_loadItemBudget = DefaultLoadItemBudget;
std::uint64_t g_loadTextBudget = DefaultLoadTextBudget;

std::u16string LoadBudgetNumber(std::uint64_t value)
{
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

} // namespace

std::uint64_t LoadItemBudget() { return g_loadItemBudget; }
void SetLoadItemBudget(std::uint64_t items) { g_loadItemBudget = items; }
std::uint64_t LoadTextBudget() { return g_loadTextBudget; }
void SetLoadTextBudget(std::uint64_t bytes) { g_loadTextBudget = bytes; }

CLoadBudget::CLoadBudget() : m_itemLimit(g_loadItemBudget), m_textLimit(g_loadTextBudget) {}

void CLoadBudget::RefuseItems() const
{
    if (m_objects)
        RefuseObjects();
    throw Serialization::CException(u"The book makes more than " + LoadBudgetNumber(m_itemLimit) +
                                    u" cells and shared strings; it was not loaded.");
}

void CLoadBudget::RefuseObjects() const
{
    throw Serialization::CException(u"The book makes more than " + LoadBudgetNumber(m_itemLimit) +
                                    u" cells, shared strings, hyperlinks, comments, shapes, validations and conditional "
                                    u"formats; it was not loaded.");
}

void CLoadBudget::SpendText(std::uint64_t bytes)
{
    m_text += bytes;
    if (m_text > m_textLimit)
        throw Serialization::CException(u"The book's texts (shared strings and cells' own texts) take more than " + LoadBudgetNumber(m_textLimit) +
                                        u" bytes; it was not loaded.");
}

bool CListItemsHold::HoldInAll(Spreadsheet::Book& book, std::uint64_t items)
{
    CBookImpl* impl = CBookImpl::Of(&book);
    if (!impl)
        return items <= g_loadItemBudget;
    if (m_count != impl->ListItemsCount()) {
        Release();
        m_count = impl->ListItemsCount();
    }
    if (items <= m_held)
        return true;
    const std::uint64_t more = items - m_held;
    std::uint64_t& count = *m_count;
    if (more > g_loadItemBudget || count > g_loadItemBudget - more)
        return false;
    count += more;
    m_held = items;
    return true;
}

void CListItemsHold::Release()
{
    if (m_count)
        *m_count -= std::min(*m_count, m_held);
    m_held = 0;
}

} // namespace WbLib
