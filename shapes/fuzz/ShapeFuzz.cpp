// libFuzzer entry: any bytes as a book in the XML format, the shapes of its
// first worksheet shown as views, laid out and painted.

#include "shapes/fuzz/ShapeFuzzRun.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool installed = [] {
        shape_fuzz::InstallApplication();
        return true;
    }();
    (void)installed;
    shape_fuzz::Run(data, size);
    return 0;
}
