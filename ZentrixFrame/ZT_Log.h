// The debug log: the system's one diagnostic channel, and the assertions
// built on it.
//
// Formats use the framework's own small formatting language (ZT_Format.h),
// not printf's: %d %u %x %X %c %s %S %f %.Nf %M %m %v and %%, with no widths,
// flags or length modifiers. Texts that are already formatted go through
// "%s", never as the format.
//
// Where it writes: decided once, at the first message of the process. When
// the user has created "Pulsemire.log" on the desktop, that file is emptied
// and written; else, when a desktop folder "Vorn-log" exists, the log is
// "Pulsemire.log" inside it; else standard error. Every float printed is
// checked first: denormals, NaNs, infinities and values above 100000 each
// log a line of their own ("test_Float ...") before the message.
//
// Thread contract: any thread, any state. Takes no lock on the way out, so
// it may be called from the audio thread (it does I/O there, which is why
// the engine logs only on faults). The first message takes a mutex once to
// decide the target. Messages of different threads may interleave by pieces
// of at most 251 characters. The table of repeats sits behind a spin flag
// held for a few dozen instructions; a thread that finds it busy too long
// writes its message without counting it.
#pragma once

#include <cstdio>
#include <string>

struct ZT_FormatArgs;

namespace ZT_STD {

// Writes one message (ends with a line end, which is added unless the text
// is empty or already ends in '\n' or '\r'). At most 100,001 messages per
// process; later ones are dropped. A message that repeats (the same format,
// and the same text but for its numbers) is written 20 times in a run;
// further ones are counted and summarised in lines "... N more like this:
// <text>", at most one per second while they go on and one when they stop.
void printv(const char* format, ...);

// Writes the summary lines of repeats not summarised yet (also done at
// process exit).
void flushLogRepeats();

// The core of printv: writes one message from a collected record.
void printArgs(const char* format, ZT_FormatArgs& record);

// Builds folder + "/Pulsemire.log" into `fullPath`, notes it on standard
// error ("log path:'...'") and opens it for writing (created or emptied) or,
// when only probing, for reading. Returns the handle or null.
std::FILE* openLogFile(const std::string& folder, std::string& fullPath, bool forWriting);

// Logs the calling thread's call stack, one "%s" message per frame (at
// most 128). Allocates (the symbol texts): main thread only.
void printCallStack();

// Logs "Assert failed at <file> line <line>: "<condition>"" and stops the
// process at once.
[[noreturn]] void assertFailed(const char* file, int line, const char* condition);

namespace detail {
// Tests only: forgets the target decision (closing a log file) and the
// message count, so that the next message decides again as if it were the
// process's first. Must not race with logging.
void resetLogForTesting();
}  // namespace detail

}  // namespace ZT_STD

#define ZT_ASSERT(condition) \
    ((condition) ? (void)0 : ::ZT_STD::assertFailed(__FILE__, __LINE__, #condition))
