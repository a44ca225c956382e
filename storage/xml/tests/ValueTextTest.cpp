#include "storage/xml/lib/ValueText.h"

#include "foundation/ErrorCode.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

namespace value_text_test {

using XmlLib::TextToVariant;

TEST(XmlValueText, TextToVariantFollowsTheValueRule)
{
    const struct {
        const char* text;
        VariantType type;
        double number;
    } cases[] = {
        {"007", VariantType::String, 0},     {"00", VariantType::String, 0},     {"0.5", VariantType::Number, 0.5},
        {"0", VariantType::Number, 0},       {"1.50", VariantType::String, 0},   {"1.5", VariantType::Number, 1.5},
        {"10", VariantType::Number, 10},     {"TRUE", VariantType::Boolean, 1}, {"false", VariantType::Boolean, 0},
        {"-3", VariantType::Number, -3},     {"1e+5", VariantType::Number, 1e5}, {"1e5", VariantType::String, 0},
        {"15e+9", VariantType::Number, 1.5e10}, {"-", VariantType::String, 0},  {"1-", VariantType::String, 0},
        {"e+5", VariantType::String, 0},     {"1.2.3", VariantType::String, 0}, {"#N/A", VariantType::Empty, 0},
        {"#", VariantType::String, 0},       {"", VariantType::String, 0},      {"abc", VariantType::String, 0},
    };
    for (const auto& c : cases) {
        const _st_variant value = TextToVariant(Utils::CStringRef(c.text));
        EXPECT_EQ(value.Type(), c.type) << c.text;
        if (c.type == VariantType::Number || c.type == VariantType::Boolean) {
            EXPECT_EQ(value.ToDouble(), c.number) << c.text;
        }
        if (c.type == VariantType::String) {
            EXPECT_EQ(value.GetString(), Utils::CStringRef(c.text).ToWide()) << c.text;
        }
    }
    EXPECT_EQ(TextToVariant(Utils::CStringRef("gr\xC3\xBC\xC3\x9F")).GetString(), u"gr\u00fc\u00df");
}

TEST(XmlValueText, KindAttributeKeepsTheKind)
{
    EXPECT_EQ(TextToVariant(Utils::CStringRef("123"), Utils::CStringRef("s")).GetString(), u"123");
    EXPECT_EQ(TextToVariant(Utils::CStringRef("true"), Utils::CStringRef("s")).GetString(), u"true");
    const _st_variant error = TextToVariant(Utils::CStringRef("#N/A"), Utils::CStringRef("e"));
    EXPECT_TRUE(error.IsError());
    EXPECT_EQ(error.GetError(), Spreadsheet::ErrorNA);

    // Every kind of value reads back as itself from its text and its kind.
    const _st_variant values[] = {
        _st_variant(u"123"),  _st_variant(u"true"), _st_variant(u"#N/A"), _st_variant(u"1.50"), _st_variant(u"."),
        _st_variant(u"text"), _st_variant(u"007"),  _st_variant(2.5),     _st_variant(true),    _st_variant(false),
        _st_variant(Spreadsheet::ErrorDiv0),         _st_variant(Spreadsheet::ErrorNA),           _st_variant(-0.0),
    };
    for (const _st_variant& value : values) {
        const std::string text = XmlLib::VariantText(value);
        const char* kind = XmlLib::VariantKind(value);
        const _st_variant back = TextToVariant(Utils::CStringRef(text), kind ? Utils::CStringRef(kind) : Utils::CStringRef());
        EXPECT_TRUE(back.IsExactlyEqual(value)) << text;
        EXPECT_EQ(back.Type(), value.Type()) << text;
    }
    EXPECT_EQ(XmlLib::VariantKind(_st_variant(u"text")), nullptr);
    EXPECT_EQ(XmlLib::VariantKind(_st_variant(7.0)), nullptr);
}

TEST(XmlValueText, DoublesInTheShortestExactText)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {2.5, "2.5"}, {3, "3"}, {-0.5, "-0.5"}, {100, "100"}, {1e-13, "1e-13"}, {0.1 + 0.2, "0.30000000000000004"},
        {1.5e10, "15e+9"}, {-1.25e20, "-125e+18"}, {1e5, "1e+05"}, {5e-324, "5e-324"},
        {std::numeric_limits<double>::infinity(), "#NUM!"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(XmlLib::DoubleText(c.value), c.text) << c.value;
    EXPECT_STREQ(XmlLib::VariantText(_st_variant(2.5)), "2.5");
    EXPECT_STREQ(XmlLib::VariantText(_st_variant(true)), "true");
    EXPECT_STREQ(XmlLib::VariantText(_st_variant(u"a\"b")), "a\"b");
    EXPECT_STREQ(XmlLib::VariantText(_st_variant(Spreadsheet::ErrorNA)), "#N/A");
    EXPECT_STREQ(XmlLib::VariantKind(_st_variant(std::nan(""))), "e");
}

TEST(XmlValueText, SeededDoublesReadBackBitForBit)
{
    std::mt19937_64 random(20261212);
    const double extremes[] = {0.0, -0.0, std::numeric_limits<double>::min(), std::numeric_limits<double>::max(),
                               std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::max(),
                               std::numeric_limits<double>::min() / 3};
    for (int i = 0; i < 100000; ++i) {
        double value;
        if (i < static_cast<int>(std::size(extremes))) {
            value = extremes[i];
        } else {
            // Every bit pattern but the non-finite ones: subnormals included.
            do
                value = std::bit_cast<double>(random());
            while (!std::isfinite(value));
        }
        const std::string text = XmlLib::DoubleText(value);
        const _st_variant back = TextToVariant(Utils::CStringRef(text));
        ASSERT_EQ(back.Type(), VariantType::Number) << text;
        ASSERT_EQ(std::bit_cast<uint64_t>(back.ToDouble()), std::bit_cast<uint64_t>(value)) << text;
    }
}

} // namespace value_text_test
