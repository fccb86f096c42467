// ZT_Cairo_Context: state, coordinates, paths, gradients, shadows, clips,
// images and compositing. Text is in ZT_Cairo_ContextText.cpp.
//
// Fills of the window: bench_CairoContextFills fills the editor's usual
// shapes into the window's backing store both ways. The software renderer
// was faster in every case (medians of interleaved runs on the build
// machine, renderer against cairo): a knob arc 18.2 / 19.1 us at scale 1
// and 23.7 / 27.0 us at scale 2, a radius-100 circle 24.4 / 34.7 and
// 46.0 / 52.3 us, 200 small rectangles 62.9 / 82.8 and 66.4 / 68.0 us, a
// rounded frame (a stroke) 9.4 / 18.6 and 14.2 / 28.7 us: from 1.02 to 2.0
// times faster. So the renderer does the window's plain fills
// (kDefaultWindowFills), with the coverage it gives an offscreen buffer;
// cairo does what only it can do here: gradients, the HSL colour mode, and
// everything drawn while a shadow group is open.
#include "ZT_View/Graphics/ZT_Cairo_Context.h"

#include "Platform/ZT_PlatformFactory.h"
#include "ZT_View/Graphics/ZT_Blend.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_ImageCache.h"
#include "ZentrixFrame/ZT_Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// One point list can hold several outlines, divided by this marker point. The comparison is exact
// and needs both coordinates, so a real point with just one of them at -10000 still counts as a
// point.
bool isSeparator(const vec2& p) {
    return p.x == -10000.0f && p.y == -10000.0f;
}

// inSoftware also asks this function which modes count as normal, so a change to the mapping
// changes both the cairo route and the renderer route of a window.
ZT_Platform::CanvasOperator operatorFor(int mode) {
    using Op = ZT_Platform::CanvasOperator;
    switch (mode) {
        case kBlendMultiply:
            return Op::Multiply;
        case kBlendScreen:
            return Op::Screen;
        case kBlendOverlay:
            return Op::Overlay;
        case kBlendDarken:
            return Op::Darken;
        case kBlendLighten:
            return Op::Lighten;
        case kBlendColourDodge:
            return Op::ColorDodge;
        case kBlendColourBurn:
            return Op::ColorBurn;
        case kBlendDifference:
            return Op::Difference;
        case kBlendColour:
            return Op::HslColor;
        default:  // 0, 1, 11 alpha, 12 erase: normal
            return Op::Over;
    }
}

double cairoClampUnit(float v) {
    return v < 0.0f ? 0.0 : (v > 1.0f ? 1.0 : static_cast<double>(v));
}

// Rounds half up and truncates toward zero, as the platform does.
float roundNative(double v) {
    // The two steps differ from ordinary rounding below zero: 2.5 gives trunc(3.0) = 3, but -1.7
    // gives trunc(-1.2) = -1.
    return static_cast<float>(std::trunc(v + 0.5));
}

// The bounds of a point list, separators left out; false without points.
bool boundsOf(const vec2* points, int count, ZT_Rect* bounds) {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool any = false;
    for (int i = 0; i < count; ++i) {
        if (isSeparator(points[i])) continue;
        // The first real point seeds the box. Starting from the zeros above would stretch the box
        // of a distant outline to the origin.
        if (!any) {
            x0 = x1 = points[i].x;
            y0 = y1 = points[i].y;
            any = true;
        }
        x0 = std::min(x0, points[i].x);
        y0 = std::min(y0, points[i].y);
        x1 = std::max(x1, points[i].x);
        y1 = std::max(y1, points[i].y);
    }
    *bounds = {x0, y0, x1 - x0, y1 - y0};
    return any;
}

// The stops of a gradient colour: element i at its location, straight RGBA.
std::vector<ZT_Platform::GradientStop> stopsOf(ZT_Colour* gradient) {
    // Stops come out in element order without sorting, and a null element is left out, so the
    // result can be shorter than getNumElements() or empty.
    std::vector<ZT_Platform::GradientStop> stops;
    for (int i = 0; i < gradient->getNumElements(); ++i) {
        ZT_Colour* e = gradient->getElement(i);
        if (e == nullptr) continue;
        float r, g, b, a;
        e->getRGBA(r, g, b, a);
        stops.push_back({cairoClampUnit(e->getLocation()), cairoClampUnit(r), cairoClampUnit(g),
                         cairoClampUnit(b), cairoClampUnit(a)});
    }
    return stops;
}

}  // namespace

// No canvas exists yet: for a view setSize makes it. Until then the drawing methods of a view find
// m_canvas null and return without drawing.
ZT_Cairo_Context::ZT_Cairo_Context(Kind kind) : m_kind(kind) {
    setName(kind == Kind::View ? "CairoView" : "CairoOffscreen");
}

ZT_Cairo_Context::~ZT_Cairo_Context() {
    // A shadow group that is still open is ended while the canvas exists, with zeros in place of
    // the values that setShadow passes.
    if (m_canvas != nullptr && m_shadow) m_canvas->endShadow(0, 0, 0, 0, 0, 0, 0);
    m_canvas.reset();
    if (isView()) m_pixels = nullptr;  // never the renderer's buffer
}

bool ZT_Cairo_Context::hasNativeContext() {
    return m_canvas != nullptr;
}

void ZT_Cairo_Context::setSize(int width, int height) {
    if (!isView()) {
        ZT_Context::setSize(width, height);
        return;
    }
    width = std::max(width, 0);
    height = std::max(height, 0);
    // The clip goes back to the whole window even when the size is unchanged and the next line
    // returns early, keeping the canvas and its pixels.
    m_clip = {0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)};
    if (m_canvas != nullptr && width == m_width && height == m_height) return;
    // The canvas draws straight into the memory of m_backingStore, so it must go before assign()
    // below may move that memory. The new store starts fully transparent.
    m_canvas.reset();
    m_shadow = false;
    m_width = m_stride = width;
    m_height = height;
    m_backingStore.assign(static_cast<size_t>(width) * height * 4, 0);
    // A window without area keeps no canvas, and its drawing calls do nothing until a later
    // setSize gives it both a width and a height.
    if (width == 0 || height == 0) return;
    m_canvas = ZT_Platform::platformFactory().createCanvas(m_backingStore.data(), width, height,
                                                           width * 4);
    if (m_canvas == nullptr) {
        ZT_STD::printv("Context not created!");
        return;
    }
    // A new canvas has no translation, so it gets the full origin here, whereas setOrigin passes
    // just the difference from the previous one.
    m_canvas->translate(m_origin.x, m_origin.y);
    // The new canvas has no saved states. With the depth at zero, a restoreState that belongs to a
    // save on the old canvas is ignored.
    m_clipDepth = 0;
}

void ZT_Cairo_Context::clear() {
    if (!isView()) {
        ZT_Context::clear();
        return;
    }
    // Pending canvas drawing must reach the store before the bytes are changed directly, and
    // markDirty afterwards makes the canvas take up the new bytes. The whole store is cleared,
    // whatever the clip.
    if (m_canvas != nullptr) m_canvas->flush();
    std::fill(m_backingStore.begin(), m_backingStore.end(), uint8_t{0});
    if (m_canvas != nullptr) m_canvas->markDirty();
}

void ZT_Cairo_Context::setOrigin(float x, float y) {
    // Translations of the canvas add up, so moving the origin from x = 10 to x = 30 must pass 20.
    // The difference has to be taken while m_origin still holds the old origin, hence before the
    // base call.
    if (m_canvas != nullptr) m_canvas->translate(x - m_origin.x, y - m_origin.y);
    ZT_Context::setOrigin(x, y);
}

const uint8_t* ZT_Cairo_Context::getBackingStore() const {
    // The pointer leads into the live store and is good until a setSize changes the size.
    // Offscreen contexts and empty windows give null.
    return isView() && !m_backingStore.empty() ? m_backingStore.data() : nullptr;
}

std::vector<uint8_t> ZT_Cairo_Context::backingStoreAsRgba() const {
    std::vector<uint8_t> rgba(m_backingStore.size());
    for (size_t i = 0; i + 3 < m_backingStore.size(); i += 4) {
        // A pixel is one 32-bit word with alpha in the top byte, so 0xFF102030 comes out as the
        // bytes 10 20 30 FF in hexadecimal on a machine of either byte order. The colours stay
        // premultiplied.
        uint32_t word;
        std::memcpy(&word, &m_backingStore[i], 4);
        rgba[i] = static_cast<uint8_t>(word >> 16);
        rgba[i + 1] = static_cast<uint8_t>(word >> 8);
        rgba[i + 2] = static_cast<uint8_t>(word);
        rgba[i + 3] = static_cast<uint8_t>(word >> 24);
    }
    return rgba;
}

// --- Coordinates ---

ZT_Rect ZT_Cairo_Context::toNativeRect(const ZT_Rect& r) {
    // Native coordinates run upwards from the bottom edge, so y becomes the distance from there to
    // the lower edge of the rectangle. With a height of 100 and no offset, y = 10 and h = 20 give
    // 100 - 30 = 70. At scale 1 nothing is rounded, so fractions survive.
    const double s = m_scaleFactor, H = m_height;
    const double dx = m_deviceOffset.x, dy = m_deviceOffset.y;
    if (m_scaleFactor == 1.0f)
        return {static_cast<float>(dx + r.x), static_cast<float>((H - dy) - (r.y + r.h)), r.w, r.h};
    return {roundNative(dx + r.x * s), roundNative((H - dy) - (r.y + r.h) * s),
            roundNative(r.w * s), roundNative(r.h * s)};
}

ZT_Rect ZT_Cairo_Context::toDeviceRect(const ZT_Rect& r) {
    // Going through the native form makes the rounding count from the bottom edge. At scale 2 and
    // a height of 200, y = 10.3 and h = 20.4 give a native y of 139 and a height of 41, hence a
    // device y of 20, where rounding 20.6 directly would give 21.
    ZT_Rect n = toNativeRect(r);
    n.y = static_cast<float>(m_height) - (n.y + n.h);
    return n;
}

vec2 ZT_Cairo_Context::toDevicePoint(const vec2& p) {
    // Points keep their fractions and y still runs downwards, so a path edge can fall between
    // pixels where toDeviceRect would round it.
    return {p.x * m_scaleFactor + m_deviceOffset.x, p.y * m_scaleFactor + m_deviceOffset.y};
}

// --- Helpers ---

void ZT_Cairo_Context::applyNativeBlendMode() {
    if (m_canvas != nullptr) m_canvas->setOperator(operatorFor(m_blendMode));
}

void ZT_Cairo_Context::applyPaintColour() {
    // Without a paint the canvas draws in opaque black, the same default that inSoftware uses. The
    // caller must have made sure that the canvas exists.
    float r = 0, g = 0, b = 0, a = 1;
    if (m_paint != nullptr) m_paint->getRGBA(r, g, b, a);
    m_canvas->setColour(cairoClampUnit(r), cairoClampUnit(g), cairoClampUnit(b), cairoClampUnit(a));
}

bool ZT_Cairo_Context::fillsInSoftware() const {
    // Callers must test m_canvas for null first. During a shadow group the canvas gathers the
    // drawing apart from the backing store, so pixels written to the store by the renderer would
    // miss the group.
    return m_fillBackend == FillBackend::Software && !m_canvas->inShadow() &&
           m_blendMode != kBlendColour;
}

// The renderer drawing on the backing store: it writes red first, the
// store keeps blue first, so the paint goes in with red and blue swapped
// (every blend mode but colour treats the channels alike; colour goes to
// cairo). The modes a window draws normally draw normally here too.
template <typename F>
void ZT_Cairo_Context::inSoftware(F&& draw) {
    m_canvas->flush();
    ZT_Colour* paint = m_paint;
    const int mode = m_blendMode;
    float r = 0, g = 0, b = 0, a = 1;
    if (paint != nullptr) paint->getRGBA(r, g, b, a);
    // For a paint of (1, 0.5, 0) the renderer gets (0, 0.5, 1) and writes its first byte as 0 and
    // its third as 255, which the store reads as no blue and full red.
    m_swappedPaint.setRGBA(b, g, r, a);
    m_paint = &m_swappedPaint;
    if (operatorFor(mode) == ZT_Platform::CanvasOperator::Over) m_blendMode = kBlendNormal;
    // The base class draws into m_pixels, so in a view this points at the store just while draw()
    // runs. The paint, the mode and the pointer must all be put back afterwards, as later canvas
    // calls read the same members.
    m_pixels = m_backingStore.data();
    // While this is set, a drawing method that the renderer calls on this object goes straight to
    // the base version. Without it such a call would enter inSoftware again and swap red and blue
    // a second time.
    m_inSoftware = true;
    draw();
    m_inSoftware = false;
    m_pixels = nullptr;
    m_blendMode = mode;
    m_paint = paint;
    m_canvas->markDirty();
}

void ZT_Cairo_Context::addPoints(const vec2* points, int count, bool closed) {
    m_canvas->newPath();
    bool start = true;
    for (int i = 0; i < count; ++i) {
        // A separator ends the current outline, and the next real point starts a new one with
        // moveTo. Leading or repeated separators do nothing, because start is still set. The last
        // outline needs no separator, as it is closed after the loop.
        if (isSeparator(points[i])) {
            if (closed && !start) m_canvas->closePath();
            start = true;
            continue;
        }
        const vec2 p = toDevicePoint(points[i]);
        if (start)
            m_canvas->moveTo(p.x, p.y);
        else
            m_canvas->lineTo(p.x, p.y);
        start = false;
    }
    if (closed && !start) m_canvas->closePath();
}

// --- Paths ---

void ZT_Cairo_Context::fillPath(vec2* points, int count, const PixelShader* shader) {
    if (!isView() || m_inSoftware) {
        ZT_Context::fillPath(points, count, shader);
        return;
    }
    if (m_canvas == nullptr || points == nullptr || count < 3) return;
    // fillPath and fillPathWithColour call each other, which ends because this way is taken just
    // for gradients and the way back just for plain or null paints. A gradient with a shader stays
    // here and goes to the renderer.
    if (m_paint != nullptr && m_paint->isGradient() && shader == nullptr) {
        fillPathWithColour(points, count, m_paint);
        return;
    }
    if (shader != nullptr || fillsInSoftware()) {
        // A shader works on the renderer's colours, red first: it sees them
        // so, and what it leaves is swapped for the store.
        PixelShader swapped;
        if (shader != nullptr)
            swapped = [shader](const vec2* position, ZT_Colour* colour) {
                float r, g, b, a;
                colour->getRGBA(r, g, b, a);
                colour->setRGBA(b, g, r, a);
                (*shader)(position, colour);
                colour->getRGBA(r, g, b, a);
                colour->setRGBA(b, g, r, a);
            };
        inSoftware(
            [&] { ZT_Context::fillPath(points, count, shader != nullptr ? &swapped : nullptr); });
        return;
    }
    // This is reached with a plain paint and no shader when fillsInSoftware says no. The outlines
    // are closed and filled by the winding rule, so outlines that overlap in the same direction
    // merge.
    applyNativeBlendMode();
    applyPaintColour();
    addPoints(points, count, true);
    m_canvas->fill(ZT_Platform::FillRule::Winding);
}

void ZT_Cairo_Context::fillPathWithColour(vec2* points, int count, ZT_Colour* paint) {
    if (!isView() || m_inSoftware) {
        ZT_Context::fillPathWithColour(points, count, paint);
        return;
    }
    if (m_canvas == nullptr || points == nullptr || count < 3) return;
    if (paint == nullptr || !paint->isGradient()) {
        // fillPath reads its colour from m_paint, so the given paint stands in for one call. A
        // null paint passes through as well and fills in black.
        ZT_Colour* saved = m_paint;
        m_paint = paint;
        fillPath(points, count);
        m_paint = saved;
        return;
    }
    ZT_Rect bounds;
    if (!boundsOf(points, count, &bounds)) return;
    // The gradient runs from the top to the bottom of the rounded box around all the points, so
    // several outlines in one list share a single gradient.
    const ZT_Rect d = toDeviceRect(bounds);
    const std::vector<ZT_Platform::GradientStop> stops = stopsOf(paint);
    m_canvas->save();
    applyNativeBlendMode();
    addPoints(points, count, true);
    double x0, y0, x1, y1;
    // The extents must be read before newPath() drops the outline. The outline becomes the clip,
    // by the even-odd rule, so an area covered by two outlines stays open here though a plain fill
    // could cover it.
    m_canvas->pathExtents(&x0, &y0, &x1, &y1);
    m_canvas->clipPath(ZT_Platform::FillRule::EvenOdd);
    m_canvas->setLinearGradient(d.x, d.y, d.x, d.y + d.h, stops.data(),
                                static_cast<int>(stops.size()));
    m_canvas->newPath();
    // The rectangle reaches one pixel past the path on every side, so that the soft edges come
    // from the clip and not from the rectangle. Extents from 10 to 20 give a start of 9 and a
    // width of 12.
    m_canvas->rectangle(x0 - 1, y0 - 1, x1 - x0 + 2, y1 - y0 + 2);
    m_canvas->fill(ZT_Platform::FillRule::Winding);
    m_canvas->restore();
}

void ZT_Cairo_Context::strokePath(vec2* points, int count, bool closed, float width) {
    if (!isView() || m_inSoftware) {
        ZT_Context::strokePath(points, count, closed, width);
        return;
    }
    if (m_canvas == nullptr || points == nullptr || count < 2) return;
    // The same pairing as in fillPath: gradients go to strokePathWithColour, which sends plain and
    // null paints back here.
    if (m_paint != nullptr && m_paint->isGradient()) {
        strokePathWithColour(points, count, closed, m_paint, width);
        return;
    }
    if (fillsInSoftware()) {
        inSoftware([&] { ZT_Context::strokePath(points, count, closed, width); });
        return;
    }
    applyNativeBlendMode();
    applyPaintColour();
    addPoints(points, count, closed);
    m_canvas->stroke(m_scaleFactor * width);
}

void ZT_Cairo_Context::strokePathWithColour(vec2* points, int count, bool closed, ZT_Colour* paint,
                                            float width) {
    if (!isView() || m_inSoftware) {
        ZT_Context::strokePathWithColour(points, count, closed, paint, width);
        return;
    }
    if (m_canvas == nullptr || points == nullptr || count < 2) return;
    if (paint == nullptr || !paint->isGradient()) {
        ZT_Colour* saved = m_paint;
        m_paint = paint;
        strokePath(points, count, closed, width);
        m_paint = saved;
        return;
    }
    ZT_Rect bounds;
    if (!boundsOf(points, count, &bounds)) return;
    // The gradient box is that of the points alone. Unlike in strokePathWithColours, the line
    // width does not enlarge it.
    const ZT_Rect d = toDeviceRect(bounds);
    const std::vector<ZT_Platform::GradientStop> stops = stopsOf(paint);
    m_canvas->save();
    addPoints(points, count, closed);
    m_canvas->setLinearGradient(d.x, d.y, d.x, d.y + d.h, stops.data(),
                                static_cast<int>(stops.size()));
    // The width as given, not scaled: the platform's gradient strokes do so.
    m_canvas->stroke(width);
    m_canvas->restore();
}

void ZT_Cairo_Context::drawLine(vec2* a, vec2* b, float width) {
    if (!isView() || m_inSoftware) {
        ZT_Context::drawLine(a, b, width);
        return;
    }
    if (m_canvas == nullptr || a == nullptr || b == nullptr) return;
    // Lines have no gradient route: on both ways a gradient paint draws in the single colour that
    // its getRGBA gives.
    if (fillsInSoftware()) {
        inSoftware([&] { ZT_Context::drawLine(a, b, width); });
        return;
    }
    applyNativeBlendMode();
    applyPaintColour();
    const vec2 p = toDevicePoint(*a), q = toDevicePoint(*b);
    m_canvas->newPath();
    m_canvas->moveTo(p.x, p.y);
    m_canvas->lineTo(q.x, q.y);
    m_canvas->stroke(m_scaleFactor * width);
}

void ZT_Cairo_Context::strokeRect(ZT_Rect* rect, float width) {
    // The frame is recorded ahead of the early returns, so it counts even when nothing can be
    // drawn. An offscreen context adds its origin, while a view records the rectangle without it.
    if (m_frameRecorder != nullptr && rect != nullptr) {
        ZT_Rect frame = toDeviceRect(*rect);
        if (!isView()) frame = {frame.x + m_origin.x, frame.y + m_origin.y, frame.w, frame.h};
        m_frameRecorder->push_back(frame);
    }
    if (!isView() || m_inSoftware) {
        ZT_Context::strokeRect(rect, width);
        return;
    }
    if (rect == nullptr) return;
    vec2 outline[4] = {{rect->x, rect->y},
                       {rect->x, rect->y + rect->h},
                       {rect->x + rect->w, rect->y + rect->h},
                       {rect->x + rect->w, rect->y}};
    // Closing the path supplies the fourth side. strokePath also checks the canvas for null and
    // chooses between gradient, renderer and cairo, so none of that is repeated here.
    strokePath(outline, 4, true, width);
}

void ZT_Cairo_Context::fillRect(ZT_Rect* rect) {
    if (!isView() || m_inSoftware) {
        ZT_Context::fillRect(rect);
        return;
    }
    if (m_canvas == nullptr || rect == nullptr) return;
    if (m_paint != nullptr && m_paint->isGradient()) {
        // A gradient rectangle is filled as a path, whose corners are not rounded to pixels as
        // those of the plain fill below are.
        vec2 corners[4] = {{rect->x, rect->y},
                           {rect->x, rect->y + rect->h},
                           {rect->x + rect->w, rect->y + rect->h},
                           {rect->x + rect->w, rect->y}};
        fillPathWithColour(corners, 4, m_paint);
        return;
    }
    // The rectangle as the platform rounds it.
    const ZT_Rect d = toDeviceRect(*rect);
    if (fillsInSoftware()) {
        // The renderer applies scale and offset itself, so the rounded device rectangle is taken
        // back to unscaled coordinates first. At scale 2 without offset, x = 10.3 rounds to 21 on
        // the device, goes in as 10.5 and lands on 21 again.
        const float s = m_scaleFactor;
        ZT_Rect snapped = {(d.x - m_deviceOffset.x) / s, (d.y - m_deviceOffset.y) / s, d.w / s,
                           d.h / s};
        inSoftware([&] { ZT_Context::fillRect(&snapped); });
        return;
    }
    applyNativeBlendMode();
    applyPaintColour();
    m_canvas->newPath();
    m_canvas->rectangle(d.x, d.y, d.w, d.h);
    m_canvas->fill(ZT_Platform::FillRule::Winding);
}

void ZT_Cairo_Context::fillArc(vec2* centre, float innerRadius, float outerRadius,
                               float startDegrees, float endDegrees) {
    if (!isView() || m_inSoftware) {
        ZT_Context::fillArc(centre, innerRadius, outerRadius, startDegrees, endDegrees);
        return;
    }
    if (m_canvas == nullptr || centre == nullptr) return;
    double a0 = startDegrees * std::numbers::pi / 180.0, a1 = endDegrees * std::numbers::pi / 180.0;
    // A negative angle is moved up by one turn. The range -135 to 135 becomes 225 and 135, and as
    // cairo's arc raises an end below the start by a full turn, the sweep is still 270 degrees.
    // The renderer gets the angles in degrees as they were given.
    if (a0 < 0) a0 += 2 * std::numbers::pi;
    if (a1 < 0) a1 += 2 * std::numbers::pi;
    if (a0 == a1) return;
    if (fillsInSoftware()) {
        inSoftware([&] {
            ZT_Context::fillArc(centre, innerRadius, outerRadius, startDegrees, endDegrees);
        });
        return;
    }
    applyNativeBlendMode();
    applyPaintColour();
    const vec2 c = toDevicePoint(*centre);
    const double ro = m_scaleFactor * outerRadius, ri = m_scaleFactor * innerRadius;
    // Angle t clockwise from twelve o'clock is cairo's t - pi/2.
    auto at = [&](double t, double r, double* x, double* y) {
        *x = c.x + r * std::sin(t);
        *y = c.y - r * std::cos(t);
    };
    // The outline runs from the inner to the outer radius at the start angle, clockwise along the
    // outer arc, in at the end angle and back along the inner arc.
    double x, y;
    m_canvas->newPath();
    at(a0, ri, &x, &y);
    m_canvas->moveTo(x, y);
    at(a0, ro, &x, &y);
    m_canvas->lineTo(x, y);
    m_canvas->arc(c.x, c.y, ro, a0 - std::numbers::pi / 2, a1 - std::numbers::pi / 2);
    at(a1, ri, &x, &y);
    m_canvas->lineTo(x, y);
    // With an inner radius of zero both inner points are the centre, so there is no inner arc to
    // draw and closing the path leaves a pie slice.
    if (ri > 0)
        m_canvas->arcNegative(c.x, c.y, ri, a1 - std::numbers::pi / 2, a0 - std::numbers::pi / 2);
    m_canvas->closePath();
    m_canvas->fill(ZT_Platform::FillRule::Winding);
}

void ZT_Cairo_Context::strokeBezier(const std::vector<vec2>& controlPoints, bool closed,
                                    float width) {
    if (!isView() || m_inSoftware) {
        ZT_Context::strokeBezier(controlPoints, closed, width);
        return;
    }
    if (m_canvas == nullptr || controlPoints.size() < 4) return;
    // Bezier points take the scale but not the device offset.
    const float s = m_scaleFactor;
    // Curves are stroked by the canvas whatever the fill backend is, as fillsInSoftware is not
    // asked here.
    applyNativeBlendMode();
    applyPaintColour();
    m_canvas->newPath();
    // Each group of four points is one curve: start, two control points and end. Points left over
    // after the last full group are ignored.
    for (size_t i = 0; i + 3 < controlPoints.size(); i += 4) {
        const vec2* p = &controlPoints[i];
        m_canvas->moveTo(p[0].x * s, p[0].y * s);
        m_canvas->curveTo(p[1].x * s, p[1].y * s, p[2].x * s, p[2].y * s, p[3].x * s, p[3].y * s);
    }
    if (closed) m_canvas->closePath();
    m_canvas->stroke(s * width);
}

void ZT_Cairo_Context::fillBezier(const std::vector<vec2>& controlPoints) {
    if (!isView() || m_inSoftware) {
        ZT_Context::fillBezier(controlPoints);
        return;
    }
    if (m_canvas == nullptr || controlPoints.size() < 4) return;
    const bool gradient = m_paint != nullptr && m_paint->isGradient();
    if (!gradient && fillsInSoftware()) {
        inSoftware([&] { ZT_Context::fillBezier(controlPoints); });
        return;
    }
    const float s = m_scaleFactor;
    m_canvas->save();
    applyNativeBlendMode();
    m_canvas->newPath();
    // One moveTo serves the whole list, so the curves make up a single outline to fill, where
    // strokeBezier starts a new one for each curve.
    m_canvas->moveTo(controlPoints[0].x * s, controlPoints[0].y * s);
    const vec2* previous = nullptr;
    for (size_t i = 0; i + 3 < controlPoints.size(); i += 4) {
        const vec2* p = &controlPoints[i];
        if (previous != nullptr && (p[0].x != previous->x || p[0].y != previous->y))
            m_canvas->lineTo(p[0].x * s, p[0].y * s);
        m_canvas->curveTo(p[1].x * s, p[1].y * s, p[2].x * s, p[2].y * s, p[3].x * s, p[3].y * s);
        previous = &p[0];
    }
    if (gradient) {
        // The gradient top to bottom over the path's own box.
        double x0, y0, x1, y1;
        // The box comes from the canvas path and not from the points, because control points can
        // lie well outside the curve. It is read before newPath() empties the path.
        m_canvas->pathExtents(&x0, &y0, &x1, &y1);
        m_canvas->clipPath(ZT_Platform::FillRule::EvenOdd);
        const std::vector<ZT_Platform::GradientStop> stops = stopsOf(m_paint);
        m_canvas->setLinearGradient(x0, y0, x0, y1, stops.data(), static_cast<int>(stops.size()));
        m_canvas->newPath();
        m_canvas->rectangle(x0 - 1, y0 - 1, x1 - x0 + 2, y1 - y0 + 2);
    } else {
        applyPaintColour();
    }
    m_canvas->fill(ZT_Platform::FillRule::Winding);
    m_canvas->restore();
}

// --- Gradients of several colours, shadows ---

// The stops of colours at locations (null: evenly spaced), tinted.
std::vector<ZT_Platform::GradientStop> ZT_Cairo_Context::tintedStops(ZT_Colour** colours,
                                                                     const float* locations,
                                                                     int count) {
    std::vector<ZT_Platform::GradientStop> stops;
    // Without locations three colours sit at 0, 0.5 and 1, and a single colour sits at 0. A colour
    // without a tinted form is left out, but the others keep the places that their index gives
    // them.
    for (int i = 0; i < count; ++i) {
        ZT_Colour* tinted = getTintedColour(colours[i]);
        if (tinted == nullptr) continue;
        float r, g, b, a;
        tinted->getRGBA(r, g, b, a);
        const double at =
            locations != nullptr ? locations[i] : (count > 1 ? double(i) / (count - 1) : 0.0);
        stops.push_back(
            {at, cairoClampUnit(r), cairoClampUnit(g), cairoClampUnit(b), cairoClampUnit(a)});
    }
    return stops;
}

// The stops as the canvas's source across the device box `d` in the
// direction `angle` (turns, y down): from (0.5 + 0.5 sin, 0.5 - 0.5 cos) of
// the box to the opposite point; 0 runs top to bottom, 0.25 right to left.
void ZT_Cairo_Context::setDirectedGradient(const ZT_Rect& d, float angle,
                                           const std::vector<ZT_Platform::GradientStop>& stops) {
    // An angle of 0.125 starts at (0.85, 0.15) of the box and ends at (0.15, 0.85), from upper
    // right to lower left. The fractions are scaled by width and height separately, so in an
    // oblong box the line follows the shape of the box.
    const double t = 2 * std::numbers::pi * angle;
    const double sx = 0.5 + 0.5 * std::sin(t), sy = 0.5 - 0.5 * std::cos(t);
    m_canvas->setLinearGradient(d.x + sx * d.w, d.y + sy * d.h, d.x + (1 - sx) * d.w,
                                d.y + (1 - sy) * d.h, stops.data(), static_cast<int>(stops.size()));
}

void ZT_Cairo_Context::fillPathWithColours(vec2* points, int count, ZT_Colour** colours,
                                           float* locations, int colourCount, float angle) {
    if (colours == nullptr || colourCount <= 0) return;
    // Several colours need the canvas. An offscreen context, or a view without a canvas, fills
    // with the first colour alone.
    if (!isView() || m_canvas == nullptr) {
        fillPathWithColour(points, count, colours[0]);
        return;
    }
    ZT_Rect bounds;
    if (points == nullptr || count < 3 || !boundsOf(points, count, &bounds)) return;
    const std::vector<ZT_Platform::GradientStop> stops =
        tintedStops(colours, locations, colourCount);
    // The save and restore pair confines the clip to this fill. Without it later drawing would be
    // cut to this outline.
    m_canvas->save();
    applyNativeBlendMode();
    addPoints(points, count, true);
    double x0, y0, x1, y1;
    m_canvas->pathExtents(&x0, &y0, &x1, &y1);
    m_canvas->clipPath(ZT_Platform::FillRule::EvenOdd);
    setDirectedGradient(toDeviceRect(bounds), angle, stops);
    m_canvas->newPath();
    m_canvas->rectangle(x0 - 1, y0 - 1, x1 - x0 + 2, y1 - y0 + 2);
    m_canvas->fill(ZT_Platform::FillRule::Winding);
    m_canvas->restore();
}

void ZT_Cairo_Context::strokePathWithColours(vec2* points, int count, bool closed,
                                             ZT_Colour** colours, float* locations, float width,
                                             float angle, int colourCount) {
    if (colours == nullptr || colourCount <= 0) return;
    if (!isView() || m_canvas == nullptr) {
        strokePathWithColour(points, count, closed, colours[0], width);
        return;
    }
    ZT_Rect bounds;
    if (points == nullptr || count < 2 || !boundsOf(points, count, &bounds)) return;
    // The box grows by half the width on every side.
    bounds = {bounds.x - width / 2, bounds.y - width / 2, bounds.w + width, bounds.h + width};
    const std::vector<ZT_Platform::GradientStop> stops =
        tintedStops(colours, locations, colourCount);
    m_canvas->save();
    applyNativeBlendMode();
    addPoints(points, count, closed);
    // The box was enlarged so that the gradient also spans the outer half of the line: a width of
    // 4 turns a box at 10 of size 20 into one at 8 of size 24.
    setDirectedGradient(toDeviceRect(bounds), angle, stops);
    m_canvas->stroke(width);
    m_canvas->restore();
}

void ZT_Cairo_Context::setShadow(bool on) {
    // Repeating the current state does nothing, so beginShadow and endShadow stay paired on one
    // canvas. Between the two, fillsInSoftware answers false and drawing goes to the canvas, and
    // the shadow is made when the group ends.
    if (on == m_shadow || m_canvas == nullptr) return;
    m_shadow = on;
    if (on)
        m_canvas->beginShadow();
    else
        m_canvas->endShadow(3.0, 3.0, 3.0, 0.0, 0.0, 0.0, 0.75);
}

// --- Clip and state ---

void ZT_Cairo_Context::setClipRectDirect(ZT_Rect* rect) {
    ZT_Context::setClipRectDirect(rect);
    if (m_canvas == nullptr || rect == nullptr) return;
    const ZT_Rect d = toDeviceRect(*rect);
    // Clipping on the canvas can just narrow the current clip, so the old one is removed first.
    // This lets the new rectangle be larger than the previous one.
    m_canvas->resetClip();
    m_canvas->clipRect(d.x, d.y, d.w, d.h);
}

void ZT_Cairo_Context::setClipRect(ZT_Rect* rect) {
    ZT_Context::setClipRect(rect);
    if (m_canvas == nullptr || rect == nullptr) return;
    const ZT_Rect d = toDeviceRect(*rect);
    // Without a reset the rectangle is intersected with the clip already set. Going back to a
    // wider clip takes restoreState or setClipRectDirect.
    m_canvas->clipRect(d.x, d.y, d.w, d.h);
}

void ZT_Cairo_Context::saveState() {
    // The state of the base class and that of the canvas are saved together and restored together,
    // which keeps the clip the renderer uses in step with the canvas clip.
    ZT_Context::saveState();
    if (m_canvas != nullptr) m_canvas->save();
}

void ZT_Cairo_Context::restoreState() {
    // A restore without a save leaves the clip as it is (and the canvas
    // must never be restored more often than it was saved).
    if (m_clipDepth == 0) return;
    ZT_Context::restoreState();
    if (m_canvas != nullptr) m_canvas->restore();
}

// --- Images and compositing ---

void ZT_Cairo_Context::drawImage(const ZT_DecodedImage& image, const ZT_Rect& rect,
                                 float angleDegrees, float alpha) {
    if (!isView()) {
        ZT_Context::drawImage(image, rect, angleDegrees, alpha);
        return;
    }
    if (m_canvas == nullptr) return;
    const ZT_Rect d = toDeviceRect(rect);
    // The blend operator set for the image is undone by the restore below, so it does not carry
    // over to the next canvas drawing.
    m_canvas->save();
    applyNativeBlendMode();
    m_canvas->drawImage(image.argb(), image.getWidth(), image.getHeight(), image.argbStride(), d.x,
                        d.y, d.w, d.h, angleDegrees * std::numbers::pi / 180.0,
                        cairoClampUnit(alpha));
    m_canvas->restore();
}

void ZT_Cairo_Context::drawInto(ZT_Context* target, ZT_Rect* destination, int mode) {
    auto* view = dynamic_cast<ZT_Cairo_Context*>(target);
    // The direct route needs a view as the target and pixels in this context. Every other pairing
    // is left to the base class.
    if (view == nullptr || !view->isView() || m_pixels == nullptr) {
        ZT_Context::drawInto(target, destination, mode);
        return;
    }
    if (view->m_canvas == nullptr || destination == nullptr) return;
    // Only the part the target's clip lets through is converted: a frame
    // that repaints a small dirty area of a large buffer must not swap the
    // whole buffer. That holds when the buffer lands pixel for pixel (same
    // size, whole-pixel place); a margin of two pixels keeps the edges of
    // the part out of the clip whatever the canvas's filter does there.
    int32_t sx = 0, sy = 0, sw = m_width, sh = m_height;
    const float dx = destination->x, dy = destination->y;
    if (destination->w == static_cast<float>(m_width) &&
        destination->h == static_cast<float>(m_height) && dx == std::floor(dx) &&
        dy == std::floor(dy)) {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        // The extents come in the translated coordinates of the canvas, the same ones that the
        // destination is given in, so subtracting dx and dy below yields positions within the
        // buffer.
        view->m_canvas->clipExtents(&x0, &y0, &x1, &y1);
        const auto from = [](double v, float origin, int32_t size) {
            return static_cast<int32_t>(
                std::clamp(std::floor(v - origin) - 2.0, 0.0, static_cast<double>(size)));
        };
        const auto to = [](double v, float origin, int32_t size) {
            return static_cast<int32_t>(
                std::clamp(std::ceil(v - origin) + 2.0, 0.0, static_cast<double>(size)));
        };
        // For a buffer 200 wide at x = 10 and a clip from 50.5 to 80, the part starts at
        // floor(40.5) - 2 = 38 and ends at 70 + 2 = 72, so 34 columns are converted. A clip wholly
        // to the left of the buffer clamps both ends to 0 and leaves no width.
        sx = from(x0, dx, m_width);
        sy = from(y0, dy, m_height);
        sw = to(x1, dx, m_width) - sx;
        sh = to(y1, dy, m_height) - sy;
        if (sw <= 0 || sh <= 0) return;  // the clip lets nothing through
    }
    // Swapped once into cairo's order, then drawn with the target's mode.
    std::vector<uint8_t> argb(static_cast<size_t>(sw) * sh * 4);
    for (int32_t y = 0; y < sh; ++y) {
        // Rows of the source are m_width pixels apart even when a part is converted, while the
        // rows of the copy are packed at sw pixels.
        const uint8_t* row = m_pixels + (static_cast<size_t>(sy + y) * m_width + sx) * 4;
        uint8_t* out = &argb[static_cast<size_t>(y) * sw * 4];
        for (int32_t x = 0; x < sw; ++x) {
            const uint8_t* s = row + x * 4;
            // The red-first bytes 10 20 30 FF become the word 0xFF102030, the reverse of what
            // backingStoreAsRgba does. Building a word keeps this right in either byte order.
            const uint32_t word = (uint32_t{s[3]} << 24) | (uint32_t{s[0]} << 16) |
                                  (uint32_t{s[1]} << 8) | uint32_t{s[2]};
            std::memcpy(out + x * 4, &word, 4);
        }
    }
    // A whole buffer may be stretched to the size of the destination. A part exists just when the
    // sizes match, so it is drawn at its own size and shifted by its start: in the example above
    // 34 columns at x = 10 + 38 = 48.
    const bool whole = sw == m_width && sh == m_height;
    view->m_canvas->save();
    view->applyNativeBlendMode();
    view->m_canvas->drawImage(argb.data(), sw, sh, sw * 4, whole ? dx : dx + sx,
                              whole ? dy : dy + sy, whole ? destination->w : sw,
                              whole ? destination->h : sh, 0.0, 1.0);
    view->m_canvas->restore();
}
