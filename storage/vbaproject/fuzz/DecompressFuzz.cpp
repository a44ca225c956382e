// libFuzzer entry for the decompressor of project streams: any input must
// decompress or give false, within a small output limit.

#include "storage/vbaproject/Compression.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::uint8_t> out;
    VbStg::Compression::Decompress(std::span(data, size), out, 1u << 20);
    return 0;
}
