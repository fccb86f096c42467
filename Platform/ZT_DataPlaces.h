// The places where the product's installed data (the machine-wide "local
// domain": GUI scripts, fonts, the tag set, factory presets, tunings) may
// be, in the order they are searched:
//
//   1. $ZT_LOCAL_DOMAIN_ROOT, when it is an absolute path: then the only
//      place (packagers and tests point it at a folder of their own);
//   2. the data the running plug-in carries: the VST3 bundle's
//      Contents/Resources (for <bundle>/Contents/<arch>-linux/<name>.so),
//      or <name>.resources beside a VST 2.4 module <name>.so, so that a
//      bundle copied on its own still finds its editor;
//   3. the user's data home, $XDG_DATA_HOME (default ~/.local/share), where
//      tools/install-user.sh installs;
//   4. /usr/local/share (`cmake --install` with its default prefix);
//   5. /usr/share (a distribution's package);
//   6. for a program (not a plug-in): the "share" folder beside its "bin"
//      folder: an installation with another prefix, or a build's own
//      staged copy, used only when nothing is installed elsewhere.
//
// Which of them holds an installation is the folder locator's business
// (ZT_FolderLocator.h); this layer only names them. Nothing is created or
// checked here.
//
// Thread contract: any thread; reads the environment and, once per call,
// the loaded object's own path (dladdr).
#pragma once

#include <sys/types.h>

#include <boost/filesystem/path.hpp>
#include <optional>
#include <vector>

namespace ZT_Platform {

struct DataPlace {
    boost::filesystem::path root;
    // Inside the plug-in: read, never written.
    bool carried = false;
};

// The places in search order (above).
std::vector<DataPlace> localDomainPlaces();

// True when $ZT_LOCAL_DOMAIN_ROOT names the one place.
bool localDomainRootIsSet();

// The data folder the object file `objectFile` (a plug-in module) carries:
// <bundle>/Contents/Resources for a module inside a bundle's Contents
// folder, else <folder>/<stem>.resources beside it. Pure: nothing is
// looked up.
boost::filesystem::path carriedDataRootFor(const boost::filesystem::path& objectFile);

// The object file this code was loaded from, and whether that is the
// process's program (rather than a plug-in module it loaded).
struct LoadedObject {
    boost::filesystem::path file;
    bool isProgram = false;
};
std::optional<LoadedObject> loadedObject();

// The process's file-creation mask, read without changing it (umask(2)
// would set it for every thread meanwhile). 022 when it cannot be read.
mode_t currentUmask();

}  // namespace ZT_Platform
