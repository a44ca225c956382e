/*
 * Keeps a book's load within limits on items, text bytes and total bytes, and refuses a book that
 * passes one by throwing an exception whose text names the limit. A budget copies its limits from
 * the book's workbook layer when it is made. When a load or import is done, what it left unspent
 * is stored in that layer as the allowance for lists filled from ranges; while a load runs, lists
 * are measured against its live figures instead. All lists of a book draw on one shared count.
 */
#include "workbook/LoadBudget.h"

#include "workbook/BookImpl.h"

#include "foundation/SerializationError.h"

#include <algorithm>
#include <array>
#include <string>

namespace WbLib {

namespace {

// Decimal digits are ASCII, so widening each char gives valid UTF-16.
std::u16string LoadBudgetNumber(std::uint64_t value)
{
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

// A kind's number is its index in the table below, so the entries must stand in the order of
// LoadKind. The weight is in bytes for one item; kinds counted by their bytes weigh 1.
struct CLoadKindEntry {
    std::uint64_t weight;
    std::u16string_view name;
};

// What one item of each kind takes once made, measured on the model with
// its indexes (a cell with its row's slot; a format with its rule and
// expression; a comment with its box); texts by their bytes.
constexpr std::array<CLoadKindEntry, std::size_t(LoadKind::Count)> LoadKinds{{
    {96, u"cells and shared strings"},
    {1, u"formulas"},
    {512, u"hyperlinks"},
    {1536, u"comments"},
    {2048, u"shapes and controls"},
    {1536, u"data validations"},
    {768, u"conditional formats and their rules"},
    {400, u"items of lists filled from ranges"},
    {1, u"texts of shared strings and cells"},
    {1, u"texts of comments"},
    {1, u"titles, prompts and error texts of data validations"},
    {1, u"texts of headers and footers"},
    {1, u"addresses and tooltips of hyperlinks"},
    {512, u"defined names"},
    {1, u"texts of shapes"},
    {256, u"runs of rich texts"},
}};

} // namespace

CLoadLimits LoadLimitsOf(const Spreadsheet::Book& book)
{
    const CBookImpl* impl = CBookImpl::Of(&book);
    return impl ? impl->LoadLimits() : CLoadLimits{};
}

void SetLoadLimits(Spreadsheet::Book& book, const CLoadLimits& limits)
{
    if (CBookImpl* impl = CBookImpl::Of(&book))
        impl->SetLoadLimits(limits);
}

std::uint64_t LoadWeight(LoadKind kind) { return LoadKinds[std::size_t(kind)].weight; }
std::u16string_view LoadKindName(LoadKind kind) { return LoadKinds[std::size_t(kind)].name; }

// The limits are copied, so a later SetLoadLimits does not reach a budget already made.
CLoadBudget::CLoadBudget(const Spreadsheet::Book& book)
{
    const CLoadLimits limits = LoadLimitsOf(book);
    m_itemLimit = limits.items;
    m_textLimit = limits.textBytes;
    m_byteLimit = limits.bytes;
}

void CLoadBudget::RefuseItems() const
{
    // RefuseObjects always throws, so the narrower message below is reached only without
    // m_objects.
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

void CLoadBudget::RefuseBytes(LoadKind kind) const
{
    throw Serialization::CException(u"The book needs more than " + LoadBudgetNumber(m_byteLimit) +
                                    u" bytes of memory to load: its " + std::u16string(LoadKindName(kind)) +
                                    u" take too much; it was not loaded.");
}

void CLoadBudget::SpendText(std::uint64_t bytes)
{
    // Added before the test, so a total equal to the limit still passes. The same bytes then count
    // towards the whole load through Spend.
    m_text += bytes;
    if (m_text > m_textLimit)
        throw Serialization::CException(u"The book's texts (shared strings and cells' own texts) take more than " + LoadBudgetNumber(m_textLimit) +
                                        u" bytes; it was not loaded.");
    Spend(LoadKind::CellTexts, bytes);
}

void LeaveToLists(Spreadsheet::Book& book, std::uint64_t bytes, std::uint64_t items)
{
    if (CBookImpl* impl = CBookImpl::Of(&book)) {
        const CLoadLimits& limits = impl->LoadLimits();
        // The totals are stored uncapped, for LeaveToListsAfterImport to add to. Only the
        // subtraction is capped, as an unsigned one would wrap: with a limit of 100 and 130 spent,
        // 0 is left.
        impl->SetBookLoad(bytes, items);
        impl->SetListsLeft(limits.bytes - std::min(bytes, limits.bytes), limits.items - std::min(items, limits.items));
    }
}

void LeaveToListsAfterImport(Spreadsheet::Book& book, std::uint64_t bytes, std::uint64_t items)
{
    if (CBookImpl* impl = CBookImpl::Of(&book)) {
        const CLoadLimits& limits = impl->LoadLimits();
        // The import shares the limits with the load before it: with a limit of 100, a load of 70
        // and an import of 20 leave 10, and an import of 50 leaves 0.
        const std::uint64_t bothBytes = impl->BookLoadBytes() + std::min(bytes, limits.bytes);
        const std::uint64_t bothItems = impl->BookLoadItems() + std::min(items, limits.items);
        impl->SetListsLeft(limits.bytes - std::min(bothBytes, limits.bytes),
                           limits.items - std::min(bothItems, limits.items));
    }
}

// The layer keeps a pointer to the budget, so the budget must live until this object ends.
CLoadLendsToLists::CLoadLendsToLists(Spreadsheet::Book& book, const CLoadBudget& budget) : m_book(book)
{
    if (CBookImpl* impl = CBookImpl::Of(&book))
        impl->SetLoadUnderWay(&budget);
}

CLoadLendsToLists::~CLoadLendsToLists()
{
    if (CBookImpl* impl = CBookImpl::Of(&m_book))
        impl->SetLoadUnderWay(nullptr);
}

// The number is the holder's new total, not an addition. False means that it does not fit and
// nothing was added to the shared count.
bool CListItemsHold::HoldInAll(Spreadsheet::Book& book, std::uint64_t items)
{
    CBookImpl* impl = CBookImpl::Of(&book);
    // Without the workbook layer there is no shared count, so this holder alone is measured
    // against the defaults. Dividing the byte budget avoids a product that could overflow.
    if (!impl)
        return items <= DefaultLoadItemBudget && items <= DefaultLoadByteBudget / LoadWeight(LoadKind::ListItems);
    // What is held must go back to the old counter before m_count points to the new one.
    if (m_count != impl->ListItemsCount()) {
        Release();
        m_count = impl->ListItemsCount();
    }
    // A smaller total gives nothing back; only Release does.
    if (items <= m_held)
        return true;
    const std::uint64_t more = items - m_held;
    std::uint64_t& count = *m_count;
    // All the book's lists, by count and by their weight, against what its
    // load left, or has left so far while it runs.
    std::uint64_t bytesLeft = impl->ListBytesLeft(), itemsLeft = impl->ListItemsLeft();
    if (const CLoadBudget* load = impl->LoadUnderWay()) {
        bytesLeft = load->ByteLimit() - std::min(load->Bytes(), load->ByteLimit());
        itemsLeft = load->ItemLimit() - std::min(load->Items(), load->ItemLimit());
    }
    const std::uint64_t limit = std::min(itemsLeft, bytesLeft / LoadWeight(LoadKind::ListItems));
    // The first test keeps limit - more from wrapping. With a limit of 100, 10 held and 25 asked,
    // more is 15, so a shared count of 85 passes and 86 is refused.
    if (more > limit || count > limit - more)
        return false;
    count += more;
    m_held = items;
    return true;
}

void CListItemsHold::Release()
{
    // Capped so that the shared count cannot wrap below zero. With m_held at 0 afterwards, a
    // second call takes nothing off.
    if (m_count)
        *m_count -= std::min(*m_count, m_held);
    m_held = 0;
}

} // namespace WbLib
