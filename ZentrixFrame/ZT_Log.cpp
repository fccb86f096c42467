#include "ZentrixFrame/ZT_Log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace ZT_STD {

void printv(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
}

void assertFailed(const char* file, int line, const char* condition) {
    printv("Assert failed at %s line %d: \"%s\"", file, line, condition);
    std::abort();
}

}  // namespace ZT_STD
