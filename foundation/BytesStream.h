/*
 * Hands out the bytes it owns front to back through Read, and its Cast lets code holding a Stream
 * reach the ReadableStream side.
 */
#pragma once
// A readable stream over bytes it holds: a book opened from memory, as tests,
// fuzz targets and benchmarks open theirs.

#include "foundation/Stream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace Spreadsheet {

class BytesStream : public Stream, public ReadableStream {
public:
    explicit BytesStream(std::string bytes, std::u16string name = u"bytes")
        : Stream(std::move(name)), m_bytes(std::move(bytes))
    {
    }
    BytesStream(const std::uint8_t* data, std::size_t size)
        : BytesStream(std::string(reinterpret_cast<const char*>(data), size))
    {
    }

    const void* Cast(unsigned typeId) const override
    {
        // This base may sit at another address than the object, so the pointer is converted before
        // it becomes void*.
        if (typeId == ReadableStream::TypeId())
            return static_cast<const ReadableStream*>(this);
        return Stream::Cast(typeId);
    }
    void* Cast(unsigned typeId) override
    {
        if (typeId == ReadableStream::TypeId())
            return static_cast<ReadableStream*>(this);
        return Stream::Cast(typeId);
    }
    std::size_t Read(std::size_t size, void* buffer) override
    {
        // m_position never passes the size, so the subtraction cannot wrap: of 10 bytes with 8
        // read, asking for 5 gives 2, then 0.
        const std::size_t count = std::min(size, m_bytes.size() - m_position);
        if (count > 0)
            std::memcpy(buffer, m_bytes.data() + m_position, count);
        m_position += count;
        return count;
    }

private:
    std::string m_bytes;
    std::size_t m_position = 0;
};

} // namespace Spreadsheet
