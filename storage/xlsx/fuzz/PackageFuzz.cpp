// libFuzzer entry: any bytes as an .xlsx or .xlsm package (see
// PackageFuzzBody.h). Seeds: fuzz/corpus/fuzz_xlsx_package.

#include "storage/xlsx/fuzz/PackageFuzzBody.h"

#include "workbook/Factory.h"

namespace {

class CXlsxFuzzApplication : public Spreadsheet::Application {
public:
    int ShowMsgBox(const std::u16string&, int, const std::u16string&) override { return 0; }
};

void XlsxFuzzSetUp()
{
    static const bool ready = [] {
        auto* app = new CXlsxFuzzApplication;
        Spreadsheet::Application::SetInstance(app);
        app->SetFactory(Spreadsheet::MakeShared<WbLib::CFactory>());
        return true;
    }();
    (void)ready;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    XlsxFuzzSetUp();
    XlsxFuzzPackage(data, size);
    return 0;
}
