/*
 * Gives a fuzzing process its registry of targets, its private home folder and the means to hand
 * input over as files. The first call that needs the home makes it, points the environment into it
 * and registers its removal at exit; later calls reuse the stored path. Set-up and write failures
 * that would leave a target without its input abort the process.
 */
#include "fuzz/ZT_FuzzSupport.h"

#include "fuzz/ZT_FuzzTarget.h"

#include <boost/filesystem.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace fs = boost::filesystem;

namespace ZT_Fuzz {

// The const_cast is sound because the vector behind the const reference is itself not const. The
// result lets a static initialiser make the call.
bool registerTarget(const char* name, Entry entry) {
    // The registry is a function-local static: targets register during
    // static initialisation, in any order between files.
    const_cast<std::vector<Target>&>(registeredTargets()).push_back(Target{name, entry});
    return true;
}

const std::vector<Target>& registeredTargets() {
    static std::vector<Target> targets;
    return targets;
}

namespace {

[[noreturn]] void fuzzSupportFail(const std::string& what) {
    std::fprintf(stderr, "fuzz support: %s\n", what.c_str());
    std::abort();
}

void removeScratchHome();

std::string makeScratchHome() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/pulsemire-fuzz-XXXXXX";
    // mkdtemp overwrites the X's in place, so from here on pattern holds the real folder's path.
    if (!mkdtemp(pattern.data())) fuzzSupportFail("cannot make a scratch folder in " + pattern);
    const fs::path home(pattern);
    boost::system::error_code ec;
    for (const char* sub : {"Desktop", ".local/share", ".config", ".cache", "local-domain"})
        fs::create_directories(home / sub, ec);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
    setenv("XDG_DESKTOP_DIR", (home / "Desktop").c_str(), 1);
    setenv("ZT_LOCAL_DOMAIN_ROOT", (home / "local-domain").c_str(), 1);
    // The log goes where "Pulsemire.log" on the desktop leads: nowhere.
    fs::create_symlink("/dev/null", home / "Desktop" / "Pulsemire.log", ec);
    // The path's static string was constructed before this registration, in scratchHome(), so at
    // exit the handler runs before that string is destroyed. An abort runs no exit handlers and
    // leaves the folder behind.
    std::atexit(removeScratchHome);
    return home.string();
}

std::string& scratchHomePath() {
    static std::string path;
    return path;
}

void removeScratchHome() {
    boost::system::error_code ec;
    if (!scratchHomePath().empty()) fs::remove_all(scratchHomePath(), ec);
}

}  // namespace

const std::string& scratchHome() {
    std::string& path = scratchHomePath();
    if (path.empty()) path = makeScratchHome();
    return path;
}

std::string writeInput(const std::string& name, const uint8_t* data, size_t size) {
    const std::string path = scratchHome() + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) fuzzSupportFail("cannot write " + path);
    // An empty input skips fwrite, as its data may be null, and leaves an empty file.
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    // fclose comes first in the condition so that the file is closed even after a short write; it
    // also reports errors from flushing buffered bytes.
    if (std::fclose(file) != 0 || !written) fuzzSupportFail("cannot write " + path);
    return path;
}

void emptyFolder(const std::string& folder) {
    boost::system::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        fs::remove_all(it->path(), ec);
}

}  // namespace ZT_Fuzz
