#pragma once
// A digest of a book file's bytes: taken as the load reads the file and
// again as the save reads it, so that a save never mixes the records of a
// file another program put in its place into the book.

#include <cstddef>
#include <cstdint>
#include <string>

namespace Xls {

// Never 0, which stands for "no file read".
std::uint64_t BytesDigest(const std::uint8_t* bytes, std::size_t size);
// The digest of the file's bytes; 0 when it cannot be read.
std::uint64_t FileDigest(const std::string& path);
// The path a digest is kept under: made absolute, so that a book opened by a
// bare file name and saved by its full path match.
std::u16string DigestPath(const std::u16string& path);

} // namespace Xls
