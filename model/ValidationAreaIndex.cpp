#include "model/ValidationAreaIndex.h"

#include <algorithm>

namespace Spreadsheet::Validation {

void AreaIndex::Add(std::uint16_t sheet, const _st_range& range, Rule* rule)
{
    if (!range.IsValid() || !rule)
        return;
    const Area area{range, rule, m_next++};
    SheetAreas& areas = m_sheets[sheet];
    const std::int32_t firstBand = range.first.row / BandRows;
    const std::int32_t lastBand = range.last.row / BandRows;
    if (lastBand - firstBand >= TallBands)
        areas.tall.push_back(area);
    else
        for (std::int32_t band = firstBand; band <= lastBand; ++band)
            areas.bands[band].push_back(area);
}

void AreaIndex::Remove(const Rule* rule)
{
    auto drop = [rule](std::vector<Area>& list) {
        std::erase_if(list, [rule](const Area& area) { return area.rule == rule; });
    };
    for (auto& [sheet, areas] : m_sheets) {
        drop(areas.tall);
        for (auto it = areas.bands.begin(); it != areas.bands.end();) {
            drop(it->second);
            it = it->second.empty() ? areas.bands.erase(it) : std::next(it);
        }
    }
}

void AreaIndex::Clear()
{
    m_sheets.clear();
}

Rule* AreaIndex::Find(std::uint16_t sheet, _st_point cell) const
{
    const auto found = m_sheets.find(sheet);
    if (found == m_sheets.end() || cell.row < 0)
        return nullptr;
    const Area* best = nullptr;
    auto consider = [&](const std::vector<Area>& list) {
        // Later areas stand later in each list.
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            if (best && it->order < best->order)
                return;
            if (it->range.Contains(cell)) {
                best = &*it;
                return;
            }
        }
    };
    consider(found->second.tall);
    const auto band = found->second.bands.find(cell.row / BandRows);
    if (band != found->second.bands.end())
        consider(band->second);
    return best ? best->rule : nullptr;
}

} // namespace Spreadsheet::Validation
