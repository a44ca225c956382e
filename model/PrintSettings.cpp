/*
 * Turns paper codes into sizes, formats page ranges and keeps a sheet's page setup. Paper sizes
 * come from a fixed table that mixes two units and are converted on lookup, so callers get one
 * unit. The page setup setters share one pattern: compare, store, then fire the change event, so a
 * receiver that reads the setup back finds the new value and setting an equal value stays silent.
 */
#include "model/PrintSettings.h"

#include "foundation/ObjectEvent.h"

#include <algorithm>

namespace Spreadsheet::Print {

namespace {

// The flag gives the unit of both lengths: code 9 is 210 by 297 millimetres, while code 1 is 8500
// by 11000 thousandths of an inch.
struct PaperEntry {
    std::int16_t code;
    bool millimetres;
    std::int32_t width;
    std::int32_t height;
};

// Codes of the printer paper list; missing codes are Letter.
constexpr PaperEntry g_papers[] = {
    {1, false, 8500, 11000},  {2, false, 8500, 11000},  {3, false, 11000, 17000}, {4, false, 17000, 11000},
    {5, false, 8500, 14000},  {6, false, 5500, 8500},   {7, false, 7250, 8500},   {8, true, 297, 420},
    {9, true, 210, 297},      {11, true, 148, 210},     {12, true, 250, 353},     {13, true, 176, 250},
    {14, false, 8500, 13000}, {15, true, 215, 275},     {16, false, 10000, 14000}, {17, false, 11000, 17000},
    {18, false, 8500, 11000}, {19, false, 3875, 8875},  {20, false, 4125, 9500},  {21, false, 4500, 10375},
    {22, false, 4750, 11000}, {23, false, 5000, 11500}, {24, false, 17000, 22000}, {25, false, 22000, 34000},
    {26, false, 34000, 44000}, {27, true, 110, 220},    {28, true, 162, 229},     {29, true, 324, 458},
    {30, true, 229, 324},     {31, true, 114, 162},     {32, true, 114, 229},     {33, true, 250, 353},
    {34, true, 176, 250},     {35, true, 176, 125},     {36, true, 110, 230},     {37, false, 3875, 7500},
    {38, false, 3625, 6500},  {39, false, 14875, 11000}, {40, false, 8500, 12000}, {41, false, 8500, 13000},
    {42, true, 250, 353},     {43, true, 200, 148},     {44, false, 9000, 11000}, {45, false, 10000, 11000},
    {46, false, 15000, 11000}, {47, true, 220, 220},    {50, false, 9275, 12000}, {51, false, 9275, 15000},
    {52, false, 11690, 18000}, {53, true, 236, 322},    {54, false, 8275, 11000}, {55, true, 210, 297},
    {56, false, 9275, 12000}, {57, true, 227, 356},     {58, true, 305, 487},     {59, false, 8500, 12690},
    {60, true, 210, 330},     {61, true, 148, 210},     {62, true, 182, 257},     {63, true, 322, 445},
    {64, true, 174, 235},     {65, true, 201, 276},     {66, true, 420, 594},     {67, true, 297, 420},
    {68, true, 322, 445},     {70, true, 105, 148},
};

constexpr std::int32_t FromMillimetres(std::int32_t mm)
{
    // An inch is 25.4 mm, so thousandths are mm * 10000 / 254, rounded down: 210 gives 8267 and
    // 297 gives 11692. The product is taken in 64 bits so that it cannot overflow.
    return static_cast<std::int32_t>(static_cast<std::int64_t>(mm) * 10000 / 254);
}

} // namespace

namespace Paper {

std::pair<std::int32_t, std::int32_t> Size(const PageSettings& settings)
{
    // The custom size is returned as stored, without a check, so it is 0 by 0 until someone sets
    // it. Orientation is not applied here or below.
    if (settings.format == 0)
        return {settings.customWidth, settings.customHeight};
    for (const PaperEntry& paper : g_papers)
        if (paper.code == settings.format)
            return paper.millimetres ? std::pair{FromMillimetres(paper.width), FromMillimetres(paper.height)}
                                     : std::pair{paper.width, paper.height};
    return {8500, 11000};
}

void Assign(PageSettings& target, const PageSettings& source)
{
    // Margins and orientation are left alone even when the paper differs.
    if (target.format == source.format && target.customWidth == source.customWidth &&
        target.customHeight == source.customHeight)
        return;
    target.format = source.format;
    target.customWidth = source.customWidth;
    target.customHeight = source.customHeight;
}

} // namespace Paper

std::u16string Options::PagesText(std::int32_t from, bool hasFrom, std::int32_t to, bool hasTo)
{
    // Without a first page the last one is ignored too. Otherwise 2 and 5 give "2-5", and 2 with
    // no last page gives "2-".
    if (!hasFrom)
        return {};
    auto number = [](std::int32_t n) {
        // The digits and minus sign are ASCII, so each char widens to one UTF-16 unit.
        std::string digits = std::to_string(n);
        return std::u16string(digits.begin(), digits.end());
    };
    return number(from) + u"-" + (hasTo ? number(to) : std::u16string());
}

} // namespace Spreadsheet::Print

namespace Spreadsheet {

void PageSetup::Changed()
{
    // The sender is passed as this setup, and the event does not say which value changed.
    Object_Event<PageSetup> event(this, EventTypes::PageSetup_Changed);
    FireEvent(event);
}

void PageSetup::SetFitToPagesTall(std::int32_t pages)
{
    if (pages == m_fitToHeight)
        return;
    m_fitToHeight = pages;
    Changed();
}

void PageSetup::SetFitToPage(bool fit)
{
    if (fit == m_fitToPage)
        return;
    m_fitToPage = fit;
    Changed();
}

void PageSetup::SetFitToPagesWide(std::int32_t pages)
{
    if (pages == m_fitToWidth)
        return;
    m_fitToWidth = pages;
    Changed();
}

void PageSetup::SetScale(std::int32_t percent)
{
    // The percentage is stored without a range check.
    if (percent == m_scale)
        return;
    m_scale = percent;
    Changed();
}

void PageSetup::SetOrder(std::int32_t order)
{
    if (order == m_order)
        return;
    m_order = order;
    Changed();
}

// Serves both lists; breaks must be one of this object's own members, since it is overwritten in
// place.
void PageSetup::SetBreaks(std::vector<std::int32_t>& breaks, std::vector<std::int32_t> starts)
{
    std::erase_if(starts, [](std::int32_t start) { return start <= 0; });
    // Sorting has to come before unique, which drops only adjacent duplicates: {5, 0, 3, 5}
    // becomes {3, 5}.
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    // Comparing after the clean-up means the same breaks in another order, or with repeats, fire
    // nothing.
    if (starts == breaks)
        return;
    breaks = std::move(starts);
    Changed();
}

void PageSetup::SetRowBreaks(std::vector<std::int32_t> firstRows) { SetBreaks(m_rowBreaks, std::move(firstRows)); }

void PageSetup::SetColumnBreaks(std::vector<std::int32_t> firstColumns)
{
    SetBreaks(m_columnBreaks, std::move(firstColumns));
}

} // namespace Spreadsheet
