#pragma once
// The application's named pictures for menus and the ribbon. A name finds a
// picture added under it (identifiers from 50000 up) or one of the program's
// built-in images; names are compared in upper case.

#include "foundation/EventSender.h"
#include "foundation/Object.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Spreadsheet {

// A picture as the application's layer loads it.
class IconPicture {
public:
    virtual ~IconPicture() = default;
};

class CustomIcons : public Object, public EventService::CSender {
public:
    static constexpr std::uint32_t FirstCustomId = 50000;
    static constexpr std::uint32_t None = 0xFFFFFFFFu;

    // The application's layer reads the file and calls Add.
    virtual void AddFromFile(const std::u16string& /*name*/, const std::u16string& /*path*/) {}

    // A custom identifier, a built-in image identifier or None.
    std::uint32_t Find(const std::u16string& name) const;
    // A known name keeps its picture and identifier.
    std::uint32_t Add(const std::u16string& name, std::shared_ptr<IconPicture> picture);
    // The picture of a custom identifier, or null.
    IconPicture* Picture(std::uint32_t id) const;

    // The built-in image identifier of a name in the table, else None.
    static std::uint32_t BuiltinImage(const std::u16string& upperName);

private:
    std::vector<std::shared_ptr<IconPicture>> m_pictures;
    std::map<std::u16string, std::uint32_t> m_custom;
    mutable std::map<std::u16string, std::uint32_t> m_builtin; // filled on first use
};

} // namespace Spreadsheet
