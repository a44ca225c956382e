#pragma once
// An .xls book the load refuses only after it made the book's window: the
// xlwt-written fixture with its first sheet's Delta record turned into a
// cell record ahead of the sheet's Dimensions.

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
    bytes.replace(at, delta.size(), std::string("\x05\x02\x08\x00\x00\x00\x00\x00\x0f\x00\x01\x00", 12));
    return bytes;
}

} // namespace AppTest
