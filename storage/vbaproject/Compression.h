#pragma once
// The compressed containers that hold a VBA project's "dir" stream and the
// source text of its modules: a signature byte 0x01, then chunks of at most
// 4096 decompressed bytes, each either a sequence of literal bytes and copy
// tokens or a raw copy of its 4096 bytes.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace VbStg::Compression {

// The most bytes one stream may decompress to. A container that would give
// more is refused before anything past the limit is allocated, so a small
// hostile stream cannot claim a large amount of memory.
std::size_t StreamLimit();
// Changes the limit for everything that decompresses from now on.
void SetStreamLimit(std::size_t bytes);
inline constexpr std::size_t DefaultStreamLimit = 64u << 20;

// The compressed container of the bytes; never fails.
std::vector<std::uint8_t> Compress(std::span<const std::uint8_t> source);

// Fills the output with the decompressed bytes and answers true, or answers
// false (the output then holds what was decompressed before the fault) for
// an empty container, a first byte other than 0x01, a chunk header or copy
// token cut off by the end, a raw chunk with fewer than 4096 bytes left, a
// copy token reaching before the start of the data, a chunk giving more than
// 4096 bytes, or output beyond the limit. A chunk's signature bits are not
// checked and a chunk size past the end of the container is cut to it.
bool Decompress(std::span<const std::uint8_t> container, std::vector<std::uint8_t>& output,
                std::size_t limit = StreamLimit());

// Replaces the buffer's container by its decompressed bytes; on false the
// buffer is left as it was.
bool Decompress(std::vector<std::uint8_t>& buffer);

} // namespace VbStg::Compression
