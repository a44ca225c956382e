// libFuzzer entry for the compound-file reader: any input must load or fail
// with CompoundError.

#include "platform/CompoundFile.h"

#include <functional>

// Loads the input as a read-only compound file, walks its storage tree depth first, reads the
// streams it meets whole and saves the document again. A CompoundError from any of these steps
// counts as a normal refusal; any other exception escapes and stops the fuzzer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Platform;
    try {
        const CompoundFile file = CompoundFile::FromBytes(data, size, CompoundAccess::Read);
        std::function<void(const CompoundStorage&)> walk = [&](const CompoundStorage& storage) {
            for (const CompoundElement& element : storage.Elements()) {
                if (element.isStorage) {
                    walk(storage.OpenStorage(element.name, CompoundAccess::Read));
                } else {
                    CompoundStream stream = storage.OpenStream(element.name, CompoundAccess::Read);
                    std::vector<uint8_t> bytes(stream.Size());
                    stream.Read(bytes.data(), bytes.size());
                }
            }
        };
        walk(file.Root());
        file.SaveToBytes();
    } catch (const CompoundError&) {
    }
    return 0;
}
