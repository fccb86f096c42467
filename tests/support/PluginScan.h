// Running outside programs on built plug-in modules: a program with a
// chosen environment and its collected output, the symbols a module
// exports, and Debian's Ardour VST 2.4 scanner indexing a module.
#pragma once

#include <boost/filesystem.hpp>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace ZT_Test {

// Ardour's VST 2.4 scanner; it needs LD_LIBRARY_PATH=/usr/lib/ardour7.
extern const char* const kArdourVstScanner;

struct ProgramOutput {
    int exitStatus = -1;  // -1: did not start, or did not end in time (then killed)
    std::string output;   // standard output and standard error together
};

// Runs `argv` (argv[0] a path, no shell) with exactly the environment
// `env`, collecting its output in a file of `dir`; killed after
// `timeoutSeconds`, so that a hanging program fails a test instead of
// holding it.
ProgramOutput runCollecting(const std::vector<std::string>& argv,
                            const std::vector<std::string>& env, const boost::filesystem::path& dir,
                            double timeoutSeconds = 60.0);

// The dynamic symbols a module defines (nm -D --defined-only); a test
// failure when nm fails.
std::set<std::string> exportedSymbols(const std::string& module,
                                      const boost::filesystem::path& dir);

// The key="value" attributes of the first <element ...> of an XML text.
std::map<std::string, std::string> xmlAttributes(const std::string& xml,
                                                 const std::string& element);

// The keys of `expected` that `actual` lacks or holds with another value,
// one line each ("key: actual, expected value"); empty when all match.
std::string attributeMismatches(const std::map<std::string, std::string>& actual,
                                const std::map<std::string, std::string>& expected);

// What Ardour's index says of a stereo instrument with one MIDI input,
// an editor or none, and the given id, name and maker.
std::map<std::string, std::string> ardourStereoInstrument(int32_t id, const std::string& name,
                                                          const std::string& creator,
                                                          bool hasEditor = false);

// Ardour's scanner run on `module` with a private home below `dir`: the
// attributes of the VST2Info element of the index it writes, empty when it
// fails or writes none (`log` then says why).
std::map<std::string, std::string> ardourVst2Info(const std::string& module,
                                                  const boost::filesystem::path& dir,
                                                  std::string* log);

}  // namespace ZT_Test
