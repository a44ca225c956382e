// libFuzzer entry for the formula compiler of the save (CompileFuzzBody.h).

#include "storage/xls/fuzz/CompileFuzzBody.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static XlsCompileFuzz::CWorld* world = [] {
        auto* app = new Spreadsheet::Application;
        Spreadsheet::Application::SetInstance(app);
        app->Release();
        app->SetFactory(Spreadsheet::MakeShared<WbLib::CFactory>());
        return new XlsCompileFuzz::CWorld;
    }();
    XlsCompileFuzz::Run(*world, data, size);
    return 0;
}
