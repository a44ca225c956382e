#include "model/SourceDigest.h"

#include "model/Book.h"
#include "model/Exception.h"

#include "foundation/Utf.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace Spreadsheet {

namespace {

// Four lanes of 64-bit words, each step a bijection of its lane and of
// its word (the word times an odd number added, a rotation, an odd
// multiply), so that a change to any one word always reaches the result;
// the lanes run side by side, a word a step, rather than a byte at a time
// in one chain. The rotation sits between the add and the multiply: a
// multiply passes a difference in the top bit on unchanged, so without it a
// change there could be undone by a fixed change of the lane's next word,
// whatever the bytes. Not meant to withstand a forger, only to tell one
// book's bytes from another's.
constexpr std::uint64_t DigestLaneBasis[4] = {0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull,
                                        0xD6E8FEB86659FD93ull};
constexpr std::uint64_t DigestLanePrime = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t DigestWordPrime = 0xC2B2AE3D27D4EB4Full;
constexpr std::size_t DigestBlockBytes = 32;

std::uint64_t DigestStep(std::uint64_t lane, std::uint64_t word)
{
    lane += word * DigestWordPrime;
    lane = lane << 31 | lane >> 33;
    return lane * DigestLanePrime;
}

std::uint64_t DigestWord(const std::uint8_t* bytes)
{
    std::uint64_t word = 0;
    for (int i = 7; i >= 0; --i)
        word = word << 8 | bytes[i];
    return word;
}

// The digest of bytes given in pieces of any sizes: the same as of the
// bytes given at once.
class CBytesDigest {
public:
    void Add(const std::uint8_t* bytes, std::size_t size)
    {
        if (size == 0)
            return;
        m_size += size;
        if (m_pending != 0) {
            const std::size_t take = std::min(size, DigestBlockBytes - m_pending);
            std::memcpy(m_block + m_pending, bytes, take);
            m_pending += take;
            bytes += take;
            size -= take;
            if (m_pending < DigestBlockBytes)
                return;
            Blocks(m_block, 1);
            m_pending = 0;
        }
        const std::size_t whole = size / DigestBlockBytes;
        Blocks(bytes, whole);
        m_pending = size - whole * DigestBlockBytes;
        std::memcpy(m_block, bytes + whole * DigestBlockBytes, m_pending);
    }

    std::uint64_t Finish() const
    {
        // The bytes past the last whole block, then the size: a file cut
        // short after bytes that hash alike still differs.
        std::uint8_t tail[DigestBlockBytes] = {};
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

private:
    void Blocks(const std::uint8_t* bytes, std::size_t count)
    {
        std::uint64_t a = m_lanes[0], b = m_lanes[1], c = m_lanes[2], d = m_lanes[3];
        for (std::size_t i = 0; i < count; ++i, bytes += DigestBlockBytes) {
            a = DigestStep(a, DigestWord(bytes));
            b = DigestStep(b, DigestWord(bytes + 8));
            c = DigestStep(c, DigestWord(bytes + 16));
            d = DigestStep(d, DigestWord(bytes + 24));
        }
        m_lanes[0] = a, m_lanes[1] = b, m_lanes[2] = c, m_lanes[3] = d;
    }

    std::uint64_t m_lanes[4] = {DigestLaneBasis[0], DigestLaneBasis[1], DigestLaneBasis[2], DigestLaneBasis[3]};
    std::uint8_t m_block[DigestBlockBytes] = {};
    std::size_t m_pending = 0;
    std::uint64_t m_size = 0;
};

} // namespace

std::uint64_t BytesDigest(const std::uint8_t* bytes, std::size_t size)
{
    CBytesDigest digest;
    digest.Add(bytes, size);
    return digest.Finish();
}

std::uint64_t FileDigest(const std::string& path)
{
    std::ifstream file(std::filesystem::u8path(path), std::ios::binary);
    if (!file)
        return 0;
    std::vector<char> chunk(1 << 16);
    CBytesDigest digest;
    while (file) {
        file.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        digest.Add(reinterpret_cast<const std::uint8_t*>(chunk.data()), static_cast<std::size_t>(file.gcount()));
    }
    return digest.Finish();
}

std::u16string DigestPath(const std::u16string& path)
{
    return Utils::DecodeUtf8(Platform::AbsolutePath(Utils::ToUtf8(path)));
}

void RefuseReplacedSource(const Book& book, const std::u16string& source, const std::uint8_t* bytes,
                          std::size_t size)
{
    if (book.SourceDigest() != 0 && book.SourceDigestPath() == DigestPath(source) &&
        BytesDigest(bytes, size) != book.SourceDigest())
        throw Exception(u"The file '" + source +
                        u"' was changed by another program after the book was opened; saving it "
                        u"would mix that file's contents into this book. The book was not saved.");
}

} // namespace Spreadsheet
