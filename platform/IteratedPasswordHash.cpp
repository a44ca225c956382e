/*
 * Checks a password against a stored salted and iterated hash with GLib's checksums. The algorithm
 * name, hash and salt are first turned into usable values, and a failure in any of them ends the
 * check with false before hashing starts. The salt and the password's bytes then give a first
 * digest, which is rehashed with the round number as often as the spin count asks and finally
 * compared with the stored hash.
 */
#include "platform/IteratedPasswordHash.h"

#include <glib.h>

#include <optional>
#include <string>
#include <vector>

namespace Platform {

namespace {

// Writers use 100000; a hundred times that still ends within seconds.
constexpr std::uint32_t MaxSpinCount = 10'000'000;

// Ignores case in ASCII letters only, so sha-512 finds SHA-512, while SHA512 without the hyphen
// differs in length and gives nothing.
std::optional<GChecksumType> AlgorithmOf(std::u16string_view name)
{
    struct Known {
        std::u16string_view name;
        GChecksumType type;
    };
    static constexpr Known known[] = {{u"SHA-512", G_CHECKSUM_SHA512},
                                      {u"SHA-384", G_CHECKSUM_SHA384},
                                      {u"SHA-256", G_CHECKSUM_SHA256},
                                      {u"SHA-1", G_CHECKSUM_SHA1}};
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
    for (const Known& entry : known) {
        if (entry.name.size() != name.size())
            continue;
        bool same = true;
        for (std::size_t i = 0; i < name.size() && same; ++i)
            same = lower(entry.name[i]) == lower(name[i]);
        if (same)
            return entry.type;
    }
    return std::nullopt;
}

// The bytes of base64 text; nothing for text that is empty or not base64
// (GLib's decoder skips stray characters rather than refusing them).
std::optional<std::vector<std::uint8_t>> Base64Bytes(std::u16string_view text)
{
    std::string ascii;
    for (char16_t c : text) {
        const bool valid = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
                           c == u'+' || c == u'/' || c == u'=';
        if (!valid)
            return std::nullopt;
        ascii.push_back(static_cast<char>(c));
    }
    // Base64 with its padding comes in groups of four characters, so any other length is refused
    // as cut short.
    if (ascii.empty() || ascii.size() % 4 != 0)
        return std::nullopt;
    gsize length = 0;
    guchar* decoded = g_base64_decode(ascii.c_str(), &length);
    std::vector<std::uint8_t> bytes(decoded, decoded + length);
    g_free(decoded);
    if (bytes.empty())
        return std::nullopt;
    return bytes;
}

} // namespace

bool MatchesIteratedHash(std::u16string_view password, std::u16string_view algorithm, std::u16string_view hash,
                         std::u16string_view salt, std::uint32_t spinCount)
{
    const std::optional<GChecksumType> type = AlgorithmOf(algorithm);
    const auto expected = Base64Bytes(hash);
    const auto saltBytes = Base64Bytes(salt);
    if (!type || !expected || !saltBytes || spinCount > MaxSpinCount)
        return false;
    const gssize size = g_checksum_type_get_length(*type);
    // A SHA-256 hash must decode to exactly 32 bytes; any other length could never match, so no
    // rounds are spent on it.
    if (size <= 0 || expected->size() != static_cast<std::size_t>(size))
        return false;

    std::vector<std::uint8_t> text;
    text.reserve(password.size() * 2);
    // Low byte first whatever the machine's byte order: u'A' (0x0041) becomes 41 00.
    for (char16_t c : password) {
        text.push_back(static_cast<std::uint8_t>(c & 0xFF));
        text.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    std::vector<std::uint8_t> digest(static_cast<std::size_t>(size));
    GChecksum* checksum = g_checksum_new(*type);
    // Reading the digest closes a GChecksum to further updates, so it is reset here for the next
    // round. The digest buffer is overwritten each time, after its old content has been fed in.
    const auto finish = [&] {
        gsize length = digest.size();
        g_checksum_get_digest(checksum, digest.data(), &length);
        g_checksum_reset(checksum);
    };
    g_checksum_update(checksum, saltBytes->data(), static_cast<gssize>(saltBytes->size()));
    g_checksum_update(checksum, text.data(), static_cast<gssize>(text.size()));
    finish();
    for (std::uint32_t round = 0; round < spinCount; ++round) {
        // The round number follows the digest as four bytes, lowest first: round 258 gives 02 01
        // 00 00. Counting starts at 0, and a spin count of 0 leaves the first digest as the
        // result.
        const std::uint8_t index[4] = {static_cast<std::uint8_t>(round), static_cast<std::uint8_t>(round >> 8),
                                       static_cast<std::uint8_t>(round >> 16), static_cast<std::uint8_t>(round >> 24)};
        g_checksum_update(checksum, digest.data(), static_cast<gssize>(digest.size()));
        g_checksum_update(checksum, index, sizeof index);
        finish();
    }
    g_checksum_free(checksum);
    return digest == *expected;
}

} // namespace Platform
