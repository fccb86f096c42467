// The process-wide state of the patch wires: the colour counter and the
// construction seed, the drag flags, the weight and transparency chosen in
// the wire menu or the preferences, what the pointer is on (a socket or a
// cable), the four shading values, the scratch context that shows cached
// cables, and the lists of living sockets (so that no socket keeps a
// reference to one that died).
//
// The chosen transparency is how cables look at rest; "ghosted" unless the
// player chose otherwise, so that cables crossing the controls leave their
// captions readable. A cable the player points at (its socket, its source
// socket, the socket it hangs from, or the cable itself) or drags is
// painted solid.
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
class ZT_ViewControl;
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
    int32_t transparencyIndex = ZT_Wires::kGhosted;
    // The socket under the pointer (a hovered source or destination socket)
    // and the cable under it (a plugged destination socket's), or none.
    const ZT_ViewControl* pointedSocket = nullptr;
    const ZT_View_WireIn* pointedCable = nullptr;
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
    // The transparency a cable is painted with: solid while pointed at or
    // dragged, else the chosen one.
    int32_t transparencyFor(bool pointed) const {
        return pointed ? int32_t{ZT_Wires::kSolid} : transparencyIndex;
    }
    // Points at `socket` and `cable` (either may be none) and redraws every
    // cable whose look changes with it.
    void pointAt(const ZT_ViewControl* socket, const ZT_View_WireIn* cable);
    // The hover calls of both socket kinds: the pointer entered `socket`
    // (true: it wants to hear when it leaves) or left it.
    bool enterSocket(const ZT_ViewControl* socket) {
        pointAt(socket, pointedCable);
        return true;
    }
    void leaveSocket(const ZT_ViewControl* socket) {
        if (pointedSocket == socket) pointAt(nullptr, pointedCable);
    }
    // Forgets a socket that is being destroyed.
    void forgetPointed(const void* dying);
};
