/*
 * Checks how ApplyModelFont lays a model font over a spec that already holds defaults. What the
 * model does not set must keep the caller's value, so each test fills a spec, applies the model
 * and compares the result.
 */
#include "controls/ModelFont.h"

#include "model/vba/Font.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

Platform::FontSpec BoldDefault()
{
    Platform::FontSpec font;
    font.face = u"Segoe UI";
    font.height = 8;
    font.weight = 700;
    return font;
}

} // namespace

TEST(ApplyModelFont, SizeFollowsTheSetMask)
{
    struct Case {
        std::uint32_t flags;
        int height;
    };
    // Flag 0x1 makes the height count in twentieths, so 200 becomes 10. Flag 0x2 takes it as it
    // stands and wins when both are set; with neither, the default 8 stays.
    for (const Case& c : std::vector<Case>{{0x1, 10}, {0x2, 200}, {0x3, 200}, {0x0, 8}}) {
        Spreadsheet::Vba::Font model;
        model.SetHeight(200);
        model.SetFlags(c.flags);
        Platform::FontSpec font = BoldDefault();
        VirtualControls::ApplyModelFont(model, font);
        EXPECT_EQ(font.height, c.height) << c.flags;
    }
}

TEST(ApplyModelFont, OnlyWhatTheModelSetsReplacesTheDefault)
{
    Spreadsheet::Vba::Font plain;
    plain.SetWeight(400);
    Platform::FontSpec font = BoldDefault();
    VirtualControls::ApplyModelFont(plain, font);
    // A model weight of 400 does not thin a bold default, while 600 further down turns a regular
    // font into 700.
    EXPECT_EQ(font.weight, 700);
    EXPECT_EQ(font.face, u"Segoe UI");
    EXPECT_EQ(font.height, 8);
    EXPECT_FALSE(font.italic || font.underline || font.strikeOut);

    Spreadsheet::Vba::Font styled;
    styled.SetName(u"Arial");
    styled.SetWeight(600);
    styled.SetItalic(true);
    styled.SetUnderline(true);
    styled.SetStrikethrough(true);
    Platform::FontSpec regular;
    VirtualControls::ApplyModelFont(styled, regular);
    EXPECT_EQ(regular.face, u"Arial");
    EXPECT_EQ(regular.weight, 700);
    EXPECT_TRUE(regular.italic && regular.underline && regular.strikeOut);
}
