// libFuzzer entry for the whole .xls load: the input is a compound file,
// loaded into a new book through the storage. Any input must load or fail
// with the storage's message.

#include "storage/xls/Storage.h"

#include "foundation/SerializationError.h"
#include "model/Application.h"
#include "model/Book.h"
#include "workbook/Factory.h"

#include <vector>

namespace {

Spreadsheet::Application& FuzzApplication()
{
    static Spreadsheet::Application* app = [] {
        auto* created = new Spreadsheet::Application;
        Spreadsheet::Application::SetInstance(created);
        created->Release();
        created->SetFactory(Spreadsheet::MakeShared<WbLib::CFactory>());
        return created;
    }();
    return *app;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Spreadsheet::Application& app = FuzzApplication();
    auto book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(app.GetFactory().CreateBook());
    try {
        Xls::CStorage::LoadBytes(std::vector<std::uint8_t>(data, data + size), u"fuzz.xls", *book);
    } catch (const Serialization::CException&) {
    }
    return 0;
}
