#include "Platform/ZT_ProcessName.h"

#include <errno.h>

namespace ZT_Platform {

std::string processName() {
    const char* name = program_invocation_short_name;
    return name ? std::string(name) : std::string();
}

}  // namespace ZT_Platform
