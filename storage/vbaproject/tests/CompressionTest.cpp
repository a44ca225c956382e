// The compressed container of project streams: exact encodings from the
// format's rules, round trips over chunk boundaries, and damaged containers
// refused without reading or writing outside the buffers.

#include "storage/vbaproject/Compression.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using VbStg::Compression::Compress;
using VbStg::Compression::Decompress;
using ByteList = std::vector<std::uint8_t>;

namespace {

ByteList FromText(std::string_view text) { return ByteList(text.begin(), text.end()); }

ByteList RandomBytes(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    ByteList bytes(size);
    for (auto& byte : bytes)
        byte = static_cast<std::uint8_t>(random());
    return bytes;
}

// Text with the repetition of real source code.
ByteList SourceLikeText(std::size_t size)
{
    static const std::string_view words[] = {"Dim ", "As Long", "\r\n", "    ", "If x > 0 Then", "End If",
                                             "MsgBox \"Total\"", "For i = 1 To n", "Next i", "Sub Main()"};
    std::mt19937 random(7);
    std::string text;
    while (text.size() < size)
        text += words[random() % std::size(words)];
    text.resize(size);
    return FromText(text);
}

} // namespace

TEST(VbaCompression, KnownEncodings)
{
    struct Case {
        const char* what;
        ByteList source;
        ByteList compressed;
    };
    const Case cases[] = {
        {"empty", {}, {0x01}},
        // The two examples of the format's description.
        {"no match", FromText("abcdefghijklmnopqrstuv."),
         {0x01, 0x19, 0xB0, 0x00, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x00, 0x69, 0x6A,
          0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0x70, 0x00, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x2E}},
        {"typical text", FromText("#aaabcdefaaaaghijaaaaaklaaamnopqaaaaaaaaaaaarstuvwxyzaaa"),
         {0x01, 0x2F, 0xB0, 0x00, 0x23, 0x61, 0x61, 0x61, 0x62, 0x63, 0x64, 0x65, 0x82, 0x66, 0x00, 0x70,
          0x61, 0x67, 0x68, 0x69, 0x6A, 0x01, 0x38, 0x08, 0x61, 0x6B, 0x6C, 0x00, 0x20, 0x6D, 0x6E, 0x6F,
          0x70, 0x06, 0x71, 0x02, 0x70, 0x04, 0x00, 0x72, 0x73, 0x74, 0x75, 0x76, 0x10, 0x77, 0x78, 0x79,
          0x7A, 0x00, 0x2C}},
        {"three literals and one overlapping copy", FromText("abcabcabc"),
         {0x01, 0x05, 0xB0, 0x08, 0x61, 0x62, 0x63, 0x03, 0x20}},
        // The last "abc" has equal matches at distances 4 and 8: the nearer
        // one is taken (offset 4 encodes as (4 - 1) << 12, 8 would be 7 << 12).
        {"nearer of equal matches", FromText("abcXabcYabc"),
         {0x01, 0x09, 0xB0, 0x50, 0x61, 0x62, 0x63, 0x58, 0x00, 0x30, 0x59, 0x00, 0x30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Compress(c.source), c.compressed);
        ByteList back;
        ASSERT_TRUE(Decompress(c.compressed, back));
        EXPECT_EQ(back, c.source);
    }
}

TEST(VbaCompression, EqualBytesFillOneCompressedChunk)
{
    // One literal, then one overlapping copy of offset 1: at that distance a
    // token holds 12 length bits, enough for the remaining 4095 bytes.
    const ByteList source(4096, 'x');
    const ByteList compressed = Compress(source);
    EXPECT_EQ(compressed, (ByteList{0x01, 0x03, 0xB0, 0x02, 'x', 0xFC, 0x0F}));
    ByteList back;
    ASSERT_TRUE(Decompress(compressed, back));
    EXPECT_EQ(back, source);
}

TEST(VbaCompression, IncompressibleDataGoesRaw)
{
    // Random bytes hold almost no match of three, so the flag bytes make the
    // compressed chunk larger than the raw one.
    const ByteList source = RandomBytes(4097, 1);
    const ByteList compressed = Compress(source);
    ASSERT_EQ(compressed.size(), 1 + 2 + 4096 + 4u);
    EXPECT_EQ(compressed[1], 0xFF);
    EXPECT_EQ(compressed[2], 0x3F);
    EXPECT_TRUE(std::equal(source.begin(), source.begin() + 4096, compressed.begin() + 3));
    const ByteList tail(compressed.begin() + 3 + 4096, compressed.end());
    EXPECT_EQ(tail, (ByteList{0x01, 0xB0, 0x00, source.back()}));
}

TEST(VbaCompression, RoundTripsAcrossChunkBoundaries)
{
    for (const std::size_t size : {0u, 1u, 4095u, 4096u, 4097u, 8192u, 8193u, 100000u}) {
        for (const bool random : {true, false}) {
            SCOPED_TRACE(std::to_string(size) + (random ? " random" : " text"));
            const ByteList source = random ? RandomBytes(size, static_cast<unsigned>(size)) : SourceLikeText(size);
            ByteList back;
            ASSERT_TRUE(Decompress(Compress(source), back));
            // A raw last chunk comes back with its zero padding.
            ASSERT_GE(back.size(), source.size());
            EXPECT_TRUE(std::equal(source.begin(), source.end(), back.begin()));
            EXPECT_TRUE(std::all_of(back.begin() + static_cast<std::ptrdiff_t>(source.size()), back.end(),
                                    [](std::uint8_t b) { return b == 0; }));
            if (!random) {
                EXPECT_EQ(back.size(), source.size());
            }
        }
    }
}

TEST(VbaCompression, RawLastChunkDecompressesWithItsPadding)
{
    ByteList container{0x01, 0xFF, 0x3F};
    container.resize(3 + 4096, 0);
    container[3] = 'z';
    ByteList back;
    ASSERT_TRUE(Decompress(container, back));
    ASSERT_EQ(back.size(), 4096u);
    EXPECT_EQ(back[0], 'z');
}

TEST(VbaCompression, DamagedContainersAreRefused)
{
    ByteList shortRaw{0x01, 0xFF, 0x3F};
    shortRaw.resize(3 + 4095, 0x41);
    const struct {
        const char* what;
        ByteList container;
    } cases[] = {
        {"empty", {}},
        {"wrong signature", {0x02, 0x05, 0xB0, 0x00, 0x61}},
        {"header cut off", {0x01, 0x05}},
        {"raw chunk with fewer than 4096 bytes", shortRaw},
        {"copy token before the data", {0x01, 0x02, 0xB0, 0x01, 0x00, 0x00}},
        {"copy token farther back than the output", {0x01, 0x04, 0xB0, 0x02, 0x61, 0x00, 0x30}},
        {"copy token cut off", {0x01, 0x03, 0xB0, 0x02, 0x61, 0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ByteList out;
        EXPECT_FALSE(Decompress(c.container, out));
        ByteList inPlace = c.container;
        EXPECT_FALSE(Decompress(inPlace));
        EXPECT_EQ(inPlace, c.container);
    }
}

TEST(VbaCompression, LenientWhereTheFormatAllows)
{
    // Signature bits other than 011 are not checked; a chunk size past the
    // end is cut to the container.
    const ByteList oddSignature{0x01, 0x05, 0x80, 0x08, 0x61, 0x62, 0x63, 0x03, 0x20};
    const ByteList longSize{0x01, 0xFF, 0xBF, 0x08, 0x61, 0x62, 0x63, 0x03, 0x20};
    for (const ByteList& container : {oddSignature, longSize}) {
        ByteList out;
        ASSERT_TRUE(Decompress(container, out));
        EXPECT_EQ(out, FromText("abcabcabc"));
    }
}

TEST(VbaCompression, OutputPastTheLimitIsRefusedWithoutAllocatingIt)
{
    const ByteList compressed = Compress(ByteList(20000, 'q'));
    ByteList out;
    EXPECT_FALSE(Decompress(compressed, out, 10000));
    EXPECT_LE(out.capacity(), 10000u);
    EXPECT_TRUE(Decompress(compressed, out, 20000));
    EXPECT_EQ(out.size(), 20000u);

    // The process-wide limit applies to the in-place form.
    const std::size_t saved = VbStg::Compression::StreamLimit();
    VbStg::Compression::SetStreamLimit(4096);
    ByteList buffer = compressed;
    EXPECT_FALSE(Decompress(buffer));
    VbStg::Compression::SetStreamLimit(saved);
    EXPECT_TRUE(Decompress(buffer));
}

TEST(VbaCompression, ChunkOutputIsCappedAt4096Bytes)
{
    // One chunk: a literal, then copy tokens of offset 1 and the largest
    // length (bit count 4 allows 4098) would run far past 4096 bytes.
    ByteList container{0x01, 0x00, 0xB0, 0xFE, 0x61};
    for (int i = 0; i < 7; ++i) {
        container.push_back(0xFF);
        container.push_back(0x0F);
    }
    const std::size_t size = container.size() - 1;
    container[1] = static_cast<std::uint8_t>((size - 3) & 0xFF);
    container[2] = static_cast<std::uint8_t>(0xB0 | ((size - 3) >> 8));
    ByteList out;
    EXPECT_FALSE(Decompress(container, out));
    EXPECT_LE(out.size(), 4096u);
}
