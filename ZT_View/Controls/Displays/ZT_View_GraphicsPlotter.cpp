/*
 * Keeps a private copy of a scene that the engine writes into a parameter value, and paints the
 * copied items as graphics over a background fill. Binding the port takes the first copy; after
 * that timer() refreshes it when the engine's flag was raised, and asks for a redraw. draw() takes
 * its items from the copy alone, so a repaint for another reason shows the same scene again. Both
 * copying paths go through sceneBytes(), which refuses a value too small to hold a scene.
 */
#include "ZT_View/Controls/Displays/ZT_View_GraphicsPlotter.h"

#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

const int32_t kPlotterPortTypes[] = {k_complex};
const ZT_PortDescriptor kPlotterPorts[] = {{0, "Scene", 1, kPlotterPortTypes}};
const char kPlotterColourNames[][32] = {"Background"};

// "Graphic 1" .. "Graphic 20".
const char (*plotterGraphicNames())[32] {
    // Filled once, on the first call. Static storage keeps the returned pointer valid after the
    // constructor has handed it on.
    static char names[ZT_View_GraphicsPlotter::kNumGraphicSlots][32] = {};
    static const bool filled = [] {
        for (int i = 0; i < ZT_View_GraphicsPlotter::kNumGraphicSlots; ++i)
            std::snprintf(names[i], sizeof names[i], "Graphic %d", i + 1);
        return true;
    }();
    (void)filled;
    return names;
}

}  // namespace

ZT_ViewControl* ZT_View_GraphicsPlotter::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* plotter = new ZT_View_GraphicsPlotter(viewMan, bounds);
    plotter->setFactory(&ZT_View_GraphicsPlotter::create);
    return plotter;
}

ZT_View_GraphicsPlotter::ZT_View_GraphicsPlotter(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_ViewControl(viewMan, bounds) {
    nameAfterType(kTypeName);
    declareSlots(0x1700, 1, kPlotterPorts, 0, nullptr, 1, kPlotterColourNames, kNumGraphicSlots,
                 plotterGraphicNames(), true);
}

uint8_t* ZT_View_GraphicsPlotter::sceneBytes() {
    const ZT_parameter* p = getParamInfo(0);
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    if (p == nullptr || door == nullptr) return nullptr;
    // maxValue is read here as the value's size in bytes. The flag sits at offset 328, so 329 is
    // the smallest size accepted.
    if (p->maxValue < static_cast<float>(kSceneBytes)) {
        ZT_STD::printv("%s: scene parameter of %.0f bytes, %d needed", m_name, p->maxValue,
                       static_cast<int>(kSceneBytes));
        return nullptr;
    }
    return static_cast<uint8_t*>(door->getParameterValue(p->ParamID));
}

void ZT_View_GraphicsPlotter::copyScene(const uint8_t* bytes) {
    // Copies the 328 bytes before the flag. The count comes from the engine, so the clamp is what
    // keeps draw() inside items: a count of 40 becomes 16.
    std::memcpy(&m_scene, bytes, offsetof(ZT_SceneValue, changed));
    m_scene.count = std::min<uint64_t>(m_scene.count, ZT_SceneValue::kMaxItems);
}

void ZT_View_GraphicsPlotter::connectParameterPort(int32_t n, ZT_parameter* parameter) {
    ZT_ViewControl::connectParameterPort(n, parameter);
    // Cleared after the base call and before the copy, so the previous scene does not stay on show
    // when the new value is null or too small.
    m_scene = {};
    if (const uint8_t* bytes = sceneBytes()) copyScene(bytes);
}

void ZT_View_GraphicsPlotter::timer() {
    uint8_t* bytes = sceneBytes();
    if (bytes == nullptr) return;
    // Taken down before the copy: a flag raised during the copy is seen at
    // the next tick.
    std::atomic_ref<uint8_t> changed(bytes[offsetof(ZT_SceneValue, changed)]);
    if (changed.exchange(0, std::memory_order_acquire) == 0) return;
    copyScene(bytes);
    redraw();
}

void ZT_View_GraphicsPlotter::draw(ZT_Context* context) {
    ZT_Rect b = m_bounds;
    if (ZT_Colour* background = getColour(0)) {
        context->setColour(background);
        context->fillRect(&b);
    }
    if (getParamInfo(0) == nullptr) return;
    for (uint64_t i = 0; i < m_scene.count; ++i) {
        const ZT_SceneItem& item = m_scene.items[i];
        if (item.graphic < 0 || item.graphic >= kNumGraphicSlots) continue;
        ZT_Graphic* g = getGraphic(item.graphic);
        if (g == nullptr) continue;
        const float w = g->getWidth() * item.scale, h = g->getHeight() * item.scale;
        // x and y give the centre: in a plotter 200 wide at b.x 10, a graphic 40 wide with x 0.5
        // and scale 0.5 gets w 20 and starts at 10 + 100 - 10 = 100.
        ZT_Rect r = {b.x + item.x * b.w - w / 2, b.y + item.y * b.h - h / 2, w, h};
        g->paint(context, &r, nullptr, nullptr, 1.0f, 0.0f, item.alpha);
    }
}
