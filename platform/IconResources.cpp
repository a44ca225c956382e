/*
 * Scans the compiled-in table for an exact resource and size match, decoding the PNG anew on each
 * call; null when none matches.
 */
#include "platform/IconData.h"
#include "platform/Picture.h"

namespace Platform {

std::shared_ptr<const Picture> LoadIconResource(int resource, int size)
{
    for (std::size_t i = 0; i < icon_data::kIconCount; ++i) {
        const icon_data::IconBytes& icon = icon_data::kIcons[i];
        if (icon.resource == resource && icon.size == size)
            return Picture::Decode({icon.data, icon.length});
    }
    return nullptr;
}

} // namespace Platform
