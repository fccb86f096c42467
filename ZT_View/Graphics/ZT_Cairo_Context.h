// ZT_Cairo_Context: this platform's drawing context, ZT_Context drawn with
// cairo (through the platform factory's Canvas) and with text from the
// product's TrueType fonts (FreeType, with fontconfig's DejaVu Sans where a
// font is missing).
//
// Two kinds:
// - A view context draws into the window's backing store: a cairo ARGB32
//   image of its own (bytes blue, green, red, alpha on this machine). For
//   the rest of the editor it has no pixel buffer of the renderer's kind:
//   paths, gradients, text and images go to cairo, and the fills go either
//   to cairo or to the software renderer working on the backing store
//   (setFillBackend; the default is what bench_CairoContextFills measured).
// - An offscreen context (a pane's cache, a surface, the headless window)
//   keeps the software renderer's premultiplied RGBA: fills, strokes and
//   images are the renderer's, and its text is rendered by the fonts as a
//   coverage mask that the renderer composites with the paint colour and
//   blend mode, so cached labels show.
// Where the two meet (an offscreen buffer drawn into a view), red and blue
// are swapped once.
//
// Coordinates: a point maps to device pixels as point * scale + device
// offset, then through the context's origin (a translation). Rectangles
// are rounded exactly as the platform rounds them (toNativeRect: at any
// scale but 1 each value is rounded half up separately, against the native
// height with y up); the y-down rectangle is top = H - (y' + h').
//
// Blend modes in a view: 2 multiply, 3 screen, 4 overlay, 5 darken, 6
// lighten, 7 colour dodge, 8 colour burn, 9 difference, 10 colour (HSL);
// every other mode (0, 1, 11 alpha, 12 erase) draws normally.
//
// Thread contract: one thread at a time per context (normally the main
// thread); fonts are shared through the platform factory.
#pragma once

#include "Platform/ZT_PlatformFactory.h"
#include "ZT_View/Graphics/ZT_Context.h"

#include <memory>
#include <vector>

class ZT_Cairo_Context : public ZT_Context {
public:
    enum class Kind { View, Offscreen };
    enum class FillBackend { Software, Cairo };
    // What the window's fills use unless told otherwise.
    static constexpr FillBackend kDefaultWindowFills = FillBackend::Software;

    explicit ZT_Cairo_Context(Kind kind);
    ~ZT_Cairo_Context() override;
    Kind getKind() const { return m_kind; }

    // A view context with its backing store.
    bool hasNativeContext() override;
    // A view context: the backing store of that size (cleared) and a canvas
    // over it; an offscreen one: the renderer's buffer.
    void setSize(int width, int height) override;
    void clear() override;
    void setOrigin(float x, float y) override;
    // The backing store of a view context (ARGB32), null otherwise.
    const uint8_t* getBackingStore() const;
    int getBackingStride() const { return m_width * 4; }
    // The backing store as premultiplied RGBA (tests, screenshots).
    std::vector<uint8_t> backingStoreAsRgba() const;

    void setFillBackend(FillBackend backend) { m_fillBackend = backend; }
    FillBackend getFillBackend() const { return m_fillBackend; }

    // --- Coordinates ---
    // The native rectangle (x, y up, width, height) of a rectangle in
    // drawing units: (1, 1, 1, 1) at scale 1.5 on a height of 100 is
    // (2, 97, 2, 2).
    ZT_Rect toNativeRect(const ZT_Rect& rect);
    // The same rectangle y down: (x', H - (y' + h'), w', h').
    ZT_Rect toDeviceRect(const ZT_Rect& rect);
    vec2 toDevicePoint(const vec2& point);
    float getNativeHeight() { return static_cast<float>(m_height); }

    // --- Paths (view: cairo or the renderer by the fill backend) ---
    void fillPath(vec2* points, int count, const PixelShader* shader = nullptr) override;
    // A gradient paint runs top (location 0) to bottom (1) of the points'
    // bounds, inside the path (even-odd).
    void fillPathWithColour(vec2* points, int count, ZT_Colour* paint) override;
    void strokePath(vec2* points, int count, bool closed, float width) override;
    void strokePathWithColour(vec2* points, int count, bool closed, ZT_Colour* paint,
                              float width) override;
    void drawLine(vec2* a, vec2* b, float width) override;
    void strokeRect(ZT_Rect* rect, float width) override;
    void fillRect(ZT_Rect* rect) override;
    // Equal start and end angles draw nothing.
    void fillArc(vec2* centre, float innerRadius, float outerRadius, float startDegrees,
                 float endDegrees) override;
    void strokeBezier(const std::vector<vec2>& controlPoints, bool closed, float width) override;
    void fillBezier(const std::vector<vec2>& controlPoints) override;
    // Gradient fills and strokes of colours at locations (null: evenly
    // spaced), in the direction `angle` (turns: 0 top to bottom, 0.25
    // right to left), tinted. View contexts; an offscreen one fills with
    // the first colour.
    void fillPathWithColours(vec2* points, int count, ZT_Colour** colours, float* locations,
                             int colourCount, float angle);
    void strokePathWithColours(vec2* points, int count, bool closed, ZT_Colour** colours,
                               float* locations, float width, float angle, int colourCount);
    // Between on and off, what is drawn gets a shadow (3 pixels right and
    // down, blur 3, black at 0.75). View contexts.
    void setShadow(bool on);

    // --- Text ---
    // Loads the font's platform font on first use and fills its glyph map.
    void setFont(ZT_Font* font) override;
    float getTextWidth(const char* text) override;
    // Baselines (y down, top and h of the device rectangle, f the font size
    // in pixels): vertical alignment 0 at top + f, 1 at top + (h + f) / 2,
    // 2 at top + h - descent; other values count as 0.
    void drawTextNative(const char* text, ZT_Rect* rect, int hAlign, int vAlign) override;
    // Tests: the device rectangle (pixels) of every text drawn from now on,
    // so whole-window comparisons can leave text out.
    void setTextRecorder(std::vector<ZT_Rect>* rects) { m_textRecorder = rects; }
    // Tests: the device rectangle (pixels) of every rectangle outlined
    // (strokeRect) from now on, the frames that texts keep a margin in.
    void setFrameRecorder(std::vector<ZT_Rect>* rects) { m_frameRecorder = rects; }

    // --- Clip and state (the canvas follows the clip stack) ---
    void setClipRectDirect(ZT_Rect* rect) override;
    void setClipRect(ZT_Rect* rect) override;
    void saveState() override;
    void restoreState() override;

    // --- Images and compositing ---
    void drawImage(const ZT_DecodedImage& image, const ZT_Rect& rect, float angleDegrees,
                   float alpha) override;
    // Into a view: this buffer as ARGB32 (swapped once) drawn by cairo at
    // the destination (the target's pixels from its origin), with the
    // target's own blend mode. Otherwise as the base.
    void drawInto(ZT_Context* target, ZT_Rect* destination, int mode) override;

private:
    bool isView() const { return m_kind == Kind::View; }
    // The canvas's operator by the blend map.
    void applyNativeBlendMode();
    // The paint's colour (a gradient's first colour) as the canvas source.
    void applyPaintColour();
    // Fills of a view drawn by the renderer on the backing store.
    bool fillsInSoftware() const;
    template <typename F>
    void inSoftware(F&& draw);
    // The current path of the canvas from a point list (separators start a
    // new sub-path); closed when asked.
    void addPoints(const vec2* points, int count, bool closed);
    // The font face text uses now (the current font's, else the fallback).
    ZT_Platform::FontFace* currentFace();
    void drawTextInPixels(const char* text, float penX, float penY);
    std::vector<ZT_Platform::GradientStop> tintedStops(ZT_Colour** colours, const float* locations,
                                                       int count);
    void setDirectedGradient(const ZT_Rect& deviceBox, float angle,
                             const std::vector<ZT_Platform::GradientStop>& stops);

    Kind m_kind;
    bool m_inSoftware = false;
    ZT_Colour m_swappedPaint;
    std::shared_ptr<ZT_Platform::FontFace> m_fallbackFace;
    // ZT_Font::destroyedCount when the font was set: the font list goes
    // with the last font control, and a context may still hold one of them.
    uint32_t m_fontGeneration = 0;
    FillBackend m_fillBackend = kDefaultWindowFills;
    std::vector<uint8_t> m_backingStore;  // view: ARGB32
    std::unique_ptr<ZT_Platform::Canvas> m_canvas;
    bool m_shadow = false;
    std::vector<ZT_Rect>* m_textRecorder = nullptr;
    std::vector<ZT_Rect>* m_frameRecorder = nullptr;
    ZT_Platform::GlyphMask m_glyphMask;  // reused: a drawn text allocates nothing
};
