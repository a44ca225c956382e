/*
 * Detects that the file behind a book, or one it imported or exported, was changed by another
 * program, and refuses the save or export with an exception whose message is for the user. The
 * book holds an absolute path, a digest and possibly an open file; IsHeldPath decides whether a
 * path means that file before bytes or digests are compared. Kept contents come through
 * ReadHeldSource or are checked by RefuseReplacedSource, and RefuseOverwritingReplacement checks
 * the target, so it has to run before the target is written. HoldSavedSource follows the write. A
 * held digest of 0 turns the digest checks off.
 */
#include "model/SourceDigest.h"

#include "model/Book.h"
#include "model/Exception.h"

#include "foundation/FilePaths.h"
#include "foundation/Utf.h"
#include "platform/BytesDigest.h"
#include "platform/DigestedFile.h"
#include "platform/FileSystem.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

namespace Spreadsheet {

std::uint64_t BytesDigest(const std::uint8_t* bytes, std::size_t size)
{
    return Platform::BytesDigest::Of(bytes, size);
}

std::uint64_t FileDigest(const std::string& path)
{
    std::ifstream file(std::filesystem::u8path(path), std::ios::binary);
    if (!file)
        return 0;
    // 64 KiB at a time, so a large file is digested without being held in memory whole.
    std::vector<char> chunk(1 << 16);
    Platform::BytesDigest digest;
    // A short read sets the stream's fail state and ends the loop, but gcount() still tells how
    // many bytes arrived, so the tail is digested too: 100000 bytes come as 65536 and then 34464.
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

bool IsHeldPath(const std::u16string& held, const std::u16string& path)
{
    if (held.empty())
        return false;
    // Goes through the same conversions as DigestPath, so that equal spellings compare equal.
    // `held` is expected to have been through them already.
    const std::string absolute = Platform::AbsolutePath(Utils::ToUtf8(path));
    if (held == Utils::DecodeUtf8(absolute))
        return true;
    // Both names resolved through their links as they are now: a link the
    // book was opened through and the file's own name are one file.
    return Platform::CanonicalPath(Utils::ToUtf8(held)) == Platform::CanonicalPath(absolute);
}

namespace {

[[noreturn]] void RefuseChangedSource(const std::u16string& source)
{
    throw Exception(u"The file '" + source +
                    u"' was changed by another program after the book was opened; saving it "
                    u"would mix that file's contents into this book. The book was not saved.");
}

} // namespace

void RefuseReplacedSource(const Book& book, const std::u16string& source, const std::uint8_t* bytes,
                          std::size_t size)
{
    // The digest runs over the whole buffer, so it comes last, after the two tests that can rule
    // the comparison out.
    if (book.SourceDigest() != 0 && IsHeldPath(book.SourceDigestPath(), source) &&
        BytesDigest(bytes, size) != book.SourceDigest())
        RefuseChangedSource(source);
}

bool ReadHeldSource(Book& book, const std::u16string& source, Platform::BulkBytes& bytes, std::size_t& size)
{
    Platform::DigestedFile* file = book.SourceFile();
    // Leaves `bytes` and `size` untouched; they are meaningful only after true.
    if (!file || !IsHeldPath(book.SourceDigestPath(), source))
        return false;
    if (!file->ReadWhole(bytes)) {
        // Only a changed file gets the message about another program; other failures carry the
        // file's own text.
        if (file->LastFailure() == Platform::DigestedFile::Failure::Changed)
            RefuseChangedSource(source);
        throw Exception(u"The file '" + source + u"' the book was opened from can no longer be read (" +
                        Utils::DecodeUtf8(file->FailureText()) + u"). The book was not saved.");
    }
    size = static_cast<std::size_t>(file->Size());
    return true;
}

void RefuseOverwritingReplacement(const Book& book, const std::u16string& target)
{
    RefuseOverwritingReplacement(book.SourceDigestPath(), book.SourceDigest(), target, false);
}

void RefuseOverwritingReplacement(const std::u16string& heldPath, std::uint64_t held, const std::u16string& target,
                                  bool dataFile)
{
    if (held == 0 || !IsHeldPath(heldPath, target))
        return;
    // 0: no file there, or none that can be read, which the save replaces
    // as the user's own.
    const std::uint64_t there = FileDigest(Utils::SystemPath(target));
    // Equal digests mean the path still has the contents last read or written there, so nothing of
    // another program is lost.
    if (there == 0 || there == held)
        return;
    // A data file was not opened as the book was: the book read it by an
    // import or wrote it by an export, and it is the data that is not written.
    if (dataFile)
        throw Exception(u"The file '" + target +
                        u"' was changed by another program after this book last imported or exported it; "
                        u"exporting the data over it would lose that program's file. The data was not exported.");
    throw Exception(u"The file '" + target +
                    u"' was changed by another program after the book was opened; saving the book over "
                    u"it would lose that program's file. The book was not saved.");
}

void HoldSavedSource(Book& book, const std::u16string& path)
{
    // Opened again after the write, so that the next ReadHeldSource reads the saved bytes. If the
    // open fails, the path is recorded with no file and no exception is thrown here.
    std::optional<Platform::DigestedFile> saved = Platform::DigestedFile::Open(Utils::SystemPath(path), Platform::DigestedFile::Reads::Whole);
    book.SetSourceFile(DigestPath(path),
                       saved ? std::make_shared<Platform::DigestedFile>(std::move(*saved)) : nullptr);
}

void RefuseSourceOfOtherFormat(const std::u16string& source, bool ofTheFormat, std::u16string_view format)
{
    const std::u16string only = u"only a book opened from " + std::u16string(format) + u" can be saved in this format.";
    // Tested first because the second message quotes the source's name. With `format` "an .xls
    // file", both end in "only a book opened from an .xls file can be saved in this format."
    if (source.empty())
        throw Exception(u"The book was not opened from a file: " + only);
    if (!ofTheFormat)
        throw Exception(u"The book was opened from '" + source + u"', which is not " + std::u16string(format) + u": " +
                        only);
}

} // namespace Spreadsheet
