#pragma once
// The encoded path of a supporting book (SupBook virtPath): what kind of
// link it names and the file path it stands for on this system.

#include <string>
#include <string_view>

namespace Xls::VirtualPath {

// Whether the character may appear in a file name.
bool IsFileNameCharacter(char16_t c);
// An application, character 3 and a topic, all other characters file-name
// characters.
bool IsDdeOrOle(std::u16string_view text);
// Character 1 and then file-name characters only.
bool IsVolume(std::u16string_view text);
// The file path of an encoded text, relative to the file being loaded: a
// volume or the same volume start at the root ("/"), any other encoded text
// at the loaded file's folder; character 3 separates folders, character 4
// goes up one. Texts of two characters or fewer give an empty path; a text
// that is not encoded (no leading character 1) comes back as it is.
std::u16string Decode(std::u16string_view text, std::u16string_view loadedPath);

} // namespace Xls::VirtualPath
