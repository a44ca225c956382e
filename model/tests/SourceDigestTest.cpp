// The digest a save compares to tell the loaded file from one put in its
// place: any change of one byte, a cut or an added byte gives another
// digest, and a file read in pieces digests as its bytes do at once.

#include "model/SourceDigest.h"

#include "foundation/Utf.h"
#include "model/Exception.h"
#include "platform/FileSystem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <stdlib.h>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> PatternBytes(std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    std::uint32_t state = 12345;
    for (std::uint8_t& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(state >> 16);
    }
    return bytes;
}

std::uint64_t DigestOf(const std::vector<std::uint8_t>& bytes)
{
    return Spreadsheet::BytesDigest(bytes.data(), bytes.size());
}

} // namespace

TEST(XlsSourceDigest, EveryChangedByteCutAndAdditionGivesAnotherDigest)
{
    // Whole blocks of words and a tail past them; each byte changed by one
    // bit, low and high, and to zero.
    const std::vector<std::uint8_t> original = PatternBytes(203);
    const std::uint64_t digest = DigestOf(original);
    for (std::size_t at = 0; at < original.size(); ++at)
        for (const std::uint8_t mask : {0x01, 0x80, 0xFF}) {
            std::vector<std::uint8_t> changed = original;
            changed[at] = mask == 0xFF ? static_cast<std::uint8_t>(~changed[at]) : changed[at] ^ mask;
            EXPECT_NE(DigestOf(changed), digest) << "byte " << at << " mask " << int(mask);
        }
    for (const std::size_t size : {0, 1, 31, 32, 33, 200, 202}) {
        const std::vector<std::uint8_t> cut(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_NE(DigestOf(cut), digest) << size;
    }
    // Zero bytes added: a tail padded with zeros is not the shorter tail.
    std::vector<std::uint8_t> longer = original;
    longer.push_back(0);
    EXPECT_NE(DigestOf(longer), digest);
    std::vector<std::uint8_t> zeros(5, 0);
    EXPECT_NE(DigestOf(zeros), DigestOf(std::vector<std::uint8_t>(6, 0)));
    EXPECT_NE(DigestOf({}), 0u);
}

// Two words the same lane takes one after the other (one block apart, the
// last one in the tail past the whole blocks): a change of the first word's
// top bit, where a multiply passes its difference on unchanged, is never
// undone by a change of a few bits in the second, whatever the bytes.
TEST(XlsSourceDigest, ChangesOfTwoWordsOfOneLaneDoNotCancel)
{
    const std::vector<std::uint8_t> original = PatternBytes(120);
    const std::uint64_t digest = DigestOf(original);
    const auto flip = [](std::vector<std::uint8_t>& bytes, std::size_t word, int bit) {
        bytes[8 * word + static_cast<std::size_t>(bit / 8)] ^= static_cast<std::uint8_t>(1u << (bit % 8));
    };
    // Words 0 and 4 lie in the first two blocks; 8 and 12 in the last whole
    // block and the tail.
    // The second word's top bit with none, one or two of its other bits.
    for (const std::size_t first : {std::size_t{0}, std::size_t{8}})
        for (int a = -1; a < 63; ++a)
            for (int b = a + 1; b < 63; ++b) {
                std::vector<std::uint8_t> changed = original;
                flip(changed, first, 63);
                flip(changed, first + 4, 63);
                for (const int bit : {a, b})
                    if (bit >= 0)
                        flip(changed, first + 4, bit);
                EXPECT_NE(DigestOf(changed), digest) << "word " << first << ", bits 63 " << a << " " << b << " (-1: none)";
            }
    // The second word's top bit alone.
    for (const std::size_t first : {std::size_t{0}, std::size_t{8}}) {
        std::vector<std::uint8_t> changed = original;
        flip(changed, first, 63);
        flip(changed, first + 4, 63);
        EXPECT_NE(DigestOf(changed), digest) << "word " << first;
    }
}

TEST(XlsSourceDigest, AFileDigestsAsItsBytes)
{
    std::string pattern = std::filesystem::temp_directory_path().string() + "/xls-digest-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::string path = pattern + "/book.xls";
    // Sizes around the pieces the file is read in and the blocks of words.
    for (const std::size_t size : {std::size_t{0}, std::size_t{7}, std::size_t{64}, std::size_t{65535},
                                   std::size_t{65536}, std::size_t{65537}, std::size_t{2 * 65536 + 45}}) {
        const std::vector<std::uint8_t> bytes = PatternBytes(size);
        ASSERT_TRUE(Platform::WriteWholeFile(path, bytes.data(), bytes.size()));
        EXPECT_EQ(Spreadsheet::FileDigest(path), DigestOf(bytes)) << size;
    }
    EXPECT_EQ(Spreadsheet::FileDigest(pattern + "/absent.xls"), 0u);
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
}

// A save refuses a file another program wrote in the book's file's place
// whatever names the two use: a book held through a symbolic link and saved
// by the file's own name, or held by its name and saved through a link; and
// a folder replaced by a link to another folder since the open holds another
// file, though the letters of the path are the same. Unchanged, each saves.
TEST(SourceDigestPaths, AReplacedFileIsRefusedUnderEveryNameOfIt)
{
    namespace fs = std::filesystem;
    std::string pattern = fs::temp_directory_path().string() + "/digest-paths-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::string root = pattern;
    const auto write = [](const std::string& path, const std::string& text) {
        ASSERT_TRUE(Platform::WriteWholeFile(path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    };
    // `held` as the open kept it.
    const auto refused = [](const std::u16string& held, std::uint64_t digest, const std::string& target) {
        try {
            Spreadsheet::RefuseOverwritingReplacement(held, digest, Utils::DecodeUtf8(target), false);
        } catch (const Spreadsheet::Exception&) {
            return true;
        }
        return false;
    };
    fs::create_directory(root + "/books");
    const std::string real = root + "/books/book.xml";
    const std::string link = root + "/link.xml";
    fs::create_symlink(real, link);
    write(real, "opened");
    const std::uint64_t opened = Spreadsheet::FileDigest(real);

    const struct {
        const char* what;
        std::string held;
        std::string target;
    } names[] = {
        {"held through the link, saved by the name", link, real},
        {"held by the name, saved through the link", real, link},
        {"held and saved through the link", link, link},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.what);
        write(real, "opened");
        const std::u16string held = Spreadsheet::DigestPath(Utils::DecodeUtf8(n.held));
        EXPECT_FALSE(refused(held, opened, n.target));
        write(real, "another program's");
        EXPECT_TRUE(refused(held, opened, n.target));
    }

    // The link the book was opened through pointed at another file since:
    // a save through it would lose that file.
    write(real, "opened");
    const std::string other = root + "/books/other.xml";
    write(other, "another file");
    const std::u16string heldLink = Spreadsheet::DigestPath(Utils::DecodeUtf8(link));
    fs::remove(link);
    fs::create_symlink(other, link);
    EXPECT_TRUE(refused(heldLink, opened, link)) << "a link pointed at another file since";
    fs::remove(link);
    fs::create_symlink(real, link);

    // The folder moved away and a link to another folder, holding its own
    // book.xml, put in its place.
    write(real, "opened");
    const std::u16string held = Spreadsheet::DigestPath(Utils::DecodeUtf8(real));
    fs::create_directory(root + "/elsewhere");
    write(root + "/elsewhere/book.xml", "another folder's");
    fs::rename(root + "/books", root + "/moved");
    fs::create_symlink(root + "/elsewhere", root + "/books");
    EXPECT_TRUE(refused(held, opened, real));
    std::error_code ignored;
    fs::remove_all(root, ignored);
}
