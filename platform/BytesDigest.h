#pragma once
// A 64-bit digest of bytes, to tell one file's contents from another's; not
// meant to withstand a forger. Given in pieces of any sizes it is the same as
// given at once.

#include <cstddef>
#include <cstdint>

namespace Platform {

class BytesDigest {
public:
    void Add(const std::uint8_t* bytes, std::size_t size);
    // Never 0, which callers keep for "nothing read".
    std::uint64_t Finish() const;

    static std::uint64_t Of(const std::uint8_t* bytes, std::size_t size)
    {
        BytesDigest digest;
        digest.Add(bytes, size);
        return digest.Finish();
    }

private:
    static constexpr std::size_t BlockBytes = 32;
    void Blocks(const std::uint8_t* bytes, std::size_t count);

    std::uint64_t m_lanes[4] = {0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull,
                                0xD6E8FEB86659FD93ull};
    std::uint8_t m_block[BlockBytes] = {};
    std::size_t m_pending = 0;
    std::uint64_t m_size = 0;
};

} // namespace Platform
