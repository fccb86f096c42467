#include "ZentrixFrame/ZT_ThreadContract.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {
thread_local bool t_insideRender = false;
}

namespace ZT_ThreadContract {

bool isAudioThread() {
    return t_insideRender;
}

void fail(const char* file, int line, const char* expectation) {
    // A stack buffer and write(2): nothing here may allocate or lock, since
    // the failing caller may be the audio thread.
    char text[512];
    int n = std::snprintf(text, sizeof text, "Thread contract broken at %s line %d: %s\n", file,
                          line, expectation);
    if (n < 0) n = 0;
    if (n > int(sizeof text) - 1) n = int(sizeof text) - 1;
    ssize_t written = ::write(STDERR_FILENO, text, size_t(n));
    (void)written;
    std::abort();
}

}  // namespace ZT_ThreadContract

#ifndef NDEBUG
ZT_AudioThreadScope::ZT_AudioThreadScope() : m_previous(t_insideRender) {
    t_insideRender = true;
}

ZT_AudioThreadScope::~ZT_AudioThreadScope() {
    t_insideRender = m_previous;
}
#endif
