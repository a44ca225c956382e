// libFuzzer entry: any bytes as a book in the XML format, its first
// worksheet laid out, scrolled and painted by the grid view.

#include "views/fuzz/GridFuzzRun.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool installed = [] {
        grid_fuzz::InstallApplication();
        return true;
    }();
    (void)installed;
    grid_fuzz::Run(data, size);
    return 0;
}
