/*
 * Stores format texts in two maps, identifier to text and text to identifier, which Insert fills
 * together. Add reuses a known text's identifier or picks a new one and hands it to Insert, which
 * calls the virtual hook. The other hooks return empty or None results until a derived class
 * overrides them.
 */
#include "model/NumberFormats.h"

#include "foundation/Assert.h"
#include "model/FormattedValue.h"

namespace Spreadsheet {

NumberFormats::Id NumberFormats::Add(const std::u16string& text)
{
    if (const auto found = m_byText.find(text); found != m_byText.end())
        return found->second;
    Id id = FirstCustomId;
    if (!m_byId.empty()) {
        const Id largest = m_byId.rbegin()->first;
        // The identifier after 0xFFFE would be None; refuse instead of wrapping.
        Utils::Assert(largest < None - 1, u"NumberFormats::Add: No identifier left");
        id = static_cast<Id>(largest + 1);
    }
    Insert(id, text);
    return id;
}

void NumberFormats::Insert(Id id, const std::u16string& text)
{
    if (!m_byId.emplace(id, text).second)
        return;
    // When two identifiers hold one text, the later wins: after inserting it under 5 and then 9,
    // Add returns 9.
    m_byText[text] = id;
    OnFormatAdded(id);
}

const std::u16string& NumberFormats::Text(Id id) const
{
    // Static, so the returned reference stays valid after the call.
    static const std::u16string empty;
    const auto found = m_byId.find(id);
    return found == m_byId.end() ? empty : found->second;
}

void NumberFormats::Clear() noexcept
{
    m_byId.clear();
    m_byText.clear();
}

void NumberFormats::OnFormatAdded(Id) {}
void NumberFormats::FormatByText(FormattedValue& out, const std::u16string&, const _st_variant&, bool) const
{
    out = FormattedValue();
}
void NumberFormats::FormatById(FormattedValue& out, Id, const _st_variant&) const { out = FormattedValue(); }
std::uint8_t NumberFormats::FormatKind(Id) const { return 0; }
void NumberFormats::AttachBook() {}
NumberFormats::Id NumberFormats::DerivedFormat(Id) const { return None; }
NumberFormats::Id NumberFormats::DerivedFormatAlt(Id) const { return None; }

} // namespace Spreadsheet
