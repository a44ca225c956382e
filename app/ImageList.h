#pragma once
// The optional list of extra images in the packed workbook,
// "images/contents.xml": <Images> elements holding <Image File=".." Name="..">,
// at the top level after the declaration or inside an <xml> wrapper. Every
// other element is skipped whole; text is ignored.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Spreadsheet {
class CustomIcons;
}

namespace Quillan {

class CPackedStorage;

struct PackedImage {
    std::string file; // below "images/"
    std::u16string name;
};

// The images whose File and Name are both set; a list that is not
// well-formed is empty.
std::vector<PackedImage> ParseImageList(std::span<const std::uint8_t> bytes);

// Adds every listed image the package holds to the custom images; a missing
// or empty entry adds nothing, and so does a damaged one.
void LoadImageList(CPackedStorage& storage, Spreadsheet::CustomIcons& icons);

} // namespace Quillan
