#pragma once
// A named byte stream (a book opened from memory) and its read interface. A
// concrete stream derives from both and answers Cast for ReadableStream with
// its ReadableStream part, which is how loaders find the reading side.

#include "foundation/Object.h"

#include <cstddef>
#include <string>

namespace Spreadsheet {

class Stream : public Object {
public:
    explicit Stream(std::u16string name) : m_name(std::move(name)) {}

    static unsigned TypeId() noexcept { return Cast::TypeIdOf<Stream>(); }
    const void* Cast(unsigned typeId) const override { return typeId == TypeId() ? this : nullptr; }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : nullptr; }

    const std::u16string& Name() const noexcept { return m_name; }

private:
    std::u16string m_name;
};

class ReadableStream {
public:
    static unsigned TypeId() noexcept { return Cast::TypeIdOf<ReadableStream>(); }

    virtual ~ReadableStream() = default;
    // Copies up to size bytes into buffer; returns how many were copied, 0 at
    // the end of the stream.
    virtual std::size_t Read(std::size_t /*size*/, void* /*buffer*/) { return 0; }
};

} // namespace Spreadsheet
