// Text of the platform context with the DejaVu fonts of Debian's
// fonts-dejavu-core: widths against FreeType's own advances, baselines of
// the three vertical alignments, glyph maps, the fallback font, text in
// offscreen buffers, and goldens of rendered text.
//
// The text goldens (tests/ZT_View/goldens/text/) are pinned to the
// FreeType and cairo of Debian 12 and to that package's fonts: another
// version may place an edge pixel differently. They are kept apart from
// the whole-window goldens, which mask text out (the last test here).
#include <gtest/gtest.h>

#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Cairo_Context.h"
#include "ZT_View/ZT_Font.h"
#include "tests/ZT_View/RenderTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestViewMan.h"
#include "tests/support/ViewTestLabel.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <boost/filesystem.hpp>
#include <cmath>
#include <memory>
#include <string>

namespace fs = boost::filesystem;

namespace {

const char* const kTextSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kTextMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

bool textFontsPresent() {
    return fs::exists(kTextSans) && fs::exists(kTextMono);
}

// FreeType's unhinted advance of a text (ASCII) at a pixel size.
double freeTypeAdvance(const char* path, const char* text, int pixels) {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0) return -1;
    double sum = -1;
    if (FT_New_Face(library, path, 0, &face) == 0) {
        FT_Set_Pixel_Sizes(face, 0, pixels);
        sum = 0;
        for (const char* p = text; *p != '\0'; ++p) {
            FT_Fixed advance = 0;
            FT_Get_Advance(face, FT_Get_Char_Index(face, static_cast<unsigned char>(*p)),
                           FT_LOAD_NO_HINTING, &advance);
            sum += advance / 65536.0;
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return sum;
}

// Rows of the buffer with ink in column range [x0, x1).
std::pair<int, int> textInkRows(const uint8_t* rgba, int width, int height, int x0, int x1) {
    int top = height, bottom = -1;
    for (int y = 0; y < height; ++y)
        for (int x = x0; x < x1; ++x)
            if (rgba[(static_cast<size_t>(y) * width + x) * 4 + 3] > 127) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return {top, bottom};
}

class TextDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        if (!textFontsPresent()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    }
    ZT_Font sans{kTextSans, "DejaVuSans"};
    ZT_Font mono{kTextMono, "DejaVuSansMono"};
};

TEST_F(TextDrawing, WidthsAreFreeTypesAdvancesAtTheScaledSize) {
    ZT_Cairo_Context c(ZT_Cairo_Context::Kind::Offscreen);
    c.setSize(10, 10);
    c.setFont(&sans);
    for (float scale : {1.0f, 1.5f, 2.0f}) {
        c.setScaleFactor(scale);
        c.setFontSize(9.0f);
        const int pixels = static_cast<int>(std::floor(scale * 9.0f));
        EXPECT_EQ(c.getFontSize(), static_cast<float>(pixels));
        for (const char* text : {"Cutoff", "Resonance 42 %", "WAVE", "il1|"}) {
            SCOPED_TRACE(text);
            EXPECT_NEAR(c.getTextWidth(text), freeTypeAdvance(kTextSans, text, pixels), 1e-3);
            EXPECT_NEAR(c.getTextWidthUnscaled(text), c.getTextWidth(text) / scale, 1e-4);
        }
    }
}

TEST_F(TextDrawing, GlyphMapsComeFromTheFont) {
    ZT_Cairo_Context c(ZT_Cairo_Context::Kind::Offscreen);
    EXPECT_EQ(sans.getGlyphMap()[int{'A'}], 'A' - 29) << "the Macintosh order until loaded";
    c.setFont(&sans);
    ASSERT_NE(sans.getPlatformFont(), nullptr);
    FT_Library library;
    FT_Face face;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    ASSERT_EQ(FT_New_Face(library, kTextSans, 0, &face), 0);
    for (int code : {int{'A'}, int{'z'}, int{' '}, int{'~'}, 0xC4, 0xE9, 0xDF, 0xA0})
        EXPECT_EQ(sans.getGlyphMap()[code], FT_Get_Char_Index(face, static_cast<FT_ULong>(code)))
            << code;
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    // A font that is no font (a missing file, or one FreeType cannot read,
    // which cairo finds only when it first opens it): its name is logged,
    // text uses the fallback.
    const ZT_Test::TempDir folder;
    for (const std::string& path : {std::string("/nonexistent/Broken.ttf"),
                                    folder.write("Garbage.ttf", "not a font").string()}) {
        SCOPED_TRACE(path);
        ZT_Font broken(path, "Broken");
        c.setFont(&broken);
        EXPECT_EQ(broken.getPlatformFont(), nullptr);
        c.setFontSize(12);
        EXPECT_GT(c.getTextWidth("fallback"), 10.0f);
    }
    c.setFont(nullptr);
    EXPECT_GT(c.getTextWidth("fallback"), 10.0f);

    // A font that goes while the context still holds it (the last font
    // control took the list with it): the context forgets it.
    auto gone = std::make_unique<ZT_Font>(kTextMono, "Gone");
    c.setFont(gone.get());
    const float mono = c.getTextWidth("iiii");
    gone.reset();
    EXPECT_NE(c.getTextWidth("iiii"), mono) << "the fallback's narrow i";
    EXPECT_EQ(c.getFont(), nullptr);
}

// Vertical alignments 0, 1 and 2 put the baseline at top + f, top + (h +
// f) / 2 and top + h - descent; an "H" stands on the baseline.
TEST_F(TextDrawing, BaselinesOfTheThreeVerticalAlignments) {
    for (ZT_Cairo_Context::Kind kind :
         {ZT_Cairo_Context::Kind::Offscreen, ZT_Cairo_Context::Kind::View}) {
        ZT_Cairo_Context c(kind);
        c.setSize(120, 60);
        c.setFont(&sans);
        c.setFontSize(20);
        c.setColourRGBA32(0x000000FF);
        const float f = c.getFontSize();
        const double descent = 20.0 * 0.2358;  // DejaVu Sans: 483 of 2048 units
        for (int v = 0; v < 4; ++v) {
            c.clear();
            ZT_Rect r = {static_cast<float>(30 * (v % 4)), 5, 28, 50};
            c.drawText("H", &r, 0, v == 3 ? 7 : v);  // 7 counts as top
            const std::vector<uint8_t> rgba =
                kind == ZT_Cairo_Context::Kind::View
                    ? c.backingStoreAsRgba()
                    : std::vector<uint8_t>(c.getPixels(), c.getPixels() + 120 * 60 * 4);
            const auto rows = textInkRows(rgba.data(), 120, 60, static_cast<int>(r.x),
                                          static_cast<int>(r.x + r.w));
            const double baseline = v == 2 ? 5 + 50 - descent : v == 1 ? 5 + (50 + f) / 2 : 5 + f;
            EXPECT_NEAR(rows.second + 1, baseline, 1.0) << "alignment " << v;
        }
    }
}

TEST_F(TextDrawing, HorizontalAlignmentsAndTheShorteningUseTheRealWidths) {
    ZT_Cairo_Context c(ZT_Cairo_Context::Kind::Offscreen);
    c.setSize(200, 30);
    c.setFont(&mono);
    c.setFontSize(10);
    c.setColourRGBA32(0x000000FF);
    const float w = c.getTextWidth("MMMM");
    EXPECT_NEAR(w, 4 * c.getTextWidth("M"), 1e-3);
    ZT_Rect r = {0, 0, 200, 30};
    c.drawText("MMMM", &r, 2, 1);
    int right = -1;
    for (int x = 0; x < 200; ++x)
        for (int y = 0; y < 30; ++y)
            if (c.getPixels()[(y * 200 + x) * 4 + 3] > 0) right = std::max(right, x);
    EXPECT_GE(right, 195);
    EXPECT_LE(right, 199);
    // 20 characters of monospace, fitted into 10 widths (plus the slack).
    const float m = c.getTextWidth("M");
    const char* fitted = c.shortenTextMiddle("ABCDEFGHIJKLMNOPQRST", (20 * m - 8) / 2);
    EXPECT_STREQ(fitted, "ABCDE...ST");
}

// Goldens of rendered text: sizes, scales 1 and 2, the alignments, both
// antialias settings, a blend mode, in an offscreen buffer and in a window.
TEST_F(TextDrawing, RenderedTextMatchesItsGoldens) {
    struct Case {
        const char* name;
        ZT_Cairo_Context::Kind kind;
        float scale;
    } cases[] = {
        {"offscreen_scale1", ZT_Cairo_Context::Kind::Offscreen, 1.0f},
        {"offscreen_scale2", ZT_Cairo_Context::Kind::Offscreen, 2.0f},
        {"window_scale1", ZT_Cairo_Context::Kind::View, 1.0f},
        {"window_scale2", ZT_Cairo_Context::Kind::View, 2.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ZT_Cairo_Context c(k.kind);
        c.setScaleFactor(k.scale, static_cast<int>(120 * k.scale), static_cast<int>(48 * k.scale));
        c.setColourRGBA32(0x20304080);
        ZT_Rect back = {0, 0, 120, 24};
        c.fillRect(&back);
        c.setFont(&sans);
        c.setColourRGBA32(0xFFFFFFFF);
        c.setFontSize(9);
        ZT_Rect a = {2, 2, 116, 10};
        c.drawText("Cutoff 1.2 kHz", &a, 0, 1);
        c.setFontSize(12);
        c.setColourRGBA32(0xF0C040FF);
        ZT_Rect b = {2, 12, 116, 12};
        c.drawText("Résonance", &b, 2, 2);
        c.setFont(&mono);
        c.setTextAntialiasing(false);
        c.setColourRGBA32(0x40FF80FF);
        ZT_Rect d = {2, 26, 116, 10};
        c.drawText("MONO 0123", &d, 1, 0);
        c.setTextAntialiasing(true);
        c.setBlendMode(2);
        c.setColourRGBA32(0xFF8080FF);
        ZT_Rect e = {0, 36, 120, 12};
        c.drawText("multiply", &e, 1, 1);
        const int w = c.getPixelWidth(), h = c.getPixelHeight();
        const std::vector<uint8_t> rgba =
            k.kind == ZT_Cairo_Context::Kind::View
                ? c.backingStoreAsRgba()
                : std::vector<uint8_t>(c.getPixels(),
                                       c.getPixels() + static_cast<size_t>(w) * h * 4);
        EXPECT_TRUE(ZT_Test::matchesGolden(std::string("ZT_View/goldens/text/") + k.name + ".pam",
                                           ZT_Test::toPam(w, h, rgba)));
    }
}

// A window's golden with labels: the text is masked out, so the golden
// holds only what the renderer drew.
TEST_F(TextDrawing, WholeWindowGoldensLeaveTextOut) {
    ZT_Test::ScopedHome home;
    ZT_Test::ViewRig rig;
    rig.data.write("Fonts/DejaVuSans.ttf", ZT_Test::readFile(kTextSans));
    ZT_Test::TestViewMan& vm = rig.open([](ZT_Test::TestViewMan& v, ZT_ViewControl* root) {
        ZT_Rect backRect = {0, 0, 100, 40};
        ZT_ViewControl* back = v.createControl("TestControl", &backRect);
        root->addControl(back, ZT_ViewControl::kAllLayers, false);
        for (int i = 0; i < 2; ++i) {
            ZT_Rect r = {5, 5 + 15.0f * i, 90, 12};
            auto* label = static_cast<ZT_Test::TestLabel*>(ZT_Test::TestLabel::create(&v, &r));
            label->setProperty("font", 0, "DejaVuSans");
            label->setLabelText(i == 0 ? "Attack" : "Release 2.5 s");
            root->addControl(label, ZT_ViewControl::kAllLayers, false);
        }
    });
    auto* window = dynamic_cast<ZT_Cairo_Context*>(vm.getGraphicsContext());
    ASSERT_NE(window, nullptr);
    std::vector<ZT_Rect> texts;
    window->setTextRecorder(&texts);
    window->clear();
    vm.redrawAll();
    window->setTextRecorder(nullptr);
    EXPECT_EQ(texts.size(), 2u);
    const int w = window->getPixelWidth(), h = window->getPixelHeight();
    std::vector<uint8_t> rgba(window->getPixels(),
                              window->getPixels() + static_cast<size_t>(w) * h * 4);
    int ink = 0;
    // The background is 0x3366CC; white text raises red well above it.
    for (size_t i = 0; i < rgba.size(); i += 4) ink += rgba[i] > 0xA0;
    EXPECT_GT(ink, 20) << "the labels drew their (white) text";
    ZT_Test::maskTextRects(rgba, w, h, texts);
    EXPECT_TRUE(ZT_Test::matchesGolden("ZT_View/goldens/window_with_labels.pam",
                                       ZT_Test::toPam(w, h, rgba)));
}

}  // namespace
