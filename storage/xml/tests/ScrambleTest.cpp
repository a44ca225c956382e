/*
 * Checks the scrambling of bytes into hex text and back. Each byte is combined by XOR with the key
 * byte at its position, the key repeating as needed, and written as two hex digits with the low
 * one first. The formula functions do the same with the book's serial as the key.
 */
#include "storage/xml/lib/ScrambleFormula.h"

#include "model/Book.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace scramble_test {

const uint8_t* Bytes(const std::string& text) { return reinterpret_cast<const uint8_t*>(text.data()); }

std::string ScrambleText(const std::string& plain, const std::string& key)
{
    return XmlLib::Scramble(Bytes(plain), plain.size(), Bytes(key), key.size());
}

std::string UnscrambleText(const std::string& text, const std::string& key)
{
    return std::string(XmlLib::Unscramble(Utils::CStringRef(text), Bytes(key), key.size()).View());
}

TEST(XmlScramble, LowNibbleFirstWithACyclicKey)
{
    // The first byte is v, 0x76, and the key starts with S, 0x53. XOR gives 0x25, written low
    // digit first as "52".
    EXPECT_EQ(ScrambleText("visible", "Sheet1"), "521061C061D563");
    EXPECT_EQ(UnscrambleText("521061C061D563", "Sheet1"), "visible");
    // 0x1E: low nibble 14 first.
    EXPECT_EQ(ScrambleText("\x1E", std::string(1, '\0')), "E1");
    EXPECT_EQ(UnscrambleText("E1", std::string(1, '\0')), "\x1E");
    // The key starts over after its last byte.
    EXPECT_EQ(ScrambleText("AAAA", "\x01\x02"), "04340434");
}

TEST(XmlScramble, DamagedTextAndWrongKeysLoadWithoutError)
{
    EXPECT_EQ(UnscrambleText("521061C061D5634", "Sheet1"), "visible");  // odd length
    // A last digit without a partner is dropped, so a single digit gives no bytes at all.
    EXPECT_EQ(UnscrambleText("5", "Sheet1"), "");
    const std::string other = UnscrambleText("521061C061D563", "Sheet2");
    EXPECT_EQ(other.size(), 7u);
    EXPECT_NE(other, "visible");
    // Lower-case digits count as their values; other characters as 0.
    EXPECT_EQ(UnscrambleText("e1", std::string(1, '\0')), "\x1E");
    EXPECT_EQ(UnscrambleText("Z1", std::string(1, '\0')), "\x10");
    // HexToBytes reads the high digit first, unlike the scrambled text, and takes g as 0.
    EXPECT_EQ(XmlLib::HexToBytes(Utils::CStringRef("0fA0g1")), (std::vector<uint8_t>{0x0F, 0xA0, 0x01}));
}

TEST(XmlScramble, LongTextsAndEmptyKeysRoundTrip)
{
    std::mt19937 random(7);
    std::string plain(100000, '\0');
    for (char& c : plain)
        c = static_cast<char>(random());
    // Key bytes above 0x7F check that bytes are not treated as signed numbers.
    const std::string key = "\x9A\x01\xFF serial";
    const std::string text = ScrambleText(plain, key);
    EXPECT_EQ(text.size(), 200000u);
    EXPECT_EQ(UnscrambleText(text, key), plain);

    // An empty key changes nothing, both ways.
    EXPECT_EQ(ScrambleText("AZ", ""), "14A5");
    EXPECT_EQ(UnscrambleText("14A5", ""), "AZ");
}

TEST(XmlScramble, FormulasUseTheBooksSerialAtTheCall)
{
    Spreadsheet::Book book;
    book.SetSerial({0x10, 0x20});
    const std::string plain = "\x01\x02\x03";
    const std::string text = XmlLib::ScrambleFormula(book, Bytes(plain), plain.size());
    // The three bytes meet the key bytes 0x10, 0x20 and 0x10 again, giving 0x11, 0x22 and 0x13;
    // the last is written "31".
    EXPECT_EQ(text, "112231");
    EXPECT_EQ(std::string(XmlLib::UnscrambleFormula(book, Utils::CStringRef(text)).View()), plain);
    // The serial is looked up at each call, so text made under the old one no longer reads back.
    book.SetSerial({0x11, 0x20});
    EXPECT_NE(std::string(XmlLib::UnscrambleFormula(book, Utils::CStringRef(text)).View()), plain);
}

} // namespace scramble_test
