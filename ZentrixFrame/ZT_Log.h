// The debug log: the system's one diagnostic channel, and the assertions
// built on it.
//
// Formats use the framework's own small formatting language (ZT_Format.h),
// not printf's: %d %u %x %X %c %s %S %f %.Nf %M %m %v and %%, with no widths,
// flags or length modifiers. Texts that are already formatted go through
// "%s", never as the format.
//
// Thread contract: any thread, any state. Takes no lock on the way out, so
// it may be called from the audio thread (it does I/O there, which is why
// the engine logs only on faults).
#pragma once

namespace ZT_STD {

// Writes one message (ends with a line end). At most 100,001 messages per
// process; later ones are dropped.
void printv(const char* format, ...);

// Logs "Assert failed at <file> line <line>: "<condition>"" and stops the
// process at once.
[[noreturn]] void assertFailed(const char* file, int line, const char* condition);

}  // namespace ZT_STD

#define ZT_ASSERT(condition) \
    ((condition) ? (void)0 : ::ZT_STD::assertFailed(__FILE__, __LINE__, #condition))
