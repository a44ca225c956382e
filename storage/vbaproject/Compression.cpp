/*
 * Packs bytes into, and unpacks them from, a container of one signature byte followed by chunks
 * that each stand for up to 4096 bytes. A chunk has a two-byte header and then either raw bytes or
 * groups of a flag byte and up to eight tokens, each a literal byte or a copy of earlier output.
 * Compress finds the copies with MatchChains and falls back to raw bytes when tokens take too much
 * room. Both directions split a copy token through BitCount, so a change there has to suit both.
 */
#include "storage/vbaproject/Compression.h"

#include <algorithm>
#include <array>

namespace VbStg::Compression {

namespace compression_detail {

constexpr std::size_t ChunkBytes = 4096;     // decompressed bytes of a full chunk
constexpr std::size_t MaxChunkSize = 4098;   // a compressed chunk with its header
constexpr std::uint16_t CompressedFlag = 0x8000;
// The compressed flag together with the bits of the raw header, so the two kinds differ in the top
// bit alone.
constexpr std::uint16_t CompressedHeader = 0xB000;
constexpr std::uint16_t RawHeader = 0x3000;

std::size_t g_streamLimit = DefaultStreamLimit;

// The bits of a copy token that hold the offset, which grow with the
// distance from the chunk's start: the smallest k with 2^k >= difference,
// at least 4.
unsigned BitCount(std::size_t difference)
{
    // A difference of 16 still gives 4 bits, 17 gives 5, and anything from 2049 to 4096 gives 12.
    unsigned bits = 4;
    while ((std::size_t{1} << bits) < difference)
        ++bits;
    return bits;
}

// The length gets the bits the offset leaves, and is stored less 3. With 4 offset bits the longest
// copy is 4095 + 3 = 4098, with 12 it is 15 + 3 = 18.
std::size_t MaxMatchLength(std::size_t difference) { return (0xFFFFu >> BitCount(difference)) + 3; }

// A length of 0 means that no copy was found.
struct Match {
    std::size_t offset = 0;
    std::size_t length = 0;
};

// The earlier positions of the chunk by their first three bytes, nearest
// first. Only a candidate that shares its first three bytes with the current
// position can give a match of length 3 or more, so walking these chains
// finds the same match as a scan of every earlier position: the longest, and
// among equally long ones the nearest.
class MatchChains {
public:
    // The chunk may be at most 4096 bytes long, the size of m_previous. Positions are kept
    // relative to its start, so they fit 16 bits and never equal None.
    MatchChains(std::span<const std::uint8_t> source, std::size_t chunkStart, std::size_t chunkEnd)
        : m_source(source), m_start(chunkStart), m_end(chunkEnd), m_next(chunkStart)
    {
        m_heads.fill(None);
    }

    // Call it with positions that do not go back. The current position is not on the chains yet,
    // so an offset is at least 1.
    Match Find(std::size_t current)
    {
        // Also enters the positions inside a copy that the caller has just jumped over, so later
        // matches can start there.
        while (m_next < current)
            Add(m_next++);
        Match best;
        // The hash reads three bytes, and fewer are left in the chunk.
        if (m_end - current < 3)
            return best;
        const std::size_t limit = m_end - current;
        for (std::uint16_t at = m_heads[Hash(current)]; at != None; at = m_previous[at]) {
            const std::size_t candidate = m_start + at;
            std::size_t length = 0;
            // The candidate may run on past the current position. In a run of equal bytes the
            // second one matches the first to the end of the chunk with offset 1, and the
            // decoder's bytewise copy rebuilds it.
            while (length < limit && m_source[candidate + length] == m_source[current + length])
                ++length;
            // The chain goes from near to far, so asking for strictly longer keeps the nearest of
            // equal matches.
            if (length > best.length) {
                best.length = length;
                best.offset = current - candidate;
                if (length == limit)
                    break; // nothing farther can be longer
            }
        }
        // Different bytes can share a hash, so a candidate may match for less than three bytes.
        if (best.length < 3)
            return {};
        // The cut comes after the choice: the longest match wins even if the token can hold only
        // part of it.
        best.length = std::min(best.length, MaxMatchLength(current - m_start));
        return best;
    }

private:
    static constexpr std::uint16_t None = 0xFFFF;
    static constexpr unsigned HashBits = 13;

    unsigned Hash(std::size_t at) const
    {
        const std::uint32_t key = (std::uint32_t{m_source[at]} << 16) | (std::uint32_t{m_source[at + 1]} << 8) |
                                  m_source[at + 2];
        // The product wraps at 32 bits and its top 13 bits are the index, so it stays below the
        // 8192 heads.
        return (key * 2654435761u) >> (32 - HashBits);
    }

    void Add(std::size_t at)
    {
        if (m_end - at < 3)
            return;
        const unsigned hash = Hash(at);
        const auto index = static_cast<std::uint16_t>(at - m_start);
        // The old head must be saved as the link before it is overwritten, or the rest of the
        // chain is lost.
        m_previous[index] = m_heads[hash];
        m_heads[hash] = index;
    }

    std::span<const std::uint8_t> m_source;
    std::size_t m_start, m_end, m_next;
    std::array<std::uint16_t, 1u << HashBits> m_heads;
    std::array<std::uint16_t, ChunkBytes> m_previous{};
};

void PutHeader(std::vector<std::uint8_t>& out, std::size_t chunkStart, std::uint16_t kind)
{
    // The low 12 bits hold the chunk's whole size less 3, so call this once the chunk is complete.
    // A raw chunk of 4098 bytes gives 0x3FFF, and a single literal, 4 bytes with header and flags,
    // gives 0xB001.
    const auto header = static_cast<std::uint16_t>(kind | ((out.size() - chunkStart - 3) & 0xFFF));
    out[chunkStart] = static_cast<std::uint8_t>(header & 0xFF);
    out[chunkStart + 1] = static_cast<std::uint8_t>(header >> 8);
}

// Compresses source[start, end) as one chunk appended to out.
void CompressChunk(std::span<const std::uint8_t> source, std::size_t start, std::size_t end,
                   std::vector<std::uint8_t>& out)
{
    const std::size_t chunkStart = out.size();
    const std::size_t outLimit = chunkStart + MaxChunkSize;
    // Keeps room for the header, whose size field is not known until the end.
    out.resize(chunkStart + 2);
    std::size_t current = start;
    MatchChains chains(source, start, end);
    bool full = false;
    while (current < end && !full && out.size() < outLimit) {
        // Remembers the place of the flag byte by index, since the vector may move as it grows;
        // the byte is filled in after its tokens.
        const std::size_t flagIndex = out.size();
        out.push_back(0);
        std::uint8_t flags = 0;
        for (unsigned bit = 0; bit < 8 && current < end; ++bit) {
            const Match match = chains.Find(current);
            if (match.length > 0) {
                // Stopping here leaves current before end, which is the sign for the raw form
                // below.
                if (out.size() + 2 > outLimit) {
                    full = true;
                    break;
                }
                const unsigned bits = BitCount(current - start);
                // In abcabcabc the fourth byte finds offset 3 and length 6. With 4 offset bits the
                // token is 2 << 12 | 3 = 0x2003, stored low byte first.
                const auto token = static_cast<std::uint16_t>(((match.offset - 1) << (16 - bits)) | (match.length - 3));
                out.push_back(static_cast<std::uint8_t>(token & 0xFF));
                out.push_back(static_cast<std::uint8_t>(token >> 8));
                flags = static_cast<std::uint8_t>(flags | (1u << bit));
                current += match.length;
            } else {
                if (out.size() + 1 > outLimit) {
                    full = true;
                    break;
                }
                out.push_back(source[current]);
                ++current;
            }
        }
        out[flagIndex] = flags;
    }
    if (current < end) {
        // The tokens took more room than the bytes themselves: store them raw,
        // padded to a whole chunk.
        out.resize(chunkStart + 2);
        out.insert(out.end(), source.begin() + static_cast<std::ptrdiff_t>(start),
                   source.begin() + static_cast<std::ptrdiff_t>(end));
        // The raw form has no way to give a shorter length. A last chunk of 4000 bytes without
        // repeats would need 4500 as tokens, so it is stored raw, and its 96 zeros come back when
        // it is unpacked.
        out.resize(chunkStart + 2 + ChunkBytes, 0);
        PutHeader(out, chunkStart, RawHeader);
    } else {
        PutHeader(out, chunkStart, CompressedHeader);
    }
}

// Room for one more chunk without letting the buffer's allocation pass the
// limit; growth stays geometric below it.
void ReserveChunk(std::vector<std::uint8_t>& out, std::size_t limit)
{
    // With 8192 bytes in a buffer of that capacity, 12288 are wanted and 16384 reserved, unless
    // the limit is lower.
    const std::size_t wanted = std::min(out.size() + ChunkBytes, limit);
    if (out.capacity() >= wanted)
        return;
    out.reserve(std::min(std::max(out.capacity() * 2, wanted), limit));
}

} // namespace compression_detail

std::size_t StreamLimit() { return compression_detail::g_streamLimit; }

void SetStreamLimit(std::size_t bytes) { compression_detail::g_streamLimit = bytes; }

std::vector<std::uint8_t> Compress(std::span<const std::uint8_t> source)
{
    using namespace compression_detail;
    // An empty source gives just this byte, which Decompress turns back into an empty output.
    std::vector<std::uint8_t> out{0x01};
    for (std::size_t start = 0; start < source.size(); start += ChunkBytes)
        CompressChunk(source, start, std::min(start + ChunkBytes, source.size()), out);
    return out;
}

// Clears the output at the start and fills it as it goes, so after a false return it can hold part
// of the data.
bool Decompress(std::span<const std::uint8_t> container, std::vector<std::uint8_t>& output, std::size_t limit)
{
    using namespace compression_detail;
    output.clear();
    if (container.empty() || container[0] != 0x01)
        return false;
    const std::size_t size = container.size();
    std::size_t pos = 1;
    while (pos < size) {
        if (size - pos < 2)
            return false;
        const auto header = static_cast<std::uint16_t>(container[pos] | (container[pos + 1] << 8));
        // The size counts from the header's first byte. A chunk that claims more than the
        // container holds ends with the container.
        const std::size_t chunkEnd = std::min(pos + (header & 0xFFFu) + 3, size);
        pos += 2;
        const std::size_t chunkStart = output.size();
        if (!(header & CompressedFlag)) {
            // A raw chunk is taken as a full 4096 bytes whatever its size field says.
            if (size - pos < ChunkBytes || output.size() + ChunkBytes > limit)
                return false;
            ReserveChunk(output, limit);
            output.insert(output.end(), container.begin() + static_cast<std::ptrdiff_t>(pos),
                          container.begin() + static_cast<std::ptrdiff_t>(pos + ChunkBytes));
            pos += ChunkBytes;
            continue;
        }
        ReserveChunk(output, limit);
        // The nearer of the two bounds: with 4096 bytes out and a limit of 5000, this chunk may
        // add 904.
        const std::size_t chunkLimit = std::min(chunkStart + ChunkBytes, limit);
        while (pos < chunkEnd) {
            const std::uint8_t flags = container[pos++];
            for (unsigned bit = 0; bit < 8 && pos < chunkEnd; ++bit) {
                if (!(flags & (1u << bit))) {
                    if (output.size() >= chunkLimit)
                        return false;
                    output.push_back(container[pos++]);
                    continue;
                }
                if (chunkEnd - pos < 2)
                    return false;
                const auto token = static_cast<std::uint16_t>(container[pos] | (container[pos + 1] << 8));
                pos += 2;
                // Must be worked out before the copy adds bytes: the count so far in this chunk
                // equals the distance from which the compressor chose the split.
                const unsigned bits = BitCount(output.size() - chunkStart);
                const std::size_t length = (token & (0xFFFFu >> bits)) + 3;
                const std::size_t offset = (static_cast<std::size_t>(token) >> (16 - bits)) + 1;
                // An offset is at least 1, so a copy before there is any output fails here. The
                // subtraction cannot wrap, because the output never passes chunkLimit.
                if (offset > output.size() || length > chunkLimit - output.size())
                    return false;
                // One byte at a time: an overlapping copy repeats its pattern.
                for (std::size_t i = 0; i < length; ++i)
                    output.push_back(output[output.size() - offset]);
            }
        }
    }
    return true;
}

bool Decompress(std::vector<std::uint8_t>& buffer)
{
    // Unpacks into a second vector, since the input is still being read, and replaces the buffer
    // only on success; after a failure it is unchanged.
    std::vector<std::uint8_t> output;
    if (!Decompress(buffer, output))
        return false;
    buffer = std::move(output);
    return true;
}

} // namespace VbStg::Compression
