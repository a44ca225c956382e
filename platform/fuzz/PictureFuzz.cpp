// libFuzzer entry for the picture decoder: any input decodes to a picture
// of at most the allowed size or is refused.

#include "platform/Picture.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto picture = Platform::Picture::Decode({data, size});
    if (picture && (picture->Width() <= 0 || picture->Height() <= 0 ||
                    std::int64_t(picture->Width()) * picture->Height() > Platform::Picture::kMaxPixels))
        std::abort();
    return 0;
}
