#include "Platform/ZT_SearchPaths.h"

#include "Platform/ZT_XdgDirs.h"

namespace fs = boost::filesystem;

namespace ZT_Platform {

std::optional<fs::path> searchPathForDirectory(SearchPathDirectory kind, SearchPathDomain domain) {
    std::optional<fs::path> root;
    if (domain == SearchPathDomain::User)
        root = xdgDataHome();
    else if (domain == SearchPathDomain::Local)
        root = localDomainRoot();
    else
        return std::nullopt;

    switch (kind) {
        case SearchPathDirectory::Library:
        case SearchPathDirectory::ApplicationSupport:
            return root;
        case SearchPathDirectory::Documentation:
            if (!root) return std::nullopt;
            return *root / "doc";
        case SearchPathDirectory::Desktop:
            if (domain != SearchPathDomain::User) return std::nullopt;
            return userDesktopFolder();
        case SearchPathDirectory::Downloads:
            if (domain != SearchPathDomain::User) return std::nullopt;
            return userDownloadsFolder();
    }
    return std::nullopt;
}

}  // namespace ZT_Platform
