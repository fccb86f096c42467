// The platform factory: what the editor needs of the machine it runs on,
// behind small interfaces, from one place: drawing surfaces over pixels
// (Canvas), fonts (FontFace) and the window with its events, clipboard and
// drag and drop (Window, ZT_PlatformWindow.h).
//
// This machine's backends are cairo with its FreeType font backend, and
// fontconfig for the fallback font and for naming font files to cairo
// (ZT_CairoFactory.cpp, the one file that includes their headers), and
// X11 for windows (ZT_X11Window.cpp and its companions, the only files
// that include Xlib). Every maker answers null when it cannot make what is
// asked for; callers go on without it.
//
// Pixels of a Canvas: ARGB32 as cairo defines it: one native-endian 32-bit
// word per pixel, alpha in the top byte, colour premultiplied by alpha; on
// this little-endian machine the bytes are blue, green, red, alpha. (The
// editor's own software renderer keeps red, green, blue, alpha: where the
// two meet, red and blue are swapped once.)
//
// Thread contract: the factory and the fonts may be used from any thread
// (the font cache is locked); one Canvas belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ZT_Platform {

class Window;
struct WindowOptions;

enum class CanvasOperator : int {
    Over,
    Multiply,
    Screen,
    Overlay,
    Darken,
    Lighten,
    ColorDodge,
    ColorBurn,
    Difference,
    HslColor,
};

enum class FillRule : int { Winding, EvenOdd };

struct GradientStop {
    double offset;
    double red, green, blue, alpha;  // straight, 0..1
};

// Text coverage of one drawn line: `coverage` holds width x height bytes
// (0..255), row after row, for the pixels from (left, top).
struct GlyphMask {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<uint8_t> coverage;
};

// One font file at any pixel size. Texts are UTF-8; an invalid byte counts
// as a "?". Sizes are pixels per em.
class FontFace {
public:
    virtual ~FontFace() = default;
    virtual const std::string& getPath() const = 0;
    // The glyph of a glyph name of the font (its "post" names), else 0.
    virtual uint16_t glyphForName(const char* name) = 0;
    // The glyph of a character through the font's character map, else 0.
    virtual uint16_t glyphForCharacter(uint32_t character) = 0;
    // The advance of the whole text in pixels (unhinted, fractional).
    virtual double textAdvance(const char* text, double pixelSize) = 0;
    // Ascent and descent (both positive) in pixels.
    virtual void verticalMetrics(double pixelSize, double* ascent, double* descent) = 0;
    // The coverage of the text with its pen at (penX, penY) on the
    // baseline: the pixels its ink touches (and one more on each side),
    // inside the pixel box [x0, x1) x [y0, y1); false when nothing shows.
    virtual bool renderMask(const char* text, double pixelSize, bool antialias, double penX,
                            double penY, int x0, int y0, int x1, int y1, GlyphMask& mask) = 0;
};

// Drawing on ARGB32 pixels (see above) that the caller owns and keeps
// alive. Coordinates are pixels, y down, through the canvas's transform.
class Canvas {
public:
    virtual ~Canvas() = default;
    virtual void save() = 0;
    virtual void restore() = 0;
    virtual void translate(double x, double y) = 0;
    // Also clips to nothing when the rectangle is empty.
    virtual void clipRect(double x, double y, double width, double height) = 0;
    // No clip at all (the saved states keep theirs).
    virtual void resetClip() = 0;
    // The box around the current clip in user space (the whole surface
    // when nothing clips).
    virtual void clipExtents(double* x0, double* y0, double* x1, double* y1) = 0;
    virtual void setOperator(CanvasOperator op) = 0;
    // Straight colour channels 0..1.
    virtual void setColour(double red, double green, double blue, double alpha) = 0;
    // A linear gradient from (x0, y0) to (x1, y1), extended at both ends;
    // null `stops` or no stops: evenly spaced is the caller's business.
    virtual void setLinearGradient(double x0, double y0, double x1, double y1,
                                   const GradientStop* stops, int count) = 0;

    virtual void newPath() = 0;
    virtual void moveTo(double x, double y) = 0;
    virtual void lineTo(double x, double y) = 0;
    virtual void curveTo(double x1, double y1, double x2, double y2, double x3, double y3) = 0;
    // Angles in radians, 0 along +x, growing towards +y (clockwise on
    // screen) for arc, the other way for arcNegative.
    virtual void arc(double cx, double cy, double radius, double from, double to) = 0;
    virtual void arcNegative(double cx, double cy, double radius, double from, double to) = 0;
    virtual void closePath() = 0;
    virtual void rectangle(double x, double y, double width, double height) = 0;
    // The bounding box of the current path in user space.
    virtual void pathExtents(double* x0, double* y0, double* x1, double* y1) = 0;
    // These consume the path.
    virtual void fill(FillRule rule) = 0;
    virtual void stroke(double width) = 0;
    virtual void clipPath(FillRule rule) = 0;

    // An image (ARGB32 like the canvas) into (x, y, width, height), turned
    // by `radians` about that rectangle's centre (counter-clockwise on
    // screen for positive angles), its alpha times `alpha`.
    virtual void drawImage(const uint8_t* pixels, int width, int height, int strideBytes, double x,
                           double y, double w, double h, double radians, double alpha) = 0;

    // Everything drawn between begin and end gets a shadow: blurred,
    // offset, in the given colour, under the drawing.
    virtual void beginShadow() = 0;
    virtual void endShadow(double dx, double dy, double blur, double red, double green, double blue,
                           double alpha) = 0;
    virtual bool inShadow() const = 0;

    // The font text is drawn in (null: nothing is drawn).
    virtual void setFont(FontFace* face, double pixelSize, bool antialias) = 0;
    // One line with its pen at (x, y) on the baseline, in the current
    // colour, operator and clip.
    virtual void showText(double x, double y, const char* text) = 0;

    // Before the pixels are touched directly, and after.
    virtual void flush() = 0;
    virtual void markDirty() = 0;
};

class PlatformFactory {
public:
    virtual ~PlatformFactory() = default;
    // A canvas on the pixels, or null when they cannot be wrapped (a stride
    // other than width x 4 is taken).
    virtual std::unique_ptr<Canvas> createCanvas(uint8_t* pixels, int width, int height,
                                                 int strideBytes) = 0;
    // The font of that file, shared while it is in use; null when it is no
    // font FreeType reads.
    virtual std::shared_ptr<FontFace> openFont(const std::string& path) = 0;
    // What fontconfig names for "DejaVu Sans" (any sans-serif face when that
    // is missing); null without one.
    virtual std::shared_ptr<FontFace> fallbackFont() = 0;
    // A window on its own connection to the display server (the options'
    // or $DISPLAY); null when no server can be reached. Main thread.
    virtual std::unique_ptr<Window> createWindow(const WindowOptions& options) = 0;
};

// This machine's factory (made on first use, kept for the process).
PlatformFactory& platformFactory();

}  // namespace ZT_Platform
