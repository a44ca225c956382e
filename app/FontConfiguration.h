#pragma once
// The program's font configuration (platform/fontconfig/fonts.conf), built
// into the program so that it needs no file beside it.

#include <string>

namespace Quillan {

const std::string& ProgramFontConfiguration();

} // namespace Quillan
