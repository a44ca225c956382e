#pragma once
// A digest of a book file's bytes: taken as the load reads the file and
// again as a save reads it for what it keeps, so that a save never mixes the
// contents of a file another program put in its place into the book.

#include "platform/BulkMemory.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Spreadsheet {

class Book;

// Never 0, which stands for "no file read".
std::uint64_t BytesDigest(const std::uint8_t* bytes, std::size_t size);
// The digest of the file's bytes; 0 when it cannot be read.
std::uint64_t FileDigest(const std::string& path);
// The path a digest is kept under: made absolute, so that a book opened by a
// bare file name and saved by its full path match. Its links are left as
// spelled: a link another program points at another file since the open is
// still the book's name, and a save through it is checked.
std::u16string DigestPath(const std::u16string& path);
// Whether a save to `path` writes the file held under `held` (a DigestPath):
// by the same letters as when it was held (a folder or a link another
// program replaced since included, so that the save does not pass its
// checks), or both names resolve through their links, as they are now, to
// one file.
bool IsHeldPath(const std::u16string& held, const std::u16string& path);
// Throws the save's refusal when the bytes a save read again from the
// book's file (`source`) are not those the open read or the last save there
// wrote.
void RefuseReplacedSource(const Book& book, const std::u16string& source, const std::uint8_t* bytes,
                          std::size_t size);
// The bytes of the book's file as the load read them (or the last save there
// wrote them), read through the file the book holds (Book::SourceFile()):
// false when it holds none for `source`. Throws the save's refusal when that
// file was written into since (the message RefuseReplacedSource gives) or
// can no longer be read.
bool ReadHeldSource(Book& book, const std::u16string& source, Platform::BulkBytes& bytes, std::size_t& size);
// Throws the refusal of a save to `target` when that is the path of the
// book's file and another program put a different file there since the load
// read it or the last save wrote it (another copy of the book saved there, a
// file renamed into its place): saving over it would lose that file. Nothing
// at the path (the file deleted or renamed away) is no refusal.
void RefuseOverwritingReplacement(const Book& book, const std::u16string& target);
// The same refusal for a file held as `heldPath` with the digest `held`:
// the book's own (`dataFile` false) or its data file, whose message speaks
// of the import or export that read or wrote it.
void RefuseOverwritingReplacement(const std::u16string& heldPath, std::uint64_t held, const std::u16string& target,
                                  bool dataFile);
// The file at `path`, which the save just wrote, held by the book as its
// file from now on.
void HoldSavedSource(Book& book, const std::u16string& path);
// Throws the refusal of a save that writes the book's own file anew (one of
// `format`, such as "an .xls file"), when the book has no file (`source`
// empty) or its file is of another format (`ofTheFormat` false): neither
// holds what the save keeps, and the message says so rather than naming a
// file that cannot be opened.
void RefuseSourceOfOtherFormat(const std::u16string& source, bool ofTheFormat, std::u16string_view format);

} // namespace Spreadsheet
