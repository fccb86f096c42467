/*
 * Keeps a strip of frame images as children sorted by name and turns a 0 to 1 position into the
 * frame or frames to paint. setName works out from the name how the strip behaves, and paint takes
 * one of three routes from that: a cross-fade at the position stored by setFrame, a cross-fade of
 * two turned frames, or the single nearest frame. The count kept by addFrame scales the position
 * to a frame index, so it has to match the list of children.
 */
#include "ZT_View/Graphics/ZT_MultiFrameGraphic.h"

#include "ZT_View/Graphics/ZT_PixelMath.h"
#include "ZT_View/Graphics/ZT_PngGraphic.h"
#include "ZentrixFrame/ZT_Format.h"
#include "ZentrixFrame/ZT_Strings.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace ZT_Graphics;

namespace {

constexpr int kMessageRepaintViews = 54;
constexpr uint32_t kMaskViews = 0x800;
constexpr int kFramesWriteDefinitions = 39;

}  // namespace

ZT_MultiFrameGraphic::ZT_MultiFrameGraphic(ZT_ViewMan* viewMan, int setupId)
    : ZT_Graphic(viewMan, setupId) {}

// The type is checked before anything changes, so a refused child touches neither the list nor the
// count that paint relies on.
void ZT_MultiFrameGraphic::add(ZT_Tree* frame) {
    auto* graphic = dynamic_cast<ZT_Graphic*>(frame);
    if (graphic == nullptr) {
        logRefusedChild();
        return;
    }
    addFrame(graphic);
}

void ZT_MultiFrameGraphic::addFrame(ZT_Graphic* frame) {
    if (frame == nullptr) return;
    // Walk while the current frame sorts at or before the new one and has a
    // successor; insert before it when it sorts after, else after it.
    ZT_Graphic* at = getFirstChildGraphic();
    // The order is byte-wise: "f10" sorts before "f2", so numbers in frame names need leading
    // zeros to follow their value. With a and c present, a new b stops at c and goes before it; a
    // new d also stops at c, the last frame, and goes behind it.
    while (at != nullptr && at->getNextGraphic() != nullptr &&
           std::strcmp(at->getName(), frame->getName()) <= 0)
        at = at->getNextGraphic();
    if (at == nullptr || std::strcmp(at->getName(), frame->getName()) > 0)
        insertChild(frame, at);
    else
        insertChild(frame, at->getNextGraphic());
    ++m_frameCount;
}

// Walks the sibling list, so the cost grows with i. Null for a negative index or one past the end;
// paint relies on that to draw nothing for a position outside the strip.
ZT_Graphic* ZT_MultiFrameGraphic::getFrame(int i) const {
    if (i < 0) return nullptr;
    ZT_Graphic* f = getFirstChildGraphic();
    for (; f != nullptr && i > 0; --i) f = f->getNextGraphic();
    return f;
}

ZT_Graphic* ZT_MultiFrameGraphic::findFrame(const char* name) {
    const int i = getFrameIndex(name);
    return i < 0 ? nullptr : getFrame(i);
}

int ZT_MultiFrameGraphic::getFrameIndex(const char* name) {
    if (name == nullptr) return -1;
    int i = 0;
    for (ZT_Graphic* f = getFirstChildGraphic(); f != nullptr; f = f->getNextGraphic(), ++i)
        if (std::strcmp(f->getName(), name) == 0) return i;
    return -1;
}

// Unlike getFrame this clamps: a negative i gives the first frame's name, since the walk never
// starts.
void ZT_MultiFrameGraphic::getFrameName(int i, char* out) {
    if (out == nullptr) return;
    ZT_Graphic* f = getFirstChildGraphic();
    for (int k = 0; f != nullptr && f->getNextGraphic() != nullptr && k < i; ++k)
        f = f->getNextGraphic();
    ZT_STD::copyName(out, f != nullptr ? f->getName() : "");
}

void ZT_MultiFrameGraphic::setName(const char* name) {
    ZT_Graphic::setName(name);
    // Both settings are cleared first, so a rename to a plain name turns a rotation or LED strip
    // back into an ordinary one.
    m_rotationDegrees = 0.0f;
    m_isLED = false;
    const char* rot = std::strstr(m_name, "_rot");
    if (rot != nullptr) {
        int32_t degrees = 0;
        SScanf(rot, "_rot%d", &degrees);
        if (degrees != 0) m_rotationDegrees = static_cast<float>(degrees);
    }
    // "knob_rot270_LED" sets both 270 degrees and the LED flag, while "knob_LED_rot270" sets only
    // the rotation, because the search starts at "_rot".
    m_isLED = std::strstr(rot != nullptr ? rot : m_name, "_LED") != nullptr;
}

void ZT_MultiFrameGraphic::load() {
    ZT_Graphic::load();
    // Stores the first frame's size as the strip's own, which getWidth and getHeight fall back on
    // while no frame is in memory.
    if (ZT_Graphic* first = getFirstChildGraphic()) {
        setWidth(first->getWidth());
        setHeight(first->getHeight());
    }
}

namespace {

// The first frame whose image is in memory.
ZT_Graphic* firstLoadedFrame(ZT_Graphic* first) {
    for (ZT_Graphic* f = first; f != nullptr; f = f->getNextGraphic()) {
        auto* png = dynamic_cast<ZT_PngGraphic*>(f);
        if (png != nullptr && png->isLoaded()) return f;
    }
    return nullptr;
}

}  // namespace

float ZT_MultiFrameGraphic::getWidth() {
    ZT_Graphic* f = firstLoadedFrame(getFirstChildGraphic());
    return f != nullptr ? f->getWidth() : ZT_Graphic::getWidth();
}

float ZT_MultiFrameGraphic::getHeight() {
    ZT_Graphic* f = firstLoadedFrame(getFirstChildGraphic());
    return f != nullptr ? f->getHeight() : ZT_Graphic::getHeight();
}

void ZT_MultiFrameGraphic::setFrame(float position) {
    // Only an LED strip keeps the position; the other strips are painted from the value handed to
    // paint.
    if (m_isLED) {
        sendMessage(kMaskViews, kMessageRepaintViews, 0, this);
        m_ledPosition = position;
    }
    ZT_Graphic::setFrame(position);
}

void ZT_MultiFrameGraphic::paint(ZT_Context* context, ZT_Rect* rect, ZT_Colour*, ZT_Colour*,
                                 float value, float, float) {
    // At least 1, so that last is 0 and not negative for an empty strip.
    const int n = std::max(1, m_frameCount);
    const float last = static_cast<float>(n - 1);
    if (m_isLED) {
        // With 5 frames and position 0.625, x is 2.5: frame 2 is painted at alpha value and frame
        // 3 over it at 0.5 * value. At position 1 the last frame has no successor and stands
        // alone.
        const float x = last * m_ledPosition;
        const int k = floorToInt(x);
        ZT_Graphic* frame = getFrame(k);
        if (frame == nullptr) return;
        frame->paint(context, rect, nullptr, nullptr, 1.0f, 0.0f, value);
        if (ZT_Graphic* next = frame->getNextGraphic())
            next->paint(context, rect, nullptr, nullptr, 1.0f, 0.0f,
                        (x - static_cast<float>(k)) * value);
        return;
    }
    // The end positions 0 and 1 are left to the nearest-frame branch below, which paints one
    // unturned frame. Requiring two frames also keeps last at 1 or more for the division.
    if (m_frameCount >= 2 && value != 0.0f && value != 1.0f && m_rotationDegrees != 0.0f) {
        // In-between positions of a knob strip: the two nearest frames,
        // each turned towards the position, cross-faded.
        const float x = last * value;
        const int k = floorToInt(x);
        const float fraction = x - static_cast<float>(k);
        // Degrees from one frame to the next, negated. With 270 degrees, 4 frames and value 0.5,
        // step is -90 and x is 1.5: frame 1 is turned by -45 and frame 2 by +45, so both show the
        // same halfway position.
        const float step = -m_rotationDegrees / last;
        ZT_Graphic* frame = getFrame(k);
        if (frame == nullptr) return;
        frame->paint(context, rect, nullptr, nullptr, value, fraction * step, 1.0f);
        if (ZT_Graphic* next = frame->getNextGraphic())
            next->paint(context, rect, nullptr, nullptr, value, (fraction - 1.0f) * step, fraction);
        return;
    }
    // Adding 0.5 rounds to the nearest frame: 5 frames at value 0.4 give 1.6 + 0.5, hence frame 2.
    if (ZT_Graphic* frame = getFrame(truncToInt(last * value + 0.5f)))
        frame->paintSimple(context, rect, value);
}

void ZT_MultiFrameGraphic::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument,
                                          void* data) {
    if (id == kFramesWriteDefinitions && m_loadCount == 0) return;
    ZT_Graphic::receiveMessage(sender, id, argument, data);
}
