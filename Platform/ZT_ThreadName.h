// Thread names. Linux keeps at most 15 bytes of a thread's name (16 with the
// terminating NUL) and refuses longer ones outright, so names are cut first.
//
// Thread contract: names the calling thread; any thread.
#pragma once

#include <string>
#include <string_view>

namespace ZT_Platform {

inline constexpr size_t kMaxThreadNameBytes = 15;

// `name` cut to kMaxThreadNameBytes, never inside a UTF-8 sequence.
std::string threadNameForSystem(std::string_view name);

// Names the calling thread (cut as above); false when the system refused.
bool setCurrentThreadName(std::string_view name);

// The calling thread's name as the system keeps it.
std::string currentThreadName();

}  // namespace ZT_Platform
