// pulsemire-presets: the product's preset database and its soundset
// packages from the command line.
//
//   pulsemire-presets [--quiet | --verbose] COMMAND [ARGUMENTS]
//   pulsemire-presets --help
//
// The commands (usage() has the user's text):
//   scan                 sets the database up and scans the preset folders
//                        (or waits for the process that owns the database)
//   list FOLDER          the presets of a database folder and below it
//   search TEXT          what a search of the preset browser finds, every
//                        folder, junk left out
//   export-nks PRESET OUT
//                        a text preset through the instrument into an NKS
//                        file, as the editor's NKS export writes it
//   verify PATH...       soundset sources checked, each report on standard
//                        output
//   pack [--force] SOURCE...
//   pack [--force] FOLDER PACKAGE.vorn-soundset
//                        verified, then packed beside each source (or into
//                        the named new package); a source that fails the
//                        verify is refused unless --force
//   unpack PACKAGE FOLDER
//                        a package unpacked into a new folder, all or
//                        nothing
//
// It works over the folders the product uses (ZT_FolderLocator.h): the
// user's presets (/User) and the installation's (/Local: the first place of
// ZT_DataPlaces.h that holds an installation; $ZT_LOCAL_DOMAIN_ROOT names
// one), the database in the user's data folder. A user install puts the
// factory presets into the user's folder, which is then also the local
// one: the database gets one root, /User, as the editor's does.
//
// Standard output carries the results; standard error the failures (one
// line "pulsemire-presets: ...") and nothing else unless --verbose shows the
// program's log there. Exit status: 0 done; 1 a file or folder is missing
// or broken (the database, the tag set, a preset, a package, a source that
// fails its verify); 2 the command line is not understood, a search text
// included (an unknown tag, unbalanced quotes or parentheses), or names an
// output that is the same file as an input or as another output (export-nks
// over its own preset, a package packed beside itself, two sources packed
// into one package, unpack into its own package), refused before anything
// is written (ZT_OutputFiles.h).
//
// Thread contract: the process's main thread; the soundset jobs run on a
// thread of their own (they name their thread), joined before the answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace ZT_PresetsTool {

// The names of the product's description (the engine's
// ZT_ProcessDescription: maker, product, alternative product), which name
// its folders and files.
inline constexpr const char* kMaker = "Vorn";
inline constexpr const char* kProduct = "Pulsemire";
inline constexpr const char* kSub = "Pulsemire";

// One command: its name, how many arguments it takes and what they are
// (the text of a wrong command line). A command that takes no arguments
// has most 0; one with optional arguments least 0 and most above it.
inline constexpr size_t kAnyNumber = SIZE_MAX;
struct Command {
    const char* name;
    size_t least;
    size_t most;  // kAnyNumber: no bound
    const char* arguments;
};

// Why `given` is not what `command` takes ("<name> needs <arguments>",
// "<name> takes <arguments>", "<name> takes no arguments, not '<first>'"),
// or empty when it is.
std::string argumentCountProblem(const Command& command, const std::vector<std::string>& given);

// The --help text (with this user's folders).
std::string usage();

// The whole program; answers the exit code.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The commands (ZT_PresetsToolDatabase.cpp, ZT_PresetsToolSoundsets.cpp).
// Each writes its result to `out` and answers the exit code; `error` holds
// the one-line reason of a failure (without the program's name).
struct Failure {
    int code = 0;
    std::string message;
};
Failure scan(std::ostream& out);
Failure list(const std::string& folder, std::ostream& out);
Failure search(const std::string& text, std::ostream& out);
Failure exportNKS(const std::string& preset, const std::string& output, std::ostream& out);
Failure verify(const std::vector<std::string>& paths, std::ostream& out, std::ostream& err);
Failure pack(const std::vector<std::string>& sources, bool force, std::ostream& out,
             std::ostream& err);
Failure packInto(const std::string& folder, const std::string& package, bool force,
                 std::ostream& out, std::ostream& err);
Failure unpack(const std::string& package, const std::string& folder, std::ostream& out);

}  // namespace ZT_PresetsTool
