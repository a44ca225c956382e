#include "model/SourceDigest.h"

#include "model/Book.h"
#include "model/Exception.h"

#include "foundation/Utf.h"
#include "platform/FileSystem.h"

#include <filesystem>
#include <fstream>
#include <vector>

namespace Spreadsheet {

namespace {

constexpr std::uint64_t DigestBasis = 14695981039346656037ull;
constexpr std::uint64_t DigestPrime = 1099511628211ull;

// 64-bit FNV-1a: not meant to withstand a forger, only to tell one book's
// bytes from another's.
std::uint64_t MixBytes(std::uint64_t digest, const std::uint8_t* bytes, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i)
        digest = (digest ^ bytes[i]) * DigestPrime;
    return digest;
}

std::uint64_t Finish(std::uint64_t digest, std::uint64_t size)
{
    // The size too: a file cut short after bytes that hash alike still differs.
    for (int shift = 0; shift < 64; shift += 8)
        digest = (digest ^ ((size >> shift) & 0xFF)) * DigestPrime;
    return digest == 0 ? 1 : digest;
}

} // namespace

std::uint64_t BytesDigest(const std::uint8_t* bytes, std::size_t size)
{
    return Finish(MixBytes(DigestBasis, bytes, size), size);
}

std::uint64_t FileDigest(const std::string& path)
{
    std::ifstream file(std::filesystem::u8path(path), std::ios::binary);
    if (!file)
        return 0;
    std::vector<char> chunk(1 << 16);
    std::uint64_t digest = DigestBasis;
    std::uint64_t size = 0;
    while (file) {
        file.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        const auto got = static_cast<std::size_t>(file.gcount());
        digest = MixBytes(digest, reinterpret_cast<const std::uint8_t*>(chunk.data()), got);
        size += got;
    }
    return Finish(digest, size);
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
