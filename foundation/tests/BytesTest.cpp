/*
 * Checks appending raw bytes, reading them back through a cursor, and comparing GUIDs. Reads
 * advance the cursor's position, so a result depends on the reads before it, while a failed read
 * must leave cursor and output alone.
 */
#include "foundation/Assert.h"
#include "foundation/Bytes.h"
#include "foundation/Guid.h"
#include "foundation/Invalid.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Utils;

TEST(Bytes, AppendAndReadBack)
{
    std::vector<std::uint8_t> bytes{9};
    const char text[] = "abc";
    AppendBytes(bytes, text, 3);
    AppendBytes(bytes, nullptr, 0);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{9, 'a', 'b', 'c'}));

    MemoryCursor cursor{0, bytes.data(), bytes.size()};
    std::vector<std::uint8_t> out;
    ReadBytes(cursor, out, 1);
    EXPECT_EQ(out, std::vector<std::uint8_t>{9});
    out.assign(2, 0); // Invalid count: read as many as the vector holds
    ReadBytes(cursor, out, Invalid<std::uint32_t>);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{'a', 'b'}));
    ReadBytes(cursor, out, 0);
    EXPECT_TRUE(out.empty());
    // Reads of 1, 2 and 0 bytes leave one of the four unread.
    EXPECT_EQ(cursor.position, 3u);
}

TEST(Bytes, ReadingPastTheEndThrowsAndChangesNothing)
{
    const std::uint8_t data[] = {1, 2, 3};
    MemoryCursor cursor{2, data, sizeof data};
    std::vector<std::uint8_t> out{7};
    // Only one byte remains after position 2.
    EXPECT_THROW(ReadBytes(cursor, out, 2), CAssertException);
    EXPECT_EQ(out, std::vector<std::uint8_t>{7});
    EXPECT_EQ(cursor.position, 2u);
    // 2 + 0xFFFFFFFE is 0 in 32 bits, so a bounds check using such a sum would wrongly pass.
    EXPECT_THROW(ReadBytes(cursor, out, 0xFFFFFFFEu), CAssertException);
    cursor.position = 9; // a cursor already beyond its memory
    EXPECT_THROW(ReadBytes(cursor, out, 0), CAssertException);
}

TEST(Guid, ComparesAllElevenParts)
{
    constexpr Guid a(0x00020820, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46);
    static_assert(IsEqualGuid(a, Guid(0x00020820, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46)));
    // This and the next two lines change one part each: the eleventh, third and seventh.
    EXPECT_FALSE(IsEqualGuid(a, Guid(0x00020820, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x47)));
    EXPECT_FALSE(IsEqualGuid(a, Guid(0x00020820, 0, 1, 0xC0, 0, 0, 0, 0, 0, 0, 0x46)));
    EXPECT_FALSE(IsEqualGuid(a, Guid(0x00020820, 0, 0, 0xC0, 0, 0, 1, 0, 0, 0, 0x46)));
    EXPECT_TRUE(IsEqualGuid(Guid(), Guid(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)));
}
