// libFuzzer entry: any bytes as the text of a formula editor, cut into
// lexems and laid out.

#include "views/fuzz/FormulaEditRun.h"
#include "views/fuzz/GridFuzzRun.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool installed = [] {
        grid_fuzz::InstallApplication();
        return true;
    }();
    (void)installed;
    formula_edit_fuzz::Run(data, size);
    return 0;
}
