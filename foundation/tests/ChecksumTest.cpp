#include "foundation/Checksum.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

using namespace Utils;

namespace {

// Bit by bit, with no table: each byte enters at the top and is shifted out
// one bit at a time, feeding back 0xAF, and only the low 16 bits of that
// remainder are mixed back in.
std::uint32_t ReferenceCrc(const std::vector<std::uint8_t>& bytes, std::uint32_t crc)
{
    for (std::uint8_t byte : bytes) {
        std::uint32_t remainder = static_cast<std::uint32_t>(byte ^ (crc >> 24)) << 24;
        for (int bit = 0; bit < 8; ++bit) {
            const bool top = (remainder & 0x80000000u) != 0;
            remainder <<= 1;
            if (top)
                remainder ^= 0xAF;
        }
        crc = (crc << 8) ^ (remainder & 0xFFFF);
    }
    return crc;
}

} // namespace

TEST(Checksum, CrcOfSingleBytesByHand)
{
    const std::uint8_t one = 0x01, high = 0x80, zero = 0;
    EXPECT_EQ(Crc(&one, 1, 0), 0xAFu);     // the feedback enters on the last shift
    EXPECT_EQ(Crc(&high, 1, 0), 0x5780u);  // 0xAF shifted seven more times
    EXPECT_EQ(Crc(&zero, 1, 0x12345678u), 0x34567800u ^ Crc(std::vector<std::uint8_t>{0x12}.data(), 1, 0));
    EXPECT_EQ(Crc(nullptr, 0, 0xDEADBEEFu), 0xDEADBEEFu);
}

TEST(Checksum, CrcAgreesWithBitwiseReference)
{
    std::mt19937 random(20260612);
    for (int round = 0; round < 200; ++round) {
        std::vector<std::uint8_t> bytes(random() % 100);
        for (auto& b : bytes)
            b = static_cast<std::uint8_t>(random());
        const std::uint32_t start = round % 3 == 0 ? 0 : static_cast<std::uint32_t>(random());
        ASSERT_EQ(Crc(bytes.data(), bytes.size(), start), ReferenceCrc(bytes, start)) << "round " << round;
    }
    // A checksum continues across pieces.
    const std::vector<std::uint8_t> all{1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(Crc(all.data() + 3, 5, Crc(all.data(), 3, 0)), Crc(all.data(), all.size(), 0));
}

TEST(Checksum, PasswordVerifier)
{
    EXPECT_EQ(PasswordVerifier(""), 0);
    EXPECT_EQ(PasswordVerifier(std::string(256, 'a')), 0);
    EXPECT_NE(PasswordVerifier(std::string(255, 'a')), 0);
    // One character c: ((1 << 1) ^ c) ^ length 1 ^ 0xCE4B, all by hand.
    EXPECT_EQ(PasswordVerifier("a"), ((0x61 << 1) ^ 1) ^ 0xCE4B);
    EXPECT_EQ(PasswordVerifier("password"), 0x83AF);
    EXPECT_NE(PasswordVerifier("Password"), PasswordVerifier("password"));
}
