#include "Platform/ZT_ThreadName.h"

#include <pthread.h>

namespace ZT_Platform {

std::string threadNameForSystem(std::string_view name) {
    if (name.size() <= kMaxThreadNameBytes) return std::string(name);
    size_t cut = kMaxThreadNameBytes;
    // Step back over continuation bytes (10xxxxxx) to the start of the
    // sequence that would be split.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    return std::string(name.substr(0, cut));
}

bool setCurrentThreadName(std::string_view name) {
    return pthread_setname_np(pthread_self(), threadNameForSystem(name).c_str()) == 0;
}

std::string currentThreadName() {
    char buffer[kMaxThreadNameBytes + 1] = {};
    if (pthread_getname_np(pthread_self(), buffer, sizeof buffer) != 0) return {};
    return buffer;
}

}  // namespace ZT_Platform
