// The preset manager: the singleton, the SQLite log, the lists it makes and
// the set-up of the main patch list over the shared preset database and of
// module and tuning lists over their folders on disk.
#include "ZT_Files/PresetList/ZT_PresetManager.h"

#include <boost/filesystem/operations.hpp>
#include <chrono>
#include <cstring>
#include <fmt/format.h>
#include <sqlite3.h>

#include "Platform/ZT_ProcessLifetime.h"
#include "Platform/ZT_RunLoop.h"
#include "ZT_Files/Database/ZT_SearchLists.h"
#include "ZT_Files/PresetFolders/PresetDBFolder.h"
#include "ZT_Files/PresetFolders/PresetFavouriteFolder.h"
#include "ZT_Files/PresetFolders/PresetMetaDataFolder.h"
#include "ZT_Files/PresetFolders/PresetSearchFolder.h"
#include "ZT_Files/PresetFolders/PresetTagFolder.h"
#include "ZT_Files/PresetFolders/PresetVirtualFolder.h"
#include "ZT_Files/Presets/ZT_TagDescription.h"
#include "ZT_Files/PresetFolders/PresetFSFolder.h"
#include "ZT_Files/PresetFolders/PresetRootFolder.h"
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZT_Files/PresetList/ZT_PresetEditor.h"
#include "ZT_Files/PresetList/ZT_PresetHost.h"
#include "ZT_Files/Database/ZT_Sqlite.h"
#include "ZT_Files/Presets/ZT_ModuleNames.h"
#include "ZT_Files/ZT_Alerts.h"
#include "ZT_Files/ZT_FileUtilities.h"
#include "ZentrixFrame/Files/ZT_FolderLocator.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_ProcessDescription.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

namespace fs = boost::filesystem;

namespace {

void sqliteLogCallback(void*, int code, const char* message) {
    // A write-ahead log replayed on opening and an automatic index are
    // routine, not errors.
    if (code == SQLITE_NOTICE_RECOVER_WAL || code == SQLITE_WARNING_AUTOINDEX) return;
    ZT_STD::printv("sqlite log: (%d) %s\n", code, message ? message : "");
}

// SQLite takes its log only before it initialises, which the first open
// of any database does: so it is installed while the program's code is
// loaded, before main and before any host call can open a database.
// getInstance logs the outcome (the debug log may not exist yet here).
const int g_sqliteLogResult = sqlite3_config(SQLITE_CONFIG_LOG, &sqliteLogCallback, nullptr);

std::map<std::string, std::string>& shortNameTable() {
    static ZT_Platform::ProcessObject<std::map<std::string, std::string>> table;
    return *table;
}

std::string field(const char* text, size_t capacity) {
    return std::string(text, strnlen(text, capacity));
}

// The old user-domain folder has content: a sub-folder, or a file whose
// name holds a dot (".DS_Store" counts, "Icon" does not).
bool hasContent(const fs::path& folder) {
    boost::system::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        boost::system::error_code typeError;
        if (fs::is_directory(it->path(), typeError)) return true;
        if (it->path().filename().string().find('.') != std::string::npos) return true;
    }
    return false;
}

// Root expanded; every folder below it exactly when its depth is at most
// the "Folder Expansion Level".
void expandFolders(ModulePresetList& list) {
    if (!list.rootFolder) return;
    const int32_t level = list.folderExpansionLevel();
    PresetFolder* root = list.rootFolder.get();
    root->setExpanded(true);
    for (PresetFolder* f = root->getNextFolder(true); f; f = f->getNextFolder(true))
        f->setExpanded(f->getDepth() <= level);
}

}  // namespace

const std::map<std::string, std::string>& moduleShortNames() {
    return shortNameTable();
}

std::optional<std::string> SFindModuleDirectoryForProduct(int32_t domain,
                                                          const ZT_ProcessDescription& description,
                                                          const std::string& moduleName,
                                                          int32_t createMode) {
    const ZT_OptionalPath found = SFindModuleDirectory(
        ZT_FolderDomain(domain), field(description.manufacturer, sizeof description.manufacturer),
        field(description.main, sizeof description.main),
        field(description.sub, sizeof description.sub), moduleName,
        ZT_FolderCreateMode(createMode));
    if (!found) return std::nullopt;
    return found->string();
}

ZT_PresetManagerImpl& ZT_PresetManager::getInstance() {
    // The observers' event streams and the databases keep timers on the
    // main run loop and remove them when the manager goes at the end of the
    // process: the loop is made first, so that it is destroyed after the
    // manager (statics go in the reverse order of their making).
    ZT_Platform::RunLoop::main();
    static ZT_Platform::ProcessObject<ZT_PresetManagerImpl> manager;
    static const bool reported = [] {
        if (g_sqliteLogResult != SQLITE_OK) {
            ZT_STD::printv("sqlite log install error: %d.\n", g_sqliteLogResult);
        } else {
            ZT_STD::printv("sqlite log installed.\n");
        }
        return true;
    }();
    (void)reported;
    return *manager;
}

ZT_PresetManagerImpl::~ZT_PresetManagerImpl() {
    for (const std::shared_ptr<ZT_Presets::Database>& database : databases) {
        for (ZT_Presets::DatabaseUpdatesDelegate* d : database->delegates())
            d->detachFromDatabase(database.get());
    }
    observers.clear();
    databases.clear();
}

std::unique_ptr<ModulePresetList> ZT_PresetManagerImpl::createModulePresetList(
    ZT_PresetEditor* viewManager, const std::string& name, const std::string& shortName,
    int32_t listKind, uint64_t maxNameLength) {
    ZT_AssertNotInRender();
    const std::string normalisedName = normaliseModuleName(name);
    shortNameTable().emplace(normalisedName, normaliseModuleShortName(shortName));

    ZT_ProcessDescription description{};
    if (ZT_PresetHost* host = viewManager ? viewManager->presetHost() : nullptr)
        host->getProcessDescription(description);

    auto list =
        std::make_unique<ModulePresetList>(viewManager, name, shortName, listKind, maxNameLength);
    if (name == "Presets") {
        const std::optional<std::string> scripts =
            viewManager ? viewManager->getRegisteredFolder(3) : std::nullopt;
        if (scripts) {
            try {
                boost::system::error_code ec;
                if (!fs::exists(*scripts, ec)) fs::create_directories(*scripts);
                if (fs::is_directory(*scripts) || !fs::exists(*scripts)) fixPermissions(*scripts);
            } catch (const std::exception& e) {
                ZT_STD::printv(
                    "%s",
                    fmt::format("Could not create dir at {} - {}.", *scripts, e.what()).c_str());
            }
            setupModuleDatabase(list.get(), listKind, normalisedName, description, *scripts);
        }
    } else {
        auto* root = new PresetRootFolder(*list);  // installs itself as the list's root
        if (listKind == ModulePresetList::kTunings) {
            const ZT_OptionalPath tunings =
                SFindDirectoryForProduct(ZT_FolderType::Tunefiles, ZT_FolderDomain::Local,
                                         &description, ZT_FolderCreateMode::MustExist);
            if (tunings)
                createFilesystemObserver(list.get(), normalisedName, root, tunings->string());
        } else if (const std::optional<std::string> folder =
                       SFindModuleDirectoryForProduct(1, description, normalisedName, 0)) {
            createFilesystemObserver(list.get(), normalisedName, root, *folder);
            migrateUserModuleFolder(list.get(), description, normalisedName, *folder);
        }
        expandFolders(*list);
    }
    return list;
}

void ZT_PresetManagerImpl::migrateUserModuleFolder(ModulePresetList* list,
                                                   const ZT_ProcessDescription& description,
                                                   const std::string& moduleName,
                                                   const std::string& localFolder) {
    const std::optional<std::string> old =
        SFindModuleDirectoryForProduct(0, description, moduleName, 1);
    if (!old) return;
    boost::system::error_code ec;
    if (fs::equivalent(*old, localFolder, ec)) return;
    if (hasContent(*old)) {
        const fs::path target = fs::path(localFolder) / "User";
        if (!fs::exists(target, ec)) {
            // Copied first and only then moved to the trash: a failure half
            // way leaves the user's files where they were, and nothing of
            // theirs is ever deleted.
            if (!copyRecursively(*old, target) || !moveItemToTrash(*old)) {
                ZT_STD::printv("Error while moving path %s to %s", old->c_str(),
                               target.string().c_str());
            }
        }
        if (list->rootFolder) {
            const std::vector<PresetFolder*> children = list->rootFolder.get()->getChildren();
            if (!children.empty()) {
                if (auto* local = dynamic_cast<PresetFileFolder*>(children.front()))
                    local->rescanDirectory();
            }
        }
    } else if (!moveItemToTrash(*old)) {
        ZT_STD::printv("Warning: could not delete unused folder - %s", old->c_str());
    }
}

void ZT_PresetManagerImpl::createFilesystemObserver(ModulePresetList* list,
                                                    const std::string& listName,
                                                    PresetRootFolder* rootFolder,
                                                    const std::string& folder) {
    PresetFolder* root = rootFolder;
    auto local = std::make_unique<PresetFSFolder>("Local", folder);
    local->selectable = false;
    local->setParent(root, true);
    PresetFolder* localFolder = root->appendChild(std::move(local));

    std::shared_ptr<ZT_FilesystemObserver::Observer>& observer = observers[listName];
    if (!observer) {
        observer = std::make_shared<ZT_FilesystemObserver::FSEventObserver>(0.0, true);
        observer->observe(folder);
    }
    list->filesystemObserver = observer;
    observer->addListener(list);

    PresetFolder* first = localFolder;
    const std::vector<PresetFolder*> subFolders = localFolder->getChildren();
    if (!subFolders.empty() && !localFolder->hasPresets()) {
        PresetFolder* factory = nullptr;
        PresetFolder* any = nullptr;
        for (PresetFolder* f : subFolders) {
            const bool factoryName = f->getName().rfind("Factory", 0) == 0;
            if ((factoryName && factory) || (!factoryName && any)) continue;
            if (!f->hasPresets()) continue;
            if (factoryName) factory = f;
            if (!any) any = f;
        }
        first = factory ? factory : any ? any : localFolder;
    }
    list->setSelectedFolder(first, true);
}

namespace {

// A database root folder of a domain (0 user, 1 local) for the list: its
// folder looked up by type (2 the module's folder, else the standard folder
// of that type); the user's folder is created when missing, the local one
// (an installation's, a system folder) only found; null when none can be
// had.
std::unique_ptr<PresetDBFolder> presetRootFolder(int32_t folderType, int32_t domain,
                                                 const std::string& rootName,
                                                 const ZT_ProcessDescription& description,
                                                 const std::string& moduleName) {
    const ZT_FolderCreateMode mode =
        domain == 0 ? ZT_FolderCreateMode::CreateIfMissing : ZT_FolderCreateMode::MustExist;
    std::optional<std::string> folder;
    if (folderType == 2) {
        folder = SFindModuleDirectoryForProduct(domain, description, moduleName, int32_t(mode));
    } else if (const ZT_OptionalPath found = SFindDirectoryForProduct(
                   ZT_FolderType(folderType), ZT_FolderDomain(domain), &description, mode)) {
        folder = found->string();
    }
    if (!folder) {
        ZT_STD::printv("scanPresetFolders createDomainFolder failed");
        return nullptr;
    }
    if (folder->size() > 1 && folder->back() == '/') folder->pop_back();
    auto made = std::make_unique<PresetDBFolder>(rootName, *folder);
    made->selectable = false;
    return made;
}

// Attaches `child` below `parent` (its path is made when the parent lies
// below a root) and appends it.
// `selectable`: the folder's flag; none keeps what its class set.
PresetFolder* attach(PresetFolder* parent, std::unique_ptr<PresetFolder> child,
                     std::optional<bool> selectable = false) {
    if (selectable) child->selectable = *selectable;
    child->setParent(parent, true);
    return parent->appendChild(std::move(child));
}

// The browser's special folders below the roots, in their order: the two
// search lists, banks, favourite marks and junk, tags, authors, duplicate
// names.
void appendSpecialFolders(ModulePresetList& list, PresetFolder* root,
                          ZT_Presets::Database& database) {
    const ZT_Tags::Description& tags = database.tagDescription();
    attach(root, std::make_unique<PresetBankParentFolder>());
    auto favourites = std::make_unique<PresetFavouriteParentFolder>();
    const size_t marks = tags.groups.empty() ? 0 : tags.groups.front()->tags.size();
    for (size_t mark = 1; mark < marks; ++mark)
        attach(favourites.get(), std::make_unique<PresetFavouriteFolder>(int32_t(mark)),
               std::nullopt);
    attach(root, std::move(favourites));
    attach(root, std::make_unique<PresetFavouriteFolder>(0), std::nullopt);
    if (tags.groups.size() >= 2) {
        auto tagsFolder =
            std::make_unique<PresetVirtualFolder>("Tags", PresetFolderTexts::kTagsFolderIcon);
        auto categories =
            std::make_unique<PresetVirtualFolder>("Categories", PresetFolderTexts::kTagsFolderIcon);
        if (const ZT_Tags::TagGroup* group = tags.findGroup("Categories")) {
            for (const ZT_Tags::TagGroup* sub :
                 ZT_Tags::Description::getChildGroups(tags.groups, *group)) {
                if (sub->name.empty()) continue;
                if (tags.displaysGroups) {
                    if (std::unique_ptr<PresetVirtualFolder> f =
                            makeTagGroupFolder(database, sub->name))
                        attach(categories.get(), std::move(f), true);
                } else {
                    for (const ZT_Tags::Tag& tag : sub->tags)
                        attach(categories.get(), std::make_unique<PresetTagFolder>(tag, true),
                               true);
                }
            }
        }
        attach(tagsFolder.get(), std::move(categories));
        if (std::unique_ptr<PresetVirtualFolder> f = makeTagGroupFolder(database, "Features"))
            attach(tagsFolder.get(), std::move(f));
        if (std::unique_ptr<PresetVirtualFolder> f = makeTagGroupFolder(database, "Character"))
            attach(tagsFolder.get(), std::move(f), true);
        attach(tagsFolder.get(), std::make_unique<PresetUntaggedFolder>());
        attach(root, std::move(tagsFolder));
    }
    attach(root, std::make_unique<PresetAuthorParentFolder>());
    if (list.preferences &&
        (*list.preferences)[PresetBrowserPreference::kDuplicateNamesFolder].value())
        attach(root, std::make_unique<PresetDoubleNameFolder>());
}

// The user's word that the preset database file cannot be used and an
// in-memory one stands in for it.
void alertDatabaseNotAccessible(const std::string& path, const char* error) {
    showAlertOK(
        "Preset Database not accessable",
        fmt::format("Please fix permission, then restart. path: {}, error: {}.", path, error));
}

bool sameFolderOnDisk(const std::string& a, const std::string& b) {
    boost::system::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

bool samePath(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    return fs::path(a).lexically_normal() == fs::path(b).lexically_normal();
}

}  // namespace

void ZT_PresetManagerImpl::setupModuleDatabase(ModulePresetList* list, int32_t listKind,
                                               const std::string& listName,
                                               const ZT_ProcessDescription& description,
                                               const std::string& scriptsFolder) {
    ZT_AssertNotInRender();
    int32_t folderType = 1;
    if (listKind == ModulePresetList::kTunings) {
        folderType = 5;
    } else if (listKind == ModulePresetList::kModulePresets &&
               listName.find('/', 1) == std::string::npos) {
        folderType = 2;
    }
    PresetFolder* root = new PresetRootFolder(*list);  // installs itself as the list's root
    std::unique_ptr<PresetDBFolder> local =
        presetRootFolder(folderType, 1, "Local", description, listName);
    std::unique_ptr<PresetDBFolder> user =
        presetRootFolder(folderType, 0, "User", description, listName);
    // A user install puts the factory presets into the user's own folder,
    // which the local domain then finds too: one root, the user's, or
    // every preset would be listed twice.
    if (local && user && sameFolderOnDisk(local->fsPath, user->fsPath)) local.reset();

    const ZT_OptionalPath databaseFolder =
        SFindDirectoryForProduct(ZT_FolderType::PresetDatabase, ZT_FolderDomain::User, &description,
                                 ZT_FolderCreateMode::CreateIfMissing);
    if (!databaseFolder) {
        ZT_STD::printv("Failed to initialize the database");
        return;
    }
    const std::string sub = field(description.sub, sizeof description.sub);
    const std::string databasePath =
        (*databaseFolder / (sub + "_" + listName + ".presetsdb")).string();
    const std::string earlierPath = (*databaseFolder / (sub + "_" + listName + ".db")).string();
    const std::string tagDefinition =
        (fs::path(scriptsFolder) / (sub + "_" + listName + ".tags")).string();
    const std::string nksMap = (fs::path(scriptsFolder) / (sub + ".nksmap")).string();
    try {
        if (!fs::exists(databasePath) && fs::exists(earlierPath))
            fs::rename(earlierPath, databasePath);
    } catch (const std::exception& e) {
        ZT_STD::printv("%s", fmt::format("ERROR:{}", e.what()).c_str());
    }

    std::shared_ptr<ZT_Presets::Database> database;
    for (const std::shared_ptr<ZT_Presets::Database>& d : databases) {
        if (samePath(d->connection().fileName(), databasePath)) {
            database = d;
            break;
        }
    }
    if (!database) {
        try {
            database = std::make_shared<ZT_Presets::Database>(databasePath);
        } catch (const std::exception& e) {
            ZT_STD::printv("%s", fmt::format("ERROR: Preset Database not accessable at {}, {}. "
                                             "Changes to presets might not be saved.",
                                             databasePath, e.what())
                                     .c_str());
            alertDatabaseNotAccessible(databasePath, e.what());
            database = std::make_shared<ZT_Presets::Database>(":memory:");
        }
        databases.push_back(database);
    }

    const auto start = std::chrono::steady_clock::now();
    std::vector<std::pair<std::string, std::string>> presetRoots;
    for (std::unique_ptr<PresetDBFolder>* folder : {&local, &user}) {
        if (!*folder) continue;
        (*folder)->setParent(root, true);
        PresetFolder* attached = root->appendChild(std::move(*folder));
        presetRoots.emplace_back(attached->getPath(),
                                 static_cast<PresetDBFolder*>(attached)->fsPath);
        database->addPresetRoot(presetRoots.back().first, presetRoots.back().second);
    }
    ZT_STD::printv("added folders for '%s' in %.3f sec.\n", listName.c_str(),
                   std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    PresetFolder* localFolder = root->find("Local", true);
    PresetFolder* userFolder = root->find("User", true);
    if (!localFolder && !userFolder) return;

    auto preference = [&](int index) {
        return list->preferences && (*list->preferences)[index].value();
    };
    const auto setUp = [&](ZT_Presets::Database& d) {
        d.setup(tagDefinition, nksMap, preference(PresetBrowserPreference::kProfilePresetScan),
                preference(PresetBrowserPreference::kScanOnStartup),
                preference(PresetBrowserPreference::kSlowPresetScan));
    };
    try {
        setUp(*database);
    } catch (const std::exception& e) {
        ZT_STD::printv("%s", fmt::format("ERROR: setting up the preset database {} - {}",
                                         databasePath, e.what())
                                 .c_str());
        // A file whose set-up failed (it is left as it was) is replaced by
        // an in-memory database, as one that cannot be opened is, and this
        // list's set-up goes on there; the half set-up facade is dropped, so
        // the next main list tries the file again. The user hears of it
        // once per file and process, not at every editor that opens.
        if (!database->connection().fileName().empty()) {
            std::erase(databases, database);
            if (setupFailuresTold.insert(databasePath).second)
                alertDatabaseNotAccessible(databasePath, e.what());
            database = std::make_shared<ZT_Presets::Database>(":memory:");
            databases.push_back(database);
            for (const auto& [name, folder] : presetRoots) database->addPresetRoot(name, folder);
            try {
                setUp(*database);
            } catch (const std::exception& again) {
                // The state stays "setting up": the list shows a busy
                // database, never a half-built one as ready.
                ZT_STD::printv("%s", fmt::format("ERROR: setting up the preset database in memory "
                                                 "- {}",
                                                 again.what())
                                         .c_str());
            }
        }
    }
    list->database = database;
    database->addDelegate(list);
    if (list->viewManager) list->viewManager->addTimerClient(database->timerClient());
    if (database->cachedFolderTreeValid()) list->rebuildFolderTree();
    if (std::shared_ptr<ZT_Presets::SearchList> history = database->searchHistory())
        attach(root, std::make_unique<PresetSearchFolder>(history->getDisplayName(), history, 1));
    if (std::shared_ptr<ZT_Presets::SearchList> saved = database->savedSearches())
        attach(root, std::make_unique<PresetSearchFolder>(saved->getDisplayName(), saved, 0));
    if (database->cachedFolderTreeValid()) list->handleSearchListChanged(database.get());
    appendSpecialFolders(*list, root, *database);

    list->setSelectedFolder(localFolder ? localFolder : userFolder, true);
    expandFolders(*list);
}

std::unique_ptr<PresetVirtualFolder> makeTagGroupFolder(ZT_Presets::Database& database,
                                                        const std::string& groupName) {
    const ZT_Tags::TagGroup* group = database.tagDescription().findGroup(groupName);
    if (!group) return nullptr;
    auto folder = std::make_unique<PresetVirtualFolder>(group->displayName,
                                                        PresetFolderTexts::kTagsFolderIcon);
    for (const ZT_Tags::Tag& tag : group->tags) {
        auto child = std::make_unique<PresetTagFolder>(tag, false);
        child->setParent(folder.get(), true);
        folder->appendChild(std::move(child));
    }
    return folder;
}
