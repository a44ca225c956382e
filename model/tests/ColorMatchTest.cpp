/*
 * Checks the search for a colour in a table: an equal entry wins, then the nearest RGB entry no
 * more than 50 away, and otherwise a marker for none.
 */
#include "model/ColorMatch.h"

#include <gtest/gtest.h>

using namespace Spreadsheet;

TEST(ColorMatch, ExactThenNearestWithinTheLimit)
{
    // Order matters here: entries 1 and 3 are equal, and the blues 210 and 190 at entries 2 and 4
    // both lie 10 from 200, so each pair shows that the earlier index wins.
    const std::vector<Color> table = {
        Color::FromRgb(MakeColorRef(0, 0, 0)),
        Color::FromRgb(MakeColorRef(200, 0, 0)),
        Color::FromRgb(MakeColorRef(0, 0, 210)),
        Color::FromRgb(MakeColorRef(200, 0, 0)),
        Color::FromRgb(MakeColorRef(0, 0, 190)),
    };
    constexpr std::uint32_t none = 0xFFFFFFFFu;
    struct Case {
        Color color;
        std::uint32_t index;
    } cases[] = {
        {Color::FromRgb(MakeColorRef(200, 0, 0)), 1},   // first of two equal entries
        {Color::FromRgb(MakeColorRef(190, 10, 5)), 1},  // nearest, 10 away
        {Color::FromRgb(MakeColorRef(0, 0, 200)), 2},   // a tie goes to the earlier entry
        {Color::FromRgb(MakeColorRef(100, 100, 100)), none}, // nothing within 50
        {Color::FromRgb(MakeColorRef(50, 0, 0)), 0},    // exactly at the limit
        {Color::FromTheme(1, 0.5), none},               // not an RGB colour
        {Color(), none},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindColor(table, c.color), c.index) << std::hex << c.color.Clr;

    Color tinted = Color::FromRgb(MakeColorRef(200, 0, 0));
    tinted.Tint = 0.25;
    EXPECT_EQ(FindColor(table, tinted), 1u) << "not equal in every field: the nearest";
}
