#include "ZentrixFrame/ZT_Memory.h"

#include <cstdlib>

namespace ZT_STD {

void* trackedAlloc(size_t size, const char*, int) {
    if (size == 0) return nullptr;
    return std::aligned_alloc(16, (size + 15) & ~size_t(15));
}

void trackedFree(void* block) {
    std::free(block);
}

}  // namespace ZT_STD
