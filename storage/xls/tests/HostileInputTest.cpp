// Truncated and mutated "Workbook" streams of the fixtures: each reads or
// throws a reader exception, with no read out of bounds (the sanitizers
// report those) and no more heap kept than a small multiple of the input.

#include "WorkbookCopy.h"
#include "XlsTestSupport.h"
#include "storage/xls/Exceptions.h"
#include "storage/xls/SstRecords.h"

#include <cstddef>
#include <random>

#if defined(__SANITIZE_ADDRESS__)
#define XLS_HOSTILE_MEASURES 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define XLS_HOSTILE_MEASURES 1
#endif
#endif
#ifdef XLS_HOSTILE_MEASURES
// Provided by the sanitizer run-time.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

using namespace XlsTesting;

namespace {

#ifdef XLS_HOSTILE_MEASURES
// A string of the shared-string table costs its record object and vectors:
// a few hundred bytes for the three bytes it takes at least.
constexpr std::size_t kBytesPerInputByte = 128;
constexpr std::size_t kFixedAllowance = 1 << 20;
#endif

void ReadHostile(const Bytes& bytes)
{
    // The heap the records read keep (under the address sanitizer, which
    // also stops the run at any absurd single allocation).
#ifdef XLS_HOSTILE_MEASURES
    const std::size_t before = __sanitizer_get_current_allocated_bytes();
#endif
    Xls::CSubstream globals(u"Globals");
    try {
        CopyWorkbook(bytes, globals);
    } catch (const Xls::Exceptions::CException&) {
    }
#ifdef XLS_HOSTILE_MEASURES
    const std::size_t after = __sanitizer_get_current_allocated_bytes();
    EXPECT_LE(after > before ? after - before : 0, kFixedAllowance + kBytesPerInputByte * bytes.size());
#endif
}

Bytes Mutate(Bytes bytes, std::mt19937& random)
{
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

} // namespace

TEST(XlsHostileInput, TruncationsReadOrThrow)
{
    for (const char* name : {"simple.xls", "two-sheets.xls", "lo-two-sheets.xls"}) {
        SCOPED_TRACE(name);
        const Bytes original = FixtureWorkbook(name);
        for (std::size_t length = 0; length < original.size(); length += 3)
            ReadHostile(Bytes(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(length)));
    }
}

TEST(XlsHostileInput, MutationsReadOrThrow)
{
    std::mt19937 random(96);
    for (const char* name : {"simple.xls", "two-sheets.xls", "lo-two-sheets.xls", "many-strings.xls"}) {
        SCOPED_TRACE(name);
        const Bytes original = FixtureWorkbook(name);
        // Only the globals matter to this reader; keep the big table's runs
        // short by cutting what follows.
        const Bytes globals(original.begin(), original.begin() + std::min<std::ptrdiff_t>(original.size(), 24000));
        for (int i = 0; i < 300; ++i)
            ReadHostile(Mutate(globals, random));
    }
}

TEST(XlsHostileInput, HugeCountsAllocateNothingBeyondTheBytes)
{
    // An SST claiming 0xFFFFFFFF strings in a 20-byte body.
    Bytes body;
    PutU32(body, 0xFFFFFFFF);
    PutU32(body, 0xFFFFFFFF);
    body.resize(20);
    const Bytes stream = Join({Record(2057, Bytes(16)), Record(61, Bytes(18)), Record(49, Bytes(16)),
                               Record(1054, Bytes(6)), Record(224, Bytes(20)), Record(659, {0x10, 0x80, 0, 0xFF}),
                               Record(133, {0, 0, 0, 0, 0, 0, 1, 0, 'A'}), Record(252, body), Record(10)});
    Xls::CSubstream globals(u"Globals");
    ASSERT_NO_THROW(CopyWorkbook(stream, globals));
    const auto* sst = Xls::Records::Cast<Xls::Records::CSST>(globals.Item(globals.Find(252)));
    ASSERT_NE(sst, nullptr);
    EXPECT_LE(sst->strings.size(), 4u);
    ReadHostile(stream);
}
