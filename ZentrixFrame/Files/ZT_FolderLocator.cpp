/*
 * Builds the path of a product's folder from a folder type, a domain and the maker, product and
 * alternative names, and where asked checks it on disk or creates it. SFindDirectory is the main
 * entry: for types of the local domain it tries the installed copies one after another, then falls
 * back to one chosen root. findDirectory turns the type into a chain of levels, and
 * resolveSystemLink decides for a level whether it is accepted, created or refused. An empty
 * optional at one level passes through the rest of the chain, so a failed level ends the lookup
 * without a path.
 */
#include "ZentrixFrame/Files/ZT_FolderLocator.h"

#include "Platform/ZT_DataPlaces.h"
#include "ZentrixFrame/ZT_Log.h"

#include <boost/filesystem/operations.hpp>
#include <cstring>
#include <fmt/format.h>
#include <stdexcept>

namespace fs = boost::filesystem;
using ZT_Platform::SearchPathDirectory;

namespace {

// Which root the local domain's compositions start from: `local` when a
// search has chosen one, else the platform's default (searchPathDirectory).
struct LocatorRoots {
    // Empty means no installation was chosen, and the lookup goes through searchPathDirectory.
    std::optional<fs::path> local;
};

// User and Network ignore the chosen root; every other domain value counts as local, the same
// split searchPathDirectory makes. Library and ApplicationSupport share one chosen root, and
// documentation lies in "doc" below it: with the root /opt/x it is /opt/x/doc. Nothing is checked
// on disk here.
ZT_OptionalPath rootDirectory(ZT_FolderDomain d, SearchPathDirectory kind,
                              const LocatorRoots& roots) {
    const bool local = d != ZT_FolderDomain::User && d != ZT_FolderDomain::Network;
    if (!local || !roots.local) return searchPathDirectory(d, kind);
    switch (kind) {
        case SearchPathDirectory::Library:
        case SearchPathDirectory::ApplicationSupport:
            return roots.local;
        case SearchPathDirectory::Documentation:
            return *roots.local / "doc";
        default:
            return searchPathDirectory(d, kind);
    }
}

// The folder words, appended exactly as written (case and blanks included).
constexpr const char* kModules = "Modules";
constexpr const char* kTunefiles = "Tunefiles";
constexpr const char* kVST = "VST";
constexpr const char* kComponents = "Components";
constexpr const char* kPresets = "Presets";
constexpr const char* kNKS = "NKS";
constexpr const char* kCCMaps = "CCMaps";
constexpr const char* kMetaAssignment = "MetaAssignment";
constexpr const char* kPresetDatabase = "PresetDatabase";
constexpr const char* kWavetables = "Wavetables";
constexpr const char* kPreviews = ".previews";
constexpr const char* kNativeInstruments = "Native Instruments";
constexpr const char* kServiceCenter = "Service Center";
constexpr const char* kBackups = "Backups";
constexpr const char* kReceipts = "Receipts";
constexpr const char* kThemes = "Themes";
constexpr const char* kLocale = "Locale";
constexpr const char* kAudio = "Audio";
constexpr const char* kPlugIns = "Plug-Ins";
constexpr const char* kMIDIPrograms = "MIDI Programs";

// The text goes in as an argument, not as the format, because a path in it may contain a percent
// sign.
void logText(const std::string& text) {
    ZT_STD::printv("%s", text.c_str());
}

// Any mode value outside the enumeration ends up as CreateIfMissing, so the switch in
// resolveSystemLink only has three cases to handle.
ZT_FolderCreateMode normalised(ZT_FolderCreateMode mode) {
    if (mode == ZT_FolderCreateMode::MustExist || mode == ZT_FolderCreateMode::AsIs) return mode;
    return ZT_FolderCreateMode::CreateIfMissing;
}

// A name is appended as one level; anything that would make it more or
// climb out is refused.
void checkName(std::string_view name) {
    // "a/b" would add two levels, ".." would leave the base, and a NUL would end the path early in
    // a system call. The exception is caught and logged by the SFind functions, but the plain
    // building blocks such as makerDirectory pass it on to their caller. An empty name is let
    // through.
    if (name == "." || name == ".." || name.find('/') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos)
        throw std::invalid_argument(fmt::format("invalid folder name '{}'", name));
}

fs::path appended(const fs::path& base, std::string_view component) {
    checkName(component);
    fs::path p = base;
    p /= std::string(component);
    return p;
}

// One level of a chain: the name is checked, then the path so far is resolved with the caller's
// mode. When levels are nested, each is resolved before the next is appended, so CreateIfMissing
// creates them from the top down and repairs the owner's rights on each, while MustExist stops at
// the first one missing.
ZT_OptionalPath resolvedChild(const ZT_OptionalPath& base, std::string_view component,
                              ZT_FolderCreateMode mode) {
    if (!base) return std::nullopt;
    return resolveSystemLink(appended(*base, component), mode);
}

// Appends without looking at the disk, so a path returned here may not exist. A resolvedChild
// further down still creates this level along with its own, since create_directories makes missing
// parents too.
ZT_OptionalPath plainChild(const ZT_OptionalPath& base, std::string_view component) {
    if (!base) return std::nullopt;
    return appended(*base, component);
}

// The building blocks over chosen roots (the public ones below pass the
// platform's).
ZT_OptionalPath makerIn(ZT_FolderDomain domain, std::string_view makerName,
                        ZT_FolderCreateMode mode, const LocatorRoots& roots) {
    return resolvedChild(rootDirectory(domain, SearchPathDirectory::ApplicationSupport, roots),
                         makerName, mode);
}

ZT_OptionalPath productIn(ZT_FolderDomain domain, std::string_view makerName,
                          std::string_view productName, ZT_FolderCreateMode mode,
                          const LocatorRoots& roots) {
    // The maker's folder is resolved first and with the same mode, so in CreateIfMissing asking
    // for a product's folder also makes the maker's.
    return resolvedChild(makerIn(domain, makerName, mode, roots), productName, mode);
}

ZT_OptionalPath audioLibraryIn(ZT_FolderDomain domain, const LocatorRoots& roots) {
    return plainChild(rootDirectory(domain, SearchPathDirectory::Library, roots), kAudio);
}

ZT_OptionalPath presetsIn(ZT_FolderDomain domain, std::string_view makerName,
                          std::string_view productName, std::string_view alternativeName,
                          ZT_FolderCreateMode mode, const LocatorRoots& roots) {
    // The levels are Audio/Presets/maker/product; an alternative name replaces the product's. With
    // maker "Acme", product "Synth" and alternative "SynthFX" the path ends in
    // Audio/Presets/Acme/SynthFX.
    auto presets = resolvedChild(audioLibraryIn(domain, roots), kPresets, mode);
    return resolvedChild(resolvedChild(presets, makerName, mode),
                         alternativeName.empty() ? productName : alternativeName, mode);
}

ZT_OptionalPath nksDirectory(ZT_FolderDomain d, std::string_view maker, std::string_view product,
                             std::string_view alternative, ZT_FolderCreateMode mode,
                             const LocatorRoots& roots) {
    // The alternative name is a level of its own below NKS, next to the product's level and not in
    // its place as in presetsIn.
    return resolvedChild(resolvedChild(productIn(d, maker, product, mode, roots), kNKS, mode),
                         alternative, mode);
}

ZT_OptionalPath serviceCenterDirectory() {
    // Both levels must exist; nothing is created or repaired. fs::exists
    // throws when a status cannot be read, which the caller logs.
    auto p = plainChild(
        searchPathDirectory(ZT_FolderDomain::Local, SearchPathDirectory::ApplicationSupport),
        kNativeInstruments);
    if (!p || !fs::exists(*p)) return std::nullopt;
    p = appended(*p, kServiceCenter);
    if (!fs::exists(*p)) return std::nullopt;
    return p;
}

// Composes the path for one type over one set of roots, without searching. SFindDirectory calls it
// once per installation and perhaps once more for the fallback, so it must give the same levels
// for each root. Names that checkName refuses leave it as an exception.
ZT_OptionalPath findDirectory(ZT_FolderType type, ZT_FolderDomain d, std::string_view maker,
                              std::string_view product, std::string_view alternative,
                              ZT_FolderCreateMode mode, const LocatorRoots& roots) {
    using T = ZT_FolderType;
    const auto inProduct = [&](const char* word) {
        return resolvedChild(productIn(d, maker, product, mode, roots), word, mode);
    };
    const auto inMaker = [&](const char* word) {
        return resolvedChild(makerIn(d, maker, mode, roots), word, mode);
    };
    switch (type) {
        case T::ProductData:
            return productIn(d, maker, product, mode, roots);
        case T::Presets:
            return presetsIn(d, maker, product, alternative, mode, roots);
        case T::Modules:
            return inProduct(kModules);
        case T::NKS:
            return nksDirectory(d, maker, product, alternative, mode, roots);
        case T::MetaAssignment:
            return inProduct(kMetaAssignment);
        case T::Tunefiles:
            return inMaker(kTunefiles);
        case T::CCMaps:
            return inMaker(kCCMaps);
        case T::Library:
            return rootDirectory(d, SearchPathDirectory::Library, roots);
        case T::MakerData:
            return makerIn(d, maker, mode, roots);
        case T::VST:
            // Plug-Ins is only composed here, so its rights are not repaired; the level below it
            // is the first to be resolved.
            return resolvedChild(plainChild(audioLibraryIn(d, roots), kPlugIns), kVST, mode);
        case T::Components:
            return resolvedChild(plainChild(audioLibraryIn(d, roots), kPlugIns), kComponents, mode);
        case T::Desktop:
            // The desktop belongs to the user whatever domain was asked for, and the path is
            // returned as the platform gives it, with the mode unused. Downloads and UserLibrary
            // work the same way.
            return searchPathDirectory(ZT_FolderDomain::User, SearchPathDirectory::Desktop);
        case T::Documentation:
            return resolvedChild(
                resolvedChild(rootDirectory(d, SearchPathDirectory::Documentation, roots), maker,
                              mode),
                product, mode);
        case T::Downloads:
            return searchPathDirectory(ZT_FolderDomain::User, SearchPathDirectory::Downloads);
        case T::PresetDatabase:
            return inProduct(kPresetDatabase);
        case T::Wavetables:
            return inProduct(kWavetables);
        case T::NKSPreviews:
            return resolvedChild(nksDirectory(d, maker, product, alternative, mode, roots),
                                 kPreviews, mode);
        case T::UserLibrary:
            return searchPathDirectory(ZT_FolderDomain::User, SearchPathDirectory::Library);
        case T::NIServiceCenter:
            return serviceCenterDirectory();
        case T::Backups:
            return inProduct(kBackups);
        case T::Receipts:
            return inProduct(kReceipts);
        case T::Themes:
            return inMaker(kThemes);
        case T::Locale:
            return inProduct(kLocale);
        case T::MIDIPrograms:
            // The domain is fixed to Local whatever the caller passed, which is why
            // searchesInstallations answers true for this type in every domain.
            return resolvedChild(
                presetsIn(ZT_FolderDomain::Local, maker, product, alternative, mode, roots),
                kMIDIPrograms, mode);
    }
    return std::nullopt;  // 21, and every value outside the table
}

// ---------------------------------------------------------------- the search

// Whether a lookup of `type` in `domain` starts from the local domain's
// root, and so is searched for among the installations.
bool searchesInstallations(ZT_FolderType type, ZT_FolderDomain domain) {
    using T = ZT_FolderType;
    // Must agree with findDirectory: the types answered with false take a fixed root there and
    // ignore the chosen one, so trying several installations would give the same path each time.
    switch (type) {
        case T::Desktop:
        case T::Downloads:
        case T::UserLibrary:
        case T::NIServiceCenter:
            return false;
        case T::MIDIPrograms:
            return true;
        default:
            return domain != ZT_FolderDomain::User && domain != ZT_FolderDomain::Network;
    }
}

// The main GUI script that every installation of the product carries: a
// place holds an installation when it has one. A folder alone does not
// count: the user's data home always has the product's folder (its
// preferences, its preset database), and earlier versions created empty
// data folders below /usr/local/share.
fs::path installationMark(const fs::path& root, std::string_view maker, std::string_view product,
                          std::string_view alternative) {
    // For maker "Acme", product "Synth" and no alternative the mark is
    // root/Acme/Synth/Scripts/Synth.txt. With the alternative "SynthFX" only the file name
    // changes, to SynthFX.txt; the folder stays the product's.
    const std::string_view script = alternative.empty() ? product : alternative;
    return appended(appended(appended(root, maker), product), "Scripts") /
           (std::string(script) + ".txt");
}

// Keeps the order of localDomainPlaces, which decides the installation that wins in
// SFindDirectory. The error code form of the check makes a place that cannot be read count as
// having no installation, so it does not end the search.
std::vector<ZT_Platform::DataPlace> installations(std::string_view maker, std::string_view product,
                                                  std::string_view alternative) {
    std::vector<ZT_Platform::DataPlace> found;
    for (const ZT_Platform::DataPlace& place : ZT_Platform::localDomainPlaces()) {
        boost::system::error_code ec;
        if (fs::is_regular_file(installationMark(place.root, maker, product, alternative), ec))
            found.push_back(place);
    }
    return found;
}

}  // namespace

namespace ZT_FolderLocatorDetail {
// The field may fill its whole capacity without a terminating NUL, so the length is bounded: "AB"
// in a field of 4 gives 2 characters, "ABCD" gives 4. The view points into the field and must not
// outlive it.
std::string_view nameField(const char* field, size_t capacity) {
    return std::string_view(field, ::strnlen(field, capacity));
}
}  // namespace ZT_FolderLocatorDetail

ZT_OptionalPath searchPathDirectory(ZT_FolderDomain domain, SearchPathDirectory kind) {
    using ZT_Platform::SearchPathDomain;
    // Any domain value other than User and Network is looked up as Local.
    const SearchPathDomain mask = domain == ZT_FolderDomain::User      ? SearchPathDomain::User
                                  : domain == ZT_FolderDomain::Network ? SearchPathDomain::Network
                                                                       : SearchPathDomain::Local;
    return ZT_Platform::searchPathForDirectory(kind, mask);
}

// True when the owner ends up with read, write and execute rights. A failure is logged and
// reported as false; resolveSystemLink ignores that result and still returns the folder.
bool fixPermissions(const fs::path& path) {
    try {
        const fs::file_status st = fs::status(path);  // throws when unreadable
        // A missing path is reported by status as a type and not as an exception, so it is thrown
        // here to reach the same log line as the other failures.
        if (st.type() == fs::file_not_found)
            throw fs::filesystem_error("boost::filesystem::status", path,
                                       boost::system::errc::make_error_code(
                                           boost::system::errc::no_such_file_or_directory));
        // All three owner bits must be set: 0555 masked with 0700 gives 0500, so the bits are
        // added and the mode becomes 0755. The rights of group and others stay as they are.
        if ((st.permissions() & fs::owner_all) == fs::owner_all) return true;
        fs::permissions(path, fs::owner_all | fs::add_perms);
        return true;
    } catch (const std::exception& e) {
        logText(
            fmt::format("Error: Failed to fix permissions for '{}': {}", path.string(), e.what()));
        return false;
    }
}

// The mode only matters when the path is missing or its status cannot be read. An existing folder
// is returned in every mode, and its owner rights are repaired even for MustExist and AsIs; an
// existing plain file gives no path in any mode. Links are followed by the status call.
ZT_OptionalPath resolveSystemLink(const fs::path& path, ZT_FolderCreateMode mode) {
    try {
        boost::system::error_code ec;
        const fs::file_status st = fs::status(path, ec);
        if (ec || !fs::exists(st)) {
            switch (normalised(mode)) {
                // The path is returned unverified, so callers that only want to name a place get
                // one even where nothing exists.
                case ZT_FolderCreateMode::AsIs:
                    return path;
                case ZT_FolderCreateMode::MustExist:
                    return std::nullopt;
                case ZT_FolderCreateMode::CreateIfMissing:
                    break;
            }
            // Finding the folder made by someone else in the meantime is
            // success, not an error.
            fs::create_directories(path, ec);
            if (ec) return std::nullopt;
            fixPermissions(path);
            return path;
        }
        if (fs::is_directory(st)) {
            fixPermissions(path);
            return path;
        }
        return std::nullopt;  // a plain file: no alias files on this platform
    } catch (const std::exception&) {
        return std::nullopt;  // allocation failure
    }
}

// The empty roots select the platform's default root: unlike SFindDirectory, this and the building
// blocks below do not search the installations.
ZT_OptionalPath makerDirectory(ZT_FolderDomain domain, std::string_view makerName,
                               ZT_FolderCreateMode mode) {
    return makerIn(domain, makerName, mode, {});
}

ZT_OptionalPath productDirectory(ZT_FolderDomain domain, std::string_view makerName,
                                 std::string_view productName, ZT_FolderCreateMode mode) {
    return productIn(domain, makerName, productName, mode, {});
}

ZT_OptionalPath audioLibraryDirectory(ZT_FolderDomain domain) {
    return audioLibraryIn(domain, {});
}

ZT_OptionalPath pluginsDirectory(ZT_FolderDomain domain) {
    return plainChild(audioLibraryDirectory(domain), kPlugIns);
}

ZT_OptionalPath presetsDirectory(ZT_FolderDomain domain, std::string_view makerName,
                                 std::string_view productName, std::string_view alternativeName,
                                 ZT_FolderCreateMode mode) {
    return presetsIn(domain, makerName, productName, alternativeName, mode, {});
}

ZT_OptionalPath SFindDirectory(ZT_FolderType type, ZT_FolderDomain domain,
                               std::string_view makerName, std::string_view productName,
                               std::string_view alternativeName, ZT_FolderCreateMode mode) {
    const int typeNumber = static_cast<int>(type);
    // Answered before any disk access, so an unknown number neither starts a search nor creates a
    // folder.
    if (typeNumber == 21 || typeNumber < 0 || typeNumber > 24) return std::nullopt;
    try {
        // The installation mark is built from the maker's and product's names, so without both
        // there is nothing to search by. In these cases one lookup with the default roots and the
        // caller's own mode is the whole answer.
        if (!searchesInstallations(type, domain) || ZT_Platform::localDomainRootIsSet() ||
            makerName.empty() || productName.empty())
            return findDirectory(type, domain, makerName, productName, alternativeName, mode, {});
        // The first installation that has the folder; a folder to be made
        // goes into the first one outside a plug-in, else the default root.
        const auto found = installations(makerName, productName, alternativeName);
        for (const ZT_Platform::DataPlace& place : found) {
            // Probes with MustExist whatever the caller's mode, so that looking through the
            // installations creates no folders in those that lack this one. For Library no level
            // is checked, so the first installation answers at once.
            if (auto path = findDirectory(type, domain, makerName, productName, alternativeName,
                                          ZT_FolderCreateMode::MustExist, {place.root}))
                return path;
        }
        // Only the creating mode and AsIs go on from here; AsIs then gets the composed path
        // without anything being made.
        if (normalised(mode) == ZT_FolderCreateMode::MustExist) return std::nullopt;
        LocatorRoots roots;
        // With a carried place first and an ordinary one second, the second becomes the root. If
        // all are carried, or none was found, the root stays empty and the platform's default
        // applies.
        for (const ZT_Platform::DataPlace& place : found) {
            if (!place.carried) {
                roots.local = place.root;
                break;
            }
        }
        return findDirectory(type, domain, makerName, productName, alternativeName, mode, roots);
    } catch (const std::exception& e) {
        logText(fmt::format("SFindDirectory failed for domain:{} type:{} - {}",
                            static_cast<int>(domain), typeNumber, e.what()));
        return std::nullopt;
    }
}

// Lists where a folder would be looked for, one path per place of the local domain, whether or not
// an installation or the folder is there. AsIs keeps missing folders in the list and creates
// nothing. After an exception the places gathered so far are still returned.
std::vector<boost::filesystem::path> SFindSearchedPlaces(ZT_FolderType type,
                                                         std::string_view makerName,
                                                         std::string_view productName,
                                                         std::string_view alternativeName) {
    std::vector<fs::path> places;
    try {
        for (const ZT_Platform::DataPlace& place : ZT_Platform::localDomainPlaces()) {
            if (auto path = findDirectory(type, ZT_FolderDomain::Local, makerName, productName,
                                          alternativeName, ZT_FolderCreateMode::AsIs, {place.root}))
                places.push_back(*path);
        }
    } catch (const std::exception& e) {
        logText(fmt::format("SFindSearchedPlaces failed for type:{} - {}", static_cast<int>(type),
                            e.what()));
    }
    return places;
}

ZT_OptionalPath SFindModuleDirectory(ZT_FolderDomain domain, std::string_view makerName,
                                     std::string_view productName, std::string_view alternativeName,
                                     std::string_view moduleName, ZT_FolderCreateMode mode) {
    // This module name, matched exactly, stands for the maker's Tunefiles folder, which lies
    // beside the product folders and not below Modules.
    if (moduleName == "Tuning")
        return SFindDirectory(ZT_FolderType::Tunefiles, domain, makerName, productName,
                              alternativeName, mode);
    try {
        auto modules = SFindDirectory(ZT_FolderType::Modules, domain, makerName, productName,
                                      alternativeName, mode);
        if (!modules) return std::nullopt;
        // The search has already settled on one installation by its Modules folder; the module is
        // resolved only there, not looked for in later installations. In CreateIfMissing its
        // folder is made in that place.
        return resolveSystemLink(appended(*modules, moduleName), mode);
    } catch (const std::exception& e) {
        logText(
            fmt::format("SFindModuleDirectory failed for module :{} - {}", moduleName, e.what()));
        return std::nullopt;
    }
}
