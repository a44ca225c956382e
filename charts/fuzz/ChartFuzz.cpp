// libFuzzer entry: any bytes as a book in the XML format, its charts
// refreshed, laid out and painted.

#include "charts/fuzz/ChartFuzzRun.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool installed = [] {
        chart_fuzz::InstallApplication();
        return true;
    }();
    (void)installed;
    chart_fuzz::Run(data, size);
    return 0;
}
