// The user's well-known folders on Linux, after the XDG base-directory and
// user-dirs conventions. Pure look-ups: nothing is created or logged.
//
// Thread contract: any thread; reads the environment and one small file.
#pragma once

#include <boost/filesystem/path.hpp>
#include <optional>
#include <string_view>

namespace ZT_Platform {

// $HOME, or none when it is unset or empty.
std::optional<boost::filesystem::path> homeFolder();

// $XDG_CONFIG_HOME when absolute, else $HOME/.config.
std::optional<boost::filesystem::path> xdgConfigHome();

// $XDG_DATA_HOME when absolute, else $HOME/.local/share.
std::optional<boost::filesystem::path> xdgDataHome();

// One of the user folders of user-dirs.dirs by its key ("DESKTOP",
// "DOCUMENTS", "DOWNLOAD", "MUSIC", "PICTURES", ...): the environment
// variable XDG_<KEY>_DIR when set, else the entry of
// <config home>/user-dirs.dirs with "$HOME" expanded. None when neither
// names it. The folder need not exist.
std::optional<boost::filesystem::path> xdgUserDir(std::string_view key);

// The desktop: xdgUserDir("DESKTOP"), else $HOME/Desktop.
std::optional<boost::filesystem::path> userDesktopFolder();

// The downloads folder: xdgUserDir("DOWNLOAD"), else $HOME/Downloads.
std::optional<boost::filesystem::path> userDownloadsFolder();

// The root of the machine-wide ("local domain") folders of the product:
// $ZT_LOCAL_DOMAIN_ROOT when it is an absolute path, else kDefaultLocalDomainRoot.
// Packagers and tests point it elsewhere; it is read anew at every call.
inline constexpr const char* kDefaultLocalDomainRoot = "/usr/local/share";
boost::filesystem::path localDomainRoot();

}  // namespace ZT_Platform
