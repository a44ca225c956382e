/*
 * Lets a visitor tell external books from add-ins, and gives each inserted source the owner of the
 * list.
 */
#include "model/HyperlinkExternalLinks.h"

namespace Spreadsheet::ExternalLinks {

void Book::Accept(Visitors::ExternalLinks::Item& visitor)
{
    // The visitor is called twice, first with the object as a Source and then as a Book, so
    // handling common to both kinds runs before the specific part.
    Source::Accept(visitor);
    visitor.Visit(*this);
}

void Book::Accept(Visitors::ExternalLinks::Item& visitor) const
{
    Source::Accept(visitor);
    visitor.Visit(*this);
}

void Addin::Accept(Visitors::ExternalLinks::Item& visitor)
{
    Source::Accept(visitor);
    visitor.Visit(*this);
}

void Addin::Accept(Visitors::ExternalLinks::Item& visitor) const
{
    Source::Accept(visitor);
    visitor.Visit(*this);
}

std::u16string Links::ReferencePrefix(std::uint8_t position)
{
    std::u16string text = u"[";
    // Position 0 gives "[1]" and 255 gives "[256]".
    const std::string number = std::to_string(static_cast<unsigned>(position) + 1);
    text.append(number.begin(), number.end());
    text += u']';
    return text;
}

void Links::OnInserted(const SharedPtr<Source>& source, unsigned /*index*/)
{
    if (source)
        source->SetOwner(m_book);
}

} // namespace Spreadsheet::ExternalLinks
