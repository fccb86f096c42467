// Where the standard folder kinds of each domain live on Linux: our stand-in
// for the platform's search-path query, which the folder locator builds on.
//
//   kind                 User                       Local (machine)       Network
//   Library              $XDG_DATA_HOME             localDomainRoot()     none
//   ApplicationSupport   $XDG_DATA_HOME             localDomainRoot()     none
//   Documentation        $XDG_DATA_HOME/doc         localDomainRoot()/doc none
//   Desktop              userDesktopFolder()        none                  none
//   Downloads            userDownloadsFolder()      none                  none
//
// $XDG_DATA_HOME defaults to $HOME/.local/share; the local root is
// $ZT_LOCAL_DOMAIN_ROOT or /usr/local/share (ZT_XdgDirs.h). No network
// domain is set up on Linux. Nothing is created or checked: the folders need
// not exist.
//
// Thread contract: any thread; reads the environment and user-dirs.dirs.
#pragma once

#include <boost/filesystem/path.hpp>
#include <optional>

namespace ZT_Platform {

// The numbers are the platform's own directory kinds.
enum class SearchPathDirectory : int {
    Library = 5,
    Documentation = 8,
    Desktop = 12,
    ApplicationSupport = 14,
    Downloads = 15,
};

enum class SearchPathDomain : int { User = 1, Local = 2, Network = 4 };

// The first folder of that kind in that domain, none when there is none.
std::optional<boost::filesystem::path> searchPathForDirectory(SearchPathDirectory kind,
                                                              SearchPathDomain domain);

}  // namespace ZT_Platform
