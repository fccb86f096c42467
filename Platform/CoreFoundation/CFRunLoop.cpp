#include "Platform/CoreFoundation/CFRunLoop.h"

CFRunLoopRef CFRunLoopGetCurrent() {
    // The address of a thread-local object tells threads apart.
    static thread_local char tag;
    return reinterpret_cast<CFRunLoopRef>(&tag);
}
