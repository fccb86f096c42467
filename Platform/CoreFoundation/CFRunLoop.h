// Run-loop handles, only as far as the Audio Unit listener calls take them
// (AUListenerCreate and AUEventListenerCreate name the run loop and mode
// their notifications are delivered on). This layer has no run loop of its
// own: listener notifications are delivered by AUListenerDispatchPending
// (AUListeners.h), which the host's main loop calls; the handles are
// accepted and not used.
#pragma once

#include "Platform/CoreFoundation/CFString.h"

typedef const struct ZT_CFRunLoopTag* CFRunLoopRef;

// A handle of the calling thread's run loop: a distinct non-NULL value per thread.
CFRunLoopRef CFRunLoopGetCurrent();

#define kCFRunLoopDefaultMode CFSTR("kCFRunLoopDefaultMode")
#define kCFRunLoopCommonModes CFSTR("kCFRunLoopCommonModes")
