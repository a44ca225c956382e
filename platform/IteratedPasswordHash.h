#pragma once
// The newer scheme of protection passwords in the package format: a salted
// hash of the UTF-16LE password, rehashed spin-count times. Only checked
// here; the program never makes such a hash.

#include <cstdint>
#include <string_view>

namespace Platform {

// Whether the password hashes to the hash (base64) with the salt (base64),
// the algorithm (SHA-512, SHA-384, SHA-256 or SHA-1) and the spin count.
// False for any other algorithm, an empty or malformed hash or salt, and a
// spin count above the one this check is willing to spend on (a file must
// not be able to make an unprotect hang).
bool MatchesIteratedHash(std::u16string_view password, std::u16string_view algorithm, std::u16string_view hash,
                         std::u16string_view salt, std::uint32_t spinCount);

} // namespace Platform
