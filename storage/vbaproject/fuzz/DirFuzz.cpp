// libFuzzer entry for the "dir" reader: the input is a decompressed dir,
// read into a fresh book against an empty "VBA" storage. Any input must load
// or give false.

#include "model/Book.h"
#include "model/Factory.h"
#include "storage/vbaproject/DirStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Spreadsheet;
    const ComUtils::Storage root = Platform::CompoundFile::Create().Root();
    const ComUtils::Storage vba = root.CreateStorage(u"VBA");
    auto book = SharedPtr<Book>::Adopt(Factory::Current().CreateBook());
    VbStg::Impl::LoadFailures failures;
    VbStg::Impl::ReadDir(std::span(data, size), *book, root, vba, failures);
    return 0;
}
