#include "Platform/ZT_HostTime.h"

#include <time.h>

namespace ZT_Platform {

uint64_t hostTimeNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
}

}  // namespace ZT_Platform
