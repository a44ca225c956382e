#include "model/ValidationAreaIndex.h"

#include <algorithm>

namespace Spreadsheet::Validation {

void AreaIndex::Add(std::uint16_t sheet, const _st_range& range, Rule* rule)
{
    if (!range.IsValid() || !rule)
        return;
    const Area area{range, rule, m_next++};
    SheetAreas& areas = m_sheets[sheet];
    std::vector<Place>& places = m_places[rule];
    // A list named twice is only visited twice: no search here, which a rule
    // of many ranges would pay for each of them.
    const auto note = [&](std::int32_t band) {
        const Place place{sheet, band};
        if (places.empty() || !(places.back() == place))
            places.push_back(place);
    };
    const std::int32_t firstBand = range.first.row / BandRows;
    const std::int32_t lastBand = range.last.row / BandRows;
    if (lastBand - firstBand >= TallBands) {
        areas.tall.push_back(area);
        note(TallList);
    } else {
        for (std::int32_t band = firstBand; band <= lastBand; ++band) {
            areas.bands[band].push_back(area);
            note(band);
        }
    }
}

void AreaIndex::Remove(const Rule* rule)
{
    const auto held = m_places.find(rule);
    if (held == m_places.end())
        return;
    auto drop = [rule](std::vector<Area>& list) {
        std::erase_if(list, [rule](const Area& area) { return area.rule == rule; });
    };
    for (const Place& place : held->second) {
        const auto sheet = m_sheets.find(place.sheet);
        if (sheet == m_sheets.end())
            continue;
        SheetAreas& areas = sheet->second;
        if (place.band == TallList) {
            drop(areas.tall);
        } else if (const auto band = areas.bands.find(place.band); band != areas.bands.end()) {
            drop(band->second);
            if (band->second.empty())
                areas.bands.erase(band);
        }
    }
    m_places.erase(held);
}

void AreaIndex::Clear()
{
    m_sheets.clear();
    m_places.clear();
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
