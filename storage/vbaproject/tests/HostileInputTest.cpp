// Truncated and mutated project storages made from our writer's output:
// each must load or give false, with no read or write out of bounds (the
// sanitizers report those).

#include "VbaProjectTestSupport.h"
#include "storage/vbaproject/ProjectStorage.h"

#include <random>

using namespace VbaProjectTesting;

namespace {

class HostileProjectInput : public ProjectStorageFixture {
protected:
    // Loads the seed storage with one stream replaced.
    static void LoadWith(const std::vector<std::pair<std::u16string, Bytes>>& seed, const std::u16string& path,
                         const Bytes& bytes)
    {
        const ComUtils::Storage storage = NewStorage();
        for (const auto& [name, content] : seed)
            ReplaceStream(storage, name, name == path ? bytes : content);
        SharedPtr<Book> book = NewBook({u"Sheet1"});
        VbStg::Load::Project(storage, *book);
        // Whatever was loaded saves again, or fails with a storage error (a
        // damaged module name need not make a valid stream name).
        book->GetProject().SetIncomplete(false);
        try {
            VbStg::Save::Project(NewStorage(), *book);
        } catch (const VbStg::SaveError&) {
        }
    }

    static Bytes Mutate(Bytes bytes, std::mt19937& random)
    {
        if (bytes.empty())
            return bytes;
        const unsigned edits = 1 + random() % 4;
        for (unsigned i = 0; i < edits; ++i) {
            const std::size_t at = random() % bytes.size();
            switch (random() % 3) {
            case 0: bytes[at] = static_cast<std::uint8_t>(random()); break;
            case 1: bytes[at] ^= static_cast<std::uint8_t>(1u << (random() % 8)); break;
            default: bytes[at] = (random() % 2) ? 0xFF : 0x00; break;
            }
        }
        return bytes;
    }
};

} // namespace

TEST_F(HostileProjectInput, TruncationsAndMutationsLoadOrFail)
{
    const ComUtils::Storage original = NewStorage();
    VbStg::Save::Project(original, *BookWithForm());
    const auto seed = AllStreams(original);
    std::mt19937 random(2024);
    for (const auto& [path, content] : seed) {
        SCOPED_TRACE(Utils::ToUtf8(path));
        for (std::size_t length = 0; length < content.size(); length += 1 + content.size() / 16)
            LoadWith(seed, path, Bytes(content.begin(), content.begin() + static_cast<std::ptrdiff_t>(length)));
        for (int i = 0; i < 50; ++i)
            LoadWith(seed, path, Mutate(content, random));
    }
}

TEST_F(HostileProjectInput, MutatedDirRecordsLoadOrFail)
{
    // Mutations after decompression reach the record reader itself.
    const ComUtils::Storage original = NewStorage();
    VbStg::Save::Project(original, *RichBook());
    const auto seed = AllStreams(original);
    const Bytes dir = Decompressed(StreamBytes(original, u"VBA/dir"));
    std::mt19937 random(77);
    for (std::size_t length = 0; length < dir.size(); length += 11)
        LoadWith(seed, u"VBA/dir", VbStg::Compression::Compress(std::span(dir).first(length)));
    for (int i = 0; i < 800; ++i) {
        const Bytes mutated = Mutate(dir, random);
        LoadWith(seed, u"VBA/dir", VbStg::Compression::Compress(mutated));
    }
}
