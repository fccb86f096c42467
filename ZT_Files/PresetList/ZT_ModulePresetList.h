// ModulePresetList: the model behind one preset browser of one editor: for
// one module (or the instrument's whole patch, the list "Presets") the folder
// tree of presets, the selected folder and its presets as displayed rows, the
// selected rows, the current (loaded) preset and a record of it as loaded,
// the browser's preference mirrors and the hand-over through which the host
// announces a preset.
//
// It hears of changes from three sources: its module's shared preset
// database (as a DatabaseUpdatesDelegate), a file-system observer of its own
// for lists whose folders no database watches, and the editor's frame timer.
// Every change it makes or learns of reaches the editor's views as an integer
// message (PresetListMessage). It reaches the engine only through the
// editor's view interface (ZT_PresetHost) and the editor only through
// ZT_PresetEditor.
//
// The operations are spread over files by subject: construction and the
// helpers here (ZT_ModulePresetList.cpp), notifications (…Notifications),
// folder selection and the displayed rows (…Selection), display root and
// row selection (…DisplayRoot), loading (…Loading), decoding by format
// (ZT_PresetDecoding.cpp), and the time-sliced folder recount (…Counts).
//
// Thread contract: the main (GUI) thread for everything, except
// presentPresetChanged, which the host may call on any thread (the audio
// thread included): it only fills a fixed-size slot and never waits, locks
// or allocates; the next frame tick applies it. listMutex is held by a load
// for its whole run (recursive: loading calls back into the list); no other
// thread ever takes it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ZT_Files/Database/ZT_PresetDatabase.h"
#include "ZT_Files/Database/ZT_SearchQuery.h"
#include "ZT_Files/Database/ZT_SearchWorker.h"
#include "ZT_Files/PresetFolders/PresetListItem.h"
#include "ZT_Files/PresetList/ZT_PendingPresetSlot.h"
#include "ZT_Files/PresetList/ZT_PreferencesSyncedValue.h"
#include "ZT_Files/ZT_FilesystemObserver.h"
#include "ZentrixFrame/ZT_TimerClient.h"

class PresetFolder;
class PresetFileFolder;
class PresetRootFolder;
class ZT_PresetEditor;
class ZT_PresetHost;
namespace ZT_Clipboard {
class Item;
enum Type : int32_t;
}  // namespace ZT_Clipboard

// The messages a list broadcasts to the views (id; argument; data).
enum PresetListMessage : int32_t {
    kMessagePresetChanged = 63,           // 0; currentPresetName (main list only, after 70)
    kMessageListChanged = 70,             // a flag given by the sender, else 0; moduleName
    kMessagePresetsChanged = 71,          // 0; moduleName
    kMessageFoldersChanged = 72,          // 0; moduleName
    kMessageSearchListsChanged = 114,     // 0; folderModuleShortName
    kMessageNavigatedToFolder = 115,      // 0; moduleShortName
    kMessageSelectedFolderChanged = 116,  // 0; moduleShortName
    kMessagePresetSaved = 117,            // 0; the list
    kMessageTagInspectorToggled = 118,    // 0; moduleName
    kMessageDatabaseReady = 120,          // 0; moduleName
    kMessageDatabaseBusy = 121,  // 0 scanning, 1 folder cache written, 2 another process scans
    kMessageDatabasePublishing = 122,  // 0; moduleName
    kMessageSelectionChanged = 126,    // 0; the list
    kMessageContentInstalled = 198,    // 0; none (sent on the view manager itself)
};

class ModulePresetList : public ZT_Presets::DatabaseUpdatesDelegate,
                         public ZT_FilesystemObserver::Listener,
                         public ZT_TimerClient {
public:
    // 0 the main patch list (every preset format), 2 a module's presets
    // (".vpt" files handed to that module), 4 tuning files (".tun"). The
    // loader treats 1 like 0; nothing makes 1 or 3.
    enum ListKind : int32_t {
        kMainPatches = 0,
        kPatches = 1,
        kModulePresets = 2,
        kNoPresetFiles = 3,
        kTunings = 4,
    };
    // The clipboard type of a list kind's presets, what its drags carry and
    // its drops take: kind 0 patches (kPatch), 2 module presets
    // (kModulePreset), 4 tunings (kTuning); kUnknown for any other kind,
    // whose lists drag out no presets and take no drop of them.
    static ZT_Clipboard::Type presetTypeOfKind(int32_t listKind);
    ZT_Clipboard::Type presetType() const { return presetTypeOfKind(listKind); }

    // The preset as it was loaded, for revert.
    struct LoadedPresetState {
        std::string name, extension, folder;
        std::optional<int64_t> presetID;
        std::vector<uint8_t> state;
    };

    // The twelve "PresetBrowser" mirrors (PresetBrowserPreference order).
    class Preferences {
    public:
        Preferences(ZT_PresetEditor* viewManager,
                    PreferencesSyncedValue::ChangeCallback onShowJunk);
        ~Preferences();  // mirror 11 first
        PreferencesSyncedValue& operator[](int index) { return *m_mirrors[size_t(index)]; }

    private:
        std::vector<std::unique_ptr<PreferencesSyncedValue>> m_mirrors;
    };

    // A folder of the visible-folder list: its depth below the display root
    // and the folder.
    struct VisibleFolder {
        int32_t depth;
        PresetFolder* folder;
    };

    // Registers with the editor's frame timer and makes the preference
    // mirrors. The preset manager then gives the list its root folder and
    // its database (or an observer of its own).
    ModulePresetList(ZT_PresetEditor* viewManager, const std::string& moduleName,
                     const std::string& moduleShortName, int32_t listKind, uint64_t maxNameLength);
    virtual ~ModulePresetList();
    ModulePresetList(const ModulePresetList&) = delete;
    ModulePresetList& operator=(const ModulePresetList&) = delete;

    // ---- database notifications (ZT_PresetListNotifications.cpp)
    void handleDatabaseStateChanged(ZT_Presets::Database* database, int32_t state) override;
    void handlePresetCountsChanged(ZT_Presets::Database* database) override;
    void handlePresetListChanged(ZT_Presets::Database* database) override;
    void handlePresetFoldersChanged(ZT_Presets::Database* database, bool rebuildTree) override;
    void handlePresetTagChanged(ZT_Presets::Database* database) override;
    void handlePresetMetaDataChanged(ZT_Presets::Database* database,
                                     ZT_PresetMetaDataType type) override;
    void handleSearchListChanged(ZT_Presets::Database* database) override;
    void handleSearchItemChanged(ZT_Presets::Database* database) override;
    void detachFromDatabase(ZT_Presets::Database* database) override;
    void handleContentInstalled(ZT_Presets::Database* database) override;
    // Own search-list writes change no search's answer: the answers kept
    // for the counter's old value stay.
    void handleChangeCounterStepped(ZT_Presets::Database* database, int64_t from,
                                    int64_t to) override;
    // The change callback of the "ShowJunk" mirror.
    void handleShowJunkChanged(bool showJunk);
    // The ready procedure (the first state 6 after a busy state).
    void handleDatabaseReady(ZT_Presets::Database* database);

    // ---- the list's own file-system observer
    void fileCreated(const std::string& path, ZT_FilesystemObserver::ItemKind kind) override;
    void fileRemoved(const std::string& path, ZT_FilesystemObserver::ItemKind kind) override;
    void fileModified(const std::string& path, ZT_FilesystemObserver::ItemKind kind) override;
    void fileRenamed(const std::string& oldPath, const std::string& newPath,
                     ZT_FilesystemObserver::ItemKind kind) override;
    void fileMoved(const std::string& oldPath, const std::string& newPath,
                   ZT_FilesystemObserver::ItemKind kind) override;
    void beginEvents() override;
    void endEvents(bool inconclusive) override;

    // ---- the frame timer
    bool tick(std::chrono::steady_clock::time_point) override { return timerTick(); }
    // Applies the host's hand-over; always true (the list stays registered).
    bool timerTick();
    void applyPendingPresetSelection();
    // The host side of the view interface's present-preset report: `name` is
    // the preset name stored in the engine state (a folder part is dropped).
    // Any thread, the audio thread included: fills the hand-over slot with
    // the name and ".vpt", no waiting, locking or allocation. The tick takes
    // it over only while the list shows no preset of its own ("...").
    // `extension` (".vpt" when none is given) is the preset file's, as the
    // front end found it.
    void presentPresetChanged(const char* name, const char* extension = ".vpt");
    bool isPresetSelectionPending() const { return m_pending.pending(); }

    // ---- folder selection and displayed rows (ZT_PresetListSelection.cpp)
    void selectPreset(const std::string& name, const std::string& extension, int64_t presetID,
                      bool useID);
    void setDisplayRootFolderFromAudioMan();
    // Where the list opens: while nothing or the tree's root or a preset
    // root ("Local", "User") without presets of its own is selected, the
    // folder "PCore" "PFold" names (the loaded preset's) is selected; when
    // it names none, the product's factory folder (the first child of
    // "Local", else of "User", whose name begins with "Factory") when it
    // holds presets of its own, else the first folder below it that does
    // (its children before their sub-folders). Runs once, when the
    // database is ready the first time; answers whether it selected a
    // folder.
    bool selectFactoryFolderUnlessChosen();
    struct SelectedPreset {
        PresetListItem* row;
        int32_t index;
    };
    SelectedPreset findSelectedPreset();
    void addToSelection(const PresetListItem& row);
    void storeLoadedPresetState();
    void resetLoadedPresetState(std::unique_ptr<LoadedPresetState> state);
    void notifyPresetChanged(bool flag);
    void setSelectedFolder(PresetFolder* folder, bool notify);
    void refreshSelectedFolder(bool notify);
    void rebuildFolderTree();
    std::vector<PresetFileFolder*> getRootFileFolders();

    // ---- display root and row selection (ZT_PresetListDisplayRoot.cpp)
    void setDisplayRootFolder(PresetFolder* folder, bool notify);
    void selectAll();
    void removeFromSelection(const PresetListItem* row);
    PresetListItem* findPresetByPath(const std::string& path);
    std::vector<PresetListItem*> getSelection();
    void setShowEmptyFolders();
    void toggleTagInspector();

    // ---- loading (ZT_PresetListLoading.cpp, ZT_PresetDecoding.cpp)
    void loadPreset(const PresetListItem& row);
    void loadPresetByPath(const std::string& path);
    void loadPresetFile(const std::string& path);
    bool decodePresetFile(const std::string& path);
    void sendPresetNameToAudioMan(const char* name, const char* extension);
    void sendPresetFolderToAudioMan(PresetFolder* folder);
    bool checkFileExists(const std::string& path);

    // ---- meta data and tags (ZT_PresetListMetaData.cpp)
    // Edit modes of setTag and removeTagsInRange: the database only; and the
    // files' meta blocks; and the engine's meta parameters, every list told
    // and (setTag) the refusal shown.
    enum TagEditMode : int32_t { kTagDatabase = 0, kTagAndFiles = 1, kTagEverywhere = 2 };
    // What became of one preset in a meta-data edit.
    enum class MetaEditOutcome : int32_t {
        kEdited,              // its rows (and file, when asked) took the edit
        kNotEdited,           // no ready database, or a preset it does not know
        kTagLimit,            // the database refused a tag (an eleventh category tag)
        kFileNotWritten,      // the file could not be written: rows and file as they were
        kDatabaseNotWritten,  // the rows could not be stored: rows and file as they were
        // The rows could not be stored after the file took them, and the
        // file could not be written back from the stored rows: it holds
        // the edit, its rows do not (the next scan takes the file's).
        kFileNotRestored,
    };
    // One preset's meta-data edit as one unit of rows and file: `changeRows`
    // changes the preset's rows inside one transaction (answering false
    // when the database refused a tag); then, with `toFile` and a ".vpt"
    // preset, the file's meta block is written from those rows, and the
    // rows are stored only once the file took them. So a file that cannot
    // be written (no write permission, a full disk) keeps its row, and no
    // later tag edit writes the file from a row that ran ahead of it.
    // Nothing is shown or told: an edit of several presets gathers the
    // outcomes in one MetaEditReport.
    MetaEditOutcome editPresetRows(int64_t presetID, bool toFile,
                                   const std::function<bool()>& changeRows);
    // True when the tag is on the preset afterwards; false without a ready
    // database, for a preset that is not a ".vpt" file, when the database
    // refuses an eleventh category tag, and when the file cannot be written
    // (modes 1 and 2). The tags it takes off first (the other of a pair of
    // "Character", the sub-group rules) and the tag it puts on are one
    // edit (editTags): all of it or nothing.
    bool setTag(int64_t presetID, int64_t tagID, int32_t mode);
    // setTag's edit of rows and (with `toFile`) file, without its message
    // and notifications.
    MetaEditOutcome tagPreset(int64_t presetID, int64_t tagID, bool toFile);
    // One step of a tag edit: a tag put on or taken off.
    struct TagStep {
        bool add;
        int64_t tagID;
    };
    // The steps as one edit of the preset's tags, in the database and (modes
    // 1 and 2, a ".vpt" preset) in its file's meta block: all or nothing.
    // When the database refuses an add (an eleventh category tag), cannot
    // be written, or the file cannot be written, the database is rolled
    // back whole and the file stays as it was: false, and in mode 2 the
    // message "Tag could not be set." with the reason (MetaEditReport). In
    // mode 2 a done edit reaches the engine's meta parameters and every
    // list. False without a ready database or for a preset it does not
    // know.
    bool editTags(int64_t presetID, const std::vector<TagStep>& steps, int32_t mode);
    // editTags' edit of rows and (with `toFile`) file, without its message
    // and notifications.
    MetaEditOutcome applyTagSteps(int64_t presetID, const std::vector<TagStep>& steps, bool toFile);
    // Removes the tags low..high from every text preset among `paths` that
    // the database knows (folders are not walked), each preset one edit of
    // row and (modes 1 and 2) file; a preset whose file cannot be written
    // keeps its tags, and in mode 2 one message names every such file. The
    // number of presets attempted (0 without a ready database).
    int32_t removeTagsInRange(const std::vector<std::string>& paths, int64_t lowestTagID,
                              int64_t highestTagID, int32_t mode);
    // Gives every text preset below `paths` (folders walked breadth-first)
    // the author (type 1) or bank (type 7) `value`; without `skipCheck` the
    // user is asked first when presets below the display root have the value
    // already. Each preset is one edit of row and file (editMetaField); one
    // message names the files that could not be written, whose presets keep
    // their value. False when nothing was attempted.
    bool renameMetaData(int32_t type, const std::vector<std::string>& paths,
                        const std::string& value, bool skipCheck);
    // The author (type 1) or bank (type 7) of one preset as one edit of its
    // row and, for a ".vpt" preset, its file.
    MetaEditOutcome editMetaField(int64_t presetID, int32_t type, const std::string& value);
    void rewriteMetaData(const std::vector<std::string>& paths);
    // Rewrites the ".vpt" file's meta block from the database; false when
    // the preset is unknown, of another format, or the write failed.
    bool writeMetaDataToFile(int64_t presetID);
    void sendBankToAudioMan();
    void sendTagsToAudioMan(int64_t tagID);
    void sendCategoriesToAudioMan();
    void sendFeaturesToAudioMan();
    void sendCharacterToAudioMan();

    // ---- preset and folder operations (ZT_PresetListOperations.cpp)
    // What a volume says about letter case in names: whether it tells names
    // apart by case, and how it keeps it (2 or more: it does not keep it).
    struct CaseBehaviour {
        bool sensitive = true;
        int64_t preserving = 1;
    };
    using CaseQuery = std::function<CaseBehaviour(const std::string& path)>;
    // True when a rename was attempted (done, or refused with a message).
    bool renamePreset(PresetListItem* row, const std::string& newName);
    // Copies each preset under the first free numbered name (into "User"
    // when "Always Save Into User Folder" asks for it) with its mark, loads
    // the first copy and selects the others. False only for no rows.
    bool duplicatePresets(const std::vector<PresetListItem*>& rows);
    PresetFileFolder* createFolder(PresetFolder* parent, const std::string& name, bool makeUnique,
                                   bool sanitise);
    // Marks every preset file among `paths` (folders walked breadth-first)
    // that the database knows; the number marked.
    int32_t setFavouriteMarks(const std::vector<std::string>& paths, int32_t mark);
    // False when a file was missing (nothing moved then) or the trash did
    // not take one (its row and row of the list stay; a message tells).
    bool movePresetsToTrash(const std::vector<PresetListItem*>& rows);
    bool areAllInUserFolder(const std::vector<PresetListItem*>& rows);
    // Moves a preset file, or the directory of a preset folder, to the trash
    // and forgets it: its rows leave the database, a folder leaves the tree
    // (the folder above it is selected when it was the selected one), and
    // every list hears of it. Nothing happens while the database is busy,
    // for a path that does not exist, for the only folder of the tree when
    // it is selected, and when the trash does not take the item (logged):
    // then the answer is false and rows and folders stay as they were.
    // (ZT_PresetTransfer.cpp)
    bool moveToTrash(const std::string& path);
    // Whether every path of a dropped item of presets may go into this list
    // (its product, its module, readable, of a known format); the first
    // failure is shown as a "Drag & Drop Error" alert. True for an item
    // without paths.
    bool validateDrop(const ZT_Clipboard::Item& item);
    // The folder named "User" (a file folder), found depth first.
    PresetFileFolder* userRoot();
    // The product's factory bank at or above `folder`: a folder right below
    // a preset root ("Local", "User") whose name begins with "Factory"; null
    // when there is none. A user install puts the bank into the user's own
    // preset folder, so lying below "User" does not make a folder the
    // user's.
    PresetFolder* factoryBankOf(PresetFolder* folder);
    // Whether `folder` holds the user's own sounds: "User" itself or a
    // folder below it, outside the factory bank. With "Always Save Into
    // User Folder" new presets and copies of presets go only into such
    // folders ("User" itself when the browser is elsewhere).
    bool isUserFolder(PresetFolder* folder);

    // ---- searches (ZT_PresetListSearches.cpp)
    // Where a search of this list looks: the display root, its tag, the
    // "ShowJunk" preference, the search-text table when the file has one.
    ZT_Presets::SearchScope searchScope();
    // The presets a search finds, in the tree's name order. Over a small
    // database (below searchWorkerThreshold presets) they are queried at
    // once. Over a large one the search worker runs the query; until its
    // answer is here (the first page of it first) the answer is none, and
    // when it comes the selected folder is refreshed. Query failures are
    // logged and answer an empty list.
    std::optional<std::vector<std::unique_ptr<ZT_Presets::PresetRecord>>> searchRecords(
        const ZT_Presets::SearchQuery& query);
    // The same for the count; when the worker's count comes, the folders of
    // that search are marked stale for the next recount.
    std::optional<int32_t> searchCount(const ZT_Presets::SearchQuery& query,
                                       const std::string& folderPath);
    // Whether the search worker has work or answers to hand over (tests).
    bool searchesPending() const;

    // ---- folder counts in time slices (ZT_PresetListCounts.cpp)
    std::vector<VisibleFolder> getVisibleFolders(bool includeCollapsed);
    // One slice of the recount of stale, shown folders (10 ms budget); true
    // when a folder was recounted.
    bool updateFolderCounts(bool active);

    // ---- saving (ZT_PresetSaving.cpp, ZT_PresetSavePatch.cpp)
    // The current sound as a preset `name` (trimmed; refused with a message
    // when it holds a character file names may not, is empty, or begins
    // with a dot: such a file would be hidden, from the browser too).
    // `overwrite` replaces an existing file without asking, `keepSelection`
    // leaves the browser's selection and selected folder alone.
    bool savePreset(const std::string& name, bool overwrite, bool keepSelection,
                    PresetFolder* targetFolder);
    // Whether `name` stands for "no preset of its own": the list's "..."
    // and the initial sound's "initialize" (blanks around them aside).
    static bool isPlaceholderName(const std::string& name);
    // Why a name typed in the save box is not taken, as the box says it;
    // empty when it is: a name that is empty (after trimming) or a
    // placeholder, that begins with a dot, or that holds a character file
    // names may not.
    static std::string newPresetNameProblem(const std::string& name);
    PresetFileFolder* getSaveTargetFolder();
    // Whether a file can be created at `path`; an existing file is never
    // touched (a probe beside it is made and removed instead).
    bool testWriteFile(const std::string& path);
    // testWriteFile; on failure the log line and the "Saving file failed"
    // message.
    bool testWriteFileOrTell(const std::string& path);
    // Copies an existing file to "<path>.bak" or "<path>.bak1"; when both
    // exist the older goes and the newer takes its place. False when the
    // backup could not be made, after a log line and the "Saving file
    // failed" message: the caller then saves nothing.
    bool backupPresetFile(const std::string& path);
    // The whole file through a flushed temporary file renamed over it.
    bool writeStateFile(const std::string& path, const std::vector<uint8_t>& bytes);
    struct SaveTarget {
        std::string extension;
        int32_t format = 1;
        std::string path;  // empty: no usable NKS folder
    };
    SaveTarget getNKSTargetPath(const std::string& name, PresetFileFolder* targetFolder,
                                int32_t format);
    bool savePatch(const std::string& name, bool overwrite, bool keepSelection,
                   PresetFileFolder* targetFolder);
    // Loads and saves each row again in the chosen format; one Replace /
    // Skip / Stop question for existing targets; the sound of before comes
    // back at the end.
    bool convertPresetsToNKS(const std::vector<PresetListItem*>& rows);

    // ---- navigation and housekeeping (ZT_PresetNavigation.cpp)
    // The index of the row loaded next; 0 after moving on to another
    // folder; -1 when the list wrapped around (or the database is busy).
    // From the initial sound (no preset loaded yet) both load the first
    // (next) or last (previous) row the browser shows, or, when it shows
    // none, the first or last preset of the library.
    int32_t selectNextPreset();
    // The index of the row loaded, or -1.
    int32_t selectPreviousPreset();
    // The first preset of the first preset root ("Local", else "User"; or of
    // the file folders after it), the last of the current folder's chain
    // (`fileFoldersOnly`) or of the whole tree; both select the folders
    // they pass.
    PresetListItem* findFirstPreset();
    PresetListItem* findLastPreset(bool fileFoldersOnly);
    // "Local" when the tree has it, else "User" (file folders), or null.
    PresetFileFolder* firstRootFileFolder();
    struct PresetIndex {
        PresetListItem* row;
        int32_t index;
    };
    // The displayed row of the path's name and extension, any folder.
    PresetIndex findPresetIndex(const std::string& path);
    // The name the saver offers: `name`, the module's when `name` is empty
    // or a placeholder ("...", "initialize"), or "..."; under "Generational
    // Save" the next free numbered name in the save folder.
    std::string suggestPresetName(bool generational, const std::string& name);
    void refresh();
    void revertToLoadedPreset();
    // Another process's changes of the shared database: rescans a scan that
    // was quit, reloads the tree and the search lists after a change.
    void checkExternalChanges();
    // Rewrites the meta header of every text preset below the folders from
    // the database, on a worker thread.
    void consolidatePresets(const std::vector<PresetFolder*>& folders);
    // True while that worker runs.
    bool consolidationRunning();

    // ---- helpers shared by the list's files and the folders
    ZT_PresetHost* host() const;
    // A message to the editor's views.
    void broadcast(int32_t id, int32_t argument, const void* data) const;
    // The database may be queried (states 2, 3 and 6).
    bool databaseQueryable() const;
    // The fan-out rules: every list of the database (this one alone without
    // a database); the same, but this one alone while the database delivers
    // a state notification.
    using DelegateCall =
        std::function<void(ZT_Presets::DatabaseUpdatesDelegate*, ZT_Presets::Database*)>;
    void toAllLists(const DelegateCall& call);
    void toAllListsUnlessNotifying(const DelegateCall& call);
    // The folder at a database path (the root for its own path), or null;
    // a file folder whose directory is gone counts as none when
    // `existingOnly`.
    PresetFolder* folderAtPath(const std::string& path, bool existingOnly) const;
    // "Folder Expansion Level" of "PresetManager": 0 to 4, 999 for all
    // levels, -1 for a text that is neither an option nor a number.
    int32_t folderExpansionLevel() const;
    bool showJunk() const;

    // ---- members (declaration order as the list keeps them)
    const std::string moduleName;
    const std::string moduleShortName;
    const std::string folderModuleName;
    const std::string folderModuleShortName;
    std::string subProductName;
    const int32_t listKind;
    std::unique_ptr<PresetRootFolder> rootFolder;
    std::shared_ptr<ZT_Presets::Database> database;
    bool databaseReadyPending = true;
    std::shared_ptr<ZT_FilesystemObserver::Observer> filesystemObserver;
    std::optional<int32_t> tuningParameterIndex;
    std::optional<int32_t> nameParameterID;
    std::string selectedFolderPath;
    std::string displayRootPath;
    std::string currentPresetName = "...";
    std::string currentPresetExtension = "host";
    std::string currentPresetFolder;
    bool initialStateStored = false;
    bool startFolderSettled = false;
    uint64_t maxNameLength;
    std::optional<int64_t> currentPresetID;
    ZT_PresetEditor* const viewManager;
    std::unique_ptr<LoadedPresetState> loadedPresetState;
    std::vector<std::string> selectedPaths;
    std::vector<PresetListItem> displayedPresets;
    std::recursive_mutex listMutex;
    int32_t ownChangeDepth = 0;
    bool ignoreGenerationalSave = false;
    bool ignoreSaveIntoUserFolder = false;
    bool refreshRequested = false;
    std::unique_ptr<Preferences> preferences;
    int32_t folderCountState = 1;  // 0 idle, 1 recount wanted, 2 recount running
    std::vector<VisibleFolder> folderCountQueue;
    // Paints of a folder tree so far (the preset manager view counts each
    // paint that marks the folders it drew), and the paint count at which
    // a recount walk last found nothing to do but folders nobody drew: the
    // next walk would find the same until a tree paints again.
    uint64_t folderDrawCount = 0;
    uint64_t folderCountWaitingSince = ~uint64_t{0};
    bool selectingFolder = false;
    bool keepDisplayRoot = false;
    bool fsPresetsChanged = false, fsCountsChanged = false, fsFoldersChanged = false;
    // How renamePreset learns a volume's treatment of letter case; by
    // default it looks at the volume (tests give a volume of their own).
    CaseQuery caseQuery;
    // Databases of at least this many presets are searched on the worker: a
    // search over 5,000 presets takes about 2 ms, over 100,000 up to some
    // tens of milliseconds (bench_PresetSearch).
    int64_t searchWorkerThreshold = 5000;

    // The clock of updateFolderCounts' 10 ms slices (the steady clock when
    // empty).
    std::function<std::chrono::steady_clock::time_point()> folderCountClock;

    bool currentPresetIDValid() const { return currentPresetID.has_value(); }

private:
    // The folder at selectedFolderPath, none when it (or its directory) is
    // gone.
    PresetFolder* browserFolder() const;
    int32_t stepToPreset(bool forward);
    void rebuildFolderTreeTimed();
    // The consolidation worker; waited for when the list goes.
    std::future<void> consolidation;
    // What the search worker answered (or is asked) for one query.
    struct SearchAnswer {
        std::optional<int32_t> count;
        std::vector<std::unique_ptr<ZT_Presets::PresetRecord>> records;
        bool listed = false;    // records hold an answer, perhaps a first page
        bool complete = false;  // records hold every preset found
        bool listPending = false, countPending = false;
    };
    int64_t changeStamp();
    bool searchesOnWorker();
    void deliverSearch(ZT_Presets::SearchWorker::Result& result);

    // The host's hand-over (pendingPresetName, pendingPresetExtension and the
    // flag pendingPresetSelection in one lock-free slot).
    ZT_PendingPresetSlot m_pending;
    // The search worker (made with the first large search) and its answers
    // by query key, valid for one state of the database (its change counter).
    std::unique_ptr<ZT_Presets::SearchWorker> m_searchWorker;
    std::map<std::string, SearchAnswer> m_searchAnswers;
    int64_t m_searchStamp = -1;
    int64_t m_presetTotal = 0;
};

// Raises a counter (ownChangeDepth, ...) for its lifetime.
class ZT_ScopedIncrement {
public:
    explicit ZT_ScopedIncrement(int32_t& counter) : m_counter(counter) { ++m_counter; }
    ~ZT_ScopedIncrement() { --m_counter; }
    ZT_ScopedIncrement(const ZT_ScopedIncrement&) = delete;
    ZT_ScopedIncrement& operator=(const ZT_ScopedIncrement&) = delete;

private:
    int32_t& m_counter;
};

// What one meta-data edit (a tag, an author or a bank, given to one preset
// or to many) could not do, gathered preset by preset and told as one
// message box "Tag could not be set.", whatever the number of presets: a
// line for the tag limit ("Preset exceeded maximum number of category
// tags.", "Some presets exceeded ..."), one naming the files that could
// not be written (the first five by name, then how many more), one for a
// database that could not be written, and after it one naming the files
// that took the edit the database then refused and could not be given
// back their stored rows.
class MetaEditReport {
public:
    // `path` names the preset's file in the message.
    void add(ModulePresetList::MetaEditOutcome outcome, const std::string& path);
    bool anyEdited() const { return m_edited > 0; }
    bool anyFailed() const { return m_tagLimit > 0 || !m_unwritten.empty() || m_database > 0; }
    // The message's text, a line per reason; empty when nothing failed.
    std::string text() const;
    // The message box, when something failed.
    void show(ZT_PresetEditor* viewManager) const;

private:
    int32_t m_edited = 0, m_tagLimit = 0, m_database = 0;
    std::vector<std::string> m_unwritten, m_unrestored;
};

// A preset record's file: its file-system folder joined with its name, the
// extension appended.
std::string getPresetRecordPath(const ZT_Presets::PresetRecord& record);

// The regular files a list of paths stands for, walked breadth-first: a
// folder puts its entries (one level, in directory order) at the back of
// the queue; anything but folders and regular files is left out.
std::vector<std::string> filesBelow(const std::vector<std::string>& paths);
