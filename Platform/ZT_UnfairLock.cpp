/*
 * Locks one file-level mutex before building the Guard, whose call unlocks it again.
 */
#include "Platform/ZT_UnfairLock.h"

#include <mutex>

namespace ZT_MacUtils {

namespace {
constinit std::mutex g_lock;
}

UnfairLock::Guard UnfairLock::lock_guarded() {
    g_lock.lock();
    return Guard();
}

void UnfairLock::unlock() {
    g_lock.unlock();
}

}  // namespace ZT_MacUtils
