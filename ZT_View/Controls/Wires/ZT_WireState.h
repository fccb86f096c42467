// The process-wide state of the patch wires: the colour counter and the
// construction seed, the drag flags, the weight and transparency chosen in
// the wire menu or the preferences, the four shading values, the scratch
// context that shows cached cables, and the lists of living sockets (so
// that no socket keeps a reference to one that died).
//
// Thread contract: main thread only, and only one editor thread per process:
// every editor of every instance in the host shares this state without a
// lock, as all hosts we know of open their editors on their one GUI thread.
// Debug builds check it (ZT_AssertOwnerThread on `owner`, adopted when the
// first socket of the process is made).
#pragma once

#include "ZT_View/Controls/Wires/ZT_WirePainting.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

#include <cstdint>
#include <memory>
#include <vector>

class ZT_Context;
class ZT_View_WireIn;
class ZT_View_WireOut;

struct ZT_WireState {
    static ZT_WireState& get();

    int32_t colourCounter = 0;
    uint64_t seed = 0;
    bool wireDragActive = false;
    bool dragFromUnplugged = false;
    bool cloneDrag = false;
    ZT_View_WireIn* lastSourceMenuWire = nullptr;
    int32_t weightIndex = ZT_Wires::kSlim;
    int32_t transparencyIndex = ZT_Wires::kSeeThru;
    ZT_Wires::Shading shading;
    // The context the cached cables are expanded into; replaced when a
    // cable of another size is shown.
    std::unique_ptr<ZT_Context> scratch;
    std::vector<ZT_View_WireIn*> wireIns;
    std::vector<ZT_View_WireOut*> wireOuts;
    ZT_OwnerThread owner;

    // The next provisional colour index of a new destination socket.
    int32_t nextSeedColour();
    // Increments the counter; the new colour index.
    int32_t nextColour() { return ++colourCounter % 6; }
    bool natural() const { return weightIndex == ZT_Wires::kNatural; }
};
