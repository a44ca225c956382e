#pragma once
// An .xls book the load refuses only after it made the book's window: the
// xlwt-written fixture with its first sheet's Delta record claiming more
// bytes than the rest of the stream holds.

#include <fstream>
#include <iterator>
#include <string>

namespace AppTest {

// Empty when the fixture cannot be read or no longer has that record.
inline std::string LateFailingXls(const std::string& xlwtFixture)
{
    std::ifstream in(xlwtFixture, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), {}};
    const std::string delta("\x10\x00\x08\x00\xfc\xa9\xf1\xd2\x4d\x62\x50\x3f", 12);
    const std::size_t at = bytes.find(delta);
    if (at == std::string::npos)
        return {};
    bytes[at + 2] = '\x00';
    bytes[at + 3] = '\x20';
    return bytes;
}

} // namespace AppTest
