/*
 * Pins down how a string reference, a pointer with a length, decodes, compares, slices and
 * converts its text. Out-of-range slices and bad constructor arguments throw, while the number
 * conversions accept anything and wrap.
 */
#include "foundation/Assert.h"
#include "foundation/StringRef.h"
#include "foundation/Utf.h"

#include <gtest/gtest.h>

#include <string>

using namespace Utils;

TEST(StringRef, ToWideDecodesUtf8OfAnyLength)
{
    const std::string text = "Gr\xC3\xBC\xC3\x9F\xF0\x9F\x98\x80";
    EXPECT_EQ(CStringRef(text).ToWide(), u"Gr\u00fc\u00df\U0001F600");
    EXPECT_EQ(CStringRef().ToWide(), u"");

    // Longer than the 4095 bytes a piece once held, with a sequence across
    // that boundary, and a malformed byte that neither stops nor repeats.
    std::string big(4094, 'a');
    // The three bytes of the euro sign take offsets 4094 to 4096 and so straddle the boundary. The
    // result is 4094 letters plus the sign, one U+FFFD and the z: 4097 units.
    big += "\xE2\x82\xAC\x80z";
    const std::u16string wide = CStringRef(big).ToWide();
    EXPECT_EQ(wide.size(), 4097u);
    EXPECT_EQ(wide.substr(4094), u"\u20ac\ufffdz");
    EXPECT_EQ(EncodeUtf8(u"\u20ac"), "\xE2\x82\xAC");
}

TEST(StringRef, EqualsNoCaseNeedsSameLength)
{
    const std::string buffer = "Sheet1Data";
    // Only 6 of the 10 bytes belong to the reference and no terminator follows them, so a
    // comparison must stop at the length and not run on into "Data".
    const CStringRef sheet(buffer.data(), 6);
    EXPECT_TRUE(sheet.EqualsNoCase("SHEET1"));
    EXPECT_TRUE(sheet.EqualsNoCase("sheet1"));
    EXPECT_FALSE(sheet.EqualsNoCase("sheet"));
    EXPECT_FALSE(sheet.EqualsNoCase("sheet1data"));
    EXPECT_FALSE(sheet.EqualsNoCase("sheet2"));
    EXPECT_FALSE(sheet.EqualsNoCase(nullptr));
    // A reference without a pointer does not equal even the empty string, while one of length 0
    // over a real buffer does.
    EXPECT_FALSE(CStringRef().EqualsNoCase(""));
    EXPECT_TRUE(CStringRef(buffer.data(), 0).EqualsNoCase(""));
}

TEST(StringRef, MidChecksItsRange)
{
    const CStringRef text("formula");
    EXPECT_EQ(text.Mid(2, 3).View(), "rmu");
    // A start equal to the length is allowed when nothing is taken; one further, as with 8 below,
    // throws.
    EXPECT_EQ(text.Mid(7, 0).View(), "");
    EXPECT_THROW(text.Mid(5, 3), CAssertException);
    EXPECT_THROW(text.Mid(-1, 2), CAssertException);
    EXPECT_THROW(text.Mid(8, 0), CAssertException);
    EXPECT_THROW(CStringRef(nullptr, 3), CAssertException);
    EXPECT_THROW(CStringRef("x", -1), CAssertException);
}

TEST(StringRef, AttributeConversionsWrapAndCheckNothing)
{
    // The narrow results are remainders: 70000 - 65536 = 4464, and 70000 modulo 256 is 112. In the
    // unsigned forms a minus counts as a digit of value '-' - '0' = -3, so "12-" gives 120 - 3 =
    // 117 and "-7" gives -30 + 7 = -23, which wraps to 65513 or 233. ToInt takes the minus as a
    // sign at either end.
    const struct {
        const char* text;
        uint16_t ushort;
        uint8_t uchar;
        int32_t integer;
        bool boolean;
    } cases[] = {
        {"70000", 4464, 112, 70000, false},
        {"300", 300, 44, 300, false},
        {"12-", 117, 117, -12, true},
        {"-7", 65513, 233, -7, false},
        {"1", 1, 1, 1, true},
        {"", 0, 0, 0, false},
    };
    for (const auto& c : cases) {
        const CStringRef text(c.text);
        EXPECT_EQ(text.ToUShort(), c.ushort) << c.text;
        EXPECT_EQ(text.ToUChar(), c.uchar) << c.text;
        EXPECT_EQ(text.ToInt(), c.integer) << c.text;
        EXPECT_EQ(text.ToBool(), c.boolean) << c.text;
    }
    EXPECT_FALSE(CStringRef("true").ToBool());
    // Past the 32-bit range the integer wraps instead of overflowing.
    EXPECT_EQ(CStringRef("4294967297").ToInt(), 1);
}
