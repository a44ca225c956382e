/*
 * Checks password matching against known salted, repeated hashes: the right password must match,
 * and a change to the password, spin count, algorithm, salt or hash must not. The first test runs
 * over a table of good cases and spoils each one in turn. The second starts from a single good
 * call and changes one argument at a time.
 */
#include "platform/IteratedPasswordHash.h"

#include <gtest/gtest.h>

#include <string>

using Platform::MatchesIteratedHash;

// Hashes made by Python's hashlib: H0 = H(salt + UTF-16LE password), then
// spin-count rounds of H(H + the round's 4-byte little-endian index).
TEST(IteratedPasswordHash, MatchesTheHashOfEachAlgorithmAndNoOtherPassword)
{
    const std::u16string salt = u"AAECAwQFBgcICQoLDA0ODw==";
    struct Case {
        const char16_t* algorithm;
        std::uint32_t spinCount;
        const char16_t* password;
        const char16_t* hash;
    };
    // The spin counts include 0, where the salted first hash is already the result, and 1, the
    // shortest run of rounds. The lower-case "sha-384" requires names to match whatever their
    // case, and its password has letters outside ASCII.
    const Case cases[] = {
        {u"SHA-512", 100000, u"secret",
         u"M5SOVnbQG4SHyBnRVAYzAx8mPtxyyzMuWxcMv7tkyFO3MBXX9OJjklwPglNHdoHVkKPm4MPfUblqHmAsXfF5HA=="},
        {u"sha-384", 10, u"\u00DCn\u00EFcode", u"aiRWMklubLGOY+nxeQHLlHjiz3homJcm4n5/K6g3U8uOLn4tLuRIZJ+caVT0FLG+"},
        {u"SHA-256", 1, u"pw", u"li0oQKrYGPzkfPsYQ/6wzLBeNASDFeTs/oYzVN8/bX0="},
        {u"SHA-1", 0, u"x", u"A6HpqEVGCo7LPcaOnLBIlkidWu8="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.algorithm, c.algorithm + std::char_traits<char16_t>::length(c.algorithm)));
        EXPECT_TRUE(MatchesIteratedHash(c.password, c.algorithm, c.hash, salt, c.spinCount));
        EXPECT_FALSE(MatchesIteratedHash(u"", c.algorithm, c.hash, salt, c.spinCount));
        EXPECT_FALSE(MatchesIteratedHash(std::u16string(c.password) + u"!", c.algorithm, c.hash, salt, c.spinCount));
        // One extra round changes the result, so an off-by-one in the loop shows up here.
        EXPECT_FALSE(MatchesIteratedHash(c.password, c.algorithm, c.hash, salt, c.spinCount + 1));
    }
}

// Whatever cannot be checked matches no password, the right one included.
TEST(IteratedPasswordHash, WhatCannotBeCheckedMatchesNothing)
{
    const std::u16string salt = u"AAECAwQFBgcICQoLDA0ODw==", hash = u"A6HpqEVGCo7LPcaOnLBIlkidWu8=";
    // The control: these arguments match, so each refusal below comes from the argument that was
    // changed.
    ASSERT_TRUE(MatchesIteratedHash(u"x", u"SHA-1", hash, salt, 0));
    EXPECT_FALSE(MatchesIteratedHash(u"x", u"MD5", hash, salt, 0)) << "an algorithm not known";
    EXPECT_FALSE(MatchesIteratedHash(u"x", u"", hash, salt, 0));
    EXPECT_FALSE(MatchesIteratedHash(u"x", u"SHA-1", u"", salt, 0)) << "no hash";
    EXPECT_FALSE(MatchesIteratedHash(u"x", u"SHA-1", u"A6Hpq*EVGCo7LPcaOnLBIlkidWu8=", salt, 0));
    EXPECT_FALSE(MatchesIteratedHash(u"x", u"SHA-1", hash, u"AAEC AwQFBgcICQoLDA0ODw==", 0)) << "a stray character";
    // SHA-1 gives 20 bytes and SHA-256 gives 32, so the two can never be equal.
    EXPECT_FALSE(MatchesIteratedHash(u"x", u"SHA-256", hash, salt, 0)) << "a hash of the wrong length";
    EXPECT_FALSE(MatchesIteratedHash(u"x", u"SHA-1", hash, salt, 0xFFFFFFFFu)) << "a spin count that would hang";
}
