// The factory tests draw text with the program's own font configuration;
// fontconfig reads the variable on first use, after this.
#include <cstdlib>

namespace proxies_test {

const bool g_fontConfigurationPinned = [] {
    setenv("FONTCONFIG_FILE", BRINDLE_FONTCONFIG_FILE, 1);
    return true;
}();

} // namespace proxies_test
