// libFuzzer entry for the BIFF8 formula token reader and the formula text
// (FormulaFuzzBody.h).

#include "storage/xls/fuzz/FormulaFuzzBody.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static XlsFormulaFuzz::CWorld* world = [] {
        auto* app = new Spreadsheet::Application;
        Spreadsheet::Application::SetInstance(app);
        app->Release();
        app->SetFactory(Spreadsheet::MakeShared<WbLib::CFactory>());
        return new XlsFormulaFuzz::CWorld;
    }();
    XlsFormulaFuzz::Run(*world, data, size);
    return 0;
}
