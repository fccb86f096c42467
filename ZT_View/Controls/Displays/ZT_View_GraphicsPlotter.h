// ZT_View_GraphicsPlotter ("GraphicsScene"): draws a scene of up to 16
// graphics whose positions, sizes and transparency come from the engine
// through one complex parameter (port "Scene", a ZT_SceneValue). The engine
// side writes the items and the count and raises the changed flag; the
// plotter polls the flag on every editor tick, takes it down with one
// atomic exchange and, when it was raised, copies the scene and redraws.
// A flag raised twice before one tick gives one redraw.
//
// Nothing locks the scene: a copy taken while the engine rewrites it may
// mix old and new items for one frame, and the next raised flag repairs
// the picture. The copy is bounded: at most 16 items, and an item whose
// graphic slot is outside 0..19 or empty is skipped.
//
// Thread contract: main (GUI) thread; the engine side only writes the
// value and sets the flag.
#pragma once

#include "ZT_View/ControlBase/ZT_ViewControl.h"

#include <cstddef>
#include <cstdint>

// One graphic of the scene, 20 bytes.
struct ZT_SceneItem {
    float x;          // horizontal centre, fraction of the plotter's width
    float y;          // vertical centre, fraction of its height
    int32_t graphic;  // graphic slot 0..19 ("Graphic 1" .. "Graphic 20")
    float alpha;      // 0 transparent .. 1 opaque
    float scale;      // factor on the graphic's own size
};
static_assert(sizeof(ZT_SceneItem) == 20);

// The value of the "Scene" parameter, native byte order.
struct ZT_SceneValue {
    static constexpr int kMaxItems = 16;
    ZT_SceneItem items[kMaxItems];
    uint64_t count;   // only the first count items are drawn (at most 16)
    uint8_t changed;  // non-zero after the engine side changed the scene
};
static_assert(offsetof(ZT_SceneValue, count) == 320);
static_assert(offsetof(ZT_SceneValue, changed) == 328);

class ZT_View_GraphicsPlotter : public ZT_ViewControl {
public:
    static constexpr const char* kTypeName = "GraphicsScene";
    static constexpr int kNumGraphicSlots = 20;
    // The bytes of the value the plotter reads: the parameter's size must
    // reach at least this far.
    static constexpr size_t kSceneBytes = offsetof(ZT_SceneValue, changed) + 1;

    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_GraphicsPlotter(ZT_ViewMan* viewMan, const ZT_Rect* bounds);

    const char* getTypeName() const override { return kTypeName; }
    // Binds the scene and copies it as it stands.
    void connectParameterPort(int32_t n, ZT_parameter* parameter) override;
    // The changed-flag handshake.
    void timer() override;
    void draw(ZT_Context* context) override;

    // The copy drawn (items and count as last taken).
    const ZT_SceneValue& getScene() const { return m_scene; }

private:
    // The bound parameter's value, or null (unbound, no value, or a value
    // too small to be a scene).
    uint8_t* sceneBytes();
    void copyScene(const uint8_t* bytes);

    ZT_SceneValue m_scene = {};
};
