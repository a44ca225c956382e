#include "platform/BytesDigest.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>

namespace Platform {

namespace {

// Four lanes of 64-bit words, each step a bijection of its lane and of
// its word (the word times an odd number added, a rotation, an odd
// multiply), so that a change to any one word always reaches the result;
// the lanes run side by side, a word a step, rather than a byte at a time
// in one chain. The rotation sits between the add and the multiply: a
// multiply passes a difference in the top bit on unchanged, so without it a
// change there could be undone by a fixed change of the lane's next word,
// whatever the bytes.
constexpr std::uint64_t DigestLanePrime = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t DigestWordPrime = 0xC2B2AE3D27D4EB4Full;

std::uint64_t DigestStep(std::uint64_t lane, std::uint64_t word)
{
    lane += word * DigestWordPrime;
    lane = lane << 31 | lane >> 33;
    return lane * DigestLanePrime;
}

// Eight bytes, the first the lowest: one load, not a loop the compiler may
// keep byte by byte (six times slower where it did).
std::uint64_t DigestWord(const std::uint8_t* bytes)
{
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    return word;
}

} // namespace

void BytesDigest::Add(const std::uint8_t* bytes, std::size_t size)
{
    if (size == 0)
        return;
    m_size += size;
    if (m_pending != 0) {
        const std::size_t take = std::min(size, BlockBytes - m_pending);
        std::memcpy(m_block + m_pending, bytes, take);
        m_pending += take;
        bytes += take;
        size -= take;
        if (m_pending < BlockBytes)
            return;
        Blocks(m_block, 1);
        m_pending = 0;
    }
    const std::size_t whole = size / BlockBytes;
    Blocks(bytes, whole);
    m_pending = size - whole * BlockBytes;
    std::memcpy(m_block, bytes + whole * BlockBytes, m_pending);
}

std::uint64_t BytesDigest::Finish() const
{
    // The bytes past the last whole block, then the size: a file cut
    // short after bytes that hash alike still differs.
    std::uint8_t tail[BlockBytes] = {};
    std::memcpy(tail, m_block, m_pending);
    std::uint64_t lanes[4];
    std::copy(std::begin(m_lanes), std::end(m_lanes), lanes);
    for (int i = 0; i < 4; ++i)
        lanes[i] = DigestStep(lanes[i], DigestWord(tail + 8 * i));
    std::uint64_t digest = DigestStep(lanes[0], m_size);
    for (int i = 1; i < 4; ++i)
        digest = DigestStep(digest, lanes[i]);
    digest = DigestStep(digest, m_pending);
    return digest == 0 ? 1 : digest;
}

void BytesDigest::Blocks(const std::uint8_t* bytes, std::size_t count)
{
    std::uint64_t a = m_lanes[0], b = m_lanes[1], c = m_lanes[2], d = m_lanes[3];
    for (std::size_t i = 0; i < count; ++i, bytes += BlockBytes) {
        a = DigestStep(a, DigestWord(bytes));
        b = DigestStep(b, DigestWord(bytes + 8));
        c = DigestStep(c, DigestWord(bytes + 16));
        d = DigestStep(d, DigestWord(bytes + 24));
    }
    m_lanes[0] = a, m_lanes[1] = b, m_lanes[2] = c, m_lanes[3] = d;
}

} // namespace Platform
