#include "storage/xls/SharedTexts.h"

#include "storage/xls/BiffString.h"

namespace Xls::Load {

void CSharedTexts::Add(const std::uint8_t* characters, std::size_t bytes, bool wide, std::uint16_t count)
{
    m_budget.SpendItems(1);
    m_budget.SpendText(std::uint64_t{count} * sizeof(char16_t));
    m_scratch.clear();
    AppendXlText(m_scratch, characters, bytes, wide);
    m_values.emplace_back(std::u16string_view(m_scratch));
}

} // namespace Xls::Load
