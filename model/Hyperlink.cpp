/*
 * Follows cell links and keeps them in a map keyed by cell pointer. FollowInBook hands the link to
 * its owning book, while Follow does the work through the services it is given. A Hyperlink finds
 * its book through its cell, so one without a cell has no book to follow it in.
 */
#include "model/Hyperlink.h"

#include "foundation/Assert.h"
#include "model/Book.h"
#include "model/Cell.h"

namespace Spreadsheet {

void HyperlinkData::Follow(HyperlinkServices& services)
{
    if (kind == KindPlace) {
        const _st_ref target = services.ResolveReference(address);
        if (!target.IsRefError())
            services.Select(target);
    } else if (kind == KindAddress && !address.empty()) {
        services.FollowHyperlink(address);
    }
}

void HyperlinkData::FollowInBook()
{
    if (Book* book = GetBook())
        book->FollowHyperlink(*this);
}

const Book* Hyperlink::GetBook() const
{
    // m_cell points to a non-const Cell even in a const method, so the cast is what picks the
    // const overload.
    return m_cell ? static_cast<const Cell*>(m_cell)->GetBook() : nullptr;
}

Book* Hyperlink::GetBook()
{
    return m_cell ? m_cell->GetBook() : nullptr;
}

void Hyperlinks::Add(SharedPtr<Hyperlink> hyperlink)
{
    Utils::Assert(hyperlink && hyperlink->GetCell(), u"Hyperlinks::Add invalid link object");
    // Read first, because the move below empties the pointer.
    Cell* cell = hyperlink->GetCell();
    m_links[cell] = std::move(hyperlink);
    // A cell's link is saved with it: its change is the cell's.
    cell->SetModified(true);
}

void Hyperlinks::Remove(const Cell* cell)
{
    const auto found = m_links.find(cell);
    if (found == m_links.end())
        return;
    // This reference keeps the link alive past the erase, so its cell can still be read.
    const SharedPtr<Hyperlink> link = found->second;
    m_links.erase(found);
    if (Cell* owner = link ? link->GetCell() : nullptr)
        owner->SetModified(true);
}

SharedPtr<Hyperlink> Hyperlinks::Item(const Cell* cell) const
{
    const auto found = m_links.find(cell);
    return found == m_links.end() ? SharedPtr<Hyperlink>() : found->second;
}

} // namespace Spreadsheet
