// A small shared library that the Declare tests call: integer arithmetic,
// a write through an integer pointer, a text buffer filled in place, and a
// procedure without result that leaves a trace.

#include <cstdint>
#include <cstring>

namespace {
std::int32_t lastNotice = 0;
}

extern "C" {

__attribute__((visibility("default"))) std::int32_t add(std::int32_t a, std::int32_t b) { return a + b; }

// Stores the value times ten and answers 1.
__attribute__((visibility("default"))) std::int32_t store_tenfold(std::int32_t value, std::int32_t* target)
{
    *target = value * 10;
    return 1;
}

// Writes "filled" at the start of the buffer when it has room; answers the
// text's length.
__attribute__((visibility("default"))) std::int32_t fill_text(char* buffer, std::int32_t size)
{
    const char text[] = "filled";
    if (size < static_cast<std::int32_t>(sizeof text))
        return 0;
    std::memcpy(buffer, text, sizeof text);
    return static_cast<std::int32_t>(sizeof text - 1);
}

// Sums its arguments, missing ones included (they arrive as 0); the text
// argument counts by its length.
__attribute__((visibility("default"))) std::int32_t sum_with_text(std::int32_t a, const char* text, std::int32_t b)
{
    return a + static_cast<std::int32_t>(std::strlen(text)) + b;
}

__attribute__((visibility("default"))) void notice(std::int32_t value) { lastNotice = value; }
__attribute__((visibility("default"))) std::int32_t last_notice() { return lastNotice; }

// Eleven arguments: more than any fixed register set carries.
__attribute__((visibility("default"))) std::int32_t sum11(std::int32_t a, std::int32_t b, std::int32_t c,
                                                          std::int32_t d, std::int32_t e, std::int32_t f,
                                                          std::int32_t g, std::int32_t h, std::int32_t i,
                                                          std::int32_t j, std::int32_t k)
{
    return a + b + c + d + e + f + g + h + i + j + k;
}
}
