/*
 * Walks an image folder depth first and turns its PNG files into graphics, either loose ones in
 * the view manager or frames of a strip. One ScanState goes by reference through the whole
 * recursion, so what a sub-folder sets still holds for the entries visited after it. The name
 * order of the entries therefore decides the result as well as the numbering.
 */
#include "ZT_View/Graphics/ZT_ImageFolderScan.h"

#include "ZT_View/Graphics/ZT_MultiFrameGraphic.h"
#include "ZT_View/Graphics/ZT_PngFileGraphic.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZentrixFrame/ZT_Log.h"

#include <algorithm>
#include <boost/filesystem/operations.hpp>
#include <cstring>
#include <vector>

namespace fs = boost::filesystem;

namespace {

// `basePathId` becomes the setup id of each graphic, while `currentPathId` is the path id given to
// the files. `current` is the strip that takes frames, or null.
struct ScanState {
    ZT_ViewMan& viewMan;
    int32_t basePathId;
    ZT_MultiFrameGraphic* current = nullptr;
    int32_t currentPathId = 0;
    std::string product;
};

void scanFolder(ScanState& state, const fs::path& folder, int depth) {
    boost::system::error_code ec;
    std::vector<fs::path> entries;
    // The list is complete before the recursion starts, because directory order is unspecified and
    // must be sorted first. An error part way gives up this folder, including the entries already
    // read.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(it->path());
    if (ec) {
        ZT_STD::printv("ERROR: can't read image folder %s - %s", folder.string().c_str(),
                       ec.message().c_str());
        return;
    }
    std::sort(entries.begin(), entries.end());
    const std::string parentName = folder.filename().string();
    for (const fs::path& entry : entries) {
        boost::system::error_code statusError;
        if (fs::is_directory(entry, statusError)) {
            const std::string name = entry.filename().string();
            // For Animations/Knob/01.png, "Animations" sets the path id at depth 1, "Knob" makes
            // the strip at depth 2, and the file is added to it at depth 3.
            if (parentName == "Animations" || parentName == "Stickers") {
                auto* strip = new ZT_MultiFrameGraphic(&state.viewMan, state.basePathId);
                state.viewMan.addGraphic(strip);
                strip->setName(name.c_str());
                strip->setPathId(state.viewMan.findGraphicPath(parentName.c_str()));
                state.current = strip;
            } else {
                state.current = nullptr;
                state.currentPathId = state.viewMan.findGraphicPath(name.c_str());
                if (depth == 2 && name != state.product)
                    ZT_STD::printv("omitting dir %s", entry.string().c_str());
            }
            scanFolder(state, entry, depth + 1);
            continue;
        }
        const std::string extension = entry.extension().string();
        if (extension != ".png" && extension != ".PNG") continue;
        ZT_PngFileGraphic* graphic =
            ZT_PngFileGraphic::createFromPath(&state.viewMan, entry.string(), state.basePathId);
        if (graphic == nullptr) continue;
        // A file that is not a frame also ends the current strip.
        if (depth == 3 && state.current != nullptr) {
            state.current->add(graphic);
        } else {
            state.viewMan.addGraphic(graphic);
            state.current = nullptr;
        }
        graphic->setPathId(state.currentPathId);
    }
}

}  // namespace

void ZT_scanImageFolder(ZT_ViewMan& viewMan, const std::string& folder, int32_t pathId) {
    const ZT_ProcessDescription& d = viewMan.getProcessDescription();
    // strnlen keeps the read inside the field even when no terminator fills its last byte.
    ScanState state{viewMan, pathId, nullptr, 0, std::string(d.sub, strnlen(d.sub, sizeof d.sub))};
    if (!folder.empty()) scanFolder(state, folder, 1);
}
