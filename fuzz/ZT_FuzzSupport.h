// What the fuzz targets share: a scratch home for the process, and input
// bytes written into a file for the readers that only read files.
//
// Readers log, look up the user's folders and, through some directives and
// jobs, write files there. The first call of scratchHome() makes a private
// folder (under TMPDIR, else /tmp), points HOME, ZT_LOCAL_DOMAIN_ROOT and
// the XDG folders into it, and sends the debug log into /dev/null through
// "Pulsemire.log" on its desktop (the log writes there when that file
// exists), so that millions of inputs neither litter the machine nor fill
// the terminal. The folder is removed when the process exits.
//
// Thread contract: the fuzzing engine's (or replay test's) thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ZT_Fuzz {

// The scratch home, made on the first call (idempotent).
const std::string& scratchHome();

// Writes data[0 .. size) into `name` inside the scratch home (replacing
// it) and answers the file's path. Aborts when the file cannot be written:
// a target that could not hand its input over would test nothing.
std::string writeInput(const std::string& name, const uint8_t* data, size_t size);

// Forgets the coverage the current input has gathered so far (the fuzz
// build's coverage counters of the whole program, all zero again). A target
// that rebuilds what it keeps (a view manager, say) in the middle of the
// inputs calls it right after, before the reader sees the input: the
// rebuild is the same whichever input comes at that moment, and counted it
// gave that input thousands of features no other input has (every one of
// them "rare" to libFuzzer, whose search of its rare features grew with
// them) and made some such inputs look new. Does nothing in the replay
// build.
void forgetSetUpCoverage();

// Removes everything inside `folder` (a folder below the scratch home),
// keeping the folder itself.
void emptyFolder(const std::string& folder);

}  // namespace ZT_Fuzz
