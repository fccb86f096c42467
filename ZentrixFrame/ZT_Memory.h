// Tracked allocation: blocks tagged with the caller's source file and line,
// 16-byte aligned, recorded in the process-wide memory record.
//
// Thread contract: any thread, but not the audio thread (it allocates).
#pragma once

#include <cstddef>

namespace ZT_STD {

void* trackedAlloc(size_t size, const char* file, int line);
void trackedFree(void* block);

}  // namespace ZT_STD

#define ZT_TRACKED_ALLOC(size) ::ZT_STD::trackedAlloc((size), __FILE__, __LINE__)
