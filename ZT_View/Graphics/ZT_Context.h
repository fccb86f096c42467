// ZT_Context: the one drawing interface of the editor.
//
// Every control paints itself through a context; graphics, shapes, filters
// and layer stacks work on its pixels. The class keeps the whole drawing
// state (paint, tint, blend mode, origin, scale, clip rectangle with its
// stack, font state), owns an optional pixel buffer, and carries a complete
// software renderer for that buffer: anti-aliased polygon fills with exact
// area coverage, strokes, rectangles, arcs and circles built on them, and
// compositing with thirteen blend modes. The class is abstract: a platform
// subclass attaches a native context and overrides what it can draw
// natively; wherever a context owns a pixel buffer, the software paths here
// do the drawing.
//
// Coordinates: drawing units (GUI points), origin top left, y down. A point
// maps to buffer pixels as pixel = point * scale factor + origin (the origin
// is in pixels). The clip rectangle is in drawing units; the renderer
// multiplies it by the scale factor and does not add the origin.
//
// Pixels: 8-bit RGBA in the order red, green, blue, alpha, premultiplied by
// alpha (no colour byte above its alpha), rows top to bottom, one row =
// stride pixels (stride == width). All zero is transparent.
//
// Point lists: the point (-10000, -10000) (kPathSeparator) separates
// sub-paths. fillPath treats all sub-paths as one polygon (a sub-path wound
// against its surroundings cuts a hole; same-wound overlaps stay covered);
// fillPolyline and strokePolyline draw each sub-path on its own.
//
// Typical use on a repaint: saveState, setClipRectDirect(dirty rectangle),
// let the tree draw (each control sets a paint before it fills or strokes
// and brackets clip changes by saveState / restoreState), restoreState.
//
// Text fitting and drawing (ZT_ContextText.cpp) and the pixel filters
// (opacity, masks, blurs, gamma, noise, colour adjustments;
// ZT_ContextFilters.cpp) are further operations of this class that live in
// files of their own.
//
// Thread contract: a context is used by one thread at a time, normally the
// main (GUI) thread; the cable painter fills its own contexts on its own
// thread at the same time. The renderer's scratch storage is per thread
// (ZT_RasterScratch.h), so fills on different threads into different
// contexts do not interfere. Nothing here may run on the audio thread.
#pragma once

#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Geometry.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class ZT_DecodedImage;
class ZT_Font;
class ZT_ViewLight;
class ZT_ViewPrimitive;

class ZT_Context {
public:
    // Called for every pixel a fill paints, with the pixel's centre relative
    // to the origin (column - origin.x + 0.5, row - origin.y + 0.5) and the
    // row's colour, which it may change. Coverage and alpha stay those of
    // the row colour before the call.
    using PixelShader = std::function<void(const vec2* position, ZT_Colour* colour)>;

    static constexpr int kClipStackSize = 8;  // entry 0 is the empty rectangle
    static constexpr int kMaxLights = 32;
    static constexpr int kMaxPrimitives = 256;

    // Scale 1, blend mode 1, font size 9, clip (0, 0, 0, 0), no pixels, no
    // paint (the first fill without one uses opaque black).
    ZT_Context();
    // Frees the pixel buffer; does not touch paint, tint, font, lights or
    // primitives (not owned).
    virtual ~ZT_Context();

    ZT_Context(const ZT_Context&) = delete;
    ZT_Context& operator=(const ZT_Context&) = delete;

    // --- Platform hooks ---
    virtual bool hasNativeContext() = 0;
    virtual void beginPaint() {}
    virtual void endPaint() {}

    // --- Buffer ---
    // Sizes the pixel buffer and sets the clip to (0, 0, width, height). A
    // buffer that grows beyond its old size is reallocated and zeroed; one
    // that shrinks or keeps its size keeps its old bytes (call clear()).
    // Negative sizes count as 0; 0 pixels allocates nothing.
    virtual void setSize(int width, int height);
    virtual void clear();  // zeroes the whole buffer, if there is one
    virtual uint8_t* getPixels() { return m_pixels; }
    virtual int getPixelWidth() { return m_width; }
    virtual int getPixelStride() { return m_stride; }
    virtual int getPixelHeight() { return m_height; }
    virtual int getWidth() { return m_width; }
    virtual int getStride() { return m_stride; }
    virtual int getHeight() { return m_height; }

    // --- Transform ---
    virtual void setOrigin(float x, float y);  // pixel offset added to mapped points
    vec2 getOrigin() const { return m_origin; }
    // Pixels per point. A window's context takes its new pixel size with
    // the scale (the GUI scale changes both at once): with a width and a
    // height above 0 the pixel buffer is sized to them (setSize); 0, 0
    // changes the scale only.
    virtual void setScaleFactor(float scale, int pixelWidth = 0, int pixelHeight = 0);
    virtual float getScaleFactor() { return m_scaleFactor; }
    // Offset the platform applies when it converts to native coordinates.
    virtual void setDeviceOffset(float x, float y) { m_deviceOffset = {x, y}; }
    vec2 getDeviceOffset() const { return m_deviceOffset; }

    // --- Paint ---
    // 1..12 (ZT_BlendModeId); 0 is ignored.
    virtual void setBlendMode(int mode);
    virtual int getBlendMode() { return m_blendMode; }
    // Paints with `colour` itself (a gradient stays a gradient for the
    // fills); null paints opaque black. The context's own colour takes the
    // channels so the platform can update its native colours.
    virtual void setColour(ZT_Colour* colour);
    // Paints with `gradient` sampled at `position` (a plain colour as
    // itself); null paints opaque black.
    virtual void setColourFromGradient(ZT_Colour* gradient, float position);
    virtual void setColourRGBA32(uint32_t rgba);  // 0xRRGGBBAA
    virtual void setColourRGBA(float r, float g, float b, float a);
    ZT_Colour* getPaint() const { return m_paint; }
    // Global tint (not owned; null for none).
    virtual void setTintColour(ZT_Colour* tint) { m_tint = tint; }
    ZT_Colour* getTintColour() const { return m_tint; }
    // `colour` moved towards the tint by the tint's alpha, brightness kept.
    // Returns the context's own result colour, overwritten by the next call.
    virtual ZT_Colour* getTintedColour(ZT_Colour* colour);

    // --- Fills (software: into the pixel buffer; nothing without one) ---
    // Scan-line fill with exact area coverage, honouring paint (gradients
    // run over the polygon's own bounding box, top to bottom), clip, scale,
    // origin and blend mode. At most 16,380 edges; a larger polygon is
    // refused with a log line. Tall polygons with many edges are handed to
    // fillPathVertical by themselves (same pixels, fewer edges per line).
    virtual void fillPath(vec2* points, int count, const PixelShader* shader = nullptr);
    // The same sweep column by column. Plain paint only (a gradient paints
    // its colour at position 0).
    virtual void fillPathVertical(vec2* points, int count);
    // Exact coverage over the whole buffer, by fillPath's sweep: ignores
    // clip, scale, gradients and blend mode; no separators (every point is a
    // corner); paint's own colour composited source-over with coverage times
    // alpha capped at 1. At most as many edges as fillPath takes.
    virtual void fillPolygonTiled(vec2* points, int count);
    // fillPath with `paint` swapped in for the call.
    virtual void fillPathWithColour(vec2* points, int count, ZT_Colour* paint);

    // --- Strokes and shapes ---
    // The outline of a polyline of the given width, filled: miter joins,
    // three-point bevels where a turn is sharper than 120 degrees, flat
    // ends; a closed path (or one that ends where it starts) is a ring.
    // The caller's points are not changed.
    virtual void strokePath(vec2* points, int count, bool closed, float width);
    virtual void strokePathWithColour(vec2* points, int count, bool closed, ZT_Colour* paint,
                                      float width);
    virtual void drawLine(vec2* a, vec2* b, float width);
    // Frame centred on the rectangle's border; a width above the
    // rectangle's width or height fills the rectangle grown by width / 2.
    virtual void strokeRect(ZT_Rect* rect, float width);
    // Nothing for a width up to 0.1 or a height below 0.01.
    virtual void fillRect(ZT_Rect* rect);
    // Ring segment; degrees, 0 up, clockwise. A full turn with an inner
    // radius below 0.01 is a disc (fillCircle).
    virtual void fillArc(vec2* centre, float innerRadius, float outerRadius, float startDegrees,
                         float endDegrees);
    virtual void strokeCircle(vec2* centre, float radius, float width);
    // A polygon of 4 to 256 points (trunc(radius) per quarter, 1 to 64).
    virtual void fillCircle(vec2* centre, float radius);
    virtual void strokePolyline(const std::vector<vec2>& points, bool closed, float width);
    virtual void fillPolyline(const std::vector<vec2>& points);
    // Control points as consecutive 4-point segments (start, control 1,
    // control 2, end); each is flattened into 32 points.
    virtual void strokeBezier(const std::vector<vec2>& controlPoints, bool closed, float width);
    virtual void fillBezier(const std::vector<vec2>& controlPoints);

    // --- Clip (drawing units) ---
    virtual void setClipRectDirect(ZT_Rect* rect);
    // Intersects the clip with `rect`; touching edges count as overlap. No
    // overlap leaves a clip of width and height 0: nothing more is drawn.
    virtual void setClipRect(ZT_Rect* rect);
    virtual ZT_Rect getClipRect() { return m_clip; }
    // Push and pop the clip. Saves nest 7 deep in the fixed stack; deeper
    // saves are kept too (the stack grows) so every restore gets its clip
    // back. A restore without a save gives the empty clip (0, 0, 0, 0).
    virtual void saveState();
    virtual void restoreState();

    // --- Compositing ---
    // This context's pixels into `destination` of `target` with `mode` (0:
    // the target's mode). In software (both buffers present) blendInto;
    // otherwise nothing in the base.
    virtual void drawInto(ZT_Context* target, ZT_Rect* destination, int mode);
    // Software compositor. The destination rectangle is in the target's
    // pixels relative to its origin; it is clipped by the target's clip
    // times its scale. Equal size and normal mode copy row by row; equal
    // size otherwise takes the nearest pixel; different sizes sample
    // bilinearly.
    virtual void blendInto(ZT_Context* target, ZT_Rect* destination, int mode);

    // An image into `rect` (drawing units), turned by `angleDegrees` about
    // the rectangle's centre (counter-clockwise on screen for positive
    // angles) and faded by `alpha`, with the blend mode and clip. The base
    // composites through the software renderer (ZT_ImageDraw.h); a platform
    // context may draw it natively.
    virtual void drawImage(const ZT_DecodedImage& image, const ZT_Rect& rect, float angleDegrees,
                           float alpha);

    // --- Pixel filters (ZT_ContextFilters.cpp) ---
    // In place on the whole pixel buffer (clip, origin and scale do not
    // apply); nothing without a buffer. Colour bytes stay at or below their
    // alpha. One-pole passes (smear, smearGradient, blurRecursive) run an
    // accumulator per channel along each line: acc += (byte - acc) * k,
    // byte = trunc(acc), with k = 1 - amount (1 leaves the line as it is).
    //
    // Every byte times trunc(opacity * 255) >> 8; at or below 1/255 clears,
    // at or above 1 nothing.
    virtual void applyOpacity(float opacity);
    // Scales by the mask's alpha (inverted: by its complement) times
    // `amount`, over the rows and columns both buffers have.
    virtual void applyMask(ZT_Context* mask, bool invert, float amount);
    // All four bytes of each pixel become the source pixel's alpha.
    virtual void copyAlphaAsGrey(ZT_Context* source);
    virtual void reservedC() {}
    // Colour bytes become the length of the colour vector, at most the alpha.
    virtual void toGreyscale();
    // Alpha becomes the red byte (pixels with alpha 0 stay); green and blue
    // are limited to it.
    virtual void redToAlpha();
    // Both ways along rows and then columns; direction 0: rows and
    // columns, 1/3 .. 2/3: columns only, 2/3 and above: rows only.
    virtual void smear(float amount, float direction);
    // Rows left to right, rows right to left, columns down, columns up,
    // each only when its start or end amount is above 0; the amount runs
    // from start to end along each line.
    virtual void smearGradient(float startLeft, float startRight, float startTop, float startBottom,
                               float endLeft, float endRight, float endTop, float endBottom);
    // The same four passes with constant amounts, each only above 0.
    virtual void blurRecursive(float leftToRight, float rightToLeft, float topToBottom,
                               float bottomToTop);
    // Straight x becomes (x - 0.5) * (contrast + 1) + brightness + 0.5,
    // clamped to 0..1.
    virtual void contrastBrightness(float brightness, float contrast);
    // Straight x becomes x^(1 / gamma) (through the un-premultiply table).
    virtual void applyGamma(float gamma);
    // Separable Gaussian, sigma = radius / 3 (radius at least 1, at most
    // the larger side of the buffer), 2 * round(radius) + 1 taps; pixels
    // outside count as transparent black.
    virtual void gaussianBlur(float radius);
    // acc = value * (1 - d) - acc * d along rows both ways, then columns
    // both ways, red, green and blue only: edges stand out.
    virtual void recursiveFilter(float coefficient);
    // Grain of strength (amount * 0.6)^2, the same for the same seed.
    virtual void addNoise(float amount, float seed);
    // Grain from a generator that continues from call to call (per thread).
    virtual void addNoiseUnseeded(float amount);
    // Every pixel keeps its brightness and takes the hue (degrees) and
    // saturation.
    virtual void colourise(float hueDegrees, float saturation);
    // Turns the hue (degrees) and adds to saturation and value (0..1).
    virtual void adjustHSV(float hueDegrees, float saturation, float value);

    // --- Text (ZT_ContextText.cpp) ---
    // The platform measures and draws glyphs (it replaces setFont,
    // setFontSize, getTextWidth and drawTextNative); the base measures every
    // text as 0 wide and draws none. Fitting and block layout work on
    // whatever the platform measures. Texts are UTF-8; every cut falls on a
    // character boundary.
    virtual void setFont(ZT_Font* font) { m_font = font; }
    ZT_Font* getFont() const { return m_font; }
    virtual void setFontSize(float points) { m_fontSize = points; }
    float getFontSizePoints() const { return m_fontSize; }
    // The font size in pixels: floor(scale factor * size).
    virtual float getFontSize();
    // The typographic width in pixels; 0 in the base.
    virtual float getTextWidth(const char* text) { return 0.0f; }
    // getTextWidth divided by the scale factor.
    virtual float getTextWidthUnscaled(const std::string& text);
    // The text fitted into maxWidth (8 units of slack) by leaving out its
    // middle (at least 8 characters: the start, "...", the end; fewer: the
    // start alone). The result lives in the context's 256-byte buffer
    // (at most 255 bytes) until the next call.
    virtual const char* shortenTextMiddle(const char* text, float maxWidth);
    // The text with characters left out at its front, behind "...".
    virtual std::string shortenTextFront(const char* text, float maxWidth);
    virtual void setTextOffset(float x, float y) { m_textOffset = {x, y}; }
    virtual void setTextAntialiasing(bool on) { m_textAntialiasing = on; }
    bool getTextAntialiasing() const { return m_textAntialiasing; }
    virtual void setRenderHint(int hint) { m_renderHint = hint; }
    // One line through drawTextNative, in every context: a context with a
    // pixel buffer of its own (a pane's cache) shows its text as well.
    virtual void drawText(const char* text, ZT_Rect* rect, int hAlign, int vAlign);
    // One line in `rect` in the paint colour; horizontal alignment 0 left,
    // 1 centre, 2 right, vertical 0 top, 1 centre, 2 bottom. The platform
    // draws the glyphs; the base draws none.
    virtual void drawTextNative(const char* text, ZT_Rect* rect, int hAlign, int vAlign) {}
    // Word-wrapped lines of lineHeight in `rect` (clipped to it), each
    // aligned by `align`; returns the height used.
    virtual float drawTextBlock(const char* text, ZT_Rect* rect, int align, float lineHeight);
    // Called by the view manager after each painted rectangle, before the
    // state is restored; nothing here (a platform may flush).
    virtual void reservedA(ZT_Rect* rect, int flags) {}

    // --- Paint clients: lights and lit primitives (not owned) ---
    // Registering calls the client's hook; past the limit (32 lights, 256
    // primitives) nothing is added and no hook is called. The getters give
    // null for an index out of range.
    virtual int getNumPaintClients() { return m_numLights; }
    virtual void addPaintClient(ZT_ViewLight* light);
    virtual ZT_ViewLight* getPaintClient(int index);
    virtual void clearPaintClients() { m_numLights = 0; }
    virtual int getNumPaintClients2() { return m_numPrimitives; }
    virtual void addPaintClient2(ZT_ViewPrimitive* primitive);
    virtual ZT_ViewPrimitive* getPaintClient2(int index);
    virtual void clearPaintClients2() { m_numPrimitives = 0; }

    const char* getName() const { return m_name; }
    void setName(const char* name);

protected:
    friend struct ZT_ContextRenderer;

    ZT_Font* m_font = nullptr;
    float m_fontSize = 9.0f;
    vec2 m_origin = {0, 0};
    vec2 m_deviceOffset = {0, 0};
    char m_name[32] = {};
    ZT_Colour* m_paint = nullptr;  // the own colour or a caller's; not owned
    ZT_Colour* m_tint = nullptr;
    ZT_Colour m_ownColour;
    ZT_Colour m_tintedColour;
    int m_renderHint = 0;
    int m_blendMode = 1;
    uint8_t* m_pixels = nullptr;
    int m_width = 0, m_stride = 0, m_height = 0;
    ZT_ViewLight* m_lights[kMaxLights] = {};
    int m_numLights = 0;
    ZT_ViewPrimitive* m_primitives[kMaxPrimitives] = {};
    int m_numPrimitives = 0;
    int m_clipDepth = 0;
    std::vector<ZT_Rect> m_clipStack;
    ZT_Rect m_clip = {0, 0, 0, 0};
    float m_scaleFactor = 1.0f;
    vec2 m_textOffset = {0, 0};
    bool m_textAntialiasing = true;
    char m_text[256] = {};  // shortenTextMiddle's result
};
