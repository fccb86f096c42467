/*
 * Finds the user's folders by trying sources in order: an environment variable, then the
 * user-dirs.dirs file, then a fixed name below $HOME. A result of none means that no source gave a
 * usable path, and it travels up through the optionals. The environment and the file are read
 * afresh at each call, so nothing is cached between look-ups. Paths are only put together here,
 * without a test that they exist.
 */
#include "Platform/ZT_XdgDirs.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace fs = boost::filesystem;

namespace ZT_Platform {

static std::optional<std::string> env(const std::string& name) {
    const char* v = std::getenv(name.c_str());
    // An empty variable counts as unset, so callers go on to their fallback.
    if (!v || !*v) return std::nullopt;
    return std::string(v);
}

std::optional<fs::path> homeFolder() {
    auto h = env("HOME");
    if (!h) return std::nullopt;
    return fs::path(*h);
}

static std::optional<fs::path> baseDir(const char* variable, const char* fallback) {
    // A relative value is ignored: with XDG_CONFIG_HOME=conf the result is $HOME/.config.
    if (auto v = env(variable); v && fs::path(*v).is_absolute()) return fs::path(*v);
    auto home = homeFolder();
    if (!home) return std::nullopt;
    return *home / fallback;
}

std::optional<fs::path> xdgConfigHome() {
    return baseDir("XDG_CONFIG_HOME", ".config");
}

std::optional<fs::path> xdgDataHome() {
    return baseDir("XDG_DATA_HOME", ".local/share");
}

// Lines look like: XDG_DESKTOP_DIR="$HOME/Desktop" (only "$HOME/..." or an
// absolute path are allowed by the format).
static std::optional<fs::path> expandUserDirValue(std::string value) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    if (value.rfind("$HOME", 0) == 0) {
        auto home = homeFolder();
        if (!home) return std::nullopt;
        // For "$HOME/Desktop" this leaves "/Desktop"; the slashes go too, so that the rest is
        // joined as a relative path.
        std::string rest = value.substr(5);
        while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
        return rest.empty() ? *home : *home / rest;
    }
    if (!value.empty() && value.front() == '/') return fs::path(value);
    return std::nullopt;
}

std::optional<fs::path> xdgUserDir(std::string_view key) {
    const std::string variable = "XDG_" + std::string(key) + "_DIR";
    // A variable that is set decides alone: if its value neither starts with $HOME nor is
    // absolute, the result is none and the file is not read.
    if (auto v = env(variable)) return expandUserDirValue(*v);
    auto config = xdgConfigHome();
    if (!config) return std::nullopt;
    std::ifstream in((*config / "user-dirs.dirs").string());
    std::string line;
    while (std::getline(in, line)) {
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        if (line.compare(start, variable.size(), variable) != 0) continue;
        size_t eq = start + variable.size();
        // The '=' must follow the name directly, so a longer name with the same beginning does not
        // match.
        if (eq >= line.size() || line[eq] != '=') continue;
        std::string value = line.substr(eq + 1);
        while (!value.empty() &&
               (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
            value.pop_back();
        return expandUserDirValue(value);
    }
    return std::nullopt;
}

static std::optional<fs::path> userDirOrHomeChild(std::string_view key, const char* fallback) {
    if (auto d = xdgUserDir(key)) return d;
    auto home = homeFolder();
    if (!home) return std::nullopt;
    return *home / fallback;
}

std::optional<fs::path> userDesktopFolder() {
    return userDirOrHomeChild("DESKTOP", "Desktop");
}

std::optional<fs::path> userDownloadsFolder() {
    return userDirOrHomeChild("DOWNLOAD", "Downloads");
}

fs::path localDomainRoot() {
    if (auto v = env("ZT_LOCAL_DOMAIN_ROOT"); v && fs::path(*v).is_absolute()) return fs::path(*v);
    return fs::path(kDefaultLocalDomainRoot);
}

}  // namespace ZT_Platform
