// The folders the preset manager view shows, and their counts recounted in
// slices of the frame timer: only folders the view has painted, at most
// 10 ms a tick (and the recount that crosses the mark), so a large library
// never stalls the editor.
#include <chrono>

#include "ZT_Files/PresetFolders/PresetFileFolder.h"
#include "ZT_Files/PresetFolders/PresetRootFolder.h"
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZT_Files/PresetList/ZT_PresetEditor.h"

namespace {

// The budget of one slice.
constexpr std::chrono::microseconds kSlice{10000};

bool isHiddenJunk(ModulePresetList& list, PresetFolder* folder) {
    return folder->getName() == "Junk" && !list.showJunk();
}

}  // namespace

std::vector<ModulePresetList::VisibleFolder> ModulePresetList::getVisibleFolders(
    bool includeCollapsed) {
    std::vector<VisibleFolder> out;
    PresetFolder* displayRoot = folderAtPath(displayRootPath, false);
    if (!displayRoot) return out;
    if (!displayRoot->isExpanded()) displayRoot->setExpanded(true);
    const int32_t d = displayRoot->getDepth();
    for (PresetFolder* f = displayRoot->getNextFolder(includeCollapsed); f && f->getDepth() > d;
         f = f->getNextFolder(includeCollapsed)) {
        if (!isHiddenJunk(*this, f)) out.push_back({f->getDepth() - d, f});
    }
    if (d > 0 && rootFolder) {
        for (PresetFolder* top : rootFolder->getChildren()) {
            bool ancestor = false;
            for (PresetFolder* a = displayRoot; a; a = a->getParent()) ancestor |= a == top;
            if (ancestor || dynamic_cast<PresetFileFolder*>(top) || isHiddenJunk(*this, top))
                continue;
            out.push_back({top->getDepth(), top});
            for (PresetFolder* f = top->getNextFolder(false); f && f->getDepth() > top->getDepth();
                 f = f->getNextFolder(false)) {
                out.push_back({f->getDepth(), f});
            }
        }
    }
    return out;
}

bool ModulePresetList::updateFolderCounts(bool active) {
    if (!active || folderCountState == 0 || !database || database->state() != ZT_Presets::kReady) {
        return false;
    }
    auto now = [this] {
        return folderCountClock ? folderCountClock() : std::chrono::steady_clock::now();
    };
    // Waiting only for folders no tree has drawn, and none drawn since:
    // the walk over every visible folder would find the same (it ran at
    // every frame of an idle editor whose tree hides a stale folder).
    if (folderCountState == 2 && folderCountWaitingSince == folderDrawCount) return false;
    const auto start = now();
    if (folderCountState == 1) {
        folderCountQueue = getVisibleFolders(true);
        folderCountState = 2;
    }
    bool recounted = false, pending = false, finished = true;
    for (const VisibleFolder& entry : folderCountQueue) {
        PresetFolder* f = entry.folder;
        if (!f->countStale) continue;
        if (!f->shown) {
            pending = true;
            continue;
        }
        f->updateCount();
        recounted = true;
        if (now() - start > kSlice) {
            finished = false;
            break;
        }
    }
    if (finished && !pending) folderCountState = 0;
    folderCountWaitingSince = finished && pending && !recounted ? folderDrawCount : ~uint64_t{0};
    return recounted;
}
