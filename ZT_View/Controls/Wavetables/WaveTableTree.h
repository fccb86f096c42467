// WaveTableTree: the process-wide tree of the wavetable files under the
// product's local "Wavetables" folder, shared by every wavetable selector
// of every editor in the host (ZT_View_WavetableSelector.h).
//
// A node is a folder or a file. The root's name is the scanned folder's
// absolute path (empty when the folder could not be found), every other
// node's name its last path component. Within a folder the files come
// first, then the sub-folders, each group sorted by lessByName. Folders
// without a wavetable anywhere below them are left out.
//
// Scanning lists one level at a time with Boost.Filesystem's error_code
// calls: a folder that cannot be listed, or an entry whose status cannot
// be read, is one log line and is left out; nothing throws into a paint or
// mouse call. Links to folders are not followed (a link loop cannot make
// the scan endless); a link to a file counts as that file. Only regular
// files with the extension ".wav", ".WAV", ".vrm" or ".VRM" exactly are
// kept: a pipe named "x.wav" would block the engine that reads it.
//
// The order (lessByName): each name upper-cased byte by byte with the
// global locale's classification, decomposed (NFD, utf8proc), and compared
// by the global locale's collation, whose sort key is computed once per
// name. A name that is not UTF-8 cannot be decomposed: such names come
// after all others, in the order of their bytes, so the order stays a
// strict weak order for any bytes. Equal keys are told apart by the raw
// bytes, so the order does not depend on the listing's.
//
// A build runs on the main thread and blocks it: 8,000 wavetables, listed
// and sorted on a warm cache, took 18 ms under C.UTF-8 and 23 ms under
// en_US.UTF-8's full collation (bench/WavetablesBench.cpp, release build,
// 8 cores at a load of 35), against a budget of 100 ms.
//
// Process-wide state (ZT_WavetableLibrary): the current tree, replaced as
// a whole by a forced rebuild, a generation number that every rebuild
// raises (a menu built from an older tree must not use its nodes), and the
// large-library flag, set once a build counts more than 120 folders or
// more than 8,000 files and never cleared in the life of the process.
//
// Thread contract: main (GUI) thread only; no lock guards the shared tree.
#pragma once

#include "ZentrixFrame/ZT_Tree.h"

#include <boost/filesystem/path.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class ZT_ViewMan;
struct ZT_ProcessDescription;

class WaveTableTree : public ZT_Tree {
public:
    // Counts of one build, over every level.
    struct ScanCounts {
        int32_t folders = 0;
        int32_t files = 0;
    };
    // What a step from a target finds in the tree's depth-first order.
    struct Neighbours {
        WaveTableTree* first = nullptr;
        WaveTableTree* last = nullptr;
        WaveTableTree* previous = nullptr;
        WaveTableTree* next = nullptr;
        WaveTableTree* previousFolder = nullptr;  // last file before, in another folder
        WaveTableTree* nextFolder = nullptr;      // first file after, in another folder
    };

    WaveTableTree() = default;
    ~WaveTableTree() override = default;

    // "Wavetables" for the root (the menus' title), else the name.
    const char* getClassName() const override;
    const std::string& getName() const { return m_name; }
    bool isFolder() const { return m_folder; }
    bool isRoot() const { return getParent() == nullptr; }
    WaveTableTree* parentNode() const { return static_cast<WaveTableTree*>(getParent()); }
    WaveTableTree* firstChildNode() const { return static_cast<WaveTableTree*>(getFirstChild()); }
    WaveTableTree* nextNode() const { return static_cast<WaveTableTree*>(getNextSibling()); }

    // Scans the folder `path` into `node`: as root the node takes the whole
    // path as its name and the counts start at 0; otherwise its last
    // component. The node becomes a folder; the sorted files, then the
    // sorted sub-folders that hold a wavetable become its children.
    static void scanFolder(WaveTableTree* node, const boost::filesystem::path& path, bool isRoot,
                           ScanCounts& counts);
    // A tree of `folder` (the root's name), with the counts of its build.
    static std::unique_ptr<WaveTableTree> scanRoot(const boost::filesystem::path& folder,
                                                   ScanCounts& counts);
    // Whether `name` ends in exactly ".wav", ".WAV", ".vrm" or ".VRM" after
    // at least one character.
    static bool isWavetableFileName(std::string_view name);

    // The order of names described above, and the key it compares.
    static bool lessByName(const std::string& a, const std::string& b);
    static std::string sortKey(const std::string& name);

    // The parent's full path joined with the name by one separator; the
    // root's name for the root.
    std::string getFullPath() const;
    // The path below the root: empty for the root.
    std::string getRelativePath() const;
    // From the root: the node whose full path equals `path`, compared
    // element by element ("a//b" is "a/b"); none when nothing matches.
    WaveTableTree* findByFullPath(const std::string& path);
    // From the root: the neighbours of `target` (the root when none).
    Neighbours collectNeighbours(const WaveTableTree* target);

    // The normal menu: this node (and with `withSiblings` the following
    // ones) into menu `subMenu`: a folder with children becomes a submenu
    // of its name holding its children, anything else an entry (command Action,
    // argument 0, the node as data, checkable, checked when it is
    // `current`). Titles are copied into the menu model; a name that is not
    // UTF-8 is shown with U+FFFD in place of its bad bytes.
    void addToMenu(int32_t subMenu, ZT_ViewMan* viewMan, const WaveTableTree* current,
                   bool withSiblings);
    // The large-library menu: each folder with children as one entry
    // (checked when it is the parent of `current`), followed at once by its
    // own sub-folders, all in one flat list; files are skipped.
    void addFolderListToMenu(int32_t subMenu, ZT_ViewMan* viewMan, const WaveTableTree* current,
                             bool withSiblings);
    // The entries of the files directly inside this folder.
    void addFilesToMenu(int32_t subMenu, ZT_ViewMan* viewMan, const WaveTableTree* current);

    // The text a menu or a display shows for `name`.
    static std::string displayText(const std::string& name);

private:
    std::string m_name;
    bool m_folder = false;
};

namespace ZT_WavetableLibrary {

constexpr int32_t kLargeLibraryFolders = 120;  // more folders than this: large library
constexpr int32_t kLargeLibraryFiles = 8000;   // more files than this: large library

// With a tree and without `force`: nothing happens. Otherwise the old tree
// goes and the local "Wavetables" folder of the product `description`
// names is scanned (created when missing); when it cannot be found the tree
// is an empty root (no name, not a folder). Returns the current tree.
WaveTableTree* rebuildWaveTableTree(const ZT_ProcessDescription& description, bool force);
// The current tree, or none before the first build.
WaveTableTree* currentTree();
// Raised by every build.
uint32_t generation();
bool isLargeLibrary();

}  // namespace ZT_WavetableLibrary
