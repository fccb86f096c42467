// The locator of the product's standard folders: every file the system keeps
// of its own (presets, module data, tuning files, wavetables, the preset
// database, receipts, backups, themes, locales, MIDI programs, preferences,
// the log trigger) is found through SFindDirectory.
//
// A path is composed from a search-path root (ZT_SearchPaths.h: XDG folders
// for the user, the machine's installed data for the local domain, no
// network domain) and fixed folder words. Each level marked "resolved" in
// the table below goes through resolveSystemLink, which creates it, requires
// it or passes it on as the create mode says, and completes the owner's
// permissions of what it resolved. Nothing is cached: every call asks the
// file system anew.
//
//   type               composition (d = the domain argument)
//   0 ProductData      AppSupport(d) / maker* / product*
//   1 Presets          Library(d) / "Audio" / "Presets"* / maker* / (alt or product)*
//   2 Modules          ProductData / "Modules"*
//   3 NKS              ProductData / "NKS"* / alt*   (empty alt adds nothing)
//   4 MetaAssignment   ProductData / "MetaAssignment"*
//   5 Tunefiles        MakerData / "Tunefiles"*
//   6 CCMaps           MakerData / "CCMaps"*
//   7 Library          Library(d), as the platform gives it
//   8 MakerData        AppSupport(d) / maker*
//   9 VST              Library(d) / "Audio" / "Plug-Ins" / "VST"*
//  10 Components       Library(d) / "Audio" / "Plug-Ins" / "Components"*
//  11 Desktop          the user's desktop, as given (any domain)
//  12 Documentation    Documentation(d) / maker* / product*
//  13 Downloads        the user's downloads, as given (any domain)
//  14 PresetDatabase   ProductData / "PresetDatabase"*
//  15 Wavetables       ProductData / "Wavetables"*
//  16 NKSPreviews      NKS / ".previews"*
//  17 UserLibrary      Library(User), as given
//  18 NIServiceCenter  AppSupport(Local) / "Native Instruments" / "Service Center",
//                      both must exist, nothing created
//  19 Backups          ProductData / "Backups"*
//  20 Receipts         ProductData / "Receipts"*
//  21                  no folder
//  22 Themes           MakerData / "Themes"*
//  23 Locale           ProductData / "Locale"*
//  24 MIDIPrograms     Presets in the Local domain / "MIDI Programs"*
//  (* = resolved level)
//
// The local domain is searched. With $ZT_LOCAL_DOMAIN_ROOT set, that folder
// is the local domain's one root. Otherwise a lookup in the local domain
// (types 0 to 10, 12, 14 to 16, 19 to 24, with a maker and a product name)
// goes through the places of ZT_DataPlaces.h in their order (the data the
// plug-in carries, the user's data home, /usr/local/share, /usr/share, a
// program's own share folder) that hold an installation of the product
// (its main GUI script, <maker>/<product>/Scripts/<alternative or
// product>.txt), and answers the first place where the folder exists: so a
// plug-in finds its editor's data inside its own bundle and its factory
// presets where the installation put them. When no place has the folder,
// MustExist gives none, and AsIs and CreateIfMissing compose it below the
// first installation outside a plug-in, else below the default root
// (/usr/local/share): the data inside a plug-in is never written. Callers
// that run while a host loads the plug-in ask with MustExist, so loading
// creates nothing in a system folder.
//
// A maker, product, alternative or module name must be one path level: a
// name that is "." or "..", or holds "/" or NUL, makes the lookup fail
// (logged), so a name taken from a package cannot lead outside the folders.
//
// Failures are no value plus at most one log line; nothing throws.
//
// Thread contract: any thread, no shared state. Two threads creating the same
// level at once both get the folder.
#pragma once

#include "Platform/ZT_SearchPaths.h"

#include <boost/filesystem/path.hpp>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

enum class ZT_FolderType : int {
    ProductData = 0,
    Presets = 1,
    Modules = 2,
    NKS = 3,
    MetaAssignment = 4,
    Tunefiles = 5,
    CCMaps = 6,
    Library = 7,
    MakerData = 8,
    VST = 9,
    Components = 10,
    Desktop = 11,
    Documentation = 12,
    Downloads = 13,
    PresetDatabase = 14,
    Wavetables = 15,
    NKSPreviews = 16,
    UserLibrary = 17,
    NIServiceCenter = 18,
    Backups = 19,
    Receipts = 20,
    // 21 names no folder.
    Themes = 22,
    Locale = 23,
    MIDIPrograms = 24,
};

// Any value other than User and Network counts as Local.
enum class ZT_FolderDomain : int { User = 0, Local = 1, Network = 2 };

// Any value other than MustExist and AsIs counts as CreateIfMissing.
enum class ZT_FolderCreateMode : int { CreateIfMissing = 0, MustExist = 1, AsIs = 2 };

using ZT_OptionalPath = std::optional<boost::filesystem::path>;

ZT_OptionalPath SFindDirectory(ZT_FolderType type, ZT_FolderDomain domain,
                               std::string_view makerName, std::string_view productName,
                               std::string_view alternativeName, ZT_FolderCreateMode mode);

// The folders a lookup of `type` in the local domain considers, one per
// place of ZT_DataPlaces.h whether or not it holds an installation, for
// messages that name where the product looked ("... not found in: ...").
std::vector<boost::filesystem::path> SFindSearchedPlaces(ZT_FolderType type,
                                                         std::string_view makerName,
                                                         std::string_view productName,
                                                         std::string_view alternativeName);

// The data folder of one sound module: the maker's "Tunefiles" folder for the
// module "Tuning" (exactly), else Modules / module name (resolved).
ZT_OptionalPath SFindModuleDirectory(ZT_FolderDomain domain, std::string_view makerName,
                                     std::string_view productName, std::string_view alternativeName,
                                     std::string_view moduleName, ZT_FolderCreateMode mode);

// The root folder of a directory kind in a domain; none when the platform
// has none (the network domain, or no HOME).
ZT_OptionalPath searchPathDirectory(ZT_FolderDomain domain, ZT_Platform::SearchPathDirectory kind);

// Resolves one folder level. A missing path: AsIs returns it unchanged,
// MustExist gives none, CreateIfMissing creates it with its parents (none
// when that fails) and completes its permissions. An existing folder (or a
// link to one) gets its permissions completed and is returned. Anything else
// (a plain file, a link to a file) gives none: Linux has no alias files.
ZT_OptionalPath resolveSystemLink(const boost::filesystem::path& path, ZT_FolderCreateMode mode);

// Adds owner read, write and execute where one is missing; group and other
// bits are left alone. True when nothing was missing or the change worked;
// false after logging "Error: Failed to fix permissions for '{}': {}".
bool fixPermissions(const boost::filesystem::path& path);

// Building blocks of the compositions above, over the platform's roots
// (the local domain's default root, not searched).
ZT_OptionalPath makerDirectory(ZT_FolderDomain domain, std::string_view makerName,
                               ZT_FolderCreateMode mode);
ZT_OptionalPath productDirectory(ZT_FolderDomain domain, std::string_view makerName,
                                 std::string_view productName, ZT_FolderCreateMode mode);
ZT_OptionalPath audioLibraryDirectory(ZT_FolderDomain domain);
ZT_OptionalPath pluginsDirectory(ZT_FolderDomain domain);
ZT_OptionalPath presetsDirectory(ZT_FolderDomain domain, std::string_view makerName,
                                 std::string_view productName, std::string_view alternativeName,
                                 ZT_FolderCreateMode mode);

// SFindDirectory with the `manufacturer`, `main` and `sub` names of the
// engine's plug-in description (NUL-terminated texts in 32-byte fields).
// Defined here as a template so that this layer needs no engine header: the
// description type is complete wherever the engine calls it. With nullptr
// the three names are empty.
struct ZT_ProcessDescription;

namespace ZT_FolderLocatorDetail {
std::string_view nameField(const char* field, size_t capacity);
}

inline ZT_OptionalPath SFindDirectoryForProduct(ZT_FolderType type, ZT_FolderDomain domain,
                                                std::nullptr_t, ZT_FolderCreateMode mode) {
    return SFindDirectory(type, domain, {}, {}, {}, mode);
}

template <class Description = ZT_ProcessDescription>
ZT_OptionalPath SFindDirectoryForProduct(ZT_FolderType type, ZT_FolderDomain domain,
                                         const std::type_identity_t<Description>* description,
                                         ZT_FolderCreateMode mode) {
    if (!description) return SFindDirectory(type, domain, {}, {}, {}, mode);
    using ZT_FolderLocatorDetail::nameField;
    return SFindDirectory(type, domain,
                          nameField(description->manufacturer, sizeof description->manufacturer),
                          nameField(description->main, sizeof description->main),
                          nameField(description->sub, sizeof description->sub), mode);
}
