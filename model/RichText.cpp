/*
 * Implements visiting for rich text items and the cached cell text of StrRef. A change event or a
 * new reference only clears the cached flag; the cell is read on the next call to Text, which
 * stores the result in the item's own text.
 */
#include "model/RichText.h"

namespace Spreadsheet::RichText {

void Item::Accept(Visitors::RichText::Item& visitor) const { visitor.Visit(*this); }
void Item::Accept(Visitors::RichText::Item& visitor) { visitor.Visit(*this); }
const std::u16string& Item::Text() { return m_text; }

// The qualified base call runs first, so a Field reaches the visitor as Item, then Div, then
// Field. Children are not walked; a visitor must do that itself.
#define BRINDLE_RICH_TEXT_ACCEPT(Class, Base)                                                                    \
    void Class::Accept(Visitors::RichText::Item& visitor) const                                                  \
    {                                                                                                            \
        Base::Accept(visitor);                                                                                   \
        visitor.Visit(*this);                                                                                    \
    }                                                                                                            \
    void Class::Accept(Visitors::RichText::Item& visitor)                                                        \
    {                                                                                                            \
        Base::Accept(visitor);                                                                                   \
        visitor.Visit(*this);                                                                                    \
    }

BRINDLE_RICH_TEXT_ACCEPT(Bold, Item)
BRINDLE_RICH_TEXT_ACCEPT(Div, Item)
BRINDLE_RICH_TEXT_ACCEPT(Field, Div)
BRINDLE_RICH_TEXT_ACCEPT(Font, Item)
BRINDLE_RICH_TEXT_ACCEPT(P, Item)
BRINDLE_RICH_TEXT_ACCEPT(StrRef, Item)
#undef BRINDLE_RICH_TEXT_ACCEPT

StrRef::StrRef(CellTextSource* book, const _st_ref& reference) : Item(KindStrRef), m_book(book), m_reference(reference)
{
    // The cached flag starts true, so Text returns the stored text until an event or a new
    // reference clears it. Without a book it is never refreshed.
    if (m_book)
        Subscribe(m_book->TextSender());
}

const std::u16string& StrRef::Text()
{
    if (!m_cached && m_book && m_reference.IsValid()) {
        std::u16string text;
        // When the read fails the flag stays false: the old text is returned and the next call
        // tries again.
        if (m_book->CellDisplayText(m_reference.GetFirstCell(), text)) {
            SetText(text);
            m_cached = true;
        }
    }
    return StoredText();
}

void StrRef::SetReference(const _st_ref& reference)
{
    if (m_reference == reference)
        return;
    m_reference = reference;
    // An error or a reference into another book leaves the flag as it was, so cached text
    // survives.
    if (!reference.IsRefError() && reference.book == _st_ref::ThisBook)
        m_cached = false;
}

void StrRef::OnEventFired(const EventService::CEvent& event)
{
    if (!m_book)
        return;
    const CellTextChange change = m_book->DescribeEvent(event);
    switch (change.kind) {
    case CellTextChange::AllChanged:
        m_cached = false;
        break;
    case CellTextChange::CellChanged:
        // A change anywhere in the referenced area clears the flag, though Text reads just its
        // first cell.
        if (m_reference.IsValid() && m_reference.IsArea() && m_reference.sheet == change.cell.sheet &&
            m_reference.range.Contains(change.cell.point))
            m_cached = false;
        break;
    case CellTextChange::Unrelated:
        break;
    }
}

} // namespace Spreadsheet::RichText
