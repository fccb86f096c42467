// Starting helper programs (the desktop's opener, for example) without a
// shell: the program is looked up in PATH and gets exactly the arguments of
// the vector, so blanks, quotes and "$(...)" in a path stay plain text.
//
// The child gets standard input from /dev/null, the parent's standard output
// and error, default signal handling, an empty signal mask and no other
// descriptor of the parent. Ended children are reaped by waitpid on their own
// pids only (never waitpid(-1), which would steal the host's children): at
// the next spawn, and from a timer on the main run loop while any is left.
//
// Thread contract: any thread.
#pragma once

#include <string>
#include <vector>

namespace ZT_Platform {

// True when the program was started (argv[0] is the program name).
bool spawnDetached(const std::vector<std::string>& argv);

// Reaps the spawned children that have ended; returns how many still run.
int reapSpawnedChildren();

// Runs a program to its end and collects its standard output (standard
// error goes to /dev/null). Answers its exit status, or -1 when it could not
// be started, ended by a signal or ran past `timeoutSeconds` (it is then
// killed). Waits: not on the audio thread.
int runAndCapture(const std::vector<std::string>& argv, double timeoutSeconds, std::string& output);

// Starts a program whose standard output goes into a pipe (standard error
// to /dev/null) and returns at once: its pid, or -1 when it could not be
// started. `outputFd` gets the pipe's reading end (close-on-exec,
// non-blocking). The caller reaps the child (waitpid on that pid) and
// closes the descriptor; the shared reaper above never sees this child.
int spawnWithOutputPipe(const std::vector<std::string>& argv, int& outputFd);

// The full path of `program` as PATH finds it (an executable regular
// file), or "" when it is not there. A name with a slash is taken as it is.
std::string findProgram(const std::string& program);

}  // namespace ZT_Platform
