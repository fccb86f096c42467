// The native editor view's decisions that need no window: which dirty
// rectangles it keeps and which it paints, what the wheel hands on, and
// when a press becomes a drag of the system's. ZT_Pulsemire_X11View follows
// them; the screenshot tool and the tests use them without a server.
//
// Rectangles here are view pixels, y down (X11 and the editor agree on the
// direction, so nothing is flipped on this platform).
//
// Thread contract: main thread (one view's state).
#pragma once

#include "ZT_View/Graphics/ZT_Geometry.h"

#include <cstdint>
#include <optional>
#include <vector>

// The update strategies the preference "Cocoa View Updates" chooses.
enum ZT_ViewUpdateStrategy : int32_t {
    ZT_ViewUpdate_Eco = 0,     // paint the union of what was invalidated, once a tick
    ZT_ViewUpdate_Smooth = 1,  // collect merged rectangles and paint each
};

// The dirty rectangles a view collects between two drawing passes.
//
// ECO keeps their union. SMOOTH keeps up to 32 rectangles: a new one is
// merged with the first kept rectangle whose union with it wastes at most
// 10 % (1.1 x (area(c) + area(r)) >= area(union)), and the union is
// reported again (so it may merge further); a 33rd marks the whole frame.
class ZT_UpdateRectCollection {
public:
    static constexpr int32_t kCapacity = 32;
    static constexpr int32_t kOverflow = 33;

    // flippedUpdateRegion: width and height clipped to the frame's (the
    // origin is left alone), then kept by the strategy.
    void report(ZT_Rect rect, float frameWidth, float frameHeight, int32_t strategy);
    // What the drawing pass paints, and the collection emptied: ECO the
    // union; SMOOTH each kept rectangle, or the whole frame after an
    // overflow. A rectangle of width 0 paints the whole frame.
    std::vector<ZT_Rect> take(int32_t strategy, float frameWidth, float frameHeight);
    // The drawing pass's choice as the Part gives it, for a pass with the
    // dirty rectangle `dirty` of which `listed` are the pieces: ECO the
    // dirty rectangle; SMOOTH with nothing kept the dirty rectangle, with
    // several pieces each piece, with one (or none) the kept rectangles
    // when they reach all four edges of the dirty rectangle (else the
    // dirty rectangle, the collection kept); after an overflow the piece.
    // `keep` tells whether the collection stays.
    static std::vector<ZT_Rect> choose(int32_t strategy, const ZT_Rect& dirty,
                                       const std::vector<ZT_Rect>& listed, const ZT_Rect* kept,
                                       int32_t keptCount, float frameWidth, float frameHeight,
                                       bool* keep);

    int32_t count() const { return m_count; }
    const ZT_Rect& rect(int32_t i) const { return m_rects[i]; }
    bool hasEcoRect() const { return m_hasEco; }
    const ZT_Rect& ecoRect() const { return m_eco; }
    bool empty() const { return m_count == 0 && !m_hasEco; }
    void reset() {
        m_count = 0;
        m_hasEco = false;
    }

private:
    ZT_Rect m_rects[kCapacity] = {};
    int32_t m_count = 0;
    ZT_Rect m_eco = {0, 0, 0, 0};
    bool m_hasEco = false;
};

// The wheel: `deltaY` (plus `deltaX` with Shift held). With the
// preference "MouseWheel Raster" on, a step of less than 1 in magnitude
// becomes 1; steps below 0.2 in magnitude are dropped (none); what is handed
// on is at least 1 in magnitude.
std::optional<float> ZT_wheelStep(double deltaY, double deltaX, bool shift, bool raster);

// A press becomes a system drag once the pointer is 10 points or more
// away (|dx| + |dy|) and 0.25 s or more have passed (server milliseconds).
bool ZT_dragStartPassed(const vec2& down, uint64_t downTimeMs, const vec2& now, uint64_t nowTimeMs);
