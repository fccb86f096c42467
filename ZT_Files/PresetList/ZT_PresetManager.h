// The preset manager: the one object per process that owns what every
// editor's preset lists share, and the factory of those lists.
//
// - The main patch list "Presets" is backed by the product's preset
//   database; every main list of the process shares one Database per file
//   (a file that cannot be opened or set up is replaced by an in-memory
//   database and an alert, once per file for a failed set-up; the next main
//   list tries the file again).
// - Every other list (a module's presets, the tunings) is backed by one
//   folder on disk: a file-system folder "Local" and one file-system
//   observer per module name, shared by every list of that module.
// - A module's old folder in the user domain is migrated once into the
//   local module folder as "User" and then moved to the trash, never
//   deleted; one with nothing in it goes to the trash as well.
//
// The manager keeps the databases and observers until the process ends; a
// list belongs to its caller (the editor's view interface).
//
// SQLite's error log goes to the debug log: installed when this file's
// code is loaded, before anything of the process can have used SQLite (it
// can only be installed before SQLite initialises); getInstance reports
// how that went.
//
// Thread contract: main (GUI) thread for everything; only the construction
// of the singleton in getInstance is safe against concurrent first calls.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ZT_Files/Database/ZT_PresetDatabase.h"
#include "ZT_Files/ZT_FilesystemObserver.h"

class ModulePresetList;
class PresetRootFolder;
class PresetVirtualFolder;
class ZT_PresetEditor;
struct ZT_ProcessDescription;

class ZT_PresetManagerImpl;

class ZT_PresetManager {
public:
    // The process's manager, built on the first call.
    static ZT_PresetManagerImpl& getInstance();

    // A new list for an editor, owned by the caller. `name`: "Presets" for
    // the main patch list, "Tuning" for tunings, else the long name of the
    // preset parameter a preset view is connected to; `shortName` to match;
    // `listKind` 0, 2 or 4; preset names must be shorter than
    // `maxNameLength` bytes.
    virtual std::unique_ptr<ModulePresetList> createModulePresetList(ZT_PresetEditor* viewManager,
                                                                     const std::string& name,
                                                                     const std::string& shortName,
                                                                     int32_t listKind,
                                                                     uint64_t maxNameLength) = 0;
    virtual ~ZT_PresetManager() = default;
};

class ZT_PresetManagerImpl final : public ZT_PresetManager {
public:
    // An empty manager; tests make their own, the product uses getInstance.
    ZT_PresetManagerImpl() = default;
    // Lets every list that is still attached go of its database.
    ~ZT_PresetManagerImpl() override;
    ZT_PresetManagerImpl(const ZT_PresetManagerImpl&) = delete;
    ZT_PresetManagerImpl& operator=(const ZT_PresetManagerImpl&) = delete;

    std::unique_ptr<ModulePresetList> createModulePresetList(ZT_PresetEditor* viewManager,
                                                             const std::string& name,
                                                             const std::string& shortName,
                                                             int32_t listKind,
                                                             uint64_t maxNameLength) override;

    // The main patch list's roots, database and folders (the list's root
    // folder is made here).
    void setupModuleDatabase(ModulePresetList* list, int32_t listKind, const std::string& listName,
                             const ZT_ProcessDescription& description,
                             const std::string& scriptsFolder);
    // A module or tuning list's folder "Local" for `folder` and the module's
    // shared observer; selects a first folder.
    void createFilesystemObserver(ModulePresetList* list, const std::string& listName,
                                  PresetRootFolder* rootFolder, const std::string& folder);

    // In opening order, an in-memory replacement included; removed only
    // when its set-up failed (an in-memory one takes its place).
    std::vector<std::shared_ptr<ZT_Presets::Database>> databases;
    // Database files whose failed set-up the user was told of.
    std::set<std::string> setupFailuresTold;
    // Normalised module name -> its observer; never removed.
    std::map<std::string, std::shared_ptr<ZT_FilesystemObserver::Observer>> observers;

private:
    void migrateUserModuleFolder(ModulePresetList* list, const ZT_ProcessDescription& description,
                                 const std::string& moduleName, const std::string& localFolder);
};

// The folder of one tag group (named by its display name, the tags'
// icon) with a tag folder per tag, or null when the database's tag
// description has no group of that name.
std::unique_ptr<PresetVirtualFolder> makeTagGroupFolder(ZT_Presets::Database& database,
                                                        const std::string& groupName);

// Normalised module name -> the normalised short name registered with it
// first (process-wide; the soundset verify job reads it). Main thread.
const std::map<std::string, std::string>& moduleShortNames();

// The module's folder inside "Modules" of the product's folder in the
// domain (0 user, 1 local); "Tuning" gives the "Tunefiles" folder.
// `createMode` 0 creates it when missing, 1 wants it to exist.
std::optional<std::string> SFindModuleDirectoryForProduct(int32_t domain,
                                                          const ZT_ProcessDescription& description,
                                                          const std::string& moduleName,
                                                          int32_t createMode);
