#include "foundation/Utf.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Utils {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// Eight ASCII bytes widened to eight units, in one step where the machine
// has one.
inline void WidenEight(const char* in, char16_t* out)
{
#if defined(__SSE2__)
    const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(bytes, _mm_setzero_si128()));
#else
    for (size_t k = 0; k < 8; ++k)
        out[k] = static_cast<unsigned char>(in[k]);
#endif
}

// The length of the run of ASCII bytes at in[0...] (at most `size`), read
// eight bytes at a time: names, numbers and formulas are mostly nothing else.
// A run that reaches the end takes its last bytes as one more eight,
// overlapping the ones before. Widened into out as it is read when asked.
template <bool Widen>
inline size_t ScanAsciiRun(const char* in, size_t size, char16_t* out)
{
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, in + i, sizeof word);
        if (word & kHighBits)
            break;
        if constexpr (Widen)
            WidenEight(in + i, out + i);
    }
    // Fewer than eight left, after at least eight: the last eight overlap.
    if (i < size && size >= 8 && size - i < 8) {
        std::uint64_t word;
        std::memcpy(&word, in + size - 8, sizeof word);
        if (!(word & kHighBits)) {
            if constexpr (Widen)
                WidenEight(in + size - 8, out + size - 8);
            return size;
        }
    }
    for (; i < size && static_cast<unsigned char>(in[i]) < 0x80; ++i) {
        if constexpr (Widen)
            out[i] = static_cast<unsigned char>(in[i]);
    }
    return i;
}

inline size_t WidenAsciiRun(const char* in, size_t size, char16_t* out) { return ScanAsciiRun<true>(in, size, out); }
size_t AsciiRun(const char* in, size_t size) { return ScanAsciiRun<false>(in, size, nullptr); }

constexpr size_t kMalformed = static_cast<size_t>(-1);

// Decodes the bytes into out, which has room for as many units as there are
// bytes (no sequence gives more units than it has bytes); returns the units
// written, or kMalformed when strict decoding meets a malformed sequence.
template <bool Strict>
inline size_t DecodeUnits(std::string_view bytes, char16_t* out)
{
    const char* const in = bytes.data();
    const size_t n = bytes.size();
    char16_t* o = out;
    for (size_t i = 0; i < n;) {
        if (static_cast<unsigned char>(in[i]) < 0x80) {
            const size_t run = WidenAsciiRun(in + i, n - i, o);
            i += run, o += run;
            continue;
        }
        char32_t cp = 0;
        size_t malformed = 1;
        const size_t length = Platform::Utf8SequenceAt(bytes, i, cp, malformed);
        if (length == 0) {
            if constexpr (Strict)
                return kMalformed;
            *o++ = kReplacement;
            i += malformed;
            continue;
        }
        if (cp < 0x10000) {
            *o++ = static_cast<char16_t>(cp);
        } else {
            cp -= 0x10000;
            *o++ = static_cast<char16_t>(0xD800 + (cp >> 10));
            *o++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        }
        i += length;
    }
    return static_cast<size_t>(o - out);
}

// A text of plain bytes only, widened as the string is made: one
// allocation, no filling first.
inline bool IsAscii(std::string_view bytes) { return AsciiRun(bytes.data(), bytes.size()) == bytes.size(); }

// Any other text is decoded into a string as long as it can decode to, cut
// to what it decoded to.
template <bool Strict>
bool DecodeToString(std::string_view bytes, std::u16string& out)
{
    out.resize(bytes.size());
    const size_t length = DecodeUnits<Strict>(bytes, out.data());
    if (length == kMalformed)
        return false;
    out.resize(length);
    return true;
}

} // namespace

std::optional<std::u16string> DecodeUtf8Strict(std::string_view bytes)
{
    if (IsAscii(bytes))
        return std::u16string(bytes.begin(), bytes.end());
    std::u16string out;
    if (!DecodeToString<true>(bytes, out))
        return std::nullopt;
    return out;
}

std::u16string DecodeUtf8(std::string_view bytes)
{
    if (IsAscii(bytes))
        return std::u16string(bytes.begin(), bytes.end());
    std::u16string out;
    DecodeToString<false>(bytes, out);
    return out;
}

size_t DecodedUtf8Length(std::string_view bytes)
{
    const char* const in = bytes.data();
    const size_t n = bytes.size();
    size_t length = 0;
    for (size_t i = 0; i < n;) {
        if (static_cast<unsigned char>(in[i]) < 0x80) {
            const size_t run = AsciiRun(in + i, n - i);
            i += run, length += run;
            continue;
        }
        char32_t cp = 0;
        size_t malformed = 1;
        const size_t k = Platform::Utf8SequenceAt(bytes, i, cp, malformed);
        length += k != 0 && cp >= 0x10000 ? 2 : 1;
        i += k != 0 ? k : malformed;
    }
    return length;
}

void DecodeUtf8Into(std::string_view bytes, char16_t* out) { DecodeUnits<false>(bytes, out); }

} // namespace Utils
