// The platform factory on cairo, FreeType and fontconfig.
//
// Fonts: one cairo font face per file, shared while anything uses it (the
// cache holds weak references), made from a fontconfig pattern that names
// the file: cairo opens, shares and closes the FreeType face itself, so no
// FreeType library of ours and no callback into this module outlive it. (A
// face of our own, cairo_ft_font_face_create_for_ft_face, needs a close
// callback here, and cairo keeps a released face among its recently used
// fonts: on Debian 12's cairo it was still open after our last reference
// and closed once 300 other scaled fonts of the process had come and gone,
// which may be long after the module is unloaded.) Each face keeps one
// cairo scaled font per pixel size and antialiasing setting. Text is laid
// out unhinted with fractional advances (hint style none, hint metrics
// off): the widths of a text are the same at every position, and the same
// in a window as in an offscreen buffer.
//
// Canvases: a cairo image surface over the caller's ARGB32 pixels.
// Shadows are drawn from a group: its alpha, blurred by three box passes
// (close to a Gaussian), offset and tinted, goes under the group.
//
// Texts are UTF-8 from scripts, presets and users: invalid bytes are shown
// as "?" rather than refused, so the valid part of a text still shows.
//
// cairo and pixman stay loaded once this module has loaded them
// (keepDrawingLibrariesLoaded): what they keep in their static data would
// otherwise be lost when a host that uses neither unloads the module.
#include "Platform/ZT_PlatformFactory.h"

#include "Platform/ZT_PlatformWindow.h"
#include "Platform/ZT_ProcessLifetime.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <dlfcn.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

namespace ZT_Platform {

namespace X11 {
// The X11 backend's maker (ZT_X11Window.cpp).
std::unique_ptr<Window> createWindow(const WindowOptions& options);
}  // namespace X11

namespace {

// --- Text ---

// Length of the valid UTF-8 sequence at p, or 0 where p starts none.
int validUtf8Length(const unsigned char* p) {
    const unsigned c = *p;
    const int length = c < 0x80                   ? 1
                       : (c >= 0xC2 && c <= 0xDF) ? 2
                       : (c >= 0xE0 && c <= 0xEF) ? 3
                       : (c >= 0xF0 && c <= 0xF4) ? 4
                                                  : 0;
    for (int k = 1; k < length; ++k)
        if ((p[k] & 0xC0) != 0x80) return 0;
    if (length == 3) {
        const unsigned code = ((c & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6);
        if (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    }
    if (length == 4) {
        const unsigned code = ((c & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12);
        if (code < 0x10000 || code > 0x10FFFF) return 0;
    }
    return length;
}

// `text` with every byte that does not start or continue a valid UTF-8
// sequence replaced by '?'. A valid text (nearly every one) is answered as
// it is, with no copy: texts are drawn on every frame.
const char* validUtf8(const char* text, std::string& repaired) {
    if (text == nullptr) return "";
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0) {
        const int length = validUtf8Length(p);
        if (length == 0) break;
        p += length;
    }
    if (*p == 0) return text;
    repaired.assign(text, reinterpret_cast<const char*>(p));
    while (*p != 0) {
        const int length = validUtf8Length(p);
        if (length == 0) {
            repaired += '?';
            ++p;
            continue;
        }
        repaired.append(reinterpret_cast<const char*>(p), static_cast<size_t>(length));
        p += length;
    }
    return repaired.c_str();
}

// The A8 surface a face renders text masks on, kept from one text to the
// next so that drawing a text allocates nothing once it is big enough.
// (Not thread_local: a thread-local destructor in a module keeps the module
// loaded until the thread ends, and a host's GUI thread never ends.)
struct GlyphScratch {
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    int width = 0, height = 0;

    ~GlyphScratch() { release(); }
    void release() {
        if (cr != nullptr) cairo_destroy(cr);
        if (surface != nullptr) cairo_surface_destroy(surface);
        cr = nullptr;
        surface = nullptr;
        width = height = 0;
    }
    // A cleared surface of at least w x h, or null.
    cairo_t* cleared(int w, int h) {
        if (w > width || h > height) {
            const int newWidth = std::max(w, width), newHeight = std::max(h, height);
            release();
            surface = cairo_image_surface_create(CAIRO_FORMAT_A8, newWidth, newHeight);
            cr = cairo_create(surface);
            if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
                release();
                return nullptr;
            }
            width = newWidth;
            height = newHeight;
        }
        cairo_identity_matrix(cr);
        cairo_new_path(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_rectangle(cr, 0, 0, w, h);
        cairo_fill(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        return cr;
    }
};

class CairoFontFace final : public FontFace {
public:
    static std::shared_ptr<CairoFontFace> open(const std::string& path) {
        FcPattern* pattern = FcPatternCreate();
        if (pattern == nullptr) return nullptr;
        FcPatternAddString(pattern, FC_FILE, reinterpret_cast<const FcChar8*>(path.c_str()));
        FcPatternAddInteger(pattern, FC_INDEX, 0);
        cairo_font_face_t* cairoFace = cairo_ft_font_face_create_for_pattern(pattern);
        FcPatternDestroy(pattern);
        if (cairo_font_face_status(cairoFace) != CAIRO_STATUS_SUCCESS) {
            cairo_font_face_destroy(cairoFace);
            return nullptr;
        }
        std::shared_ptr<CairoFontFace> face(new CairoFontFace(path, cairoFace));
        // cairo reads the file when it first scales the face: a file that
        // is no font FreeType reads fails here.
        if (face->scaledFont(16.0, true) == nullptr) return nullptr;
        return face;
    }

    ~CairoFontFace() override {
        m_scratch.release();
        for (auto& entry : m_scaled) cairo_scaled_font_destroy(entry.second);
        cairo_font_face_destroy(m_face);
    }

    const std::string& getPath() const override { return m_path; }

    uint16_t glyphForName(const char* name) override {
        if (name == nullptr) return 0;
        return withFace([&](FT_Face face) -> uint16_t {
            return FT_HAS_GLYPH_NAMES(face)
                       ? static_cast<uint16_t>(FT_Get_Name_Index(face, const_cast<char*>(name)))
                       : 0;
        });
    }

    uint16_t glyphForCharacter(uint32_t character) override {
        return withFace([&](FT_Face face) -> uint16_t {
            return static_cast<uint16_t>(FT_Get_Char_Index(face, character));
        });
    }

    double textAdvance(const char* text, double pixelSize) override {
        cairo_scaled_font_t* font = scaledFont(pixelSize, true);
        if (font == nullptr) return 0.0;
        std::string repaired;
        const char* valid = validUtf8(text, repaired);
        std::lock_guard<std::mutex> lock(m_scratchMutex);
        const int count = layOut(font, valid, 0.0, 0.0);
        if (count < 0) return 0.0;
        cairo_text_extents_t extents;
        cairo_scaled_font_glyph_extents(font, m_glyphs.data(), count, &extents);
        return cairo_scaled_font_status(font) == CAIRO_STATUS_SUCCESS ? extents.x_advance : 0.0;
    }

    void verticalMetrics(double pixelSize, double* ascent, double* descent) override {
        cairo_font_extents_t extents = {};
        if (cairo_scaled_font_t* font = scaledFont(pixelSize, true))
            cairo_scaled_font_extents(font, &extents);
        if (ascent != nullptr) *ascent = extents.ascent;
        if (descent != nullptr) *descent = extents.descent;
    }

    bool renderMask(const char* text, double pixelSize, bool antialias, double penX, double penY,
                    int x0, int y0, int x1, int y1, GlyphMask& mask) override {
        // The caller's mask keeps its buffer from one text to the next.
        mask.left = mask.top = mask.width = mask.height = 0;
        mask.coverage.clear();
        cairo_scaled_font_t* font = scaledFont(pixelSize, antialias);
        if (font == nullptr) return false;
        std::string repaired;
        const char* valid = validUtf8(text, repaired);
        std::lock_guard<std::mutex> lock(m_scratchMutex);
        const int count = layOut(font, valid, 0.0, 0.0);
        if (count <= 0) return false;
        // Only the pixels the ink touches: a label's mask is a few hundred
        // pixels, not its whole box.
        cairo_text_extents_t ink;
        cairo_scaled_font_glyph_extents(font, m_glyphs.data(), count, &ink);
        if (ink.width <= 0 || ink.height <= 0) return false;
        x0 = std::max(x0, static_cast<int>(std::floor(penX + ink.x_bearing)) - 1);
        y0 = std::max(y0, static_cast<int>(std::floor(penY + ink.y_bearing)) - 1);
        x1 = std::min(x1, static_cast<int>(std::ceil(penX + ink.x_bearing + ink.width)) + 1);
        y1 = std::min(y1, static_cast<int>(std::ceil(penY + ink.y_bearing + ink.height)) + 1);
        if (x1 <= x0 || y1 <= y0) return false;
        GlyphScratch& scratch = m_scratch;
        cairo_t* cr = scratch.cleared(x1 - x0, y1 - y0);
        if (cr == nullptr) return false;
        cairo_set_scaled_font(cr, font);
        // Laid out again from the pen and moved by the transform, as
        // cairo_show_text places them: the same pixels to the last bit.
        if (layOut(font, valid, penX, penY) != count) return false;
        cairo_translate(cr, -x0, -y0);
        cairo_show_glyphs(cr, m_glyphs.data(), count);
        cairo_new_path(cr);
        cairo_surface_flush(scratch.surface);
        if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
            scratch.release();  // a context in error stays in error
            return false;
        }
        mask.left = x0;
        mask.top = y0;
        mask.width = x1 - x0;
        mask.height = y1 - y0;
        mask.coverage.resize(static_cast<size_t>(mask.width) * mask.height);
        const unsigned char* data = cairo_image_surface_get_data(scratch.surface);
        const int stride = cairo_image_surface_get_stride(scratch.surface);
        for (int y = 0; y < mask.height; ++y)
            std::memcpy(&mask.coverage[static_cast<size_t>(y) * mask.width],
                        data + static_cast<size_t>(y) * stride, static_cast<size_t>(mask.width));
        return true;
    }

    // The scaled font of this face at that size (the canvas draws with it).
    cairo_scaled_font_t* scaledFont(double pixelSize, bool antialias) {
        if (!(pixelSize > 0.0) || !std::isfinite(pixelSize)) return nullptr;
        const long size = std::lround(pixelSize * 64.0);
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_scaled.find({size, antialias});
        if (it != m_scaled.end()) return it->second;
        cairo_matrix_t matrix, identity;
        cairo_matrix_init_scale(&matrix, size / 64.0, size / 64.0);
        cairo_matrix_init_identity(&identity);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options,
                                         antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_scaled_font_t* font = cairo_scaled_font_create(m_face, &matrix, &identity, options);
        cairo_font_options_destroy(options);
        if (cairo_scaled_font_status(font) != CAIRO_STATUS_SUCCESS) {
            cairo_scaled_font_destroy(font);
            return nullptr;
        }
        m_scaled[{size, antialias}] = font;
        return font;
    }

private:
    CairoFontFace(std::string path, cairo_font_face_t* face)
        : m_path(std::move(path)), m_face(face) {}

    // The glyphs of `text` from (x, y) into m_glyphs (kept from one text to
    // the next, so that laying out a text allocates nothing); their count,
    // or -1. The caller holds m_scratchMutex.
    int layOut(cairo_scaled_font_t* font, const char* text, double x, double y) {
        if (m_glyphs.size() < 64) m_glyphs.resize(64);
        cairo_glyph_t* glyphs = m_glyphs.data();
        int count = static_cast<int>(m_glyphs.size());
        if (cairo_scaled_font_text_to_glyphs(font, x, y, text, -1, &glyphs, &count, nullptr,
                                             nullptr, nullptr) != CAIRO_STATUS_SUCCESS)
            return -1;
        if (glyphs != m_glyphs.data()) {  // cairo made a longer array
            m_glyphs.assign(glyphs, glyphs + count);
            cairo_glyph_free(glyphs);
        }
        return count;
    }

    // `f` with the FreeType face locked against cairo's own use of it.
    template <typename F>
    uint16_t withFace(F&& f) {
        cairo_scaled_font_t* font = scaledFont(16.0, true);
        if (font == nullptr) return 0;
        FT_Face face = cairo_ft_scaled_font_lock_face(font);
        if (face == nullptr) return 0;
        const uint16_t result = f(face);
        cairo_ft_scaled_font_unlock_face(font);
        return result;
    }

    std::string m_path;
    cairo_font_face_t* m_face;
    std::mutex m_mutex;
    std::map<std::pair<long, bool>, cairo_scaled_font_t*> m_scaled;
    std::mutex m_scratchMutex;  // faces are shared by every editor of the process
    GlyphScratch m_scratch;
    std::vector<cairo_glyph_t> m_glyphs;
};

// --- Canvas ---

cairo_operator_t cairoOperator(CanvasOperator op) {
    switch (op) {
        case CanvasOperator::Multiply:
            return CAIRO_OPERATOR_MULTIPLY;
        case CanvasOperator::Screen:
            return CAIRO_OPERATOR_SCREEN;
        case CanvasOperator::Overlay:
            return CAIRO_OPERATOR_OVERLAY;
        case CanvasOperator::Darken:
            return CAIRO_OPERATOR_DARKEN;
        case CanvasOperator::Lighten:
            return CAIRO_OPERATOR_LIGHTEN;
        case CanvasOperator::ColorDodge:
            return CAIRO_OPERATOR_COLOR_DODGE;
        case CanvasOperator::ColorBurn:
            return CAIRO_OPERATOR_COLOR_BURN;
        case CanvasOperator::Difference:
            return CAIRO_OPERATOR_DIFFERENCE;
        case CanvasOperator::HslColor:
            return CAIRO_OPERATOR_HSL_COLOR;
        case CanvasOperator::Over:
        default:
            return CAIRO_OPERATOR_OVER;
    }
}

// One box-blur pass of radius r along rows (or columns) of an A8 buffer.
void boxBlurPass(std::vector<uint8_t>& a, int width, int height, int stride, int r, bool rows) {
    const int lines = rows ? height : width, length = rows ? width : height;
    const int step = rows ? 1 : stride;
    std::vector<uint8_t> line(static_cast<size_t>(length));
    for (int l = 0; l < lines; ++l) {
        uint8_t* base =
            a.data() + (rows ? static_cast<size_t>(l) * stride : static_cast<size_t>(l));
        for (int i = 0; i < length; ++i) line[i] = base[static_cast<size_t>(i) * step];
        int sum = 0;
        for (int i = -r; i <= r; ++i) sum += (i >= 0 && i < length) ? line[i] : 0;
        const int window = 2 * r + 1;
        for (int i = 0; i < length; ++i) {
            base[static_cast<size_t>(i) * step] = static_cast<uint8_t>((sum + window / 2) / window);
            const int out = i - r, in = i + r + 1;
            sum += (in < length ? line[in] : 0) - (out >= 0 ? line[out] : 0);
        }
    }
}

class CairoCanvas final : public Canvas {
public:
    CairoCanvas(cairo_surface_t* surface, cairo_t* cr) : m_surface(surface), m_cr(cr) {
        cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_WINDING);
    }
    ~CairoCanvas() override {
        while (m_shadowDepth > 0) {
            cairo_pattern_destroy(cairo_pop_group(m_cr));
            --m_shadowDepth;
        }
        cairo_destroy(m_cr);
        cairo_surface_destroy(m_surface);
    }

    void save() override { cairo_save(m_cr); }
    void restore() override { cairo_restore(m_cr); }
    void translate(double x, double y) override { cairo_translate(m_cr, x, y); }
    void clipRect(double x, double y, double width, double height) override {
        cairo_new_path(m_cr);
        cairo_rectangle(m_cr, x, y, std::max(width, 0.0), std::max(height, 0.0));
        cairo_clip(m_cr);
    }
    void resetClip() override { cairo_reset_clip(m_cr); }
    void clipExtents(double* x0, double* y0, double* x1, double* y1) override {
        cairo_clip_extents(m_cr, x0, y0, x1, y1);
    }
    void setOperator(CanvasOperator op) override { cairo_set_operator(m_cr, cairoOperator(op)); }
    void setColour(double red, double green, double blue, double alpha) override {
        cairo_set_source_rgba(m_cr, red, green, blue, alpha);
    }
    void setLinearGradient(double x0, double y0, double x1, double y1, const GradientStop* stops,
                           int count) override {
        cairo_pattern_t* pattern = cairo_pattern_create_linear(x0, y0, x1, y1);
        for (int i = 0; i < count && stops != nullptr; ++i)
            cairo_pattern_add_color_stop_rgba(pattern, stops[i].offset, stops[i].red,
                                              stops[i].green, stops[i].blue, stops[i].alpha);
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
        cairo_set_source(m_cr, pattern);
        cairo_pattern_destroy(pattern);
    }

    void newPath() override { cairo_new_path(m_cr); }
    void moveTo(double x, double y) override { cairo_move_to(m_cr, x, y); }
    void lineTo(double x, double y) override { cairo_line_to(m_cr, x, y); }
    void curveTo(double x1, double y1, double x2, double y2, double x3, double y3) override {
        cairo_curve_to(m_cr, x1, y1, x2, y2, x3, y3);
    }
    void arc(double cx, double cy, double radius, double from, double to) override {
        cairo_arc(m_cr, cx, cy, radius, from, to);
    }
    void arcNegative(double cx, double cy, double radius, double from, double to) override {
        cairo_arc_negative(m_cr, cx, cy, radius, from, to);
    }
    void closePath() override { cairo_close_path(m_cr); }
    void rectangle(double x, double y, double width, double height) override {
        cairo_rectangle(m_cr, x, y, width, height);
    }
    void pathExtents(double* x0, double* y0, double* x1, double* y1) override {
        cairo_path_extents(m_cr, x0, y0, x1, y1);
    }
    void fill(FillRule rule) override {
        cairo_set_fill_rule(
            m_cr, rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        cairo_fill(m_cr);
    }
    void stroke(double width) override {
        cairo_set_line_width(m_cr, width);
        cairo_stroke(m_cr);
    }
    void clipPath(FillRule rule) override {
        cairo_set_fill_rule(
            m_cr, rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        cairo_clip(m_cr);
    }

    void drawImage(const uint8_t* pixels, int width, int height, int strideBytes, double x,
                   double y, double w, double h, double radians, double alpha) override {
        if (pixels == nullptr || width <= 0 || height <= 0 || !(w > 0.0) || !(h > 0.0)) return;
        cairo_surface_t* image = cairo_image_surface_create_for_data(
            const_cast<uint8_t*>(pixels), CAIRO_FORMAT_ARGB32, width, height, strideBytes);
        if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(image);
            return;
        }
        cairo_save(m_cr);
        cairo_translate(m_cr, x + w / 2.0, y + h / 2.0);
        cairo_rotate(m_cr, -radians);
        cairo_translate(m_cr, -w / 2.0, -h / 2.0);
        cairo_scale(m_cr, w / width, h / height);
        cairo_set_source_surface(m_cr, image, 0.0, 0.0);
        cairo_pattern_set_filter(cairo_get_source(m_cr), CAIRO_FILTER_GOOD);
        cairo_new_path(m_cr);
        cairo_rectangle(m_cr, 0.0, 0.0, width, height);
        cairo_clip(m_cr);
        cairo_paint_with_alpha(m_cr, alpha);
        cairo_restore(m_cr);
        cairo_surface_destroy(image);
    }

    void beginShadow() override {
        cairo_push_group(m_cr);
        ++m_shadowDepth;
    }
    void endShadow(double dx, double dy, double blur, double red, double green, double blue,
                   double alpha) override {
        if (m_shadowDepth == 0) return;
        --m_shadowDepth;
        cairo_pattern_t* group = cairo_pop_group(m_cr);
        cairo_surface_t* drawn = nullptr;
        if (cairo_pattern_get_surface(group, &drawn) == CAIRO_STATUS_SUCCESS &&
            cairo_surface_get_type(drawn) == CAIRO_SURFACE_TYPE_IMAGE) {
            const int w = cairo_image_surface_get_width(drawn);
            const int h = cairo_image_surface_get_height(drawn);
            double ox = 0.0, oy = 0.0;
            cairo_surface_get_device_offset(drawn, &ox, &oy);
            cairo_surface_t* shade = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
            const int stride = cairo_image_surface_get_stride(shade);
            cairo_t* copy = cairo_create(shade);
            cairo_set_source_surface(copy, drawn, 0.0, 0.0);
            cairo_paint(copy);
            cairo_destroy(copy);
            cairo_surface_flush(shade);
            unsigned char* data = cairo_image_surface_get_data(shade);
            std::vector<uint8_t> a(data, data + static_cast<size_t>(stride) * h);
            const int r = std::max(0, static_cast<int>(std::lround(blur / 2.0)));
            for (int pass = 0; pass < 3 && r > 0; ++pass) {
                boxBlurPass(a, w, h, stride, r, true);
                boxBlurPass(a, w, h, stride, r, false);
            }
            std::memcpy(data, a.data(), a.size());
            cairo_surface_mark_dirty(shade);
            cairo_surface_set_device_offset(shade, ox, oy);
            cairo_save(m_cr);
            cairo_translate(m_cr, dx, dy);
            cairo_set_source_rgba(m_cr, red, green, blue, alpha);
            cairo_mask_surface(m_cr, shade, 0.0, 0.0);
            cairo_restore(m_cr);
            cairo_surface_destroy(shade);
        }
        cairo_set_source(m_cr, group);
        cairo_paint(m_cr);
        cairo_pattern_destroy(group);
    }
    bool inShadow() const override { return m_shadowDepth > 0; }

    void setFont(FontFace* face, double pixelSize, bool antialias) override {
        auto* cairoFace = dynamic_cast<CairoFontFace*>(face);
        m_font = cairoFace != nullptr ? cairoFace->scaledFont(pixelSize, antialias) : nullptr;
    }
    void showText(double x, double y, const char* text) override {
        if (m_font == nullptr || text == nullptr) return;
        std::string repaired;
        const char* valid = validUtf8(text, repaired);
        cairo_set_scaled_font(m_cr, m_font);
        cairo_move_to(m_cr, x, y);
        cairo_show_text(m_cr, valid);
        cairo_new_path(m_cr);
    }

    void flush() override { cairo_surface_flush(m_surface); }
    void markDirty() override { cairo_surface_mark_dirty(m_surface); }

private:
    cairo_surface_t* m_surface;
    cairo_t* m_cr;
    cairo_scaled_font_t* m_font = nullptr;
    int m_shadowDepth = 0;
};

// --- The factory ---

class CairoFactory final : public PlatformFactory {
public:
    std::unique_ptr<Canvas> createCanvas(uint8_t* pixels, int width, int height,
                                         int strideBytes) override {
        if (pixels == nullptr || width <= 0 || height <= 0 ||
            strideBytes < cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width))
            return nullptr;
        cairo_surface_t* surface = cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32,
                                                                       width, height, strideBytes);
        if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(surface);
            return nullptr;
        }
        cairo_t* cr = cairo_create(surface);
        if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
            cairo_destroy(cr);
            cairo_surface_destroy(surface);
            return nullptr;
        }
        return std::make_unique<CairoCanvas>(surface, cr);
    }

    std::shared_ptr<FontFace> openFont(const std::string& path) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_fonts.find(path);
        if (it != m_fonts.end())
            if (std::shared_ptr<FontFace> face = it->second.lock()) return face;
        std::shared_ptr<FontFace> face = CairoFontFace::open(path);
        if (face != nullptr) m_fonts[path] = face;
        return face;
    }

    std::shared_ptr<FontFace> fallbackFont() override {
        std::string path;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_fallbackPath.empty()) m_fallbackPath = findFallbackPath();
            path = m_fallbackPath;
        }
        return path.empty() ? nullptr : openFont(path);
    }

    std::unique_ptr<Window> createWindow(const WindowOptions& options) override {
        return X11::createWindow(options);
    }

private:
    static std::string findFallbackPath() {
        std::string path;
        FcConfig* config = FcInitLoadConfigAndFonts();
        if (config == nullptr) return path;
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans"));
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
            FcChar8* file = nullptr;
            if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr)
                path = reinterpret_cast<const char*>(file);
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
        FcConfigDestroy(config);
        return path;
    }

    std::mutex m_mutex;
    std::map<std::string, std::weak_ptr<FontFace>> m_fonts;
    std::string m_fallbackPath;
};

// --- The drawing libraries stay loaded ---

// cairo keeps the contexts it destroyed for its next ones, and pixman,
// which it loads, the records of its code paths from its load on: both in
// their own static data, with nothing that gives them back. A host that
// uses neither library unloads them with this module, and what they kept
// is lost (LeakSanitizer: the editor's last context, 1,440 bytes, and
// pixman's 12,384 bytes, at every unload of the module, editor or not).
// Kept for the process's life from the module's load, they keep their
// memory reachable, and a module loaded again reuses it.
bool keepDrawingLibrariesLoaded() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&cairo_create), &info) == 0 || info.dli_fname == nullptr)
        return false;
    // Already loaded with this module: only marked, never loaded again.
    void* cairo = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    if (cairo == nullptr) return false;
    dlclose(cairo);
    return true;
}

const bool g_drawingLibrariesKept = keepDrawingLibrariesLoaded();

}  // namespace

PlatformFactory& platformFactory() {
    // Kept while an editor may still use it at exit (ZT_ProcessLifetime.h);
    // the fonts it handed out hold themselves.
    static ProcessObject<CairoFactory> factory;
    return *factory;
}

}  // namespace ZT_Platform
