/*
 * Gathers what a load lost into one entry per kind and turns the entries into a single text for
 * the user. Loaders come in through NoteLoadLoss, which drops the note when the book has no
 * CBookImpl. Add merges it into the entry of the same kind, and Message lists the entries in the
 * order their kinds first came, without clearing them.
 */
#include "workbook/LoadNotes.h"

#include "workbook/BookImpl.h"

#include "foundation/CellRange.h"

#include <algorithm>

namespace WbLib {

namespace {

// How many places of one kind the message names, and how long each may be:
// the message lists kinds, not every cell of a hostile file.
constexpr std::size_t kLoadNoteDetails = 3;
constexpr std::size_t kLoadNoteDetailLength = 40;

std::u16string LoadNoteCount(std::uint64_t count)
{
    const std::string digits = std::to_string(count);
    return std::u16string(digits.begin(), digits.end());
}

} // namespace

void CLoadNotes::Add(std::u16string_view kind, std::u16string_view detail, std::uint64_t count)
{
    // Kinds match by their whole text, so wording that varies from loss to loss would open an
    // entry each time.
    auto found = std::find_if(m_kinds.begin(), m_kinds.end(), [&](const CKind& known) { return known.kind == kind; });
    if (found == m_kinds.end()) {
        m_kinds.push_back({std::u16string(kind), 0, 0, {}});
        // The push may move the vector's storage, so the iterator is taken again.
        found = m_kinds.end() - 1;
    }
    found->count += count;
    ++found->places;
    if (!detail.empty() && found->details.size() < kLoadNoteDetails) {
        std::u16string shown(detail.substr(0, kLoadNoteDetailLength));
        if (detail.size() > kLoadNoteDetailLength)
            shown += u'\u2026';
        found->details.push_back(std::move(shown));
    }
}

std::u16string CLoadNotes::Message() const
{
    if (m_kinds.empty())
        return {};
    std::u16string message(LoadNotesHeading);
    for (const CKind& kind : m_kinds) {
        message += u"\n- " + kind.kind + u" (" + LoadNoteCount(kind.count) + u")";
        for (std::size_t i = 0; i < kind.details.size(); ++i)
            message += (i == 0 ? u": " : u", ") + kind.details[i];
        // Five notes with details show three and then the ellipsis; a note without a detail counts
        // as a place too.
        if (kind.places > kind.details.size() && !kind.details.empty())
            message += u", \u2026";
    }
    return message;
}

std::u16string LoadNotePlace(const std::u16string& sheet, std::int32_t row, std::int32_t column)
{
    return sheet + u"!" + _st_range({row, column}, {row, column}).ToString();
}

CLoadNotes* LoadNotesOf(Spreadsheet::Book& book)
{
    CBookImpl* impl = CBookImpl::Of(&book);
    return impl ? &impl->LoadNotes() : nullptr;
}

void NoteLoadLoss(Spreadsheet::Book& book, std::u16string_view kind, std::u16string_view detail, std::uint64_t count)
{
    if (CLoadNotes* notes = LoadNotesOf(book))
        notes->Add(kind, detail, count);
}

} // namespace WbLib
