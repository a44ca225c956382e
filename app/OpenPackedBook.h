#pragma once
// Opens the workbook packed into a program file: the package's image list
// goes to the application's custom images, then entry 0 opens as an ".xml"
// book named after the program file's full path. Success shows only as a
// book added to the application's books; every failure leaves none.

#include <cstdint>
#include <span>
#include <string>

namespace Quillan {

// The running program's own file.
void OpenPackedBook();
// The program file at a path (tests, the reload before a data file opens).
void OpenPackedBook(const std::string& programPath);
// A program file held in memory, named by path.
void OpenPackedBook(std::span<const std::uint8_t> programFile, const std::string& programPath);

} // namespace Quillan
