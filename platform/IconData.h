#pragma once
// The program's icons as compiled in: PNG bytes by resource number and size.

#include <cstddef>

namespace Platform::icon_data {

struct IconBytes {
    int resource;
    int size;
    const unsigned char* data;
    std::size_t length;
};

extern const IconBytes kIcons[];
extern const std::size_t kIconCount;

} // namespace Platform::icon_data
