/*
 * Copies raw memory into byte vectors: AppendBytes adds at the end, ReadBytes replaces the
 * contents and moves the cursor on.
 */
#include "foundation/Bytes.h"

#include "foundation/Assert.h"
#include "foundation/Invalid.h"

#include <cstring>

namespace Utils {

void AppendBytes(std::vector<std::uint8_t>& bytes, const void* data, std::size_t count)
{
    // With nothing to add, data may be null, as it is not touched.
    if (count == 0)
        return;
    const auto* first = static_cast<const std::uint8_t*>(data);
    bytes.insert(bytes.end(), first, first + count);
}

void ReadBytes(MemoryCursor& cursor, std::vector<std::uint8_t>& bytes, std::uint32_t count)
{
    const std::size_t wanted = IsInvalid(count) ? bytes.size() : count;
    // Subtracting after the first test cannot wrap, as position + wanted could.
    Assert(cursor.position <= cursor.size && wanted <= cursor.size - cursor.position,
           u"ReadBytes: Read past the end of the data");
    bytes.resize(wanted);
    if (wanted != 0)
        std::memcpy(bytes.data(), cursor.data + cursor.position, wanted);
    cursor.position += wanted;
}

} // namespace Utils
