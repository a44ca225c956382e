#pragma once
// A regular file read once through at opening, for the digest of its bytes,
// and read again later piece by piece rather than held: each piece read again
// is checked against the digest that first read took of it, so that every
// byte handed out is one the file digest covers, or the read fails. Another
// program writing into the file meanwhile makes reads fail; one putting a new
// file in its place does not reach the one opened.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Platform {

class DigestedFile {
public:
    // Empty when the path names no regular file that can be read through.
    static std::optional<DigestedFile> Open(const std::string& path);

    DigestedFile(DigestedFile&&) noexcept;
    DigestedFile& operator=(DigestedFile&&) noexcept;
    ~DigestedFile();

    // As the first read found them.
    std::uint64_t Size() const { return m_size; }
    // Platform::BytesDigest of the whole file.
    std::uint64_t Digest() const { return m_digest; }

    // Copies size bytes from offset. False when they lie past the end, or
    // the file no longer holds what the first read found there, which
    // Changed() then says.
    bool Read(std::uint64_t offset, void* into, std::size_t size);
    bool Changed() const { return m_changed; }

private:
    static constexpr std::size_t PieceBytes = 64 * 1024;
    DigestedFile() = default;
    bool LoadPiece(std::size_t piece);

    int m_fd = -1;
    std::uint64_t m_size = 0;
    std::uint64_t m_digest = 0;
    // The digest of each PieceBytes of the file, in order.
    std::vector<std::uint64_t> m_pieces;
    // The piece last read again, which most reads fall in.
    std::vector<std::uint8_t> m_held;
    std::size_t m_heldPiece = SIZE_MAX;
    bool m_changed = false;
};

} // namespace Platform
