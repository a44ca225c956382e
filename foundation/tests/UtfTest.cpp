#include "foundation/Assert.h"
#include "foundation/Utf.h"
#include "foundation/Variant.h"
#include "platform/CodePage.h"
#include "platform/tests/PeerTool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

using namespace Utils;

TEST(Utf, RoundTripsBmpAndSupplementaryText)
{
    const std::u16string text = u"a\u00e9\u20ac\U0001F600z";
    const std::string bytes = ToUtf8(text);
    EXPECT_EQ(bytes, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z");
    EXPECT_EQ(DecodeUtf8Strict(bytes), text);
    EXPECT_EQ(DecodeUtf8(bytes), text);
}

TEST(Utf, StrictRefusesMalformedSequences)
{
    const char* bad[] = {
        "\x80",             // stray continuation
        "\xC3",             // truncated
        "\xC0\xAF",         // overlong '/'
        "\xED\xA0\x80",     // encoded surrogate
        "\xF4\x90\x80\x80", // above U+10FFFF
        "\xFF",
    };
    for (const char* b : bad) {
        SCOPED_TRACE(b);
        EXPECT_FALSE(DecodeUtf8Strict(b).has_value());
        EXPECT_EQ(DecodeUtf8(std::string(b) + "x").back(), u'x');
    }
}

// Plain bytes are widened in runs, eight at a time; whatever follows a run,
// at any offset, must still decode byte by byte, and a malformed byte must
// still fail the strict form and become U+FFFD in the lenient one.
TEST(Utf, TextOpeningWithPlainBytesDecodesAsAWhole)
{
    struct Case {
        std::string bytes;
        std::u16string lenient;
        bool strictOk;
    };
    const Case cases[] = {
        {"", u"", true},
        {"=A1+1", u"=A1+1", true},
        {"12345678", u"12345678", true},
        {"1234567890abcdefXYZ", u"1234567890abcdefXYZ", true},
        {"\xC3\xA9t\xC3\xA9", u"\u00e9t\u00e9", true},
        {"1234567\xC3\xA9", u"1234567\u00e9", true},
        {"12345678\xC3\xA9", u"12345678\u00e9", true},
        {"123456789\xE2\x82\xAC!", u"123456789\u20ac!", true},
        {"abcdefghijklmnop\xF0\x9F\x98\x80", u"abcdefghijklmnop\U0001F600", true},
        {"abcdefgh\xC3\xA9ijklmnopq", u"abcdefgh\u00e9ijklmnopq", true},
        {"abc\x80", u"abc\uFFFD", false},
        {"abcdefgh\xFF", u"abcdefgh\uFFFD", false},
        {"abcdefghijk\xC3", u"abcdefghijk\uFFFD", false},
        {"\xC0\xAF" "abcdefgh", u"\uFFFD\uFFFD" "abcdefgh", false},
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3), true},
        {"\xF0\x9F\x98" "a\xF0\x9F\x98\x80", u"\uFFFD" "a\U0001F600", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(DecodeUtf8(c.bytes), c.lenient);
        // The two-step form, into storage of the length it reports.
        std::u16string into(DecodedUtf8Length(c.bytes), u'?');
        DecodeUtf8Into(c.bytes, into.data());
        EXPECT_EQ(into, c.lenient);
        const auto strict = DecodeUtf8Strict(c.bytes);
        EXPECT_EQ(strict.has_value(), c.strictOk);
        if (strict) {
            EXPECT_EQ(*strict, c.lenient);
        }
    }
}

// Texts strung together from pieces whose decoding is known on its own:
// ASCII runs of every length around the eight-byte steps, well-formed
// sequences (non-characters among them), malformed ones that give one
// U+FFFD per byte and sequences cut short that give one U+FFFD each. Strung together, the text decodes as its pieces do, by
// each of the four ways in, and strict decoding refuses it when a piece is
// malformed.
TEST(Utf, TextOfMixedPiecesDecodesPieceByPiece)
{
    struct Piece {
        std::string bytes;
        std::u16string units;
    };
    const Piece wellFormed[] = {
        {"\xC3\xA9", u"\u00e9"},          {"\xDF\xBF", u"\u07FF"},          {"\xE0\xA0\x80", u"\u0800"},
        {"\xE2\x82\xAC", u"\u20ac"},      {"\xED\x9F\xBF", u"\uD7FF"},      {"\xEE\x80\x80", u"\uE000"},
        {"\xEF\xB7\x90", u"\uFDD0"},      {"\xEF\xBF\xBF", u"\uFFFF"},      {"\xF0\x90\x80\x80", u"\U00010000"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"}, {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
    };
    // Each byte of these is one U+FFFD.
    const std::string malformed[] = {
        "\x80", "\xBF", "\xFE", "\xFF", "\xC0\xAF", "\xC1\xBF", "\xE0\x80\xAF", "\xF0\x80\x80\xAF", "\xED\xA0\x80",
        "\xED\xBF\xBF", "\xF4\x90\x80\x80", "\xF8\x88\x80\x80\x80",
    };
    // One U+FFFD each, but only when no continuation byte follows: an ASCII
    // piece always does.
    const std::string truncated[] = {"\xC3", "\xE2\x82", "\xF0\x9F\x98"};

    std::mt19937 random(20261214);
    const auto pick = [&](size_t count) { return static_cast<size_t>(random() % count); };
    for (int round = 0; round < 3000; ++round) {
        std::string bytes;
        std::u16string expected;
        bool wellFormedOnly = true;
        bool asciiNext = false;
        const size_t pieces = pick(10);
        for (size_t p = 0; p < pieces || asciiNext; ++p) {
            const size_t kind = asciiNext ? 0 : pick(4);
            asciiNext = false;
            if (kind == 0) {
                const size_t length = 1 + pick(20);
                for (size_t k = 0; k < length; ++k) {
                    const char c = static_cast<char>(pick(128));
                    bytes += c;
                    expected += static_cast<char16_t>(c);
                }
            } else if (kind == 1) {
                const Piece& piece = wellFormed[pick(std::size(wellFormed))];
                bytes += piece.bytes;
                expected += piece.units;
            } else {
                const std::string& piece =
                    kind == 2 ? malformed[pick(std::size(malformed))] : truncated[pick(std::size(truncated))];
                bytes += piece;
                expected.append(kind == 2 ? piece.size() : 1, u'\uFFFD');
                wellFormedOnly = false;
                asciiNext = kind == 3;
            }
        }
        SCOPED_TRACE(::testing::PrintToString(bytes));
        ASSERT_EQ(DecodeUtf8(bytes), expected);
        ASSERT_EQ(DecodedUtf8Length(bytes), expected.size());
        std::u16string into(expected.size(), u'?');
        DecodeUtf8Into(bytes, into.data());
        ASSERT_EQ(into, expected);
        const auto strict = DecodeUtf8Strict(bytes);
        ASSERT_EQ(strict.has_value(), wellFormedOnly);
        if (strict) {
            ASSERT_EQ(*strict, expected);
        }
    }
}

// Text the desktop and C libraries hand over (a file name from a folder in
// another encoding, a dropped file, a printer's name): bytes that are not
// UTF-8 keep the rest of the text, one U+FFFD for each sequence cut short
// and for each byte that starts none.
TEST(Utf, ForeignBytesFromTheSystemKeepTheirTextAroundOneReplacementEach)
{
    const struct {
        const char* bytes;
        std::u16string text;
    } cases[] = {
        {"caf\xE9.txt", u"caf\uFFFD.txt"},               // Latin-1
        {"a\xE9\xE9" "b", u"a\uFFFD\uFFFDb"},             // a lead byte, then another
        {"x\xE2\x82y", u"x\uFFFDy"},                    // three-byte sequence cut short
        {"\xF0\x9F\x98", u"\uFFFD"},                     // four-byte one cut at the end
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                   // overlong
        {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},         // overlong, past its lead
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},         // an encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
        {"\xFF\xFE", u"\uFFFD\uFFFD"},
        {"\xC3\xA9t\xF0\x9F\x98\x80", u"\u00e9t\U0001F600"},
        {"", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.bytes)));
        EXPECT_EQ(Platform::FromUtf8(c.bytes), c.text);
    }
    EXPECT_EQ(Platform::FromUtf8(nullptr), u"");
}

TEST(Utf, UnpairedSurrogateBecomesReplacement)
{
    EXPECT_EQ(ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

// The bytes are counted before they are written: every kind of unit, and
// surrogates paired, lone, reversed or cut off at the end, must come out
// at exactly the length counted.
TEST(Utf, EncodesEachKindOfUnitAtItsLength)
{
    const struct {
        std::u16string text;
        std::string bytes;
    } cases[] = {
        {u"", ""},
        {u"plain", "plain"},
        {u"\u007F\u0080", "\x7F\xC2\x80"},
        {u"\u07FF\u0800", "\xDF\xBF\xE0\xA0\x80"},
        {u"\uFFFFa", "\xEF\xBF\xBF" "a"},
        {u"\U0001F600z", "\xF0\x9F\x98\x80z"},
        {std::u16string{u'a', char16_t(0xD83D)}, "a\xEF\xBF\xBD"},
        {std::u16string{char16_t(0xDE00), u'b'}, "\xEF\xBF\xBD" "b"},
        {std::u16string{char16_t(0xDE00), char16_t(0xD83D)}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {std::u16string{char16_t(0xD83D), u'c', char16_t(0xD83D), char16_t(0xDE00)}, "\xEF\xBF\xBD" "c\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(ToUtf8(c.text), c.bytes);
    }
}

TEST(Assert, ThrowsWithMessage)
{
    EXPECT_NO_THROW(Assert(true, u"x"));
    try {
        Assert(false, u"Release:Invalid Reference Count");
        FAIL();
    } catch (const CAssertException& e) {
        EXPECT_EQ(e.Message(), u"Release:Invalid Reference Count");
        EXPECT_STREQ(e.what(), "Release:Invalid Reference Count");
    }
}

namespace {

// A line of Python's output: UTF-16LE units in hex.
std::u16string FromUtf16LeHex(const std::string& hex)
{
    std::u16string text;
    for (size_t i = 0; i + 4 <= hex.size(); i += 4)
        text += static_cast<char16_t>(std::stoi(hex.substr(i + 2, 2) + hex.substr(i, 2), nullptr, 16));
    return text;
}

} // namespace

// Every way the program reads UTF-8 (the lenient decoding of files and of
// Dir(), its two-step form, a cell's text, the desktop's, the UTF-8 code
// page) reads each malformed input as Python's replacement decoding does:
// one U+FFFD for each longest start of a sequence cut short and for each
// byte that starts none, the rest of the text kept.
TEST(Utf, EveryDecoderReplacesMalformedBytesAsPythonDoes)
{
    const std::string python = FOUNDATION_TEST_PYTHON;
    if (python.empty() || std::system((python + " -c '' > /dev/null 2>&1").c_str()) != 0)
        BRINDLE_PEER_MISSING("python3");
    const std::string inputs[] = {
        // Sequences of two, three and four bytes cut short at each length,
        // at the end and before more text.
        "\xC3", "\xC3" "a", "\xE2", "\xE2\x82", "\xE2\x82" "a", "\xE2" "a", "\xF0", "\xF0\x9F", "\xF0\x9F\x98",
        "\xF0\x9F\x98" "a", "\xF0\x9F" "a", "\xF4\x8F\xBF", "\xE2\x82\xE2\x82\xAC", "\xF0\x9F\x98\xF0\x9F\x98\x80",
        // Overlong forms.
        "\xC0\x80", "\xC1\xBF", "\xE0\x80\x80", "\xE0\x9F\xBF", "\xF0\x80\x80\x80", "\xF0\x8F\xBF\xBF",
        "\xF8\x88\x80\x80\x80", "\xFC\x84\x80\x80\x80\x80",
        // Encoded surrogates, alone and as a pair.
        "\xED\xA0\x80", "\xED\xBF\xBF", "\xED\xA0\x80\xED\xB0\x80", "\xED\x9F\xBF\xED\xA0",
        // Past U+10FFFF.
        "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xF7\xBF\xBF\xBF", "\xFE", "\xFF\xFE",
        // Stray continuation bytes, also after a whole sequence.
        "\x80", "\xBF", "\x80\x80\x80\x80\x80", "\xC3\xA9\x80", "\xE2\x82\xAC\xBF\xBF",
        // Mixed, with plain runs long enough for the eight-byte steps.
        "abcdefgh\xE2\x82" "ijklmnop\xF0\x9F\x98\x80" "qrstuvwx\xC0", "caf\xE9.txt",
    };
    std::string arguments;
    for (const std::string& input : inputs) {
        arguments += ' ';
        for (const char c : input)
            arguments += "0123456789abcdef"[static_cast<unsigned char>(c) >> 4],
                arguments += "0123456789abcdef"[static_cast<unsigned char>(c) & 15];
    }
    const PeerTool::CRunFolder folder("brindle-utf8");
    ASSERT_FALSE(folder.path().empty());
    // One line per input: its text as UTF-16LE in hex.
    const auto decoded = PeerTool::RunPython(python, folder.path(), "decode",
                                             "import sys\n"
                                             "for a in sys.argv[1:]:\n"
                                             "    print(bytes.fromhex(a).decode('utf-8', 'replace')"
                                             ".encode('utf-16-le').hex())\n",
                                             arguments);
    ASSERT_TRUE(decoded);
    std::istringstream lines(*decoded);
    for (const std::string& input : inputs) {
        SCOPED_TRACE(::testing::PrintToString(input));
        std::string hex;
        ASSERT_TRUE(std::getline(lines, hex));
        const std::u16string expected = FromUtf16LeHex(hex);
        ASSERT_NE(expected.find(u'\uFFFD'), std::u16string::npos) << "every input holds a malformed part";
        EXPECT_EQ(DecodeUtf8(input), expected);
        std::u16string into(DecodedUtf8Length(input), u'?');
        DecodeUtf8Into(input, into.data());
        EXPECT_EQ(into, expected);
        EXPECT_EQ(_st_variant::FromUtf8(input).ToString(), expected);
        EXPECT_EQ(Platform::FromUtf8(input.c_str()), expected);
        EXPECT_EQ(Platform::DecodeCodePage(input, Platform::kUtf8CodePage), expected);
    }
}

// Thousands of random byte strings, drawn from the bytes where the reading
// of UTF-8 turns (each kind of lead, the edges of the second byte's range,
// continuation bytes, plain runs around the eight-byte steps), read by
// every decoder as Python's replacement decoding reads them. A long text
// read part by part (a cell of an opened file) is cut where the random
// bytes sit, at each offset from the cut.
TEST(Utf, EveryDecoderReadsRandomBytesAsPythonDoes)
{
    const std::string python = FOUNDATION_TEST_PYTHON;
    if (python.empty() || std::system((python + " -c '' > /dev/null 2>&1").c_str()) != 0)
        BRINDLE_PEER_MISSING("python3");
    const unsigned char turns[] = {0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xEC,
                                   0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xF7, 0xF8, 0xFE, 0xFF};
    std::mt19937 random(20261217);
    const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    std::vector<std::string> inputs;
    for (int n = 0; n < 3000; ++n) {
        std::string bytes(pick(3) == 0 ? pick(18) : 0, 'p');
        for (std::size_t k = 1 + pick(10); k > 0; --k) {
            const std::size_t kind = pick(4);
            if (kind == 0)
                bytes += static_cast<char>('a' + pick(26));
            else if (kind == 1)
                bytes += static_cast<char>(0x80 + pick(0x40));
            else
                bytes += static_cast<char>(turns[pick(std::size(turns))]);
        }
        bytes.append(pick(3) == 0 ? pick(18) : 0, 's');
        inputs.push_back(bytes);
    }
    const PeerTool::CRunFolder folder("brindle-utf8");
    ASSERT_FALSE(folder.path().empty());
    {
        std::ofstream list(folder.path() + "/inputs");
        for (const std::string& input : inputs) {
            for (const char c : input)
                list << "0123456789abcdef"[static_cast<unsigned char>(c) >> 4]
                     << "0123456789abcdef"[static_cast<unsigned char>(c) & 15];
            list << '\n';
        }
    }
    // One line per input: its text as UTF-16LE in hex.
    const auto decoded = PeerTool::RunPython(python, folder.path(), "decode",
                                             "import sys\n"
                                             "for a in open(sys.argv[1]).read().split():\n"
                                             "    print(bytes.fromhex(a).decode('utf-8', 'replace')"
                                             ".encode('utf-16-le').hex())\n",
                                             "'" + folder.path() + "/inputs'");
    ASSERT_TRUE(decoded);
    std::istringstream lines(*decoded);
    constexpr std::size_t kPart = std::size_t{1} << 20; // the part a long cell text is read by
    std::string longText(kPart - 8, 'x');
    std::size_t partTexts = 0;
    for (const std::string& input : inputs) {
        SCOPED_TRACE(::testing::PrintToString(input));
        std::string hex;
        ASSERT_TRUE(std::getline(lines, hex));
        const std::u16string expected = FromUtf16LeHex(hex);
        ASSERT_EQ(DecodeUtf8(input), expected);
        std::u16string into(DecodedUtf8Length(input), u'?');
        DecodeUtf8Into(input, into.data());
        ASSERT_EQ(into, expected);
        ASSERT_EQ(_st_variant::FromUtf8(input).ToString(), expected);
        ASSERT_EQ(Platform::FromUtf8(std::string_view(input)), expected);
        ASSERT_EQ(Platform::DecodeCodePage(input, Platform::kUtf8CodePage), expected);
        ASSERT_EQ(DecodeUtf8Strict(input).has_value(), expected.find(u'\uFFFD') == std::u16string::npos);
        // Every input that holds no plain bytes at its ends sits across the
        // cut of a long text at each place within it.
        if (partTexts == 6 || static_cast<unsigned char>(input.front()) < 0x80 ||
            static_cast<unsigned char>(input.back()) < 0x80)
            continue;
        ++partTexts;
        for (std::size_t at = 0; at <= input.size(); ++at) {
            longText.resize(kPart - at, 'x');
            const std::string text = longText + input + "yz";
            std::size_t parts = 0, read = 0;
            const auto counted = [](void* context, std::string_view part) {
                auto* p = static_cast<std::pair<std::size_t*, std::size_t*>*>(context);
                ++*p->first, *p->second += part.size();
            };
            std::pair<std::size_t*, std::size_t*> context{&parts, &read};
            const std::u16string got = _st_variant::FromUtf8(text, counted, &context).ToString();
            ASSERT_EQ(parts, 2u);
            ASSERT_EQ(read, text.size());
            ASSERT_EQ(got.size(), kPart - at + expected.size() + 2);
            ASSERT_EQ(got.substr(kPart - at, expected.size()), expected) << "cut " << at << " bytes in";
        }
    }
    EXPECT_EQ(partTexts, 6u);
}
