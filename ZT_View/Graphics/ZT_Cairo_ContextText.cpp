// ZT_Cairo_Context: fonts and text.
//
// A ZT_Font gets its platform font (a FreeType face shared through the
// platform factory, cached per file) the first time a context is given it,
// and keeps it until the font goes. Its glyph map is filled from the face:
// each character code 0 to 255 (taken as Latin-1) by its glyph name
// (FT_Get_Name_Index), else through the character map (FT_Get_Char_Index).
// Without a font, or with one that cannot be opened, text uses the fallback
// face (fontconfig's DejaVu Sans).
//
// Sizes: the text size in pixels is floor(scale * size); widths are the
// face's unhinted advances at that size. A view draws its text with cairo
// (the blend mode as its operator); an offscreen context composites the
// face's coverage mask with the renderer's blend, within its clip.
#include "ZT_View/Graphics/ZT_Cairo_Context.h"

#include "Platform/ZT_PlatformFactory.h"
#include "ZT_View/Graphics/ZT_Blend.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/ZT_Font.h"
#include "ZentrixFrame/ZT_Log.h"

#include <algorithm>
#include <cmath>

namespace {

// Glyph names of the character codes 0 to 255 (ISO 8859-1); ".notdef" for
// the codes that name no glyph.
const char* const kLatin1GlyphNames[256] = {
    ".notdef",
    ".notdef",
    ".notdef",
    ".notdef",
    ".notdef",
    ".notdef",
    ".notdef",
    ".notdef",
    ".notdef",
    ".notdef",
    ".notdef",
    ".notdef",
    ".notdef",
    ".notdef",
    ".notdef",
    ".notdef",
    ".notdef",
    ".notdef",
    ".notdef",
    ".notdef",
    ".notdef",
    ".notdef",
    ".notdef",
    ".notdef",
    ".notdef",
    ".notdef",
    ".notdef",
    ".notdef",
    ".notdef",
    ".notdef",
    ".notdef",
    ".notdef",
    "space",
    "exclam",
    "quotedbl",
    "numbersign",
    "dollar",
    "percent",
    "ampersand",
    "quotesingle",
    "parenleft",
    "parenright",
    "asterisk",
    "plus",
    "comma",
    "hyphen",
    "period",
    "slash",
    "zero",
    "one",
    "two",
    "three",
    "four",
    "five",
    "six",
    "seven",
    "eight",
    "nine",
    "colon",
    "semicolon",
    "less",
    "equal",
    "greater",
    "question",
    "at",
    "A",
    "B",
    "C",
    "D",
    "E",
    "F",
    "G",
    "H",
    "I",
    "J",
    "K",
    "L",
    "M",
    "N",
    "O",
    "P",
    "Q",
    "R",
    "S",
    "T",
    "U",
    "V",
    "W",
    "X",
    "Y",
    "Z",
    "bracketleft",
    "backslash",
    "bracketright",
    "asciicircum",
    "underscore",
    "grave",
    "a",
    "b",
    "c",
    "d",
    "e",
    "f",
    "g",
    "h",
    "i",
    "j",
    "k",
    "l",
    "m",
    "n",
    "o",
    "p",
    "q",
    "r",
    "s",
    "t",
    "u",
    "v",
    "w",
    "x",
    "y",
    "z",
    "braceleft",
    "bar",
    "braceright",
    "asciitilde",
    ".notdef",
    ".notdef",
    ".notdef",
    ".notdef",
    ".notdef",
    ".notdef",
    ".notdef",
    ".notdef",
    ".notdef",
    ".notdef",
    ".notdef",
    ".notdef",
    ".notdef",
    ".notdef",
    ".notdef",
    ".notdef",
    ".notdef",
    ".notdef",
    ".notdef",
    ".notdef",
    ".notdef",
    ".notdef",
    ".notdef",
    ".notdef",
    ".notdef",
    ".notdef",
    ".notdef",
    ".notdef",
    ".notdef",
    ".notdef",
    ".notdef",
    ".notdef",
    ".notdef",
    "nbspace",
    "exclamdown",
    "cent",
    "sterling",
    "currency",
    "yen",
    "brokenbar",
    "section",
    "dieresis",
    "copyright",
    "ordfeminine",
    "guillemotleft",
    "logicalnot",
    "sfthyphen",
    "registered",
    "macron",
    "degree",
    "plusminus",
    "twosuperior",
    "threesuperior",
    "acute",
    "mu",
    "paragraph",
    "periodcentered",
    "cedilla",
    "onesuperior",
    "ordmasculine",
    "guillemotright",
    "onequarter",
    "onehalf",
    "threequarters",
    "questiondown",
    "Agrave",
    "Aacute",
    "Acircumflex",
    "Atilde",
    "Adieresis",
    "Aring",
    "AE",
    "Ccedilla",
    "Egrave",
    "Eacute",
    "Ecircumflex",
    "Edieresis",
    "Igrave",
    "Iacute",
    "Icircumflex",
    "Idieresis",
    "Eth",
    "Ntilde",
    "Ograve",
    "Oacute",
    "Ocircumflex",
    "Otilde",
    "Odieresis",
    "multiply",
    "Oslash",
    "Ugrave",
    "Uacute",
    "Ucircumflex",
    "Udieresis",
    "Yacute",
    "Thorn",
    "germandbls",
    "agrave",
    "aacute",
    "acircumflex",
    "atilde",
    "adieresis",
    "aring",
    "ae",
    "ccedilla",
    "egrave",
    "eacute",
    "ecircumflex",
    "edieresis",
    "igrave",
    "iacute",
    "icircumflex",
    "idieresis",
    "eth",
    "ntilde",
    "ograve",
    "oacute",
    "ocircumflex",
    "otilde",
    "odieresis",
    "divide",
    "oslash",
    "ugrave",
    "uacute",
    "ucircumflex",
    "udieresis",
    "yacute",
    "thorn",
    "ydieresis",
};

using FaceHolder = std::shared_ptr<ZT_Platform::FontFace>;

// The font keeps its face as an untyped pointer to a heap-allocated shared_ptr, so it must be
// deleted as the same FaceHolder type that setFont allocates. Deleting the holder drops one
// reference only; the face itself lives on while anyone else shares it.
void releaseFaceHolder(ZT_Font* font) {
    delete static_cast<FaceHolder*>(font->getPlatformFont());
}

// Halves away from zero.
double roundHalfAway(double v) {
    // A plain floor(v + 0.5) would take -2.5 to -2; negating first gives -3, the mirror image of
    // 2.5 going to 3. Centred text that is wider than its rectangle depends on this.
    return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
}

}  // namespace

// A font that already carries a platform font returns early, so its glyph map is built once
// however many contexts use it. When opening fails the font stays without one: currentFace then
// falls back, and the next setFont with this font tries and logs again.
void ZT_Cairo_Context::setFont(ZT_Font* font) {
    ZT_Context::setFont(font);
    // Taken on every call, null included, so that currentFace can tell whether a font has been
    // destroyed since this pointer was handed over.
    m_fontGeneration = ZT_Font::destroyedCount();
    if (font == nullptr || font->getPlatformFont() != nullptr) return;
    FaceHolder face = ZT_Platform::platformFactory().openFont(font->getPath());
    if (face == nullptr) {
        ZT_STD::printv("ERROR: FontProvider == NULL");
        ZT_STD::printv("failed to create CT front '%s'", font->getName());
        return;
    }
    uint16_t* map = font->getGlyphMap();
    for (int c = 0; c < 256; ++c) {
        // Glyph 0 means the name was not found, which sends the code to the character map. Latin-1
        // codes equal their Unicode code points, so c can be passed on unchanged. A code that
        // fails both ways keeps 0.
        uint16_t glyph = face->glyphForName(kLatin1GlyphNames[c]);
        if (glyph == 0) glyph = face->glyphForCharacter(static_cast<uint32_t>(c));
        map[c] = glyph;
    }
    // The font takes ownership of the holder together with the function that frees it. This stays
    // last, because the early return above takes a platform font as proof that the glyph map is
    // filled.
    font->setPlatformFont(new FaceHolder(std::move(face)), &releaseFaceHolder);
}

// Returns a borrowed pointer, kept alive by the font's holder or by m_fallbackFace; it is null
// when no fallback could be opened, so callers must test it. A missing fallback is looked up and
// logged again on each call.
ZT_Platform::FontFace* ZT_Cairo_Context::currentFace() {
    // The counts are compared before m_font is dereferenced, since the pointer may be dangling.
    // The destruction of any font, not just this one, drops it, and text uses the fallback until
    // the next setFont.
    if (m_font != nullptr && m_fontGeneration != ZT_Font::destroyedCount()) m_font = nullptr;
    if (m_font != nullptr && m_font->getPlatformFont() != nullptr)
        return static_cast<FaceHolder*>(m_font->getPlatformFont())->get();
    if (m_fallbackFace == nullptr) {
        m_fallbackFace = ZT_Platform::platformFactory().fallbackFont();
        if (m_fallbackFace == nullptr) ZT_STD::printv("failed to create CT front LucidaGrande");
    }
    return m_fallbackFace.get();
}

float ZT_Cairo_Context::getTextWidth(const char* text) {
    ZT_Platform::FontFace* face = currentFace();
    const float size = getFontSize();
    // Written as !(size > 0) so that a NaN size is refused along with zero and negative ones.
    if (face == nullptr || text == nullptr || !(size > 0.0f)) return 0.0f;
    return static_cast<float>(face->textAdvance(text, size));
}

// Works out the pen position in device pixels, then either hands the text to the canvas or,
// offscreen, to drawTextInPixels. With a device rectangle at top 10, height 20 and a font size of
// 12, the baseline is 22 for alignment 0, 26 for 1 and 30 - descent for 2.
void ZT_Cairo_Context::drawTextNative(const char* text, ZT_Rect* rect, int hAlign, int vAlign) {
    if (text == nullptr || rect == nullptr || *text == '\0') return;
    if (isView() && m_canvas == nullptr) return;
    ZT_Platform::FontFace* face = currentFace();
    const float f = getFontSize();
    if (face == nullptr || !(f > 0.0f)) return;
    const ZT_Rect d = toDeviceRect(*rect);
    const double width = face->textAdvance(text, f);
    double ascent = 0, descent = 0;
    face->verticalMetrics(f, &ascent, &descent);
    if (hAlign != 1 && hAlign != 2) hAlign = 0;
    if (vAlign != 1 && vAlign != 2) vAlign = 0;
    const double baseline = vAlign == 2   ? d.y + d.h - descent
                            : vAlign == 1 ? d.y + (d.h + f) * 0.5
                                          : d.y + f;
    // Right alignment floors the width, so whole-pixel rectangles give a whole-pixel pen: x 10, w
    // 100 and width 40.6 start at 70, and the advance may pass the edge by less than a pixel.
    // Centring the same text adds 29.7 rounded to 30, giving 40.
    const double x = hAlign == 2   ? d.x + d.w - std::floor(width)
                     : hAlign == 1 ? d.x + roundHalfAway((d.w - width) * 0.5)
                                   : d.x;
    // The layout box, advance width by ascent plus descent, not the bounds of the ink. Only the
    // recorder reads it.
    const ZT_Rect box = {static_cast<float>(x), static_cast<float>(baseline - ascent),
                         static_cast<float>(width), static_cast<float>(ascent + descent)};
    if (isView()) {
        if (m_textRecorder != nullptr) m_textRecorder->push_back(box);
        // Save and restore bracket the operator, source and font set for this text, so later
        // drawing on the canvas does not inherit them.
        m_canvas->save();
        applyNativeBlendMode();
        applyPaintColour();
        m_canvas->setFont(face, f, m_textAntialiasing);
        m_canvas->showText(x, baseline, text);
        m_canvas->restore();
        return;
    }
    // The offscreen path addresses the buffer directly, so the origin is added here, to the
    // recorded box and to the pen alike. The view branch passes on and records positions without
    // it.
    const ZT_Rect placed = {box.x + m_origin.x, box.y + m_origin.y, box.w, box.h};
    if (m_textRecorder != nullptr) m_textRecorder->push_back(placed);
    drawTextInPixels(text, static_cast<float>(x) + m_origin.x,
                     static_cast<float>(baseline) + m_origin.y);
}

// Takes the pen in buffer pixels, origin included. The face renders a coverage mask limited to the
// clip, and each covered pixel is then blended with the paint scaled by its coverage. A gradient
// paint contributes its own colour only, not its elements.
void ZT_Cairo_Context::drawTextInPixels(const char* text, float penX, float penY) {
    if (m_pixels == nullptr) return;
    ZT_Platform::FontFace* face = currentFace();
    const float f = getFontSize();
    // Inside the clip (scaled, as the renderer takes it) and the buffer;
    // the face keeps to the pixels the ink touches.
    const float s = m_scaleFactor;
    // Near edges are floored and far edges ceiled so that partly covered pixels stay in: a clip
    // from 1 to 4 at scale 1.5 spans 1.5 to 6 and gives 1 to 6. The loop below checks no bounds,
    // so it relies on the mask staying inside these limits.
    const int x0 = std::max(static_cast<int>(std::floor(m_clip.x * s)), 0);
    const int y0 = std::max(static_cast<int>(std::floor(m_clip.y * s)), 0);
    const int x1 = std::min(static_cast<int>(std::ceil((m_clip.x + m_clip.w) * s)), m_width);
    const int y1 = std::min(static_cast<int>(std::ceil((m_clip.y + m_clip.h) * s)), m_height);
    ZT_Platform::GlyphMask& mask = m_glyphMask;
    if (face == nullptr ||
        !face->renderMask(text, f, m_textAntialiasing, penX, penY, x0, y0, x1, y1, mask))
        return;
    // Premultiplied, like the buffer; without a paint, text is opaque black.
    uint8_t colour[4];
    if (m_paint != nullptr)
        m_paint->getPremultipliedPixel(colour);
    else
        colour[0] = colour[1] = colour[2] = 0, colour[3] = 255;
    const int mode = m_blendMode == kBlendSelected ? kBlendNormal : m_blendMode;
    for (int y = 0; y < mask.height; ++y) {
        const uint8_t* coverage = &mask.coverage[static_cast<size_t>(y) * mask.width];
        // The mask's top and left are buffer positions, and m_stride counts pixels, hence the
        // factor 4 for bytes.
        uint8_t* row = m_pixels + (static_cast<size_t>(mask.top + y) * m_stride + mask.left) * 4;
        for (int x = 0; x < mask.width; ++x) {
            const int c = coverage[x];
            // Skipping is more than a shortcut: the source-over step below does not leave a pixel
            // unchanged for an empty source, as 255 would become 254.
            if (c == 0) continue;
            uint8_t source[4];
            // Alpha is scaled with the colour channels, so the source stays premultiplied. Full
            // coverage keeps the value exactly; 200 at coverage 128 becomes 100.
            for (int k = 0; k < 4; ++k)
                source[k] = static_cast<uint8_t>((colour[k] * c + 127) / 255);
            if (mode == kBlendNormal) {
                // Source over, as the compositor's plain rows do it.
                uint8_t* d = row + x * 4;
                // The shift by 8 stands in for a division by 255. A destination of 200 under a
                // source of 100 with alpha 128 gives keep 127, then 99 + 100 = 199. As no source
                // channel exceeds the source alpha, the sum fits a byte.
                const int keep = 255 - source[3];
                for (int k = 0; k < 4; ++k)
                    d[k] = static_cast<uint8_t>(((d[k] * keep + 127) >> 8) + source[k]);
            } else {
                ZT_Graphics::blendPixel(row + x * 4, source, mode);
            }
        }
    }
}
