// The name of the program the process runs: the stand-in for the
// platform's process information ("processName"), which the Audio Unit
// front ends hand the engine as the host's name. On Linux it is the base
// name the program was started with (glibc's program_invocation_short_name,
// "ardour-8.4.0" or "tests_ZT_AudioUnit"), not the kernel's 15-character
// cut of /proc/self/comm.
//
// Thread contract: any thread; allocates the copy, so not the audio thread.
#pragma once

#include <string>

namespace ZT_Platform {

std::string processName();

}  // namespace ZT_Platform
