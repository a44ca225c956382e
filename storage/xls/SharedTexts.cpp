/*
 * Decodes the strings of an SST into cell values and keeps formatting runs in a side list by
 * string number, from which rich text is built on first request.
 */
#include "storage/xls/SharedTexts.h"

#include "storage/xls/BiffString.h"
#include "storage/xls/RichRuns.h"

#include "model/RichText.h"

#include <algorithm>

namespace Xls::Load {

void CSharedTexts::Add(const std::uint8_t* characters, std::size_t bytes, bool wide, std::uint16_t count)
{
    m_budget.SpendItems(1);
    // Charged as 16-bit units even when the record holds 8-bit characters: a count of 10 spends 20
    // bytes.
    m_budget.SpendText(std::uint64_t{count} * sizeof(char16_t));
    m_scratch.clear();
    AppendXlText(m_scratch, characters, bytes, wide);
    m_values.emplace_back(std::u16string_view(m_scratch));
}

void CSharedTexts::AddRuns(std::vector<Records::CSharedString::Run> runs)
{
    if (runs.empty() || m_values.empty())
        return;
    m_budget.Spend(WbLib::LoadKind::TextRuns, runs.size());
    // The last string's number never falls between calls, so the list stays sorted for the binary
    // search in RichText.
    m_rich.push_back({m_values.size() - 1, std::move(runs), {}, false});
}

Spreadsheet::SharedPtr<Spreadsheet::RichText::Text> CSharedTexts::RichText(std::size_t i, Spreadsheet::Book& book)
{
    const auto found = std::lower_bound(m_rich.begin(), m_rich.end(), i,
                                        [](const CRich& rich, std::size_t index) { return rich.index < index; });
    if (found == m_rich.end() || found->index != i)
        return {};
    if (!found->made) {
        const _st_variant& value = m_values[i];
        if (value.IsString())
            found->text = RichTextOfRuns(book, value.GetString(), found->runs);
        // Set even when no text was made, so later cells don't repeat the attempt.
        found->made = true;
    }
    return found->text;
}

} // namespace Xls::Load
