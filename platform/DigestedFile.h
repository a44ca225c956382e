#pragma once
// A regular file read once through at opening, for the digest of its bytes,
// and read again later piece by piece rather than held: each piece read again
// is checked against the digest that first read took of it, so that every
// byte handed out is one the file digest covers, or the read fails. Another
// program writing into the file meanwhile makes reads fail; one putting a new
// file in its place does not reach the one opened. A read the system refuses
// (a disk error, a file cut shorter) fails as unreadable, not as a change:
// the user is told the file can't be read, not that someone edited it.

#include "platform/BulkMemory.h"
#include "platform/FileDescriptor.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Platform {

class DigestedFile {
public:
    // How the file is read again: piece by piece (Read), or only whole
    // (ReadWhole), which needs no digest of each piece taken at opening.
    enum class Reads { Pieces, Whole };

    // Empty when the path names no regular file that can be read through.
    static std::optional<DigestedFile> Open(const std::string& path, Reads reads = Reads::Pieces);
    // The same for whole reads, the bytes that first read found also handed
    // out, for a reader that parses the whole file at once: the file is read
    // once, and what is parsed is what the digest covers.
    static std::optional<DigestedFile> Open(const std::string& path, BulkBytes& bytes, std::size_t& size);

    DigestedFile(DigestedFile&&) noexcept = default;
    DigestedFile& operator=(DigestedFile&&) noexcept = default;
    ~DigestedFile() = default;

    // As the first read found them.
    std::uint64_t Size() const { return m_size; }
    // Platform::BytesDigest of the whole file.
    std::uint64_t Digest() const { return m_digest; }

    enum class Failure { Ok, Unreadable, Changed };

    // The same open file through a second descriptor (its digests taken
    // again from this one, not from the file), read as `reads` says: one
    // owner keeps the file while a reader takes the other. Empty when no
    // descriptor is left.
    std::optional<DigestedFile> Twin(Reads reads) const;

    // Copies size bytes from offset. False when they lie past the end, or
    // the bytes could not be read again (Failure() says Unreadable), or the
    // file no longer holds what the first read found there (Changed); always
    // false for a file opened for whole reads.
    bool Read(std::uint64_t offset, void* into, std::size_t size);
    // The whole file into new memory of Size() bytes, checked against the
    // digest of the whole; false as Read is, save that a file now shorter
    // is Changed: read whole, it was written anew in place.
    bool ReadWhole(BulkBytes& bytes);
    Failure LastFailure() const { return m_failure; }
    // What the last failed read met, in words for the user.
    std::string FailureText() const;

private:
    static constexpr std::size_t PieceBytes = 16 * 1024;

    // A piece read again and checked, kept while reads fall in it.
    struct HeldPiece {
        std::size_t piece = SIZE_MAX;
        std::uint64_t lastUse = 0;
        std::vector<std::uint8_t> bytes;
    };

    DigestedFile() = default;
    const HeldPiece* Piece(std::size_t piece);
    // Bytes of piece `piece` read again into `into`, checked; false (the
    // failure noted) when unreadable or changed.
    bool ReadPiece(std::size_t piece, std::uint8_t* into);

    FileDescriptor m_file;
    std::uint64_t m_size = 0;
    std::uint64_t m_digest = 0;
    // The digest of each PieceBytes of the file, in order.
    std::vector<std::uint64_t> m_pieces;
    // A few, so that reading an archive's directory between the entries it
    // leads to does not read either piece again each time.
    std::array<HeldPiece, 4> m_held;
    std::uint64_t m_uses = 0;
    Reads m_reads = Reads::Pieces;
    Failure m_failure = Failure::Ok;
    int m_error = 0;  // errno of an unreadable piece; 0 when it came short
};

} // namespace Platform
