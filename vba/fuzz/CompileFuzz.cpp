// libFuzzer entry: any bytes, read as UTF-8, as the source of one module.

#include "vba/Compiler.h"

#include "model/Book.h"

#include "foundation/Utf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(new Spreadsheet::Book);
    VBE::CModuleImpl module;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    VbCompiler::CompileModule(Utils::DecodeUtf8(bytes), module, book.Get());
    return 0;
}
