// The fuzz target's seeds, and deterministic mutations of them, each either
// load or fail with the storage's message: bytes of the archive changed, cut
// or repeated, and texts of the parts changed inside a sound archive (which
// the archive's own checks would otherwise keep out).

#include "storage/xlsx/fuzz/PackageFuzzBody.h"
#include "storage/xlsx/tests/XlsxTestSupport.h"

#include "foundation/SerializationError.h"
#include "platform/FileSystem.h"

#include <filesystem>
#include <functional>
#include <random>

namespace XlsxTest {

namespace {

std::vector<std::vector<uint8_t>> XlsxSeeds()
{
    const std::filesystem::path folder = XLSX_FUZZ_CORPUS;
    std::vector<std::vector<uint8_t>> seeds;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::vector<uint8_t> bytes;
        if (Platform::ReadWholeFile(entry.path().string(), bytes))
            seeds.push_back(std::move(bytes));
    }
    return seeds;
}

void XlsxMutateText(std::string& text, std::mt19937& random)
{
    static const char* const pieces[] = {"<", ">", "\"", "&", "&#", "<!--", "]]>", "<a>", "</", "=", "9999999",
                                         "-1", "#REF!", "xmlns:x=\"u\"", "<?", "<!DOCTYPE x>", " ", "\xFF"};
    if (text.empty())
        return;
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < edits; ++i) {
        const size_t at = random() % text.size();
        switch (random() % 3) {
        case 0: text.insert(at, pieces[random() % std::size(pieces)]); break;
        case 1: text.erase(at, 1 + random() % 8); break;
        default: text[at] = static_cast<char>(random()); break;
        }
        if (text.empty())
            return;
    }
}

} // namespace

// Two suites, run side by side: damage to the archive's bytes, and damage to
// the parts' texts inside a sound archive.
class XlsxMutations : public CXlsxFixture {};
class XlsxTextMutations : public CXlsxFixture {};

TEST_F(XlsxMutations, SeedsAndDamagedArchivesLoadOrFailWithAMessage)
{
    const auto seeds = XlsxSeeds();
    ASSERT_GE(seeds.size(), 2u);
    std::mt19937 random(90);
    for (const auto& seed : seeds) {
        XlsxFuzzPackage(seed.data(), seed.size());
        for (int round = 0; round < 150; ++round) {
            std::vector<uint8_t> bytes = seed;
            switch (round % 3) {
            case 0:
                for (int i = 0; i < 4; ++i)
                    bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
                break;
            case 1: bytes.resize(random() % bytes.size()); break;
            default: {
                const size_t at = random() % bytes.size();
                bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin(),
                             bytes.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(64, at)));
            }
            }
            XlsxFuzzPackage(bytes.data(), bytes.size());
        }
    }
}

// A load from a path reads each entry again from the file; one from bytes
// holds them all: damage reads the same either way, message for message.
TEST_F(XlsxMutations, DamagedArchivesFailAlikeFromTheirFileAndFromTheirBytes)
{
    const auto seeds = XlsxSeeds();
    const std::u16string path = PathOf("damaged.xlsx");
    const auto message = [this](const std::function<void(CXlsmStgLoader&)>& load) {
        auto book = NewBook();
        try {
            CXlsmStgLoader loader(*book);
            load(loader);
        } catch (const Serialization::CException& error) {
            return error.Message();
        }
        return std::u16string();
    };
    std::mt19937 random(92);
    int failed = 0;
    for (const auto& seed : seeds) {
        for (int round = 0; round < 24; ++round) {
            std::vector<uint8_t> bytes = seed;
            if (round % 2 == 0) {
                for (int i = 0; i < 4; ++i)
                    bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
            } else {
                bytes.resize(random() % bytes.size());
            }
            WriteFile("damaged.xlsx", bytes);
            const std::u16string fromFile = message([&](CXlsmStgLoader& loader) { loader.Load(path); });
            EXPECT_EQ(fromFile, message([&](CXlsmStgLoader& loader) { loader.Load(bytes, path); }))
                << "round " << round;
            failed += !fromFile.empty();
        }
    }
    // The damage reached the reader.
    EXPECT_GT(failed, 6) << failed;
}

TEST_F(XlsxTextMutations, DamagedPartsInASoundArchiveLoadOrFailWithAMessage)
{
    const auto seeds = XlsxSeeds();
    ASSERT_GE(seeds.size(), 2u);
    std::mt19937 random(91);
    for (const auto& seed : seeds) {
        auto entries = ReadPackageEntries(seed);
        for (int round = 0; round < 150; ++round) {
            Entries mutated(entries.begin(), entries.end());
            XlsxMutateText(mutated[random() % mutated.size()].second, random);
            const auto bytes = MakePackage(mutated);
            XlsxFuzzPackage(bytes.data(), bytes.size());
        }
    }
}

} // namespace XlsxTest
