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
// "Pulsemire.log" inside it; else standard error, when standard error is
// open to the log (below), and nowhere otherwise. Every float printed is
// checked first: denormals, NaNs, infinities and values above 100000 each
// log a line of their own ("test_Float ...") before the message.
//
// Standard error is open to the log when the environment variable
// ZT_LOG_STDERR is "1", and otherwise in debug builds only: a plug-in runs
// inside a host that shows its output to the user (a host's message pane),
// and a release build must print nothing there. A program that owns its
// standard error (the command-line tools) says itself whether it is open
// (setStandardErrorLog: closed unless asked for with --verbose), which the
// variable still opens. The notes of the decision ("checking deskTopFile
// at: ...") go to standard error under the same rule.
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

// The name of the environment variable that opens standard error to the
// log of a release build ("1").
inline constexpr const char* kLogToStandardErrorVariable = "ZT_LOG_STDERR";

// Opens (true) or closes standard error to the log for the rest of the
// process, whatever the build says (ZT_LOG_STDERR=1 still opens it); a log
// file chosen on the desktop stays the target. Any thread; takes effect at
// the next message.
void setStandardErrorLog(bool open);

// Whether a message without a log file goes to standard error now.
bool standardErrorLogOpen();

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
// Tests only: forgets the target decision (closing a log file), the
// message count and a setting of setStandardErrorLog, so that the next
// message decides again as if it were the process's first. Must not race
// with logging.
void resetLogForTesting();

// Tests only: the rule of the build and the environment, as a release
// build (`release` true) or a debug build would apply it to the value of
// ZT_LOG_STDERR (null: unset).
bool standardErrorLogByDefault(bool release, const char* variable);
}  // namespace detail

}  // namespace ZT_STD

#define ZT_ASSERT(condition) \
    ((condition) ? (void)0 : ::ZT_STD::assertFailed(__FILE__, __LINE__, #condition))
