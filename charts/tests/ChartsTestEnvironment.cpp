// The controls' rendering tests draw text with the program's own font
// configuration; fontconfig reads the variable on first use, after this.
#include <cstdlib>

namespace charts_test {

const bool g_fontConfigurationPinned = [] {
    setenv("FONTCONFIG_FILE", BRINDLE_FONTCONFIG_FILE, 1);
    return true;
}();

} // namespace charts_test
