// libFuzzer entry for a whole VBA project: the input is a project's compound
// file ("xl/vbaProject.bin" of a package), read into a fresh book. Any input
// must load, load in part, or fail as a storage that does not open, as the
// package's load takes it.

#include "model/Book.h"
#include "model/Factory.h"
#include "platform/CompoundFile.h"
#include "storage/vbaproject/ProjectStorage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Spreadsheet;
    auto book = SharedPtr<Book>::Adopt(Factory::Current().CreateBook());
    try {
        const Platform::CompoundFile file = Platform::CompoundFile::FromBytes(data, size, Platform::CompoundAccess::Read);
        VbStg::Load::Project(file.Root(), *book);
    } catch (const Platform::CompoundError&) {
    } catch (const ComUtils::CError&) {
    }
    return 0;
}
