// The grid over damaged books: every committed seed and a fixed set of
// mutations of each go through the same run as the fuzz target.

#include "views/fuzz/GridFuzzRun.h"

#include "GridTestSupport.h"

#include "model/Comment.h"
#include "model/DataView.h"
#include "model/Rows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

// Reads saved books and damaged copies of them through the grid's run, to see that bad input is
// either refused or laid out and drawn. Seeds reads the folder named here, Mutate makes one change
// to a copy of a seed, and grid_fuzz::Run answers whether the book could be read. The application
// has to be installed before the first run and is taken away after the last. A disabled test
// writes the seeds into the same folder, so writing and reading share this path.
std::filesystem::path SeedFolder()
{
    const char* data = std::getenv("BRINDLE_TEST_DATA");
    return std::filesystem::path(data ? data : "views/tests/data") / ".." / ".." / "fuzz" / "corpus" / "fuzz_grid";
}

std::vector<std::vector<std::uint8_t>> Seeds()
{
    std::vector<std::vector<std::uint8_t>> seeds;
    // With the error code, a folder that cannot be opened gives an empty loop instead of an
    // exception; the test then fails on the empty list and prints the folder.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(SeedFolder(), error)) {
        std::ifstream in(entry.path(), std::ios::binary);
        seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return seeds;
}

// Damage of the kinds a broken file shows: changed bytes, a cut end, a
// repeated or a lost stretch, digits turned into other numbers.
std::vector<std::uint8_t> Mutate(std::vector<std::uint8_t> bytes, std::mt19937& random)
{
    // An empty input has no position to draw: at(0) would ask for a range up to the largest size.
    if (bytes.empty())
        return bytes;
    auto at = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    switch (random() % 5) {
    case 0:
        for (int i = 0; i < 4; ++i)
            bytes[at(bytes.size())] = static_cast<std::uint8_t>(random());
        break;
    // The new size is between 0 and one less than the old, so something is cut off and the result
    // may be empty.
    case 1: bytes.resize(at(bytes.size())); break;
    case 2: {
        const std::size_t from = at(bytes.size());
        const std::size_t length = std::min<std::size_t>(at(64) + 1, bytes.size() - from);
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(from),
                     bytes.begin() + static_cast<std::ptrdiff_t>(from + length));
        break;
    }
    case 3: {
        const std::size_t from = at(bytes.size());
        // Removes 1 to 32 bytes, stopping at the end: from = 95 in 100 bytes takes away 5 at most.
        bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                    bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), from + at(32) + 1)));
        break;
    }
    default: {
        static const char* numbers[] = {"-1", "0", "1048576", "16384", "99999999999", "nan", "-0.5", "4294967295"};
        // Looks for the first digit from a random place on and replaces that one digit. In 500,
        // the 5 replaced by 1048576 gives 104857600, as the other digits stay. Without a digit up
        // to the end the bytes are unchanged.
        for (std::size_t i = at(bytes.size()); i < bytes.size(); ++i)
            if (bytes[i] >= '0' && bytes[i] <= '9') {
                const std::string n = numbers[random() % std::size(numbers)];
                bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(i));
                bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(i), n.begin(), n.end());
                // Has to leave the loop here, or the digits just inserted would be replaced in
                // their turn.
                break;
            }
        break;
    }
    }
    return bytes;
}

} // namespace

TEST(GridFuzz, SeedsAndTheirMutationsLayOutScrollAndPaint)
{
    const auto seeds = Seeds();
    ASSERT_FALSE(seeds.empty()) << SeedFolder();
    grid_fuzz::InstallApplication();
    std::mt19937 random(20261213);
    int read = 0;
    for (const auto& seed : seeds) {
        // An undamaged seed must be readable; otherwise its 60 changed copies would mostly test
        // the refusal of a bad file.
        EXPECT_TRUE(grid_fuzz::Run(seed.data(), seed.size())) << "a seed reads";
        for (int i = 0; i < 60; ++i) {
            const auto damaged = Mutate(seed, random);
            // A refused copy is no failure. The count makes sure that not all of them are refused,
            // so that layout and painting meet damaged data too.
            read += grid_fuzz::Run(damaged.data(), damaged.size()) ? 1 : 0;
        }
    }
    EXPECT_GT(read, 0) << "some damage is read and drawn, not only refused";
    // Both instances are shared by the whole process, so they are cleared for the tests that run
    // after this one.
    VirtualControls::CProxyFactory::SetInstance(CstSharedPtr<VirtualControls::CProxyFactory>());
    Spreadsheet::Application::SetInstance(nullptr);
}

// Writes the seed books; run by hand with --gtest_also_run_disabled_tests.
TEST(GridFuzz, DISABLED_WriteSeeds)
{
    grid_test::CGridFixture f;
    f.Put("A1", u"Text that overflows");
    f.Put("B2", 12.5);
    f.Put("C3", 0.0);
    f.sheet->Merge(_st_range::FromText("B4:D6"));
    f.sheet->GetRows().SetHeight(1, 1, 500);
    // Indexes count from zero, so this is C3, the cell given 0.0 above.
    f.sheet->AttachComment(*f.sheet->GetCell(2, 2, true), Spreadsheet::MakeShared<Spreadsheet::Comment>());
    f.book->GetWindows().Add(f.app->GetFactory().CreateWindow(*f.book));
    auto* settings = Spreadsheet::Cast::To<Spreadsheet::DataView>(f.book->GetWindows().Item(0u)->View(f.sheet.Get()));
    settings->SetFrozenRows(2);
    settings->SetFrozenColumns(1);
    settings->SetZoom(0.75);
    const auto bytes = XmlStorage::CStorage::Write(*f.book, false);
    std::filesystem::create_directories(SeedFolder());
    std::ofstream(SeedFolder() / "frozen_merged.xml", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The second book is the first without its frozen panes and with rows 4 to 6 hidden, so the
    // changes have to come after the first book is written.
    settings->SetFrozenRows(0);
    settings->SetFrozenColumns(0);
    f.sheet->GetRows().SetHidden(3, 5, true);
    const auto second = XmlStorage::CStorage::Write(*f.book, false);
    std::ofstream(SeedFolder() / "hidden_rows.xml", std::ios::binary)
        .write(reinterpret_cast<const char*>(second.data()), static_cast<std::streamsize>(second.size()));
}
