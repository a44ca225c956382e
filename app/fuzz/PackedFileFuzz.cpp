// Any bytes as the program's own file: a package is found and its entries
// read, or nothing is; never a crash, a hang or an unbounded allocation.
#include "app/ImageList.h"
#include "app/PackedStorage.h"

#include "foundation/SerializationError.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Quillan::CPackedStorage storage;
    if (!storage.OpenBytes({data, size}))
        return 0;
    if (CstSharedPtr<Quillan::CPackedStream> book = storage.OpenEntry(0)) {
        std::vector<std::uint8_t> piece(4096);
        try {
            while (book->Read(piece.size(), piece.data()) > 0) {
            }
        } catch (const Serialization::CException&) {
        }
    }
    if (CstSharedPtr<Quillan::CPackedStream> list = storage.OpenEntry("images/contents.xml")) {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min<std::uint64_t>(list->Length(), 1 << 20)));
        try {
            bytes.resize(list->Read(bytes.size(), bytes.data()));
        } catch (const Serialization::CException&) {
            bytes.clear();
        }
        Quillan::ParseImageList(bytes);
    }
    return 0;
}
