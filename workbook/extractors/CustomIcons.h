#pragma once
// The custom-icon layer: adding an icon from a file reads the file's bytes
// and adds them under the name; a file that cannot be read adds nothing.

#include "foundation/Files.h"
#include "model/CustomIcons.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace WinLib {

// A picture as the bytes of its file, for the drawing layer to decode.
class CIconFileBytes : public Spreadsheet::IconPicture {
public:
    explicit CIconFileBytes(std::vector<std::uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    const std::vector<std::uint8_t>& Bytes() const noexcept { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};

template <class T>
class CCustomIcons : public T {
public:
    void AddFromFile(const std::u16string& name, const std::u16string& path) override
    {
        std::vector<std::uint8_t> bytes;
        if (!Utils::ReadFile(path, bytes))
            return;
        T::Add(name, std::make_shared<CIconFileBytes>(std::move(bytes)));
    }
};

} // namespace WinLib
