#pragma once
// Whole files and folders on disk. Paths are UTF-16 text with '/'.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Utils {

// The whole file into the bytes. False when it cannot be opened or read or
// is not a regular file; the bytes are then unchanged.
bool ReadFile(std::u16string_view path, std::vector<uint8_t>& bytes);
// Creates or replaces the file with the bytes. False when it cannot be
// created or written.
bool WriteFile(std::u16string_view path, const std::vector<uint8_t>& bytes);

// Creates the folder and every missing parent. True when the folder exists
// afterwards.
bool CreateDirectories(std::u16string_view path);

// The user's folder for temporary files, with a trailing '/'.
std::u16string GetTempFolder();

} // namespace Utils
