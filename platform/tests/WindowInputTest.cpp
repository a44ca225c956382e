/*
 * Pins down how raw window input becomes keys, characters, clicks and hover requests, by calling
 * the translation code directly with no window open. The key tests are tables of independent calls
 * to TranslateKey. The click and hover tests each drive one object that remembers earlier calls,
 * so the order of their lines is part of what they check.
 */
#include "platform/WindowInput.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <vector>

using Platform::ClickSequencer;
using Platform::TranslateKey;

TEST(WindowInputKeys, KeyValuesBecomeVirtualKeys)
{
    struct Case {
        unsigned keyval;
        unsigned key;
    };
    // A letter gives the same code in either case (a is 65, Z is 90), and a shifted sign gives the
    // code of a digit key: the dollar sign 52, which is '4', and the left parenthesis 57, which is
    // '9'.
    const std::vector<Case> cases = {
        {GDK_KEY_Return, 13}, {GDK_KEY_Tab, 9},     {GDK_KEY_Escape, 27}, {GDK_KEY_Left, 37},
        {GDK_KEY_Up, 38},     {GDK_KEY_Right, 39},  {GDK_KEY_Down, 40},   {GDK_KEY_Insert, 45},
        {GDK_KEY_Delete, 46}, {GDK_KEY_F2, 113},    {GDK_KEY_F4, 115},    {GDK_KEY_a, 65},
        {GDK_KEY_Z, 90},      {GDK_KEY_0, 48},      {GDK_KEY_9, 57},      {GDK_KEY_BackSpace, 8},
        {GDK_KEY_Page_Up, 33}, {GDK_KEY_Home, 36},  {GDK_KEY_Menu, 93},   {GDK_KEY_F12, 123},
        {GDK_KEY_Shift_L, 16}, {GDK_KEY_Control_R, 17}, {GDK_KEY_space, 32}, {GDK_KEY_ISO_Left_Tab, 9},
        // Punctuation and the keypad: keys that type characters are keys too.
        {GDK_KEY_equal, 0xBB}, {GDK_KEY_plus, 0xBB}, {GDK_KEY_parenleft, 57}, {GDK_KEY_parenright, 48},
        {GDK_KEY_comma, 0xBC}, {GDK_KEY_colon, 0xBA}, {GDK_KEY_quotedbl, 0xDE}, {GDK_KEY_KP_Add, 0x6B},
        {GDK_KEY_KP_7, 0x67}, {GDK_KEY_braceleft, 0xDB}, {GDK_KEY_dollar, 52},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TranslateKey(c.keyval, 0, false).key, c.key) << c.keyval;
    // A letter outside the table's range has no virtual key even when its character is known, so 0
    // means "no key" here.
    EXPECT_EQ(TranslateKey(GDK_KEY_eacute, 0xE9, false).key, 0u);
}

TEST(WindowInputKeys, CharactersFollowTheirKeysAndCtrlGivesControlCodes)
{
    struct Case {
        unsigned keyval;
        std::uint32_t unicode;
        bool ctrl;
        std::optional<char16_t> character;
    };
    // Ctrl with a letter gives its place in the alphabet, so c and C both give 3. Ctrl with a
    // digit gives nothing, and neither does Delete, although a character value of 0x7F is passed
    // in.
    const std::vector<Case> cases = {
        {GDK_KEY_a, u'a', false, u'a'},      {GDK_KEY_c, u'c', true, char16_t(3)},
        {GDK_KEY_C, u'C', true, char16_t(3)}, {GDK_KEY_Return, u'\r', false, char16_t(13)},
        {GDK_KEY_BackSpace, 8, false, char16_t(8)}, {GDK_KEY_Escape, 27, false, char16_t(27)},
        {GDK_KEY_Tab, 9, true, char16_t(9)}, {GDK_KEY_Delete, 0x7F, false, std::nullopt},
        {GDK_KEY_Left, 0, false, std::nullopt}, {GDK_KEY_1, u'1', true, std::nullopt},
        {GDK_KEY_eacute, 0xE9, false, char16_t(0xE9)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TranslateKey(c.keyval, c.unicode, c.ctrl).character, c.character) << c.keyval;
}

TEST(WindowInputClicks, DoublePressesBecomeOneDoubleClick)
{
    ClickSequencer clicks(400, 4);
    using Press = ClickSequencer::Press;
    // Press, release, press, double-press, release: down, up, double, up.
    EXPECT_EQ(clicks.OnPress(1, 1000, 10, 10), Press::Single);
    // This press comes 200 after the first and is 2 and 1 away from it, inside the 400 and 4 given
    // above.
    EXPECT_EQ(clicks.OnPress(1, 1200, 12, 11), Press::Double);
    EXPECT_EQ(ClickSequencer::OnMultiPress(), Press::Ignore);
    // A third press starts over; late, distant or other-button presses are single.
    EXPECT_EQ(clicks.OnPress(1, 1300, 12, 11), Press::Single);
    // From here each press breaks one condition only: 500 later at the same spot, then 100 later
    // but 18 to the side, then 100 later at the same spot with another button.
    EXPECT_EQ(clicks.OnPress(1, 1800, 12, 11), Press::Single);
    EXPECT_EQ(clicks.OnPress(1, 1900, 30, 11), Press::Single);
    EXPECT_EQ(clicks.OnPress(3, 2000, 30, 11), Press::Single);
}

TEST(WindowInputHover, OneRequestAtATime)
{
    Platform::HoverTracking tracking;
    EXPECT_TRUE(tracking.OnMove());
    EXPECT_FALSE(tracking.OnMove());
    // Either a hover or a leave ends the outstanding request, so the next move may ask again.
    tracking.OnHover();
    EXPECT_TRUE(tracking.OnMove());
    tracking.OnLeave();
    EXPECT_TRUE(tracking.OnMove());
}
