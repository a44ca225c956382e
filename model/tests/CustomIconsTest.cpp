/*
 * Checks how CustomIcons turns names into image numbers, ignoring letter case, and numbers back
 * into pictures. Built-in names are found first, and only new names receive a number of their own.
 */
#include "model/CustomIcons.h"

#include <gtest/gtest.h>

using namespace Spreadsheet;

TEST(CustomIconsTest, CustomNamesIgnoreCaseAndKeepTheFirstPicture)
{
    CustomIcons icons;
    auto first = std::make_shared<IconPicture>();
    auto second = std::make_shared<IconPicture>();
    EXPECT_EQ(icons.Add(u"my icon", first), 50000u);
    EXPECT_EQ(icons.Find(u"MY ICON"), 50000u);
    EXPECT_EQ(icons.Add(u"My Icon", second), 50000u);
    EXPECT_EQ(icons.Picture(50000), first.get());
    // Numbers run upwards from 50000, one for each new name. Adding "My Icon" again used none up,
    // so this name gets 50001.
    EXPECT_EQ(icons.Add(u"other", second), 50001u);
    EXPECT_EQ(icons.Picture(50001), second.get());
    EXPECT_EQ(icons.Picture(50002), nullptr);
    EXPECT_EQ(icons.Picture(7), nullptr);
}

TEST(CustomIconsTest, BuiltinNames)
{
    CustomIcons icons;
    const uint32_t boldDisabled = CustomIcons::BuiltinImage(u"BOLD.DISABLED");
    ASSERT_NE(boldDisabled, CustomIcons::None);
    EXPECT_EQ(icons.Find(u"bold.disabled"), boldDisabled);
    EXPECT_NE(icons.Find(u"Sheet.32"), CustomIcons::None);
    EXPECT_NE(icons.Find(u"bold"), boldDisabled);
    EXPECT_EQ(icons.Find(u"no such icon"), CustomIcons::None);
    // A built-in name is known, so adding under it changes nothing.
    EXPECT_EQ(icons.Add(u"Bold.Disabled", std::make_shared<IconPicture>()), boldDisabled);
    // The Add under a built-in name stored no picture and took no custom number.
    EXPECT_EQ(icons.Picture(50000), nullptr);
}
