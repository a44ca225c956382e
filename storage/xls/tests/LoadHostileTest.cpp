// Truncated and mutated workbooks through the whole load: each loads or
// fails with the storage's message, never another exception or a sanitizer
// report.

#include "storage/xls/tests/XlsLoadSupport.h"

#include <random>

using namespace XlsTesting;

namespace {

// Damages the workbook streams of fixture files and passes each through the whole load, from the
// compound file inwards. The damage is done before CompoundWith wraps the bytes, so it lies in the
// stream and not in the container. LoadOrFail gives each input a new book and accepts a load or a
// Serialization::CException with a message; another exception leaves it and fails the test.
class XlsLoadHostile : public CXlsBookFixture {
protected:
    void LoadOrFail(const Bytes& workbook)
    {
        auto book = NewBook();
        try {
            Xls::CStorage::LoadBytes(CompoundWith(workbook), u"hostile.xls", *book);
        } catch (const Serialization::CException& error) {
            EXPECT_FALSE(error.Message().empty());
        }
    }
};

// Works on its own copy, so the caller's original serves each round. The bytes must not be empty,
// as the position is taken modulo their size.
Bytes MutateLoadBytes(Bytes bytes, std::mt19937& random)
{
    const unsigned edits = 1 + random() % 4;
    for (unsigned i = 0; i < edits; ++i) {
        const std::size_t at = random() % bytes.size();
        switch (random() % 3) {
        case 0: bytes[at] = static_cast<std::uint8_t>(random()); break;
        // Flips one bit: a shift of 3 turns 0x0A into 0x02.
        case 1: bytes[at] ^= static_cast<std::uint8_t>(1u << (random() % 8)); break;
        default: bytes[at] = (random() % 2) ? 0xFF : 0x00; break;
        }
    }
    return bytes;
}

const char* const kHostileFixtures[] = {"simple.xls", "two-sheets.xls", "lo-two-sheets.xls", "xlwt.xls"};

TEST_F(XlsLoadHostile, TruncatedWorkbooksLoadOrFail)
{
    for (const char* name : kHostileFixtures) {
        SCOPED_TRACE(name);
        const Bytes original = FixtureWorkbook(name);
        // Steps of 5 cut at each remainder modulo 4: 0, 5, 10, 15.
        for (std::size_t length = 0; length < original.size(); length += 5)
            LoadOrFail(Bytes(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(length)));
    }
}

TEST_F(XlsLoadHostile, MutatedWorkbooksLoadOrFail)
{
    // The fixed seed repeats the same edits each run; one generator serves all fixtures, so
    // changing the list or the rounds changes later inputs.
    std::mt19937 random(97);
    for (const char* name : {"simple.xls", "two-sheets.xls", "lo-two-sheets.xls", "xlwt.xls", "formulas.xls"}) {
        SCOPED_TRACE(name);
        const Bytes original = FixtureWorkbook(name);
        for (int i = 0; i < 400; ++i)
            LoadOrFail(MutateLoadBytes(original, random));
    }
}

// The undamaged counterpart: the tests above would also pass if every load were refused.
TEST_F(XlsLoadHostile, EveryFixtureLoads)
{
    for (const char* name : {"simple.xls", "two-sheets.xls", "lo-simple.xls", "lo-two-sheets.xls", "many-strings.xls",
                             "xlwt.xls", "formulas.xls"}) {
        Spreadsheet::SharedPtr<Spreadsheet::Book> book;
        EXPECT_EQ(Load(FixtureWorkbook(name), book), u"") << name;
        EXPECT_GE(book->GetSheets().Count(), 1u) << name;
    }
}

} // namespace
