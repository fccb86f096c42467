// Golden images of the software renderer, byte for byte. One table of
// scenes; ZT_UPDATE_GOLDENS=1 rewrites tests/ZT_View/goldens/*.pam (open
// them in any image viewer that reads PAM). Each scene says what it pins.
#include <gtest/gtest.h>

#include "ZT_View/Graphics/ZT_Blend.h"
#include "tests/ZT_View/RenderTestSupport.h"
#include "tests/support/TestSupport.h"

#include <cmath>
#include <functional>
#include <vector>

using ZT_Test::rectPath;
using ZT_Test::TestContext;

namespace {

// The points come in by value because fillPath takes a writable pointer; the copy also lets a
// scene pass a braced list directly.
void fillGolden(ZT_Context& c, std::vector<vec2> p) {
    c.fillPath(p.data(), static_cast<int>(p.size()));
}

// A three-stop gradient (owned by the caller).
struct Gradient {
    ZT_Colour colour;
    Gradient(uint32_t top, uint32_t middle, uint32_t bottom) {
        // The base colour itself serves as the first stop, so it gets no location; the other two
        // stops are added to it as elements at 0.5 and 1.
        colour.setRGBA32(top);
        add(middle, 0.5f);
        add(bottom, 1.0f);
    }
    void add(uint32_t rgba, float location) {
        ZT_Colour* e = new ZT_Colour();
        e->setRGBA32(rgba);
        e->setLocation(location);
        e->setElement(true);
        colour.add(e);
    }
};

// Writes the pixels directly, so neither clip nor blend mode affects it. The stride counts pixels,
// hence the times 4 for bytes. With cell 5, pixel (7, 3) gives 1 + 0, an odd sum, and is light;
// the top left cell is dark. Alpha is 255 throughout, which keeps the pixels validly
// premultiplied.
void checkerboard(ZT_Context& c, int cell) {
    uint8_t* p = c.getPixels();
    for (int y = 0; y < c.getHeight(); ++y)
        for (int x = 0; x < c.getWidth(); ++x) {
            bool dark = ((x / cell) + (y / cell)) % 2 == 0;
            uint8_t* q = p + (y * c.getStride() + x) * 4;
            q[0] = dark ? 40 : 200;
            q[1] = dark ? 60 : 180;
            q[2] = dark ? 90 : 150;
            q[3] = 255;
        }
}

// The name is also the golden's file name, so it must be unique in the table; `why` is printed
// when the image differs. The scale is set before draw runs, and draw gets a context used by no
// other scene.
struct Scene {
    const char* name;
    const char* why;
    int width, height;
    float scale;
    std::function<void(TestContext&)> draw;
};

const Scene kScenes[] = {
    {"half_coverage", "edges at x = 10.5 and 20.5 give columns 10 and 20 half coverage", 32, 24, 1,
     [](TestContext& c) {
         c.setColourRGBA(0.2f, 0.6f, 1.0f, 1.0f);
         fillGolden(c, rectPath(10.5f, 10, 20.5f, 20));
         // All four edges fall inside pixels here: column 2 is covered 0.75, column 28 0.6, row 1
         // 0.25 and row 5 0.4, so the corner pixel (2, 1) is covered 0.1875 before the half alpha
         // applies.
         c.setColourRGBA(1.0f, 0.3f, 0.1f, 0.5f);
         fillGolden(c, rectPath(2.25f, 1.75f, 28.6f, 5.4f));
     }},
    {"winding", "an opposite-wound inner square is a hole; a same-wound one stays filled", 48, 24,
     1,
     [](TestContext& c) {
         c.setColourRGBA(1, 1, 1, 1);
         for (int k = 0; k < 2; ++k) {
             float x = 2.0f + 24.0f * static_cast<float>(k);
             std::vector<vec2> p = rectPath(x, 2, x + 20, 22);
             std::vector<vec2> inner = rectPath(x + 6.5f, 7.5f, x + 14.5f, 15.5f);
             // rectPath winds both squares alike. Reversed, the inner one cancels the outer (1 - 1
             // = 0, a hole); left as it is, the windings add up to 2 and the area stays filled.
             if (k == 0) std::reverse(inner.begin(), inner.end());
             // Without the separator the two squares would run together into one outline.
             p.push_back(kPathSeparator);
             p.insert(p.end(), inner.begin(), inner.end());
             fillGolden(c, p);
         }
     }},
    {"subpixel_triangles", "triangles smaller than a pixel, one inside a single row", 16, 8, 1,
     [](TestContext& c) {
         c.setColourRGBA(1, 1, 0.5f, 1);
         // In order: a triangle wholly inside pixel (1, 1), one inside row 2 but 6 pixels wide, a
         // sliver inside column 10 that crosses rows 3 to 5, and a flat one across the boundary of
         // rows 5 and 6.
         fillGolden(c, {{1.2f, 1.1f}, {1.9f, 1.3f}, {1.4f, 1.8f}});
         fillGolden(c, {{3.0f, 2.2f}, {9.0f, 2.4f}, {5.0f, 2.9f}});
         fillGolden(c, {{10.5f, 3.5f}, {10.6f, 5.5f}, {10.7f, 3.6f}});
         fillGolden(c, {{12.1f, 5.9f}, {14.8f, 6.2f}, {13.3f, 6.05f}});
     }},
    {"gradient_bounds", "gradients run over each shape's own bounding box, top to bottom", 48, 40,
     1,
     [](TestContext& c) {
         // The middle stop falls at half of each shape's height: y = 20 in the rectangle (2 to 38)
         // and the triangle (10 to 30), but y = 32 in the disc (26 to 38).
         Gradient g(0xff2020ffu, 0x20ff20ffu, 0x2020ff80u);
         c.setColour(&g.colour);
         fillGolden(c, rectPath(2, 2, 14, 38));
         fillGolden(c, {{20, 10}, {46, 14}, {30, 30}});
         vec2 centre = {30, 32};
         c.fillCircle(&centre, 6.0f);
     }},
    {"vertical_switch", "a tall ellipse of 160 edges is filled column by column", 40, 80, 1,
     [](TestContext& c) {
         c.setColourRGBA(0.9f, 0.8f, 0.2f, 1.0f);
         std::vector<vec2> p;
         for (int i = 0; i < 160; ++i) {
             float a = static_cast<float>(i) * 6.2831853f / 160.0f;
             p.push_back({20.3f + 9.0f * std::cos(a), 40.0f + 36.0f * std::sin(a)});
         }
         // The ellipse spans y = 4 to 76 and the clip 6.5 to 66.5, so both of its ends are cut
         // off, each in the middle of a pixel row.
         ZT_Rect clip = {0, 6.5f, 40, 60};
         c.setClipRect(&clip);
         fillGolden(c, p);
     }},
    {"clipping", "nested clips with save and restore; the last fill is clipped to nothing", 40, 40,
     1,
     [](TestContext& c) {
         c.setColourRGBA(0.3f, 0.3f, 0.9f, 1.0f);
         c.saveState();
         ZT_Rect outer = {4.5f, 4.5f, 30, 30};
         c.setClipRect(&outer);
         vec2 centre = {20, 20};
         c.fillCircle(&centre, 18.0f);
         c.saveState();
         // This clip reaches down to y = 52, past the outer clip's end at 34.5, so the fill below
         // shows whether nesting intersects the two or replaces one by the other.
         ZT_Rect inner = {10, 12, 12, 40};
         c.setClipRect(&inner);
         c.setColourRGBA(0.9f, 0.3f, 0.1f, 0.7f);
         fillGolden(c, rectPath(0, 0, 40, 40));
         c.restoreState();
         c.setColourRGBA(0.1f, 0.9f, 0.1f, 1.0f);
         fillGolden(c, rectPath(30, 30, 40, 40));  // partly inside the outer clip
         // The second restore undoes the outer clip as well, so the empty result of the last fill
         // comes from the `away` clip alone.
         c.restoreState();
         ZT_Rect away = {100, 100, 5, 5};
         c.setClipRect(&away);
         fillGolden(c, rectPath(0, 0, 40, 40));
     }},
    {"blend_modes", "each mode blends a gradient disc over a checkerboard, one cell per mode", 104,
     78, 1,
     [](TestContext& c) {
         Gradient g(0xff4020ffu, 0x40c0ff90u, 0xfff04040u);
         for (int mode = 1; mode <= 12; ++mode) {
             // Each mode works on a small context of its own and is then copied with normal
             // blending. Drawn straight into the sheet, mode 11, which clears everything outside
             // its shape, would wipe the other cells.
             TestContext cell(26, 26);
             checkerboard(cell, 5);
             cell.setBlendMode(mode);
             cell.setColour(&g.colour);
             vec2 centre = {13, 13};
             cell.fillCircle(&centre, 9.5f);
             // Four cells to a row: mode 7 goes to column 6 % 4 = 2 and row 6 / 4 = 1, that is to
             // (52, 26). Twelve modes fill the 104 x 78 sheet exactly.
             ZT_Rect to = {static_cast<float>((mode - 1) % 4) * 26.0f,
                           static_cast<float>((mode - 1) / 4) * 26.0f, 26, 26};
             cell.drawInto(&c, &to, kBlendNormal);
         }
     }},
    {"compositing", "a context drawn into another at its size, scaled down and in multiply", 64, 40,
     1,
     [](TestContext& c) {
         checkerboard(c, 4);
         TestContext src(24, 24);
         Gradient g(0xffffffffu, 0xff800080u, 0x0000ff40u);
         src.setColour(&g.colour);
         vec2 centre = {12, 12};
         src.fillCircle(&centre, 11.0f);
         // The source is 24 x 24, so `half` squeezes 2 x 2 source pixels into each target pixel,
         // while the other two keep its size.
         ZT_Rect same = {2, 2, 24, 24}, half = {30, 4, 12, 12}, multiply = {38, 14, 24, 24};
         src.drawInto(&c, &same, kBlendNormal);
         src.drawInto(&c, &half, kBlendNormal);
         src.drawInto(&c, &multiply, kBlendMultiply);
     }},
    {"bevels", "turns sharper than 120 degrees bevel their outer side, gentler ones mitre", 64, 40,
     1,
     [](TestContext& c) {
         c.setColourRGBA(1, 1, 1, 1);
         // The joints turn by about 148, 134, 119.5 and 78 degrees, so the first two bevel and the
         // last two mitre. The third, at (34, 10), sits just below the limit; moving a point
         // slightly can change which case it tests.
         std::vector<vec2> zigzag = {{4, 34}, {12, 6}, {20, 34}, {34, 10}, {48, 34}, {60, 30}};
         c.strokePath(zigzag.data(), static_cast<int>(zigzag.size()), false, 3.0f);
         c.setColourRGBA(1, 0.4f, 0.2f, 0.8f);
         // Closed, so its first point is a joint too: the turns are about 136 degrees at (30, 20),
         // 160 at (56, 24) and 64 at (36, 28), two bevels and a mitre.
         std::vector<vec2> triangle = {{30, 20}, {56, 24}, {36, 28}};
         c.strokePath(triangle.data(), 3, true, 1.5f);
     }},
    {"arcs", "arcs: a 360-degree disc, a full ring, a knob arc, a quarter and 3 degrees", 96, 32, 1,
     [](TestContext& c) {
         c.setColourRGBA(0.95f, 0.7f, 0.2f, 1.0f);
         vec2 a = {16, 16}, b = {48, 16}, k = {80, 16};
         c.fillArc(&a, 0.0f, 14.0f, 0.0f, 360.0f);
         c.fillArc(&b, 10.0f, 14.0f, 0.0f, 360.0f);
         c.fillArc(&k, 10.0f, 14.0f, -135.0f, 135.0f);
         // The second colour keeps these two visible: the quarter lies on top of the full disc,
         // and the 3-degree sliver, under half a pixel wide at its outer end, lies in the hole of
         // the ring.
         c.setColourRGBA(0.2f, 0.4f, 1.0f, 1.0f);
         c.fillArc(&a, 4.0f, 8.0f, 0.0f, 90.0f);
         c.fillArc(&b, 0.0f, 9.0f, 100.0f, 103.0f);
     }},
    {"circles", "circles of 4 to 256 points, filled and stroked", 64, 32, 1,
     [](TestContext& c) {
         c.setColourRGBA(1, 1, 1, 1);
         const float radii[] = {0.5f, 1.5f, 3.0f, 6.5f, 12.0f};
         // x is the left edge of the next circle, with 3 pixels between neighbours. The last one,
         // of radius 12, spans x = 37 to 61; vertically it runs past the image edge in both rows,
         // so cutting there is covered too.
         float x = 2.0f;
         for (float r : radii) {
             vec2 centre = {x + r, 8};
             c.fillCircle(&centre, r);
             vec2 below = {x + r, 24};
             c.strokeCircle(&below, r, 1.0f);
             x += 2 * r + 3;
         }
     }},
    {"strokes", "lines, a rectangle frame and polylines at scale 2 with an origin", 96, 64, 2,
     [](TestContext& c) {
         c.setOrigin(3, 2);
         // 48 x 32 is the 96 x 64 image measured at scale 2.
         ZT_Rect clip = {0, 0, 48, 32};
         c.setClipRectDirect(&clip);
         c.setColourRGBA(0.9f, 0.9f, 0.9f, 1);
         // Both the slant and the width grow with i: the first line drops 2 over its length and is
         // 0.5 wide, the last drops 6 and is 3 wide.
         for (int i = 0; i < 6; ++i) {
             vec2 from = {2, 2 + 4.3f * static_cast<float>(i)};
             vec2 to = {20, 4 + 5.1f * static_cast<float>(i)};
             c.drawLine(&from, &to, 0.5f + 0.5f * static_cast<float>(i));
         }
         ZT_Rect frame = {24.5f, 3.5f, 20, 12};
         c.strokeRect(&frame, 1.0f);
         c.setColourRGBA(0.3f, 0.8f, 0.4f, 0.75f);
         // The separator makes two open polylines of one call; no stroke joins (36, 20) to (38,
         // 20).
         c.strokePolyline({{24, 20}, {30, 28}, {36, 20}, kPathSeparator, {38, 20}, {46, 28}}, false,
                          1.5f);
     }},
    {"bezier", "cubic curves flattened into 32 points per segment, filled and stroked", 64, 48, 1,
     [](TestContext& c) {
         c.setColourRGBA(0.3f, 0.5f, 0.9f, 1);
         c.fillBezier({{4, 44}, {4, 4}, {40, 4}, {30, 44}});
         c.setColourRGBA(1, 0.8f, 0.3f, 1);
         // Each segment takes four points of its own, so the point (60, 30) appears twice, as the
         // end of the first segment and the start of the second.
         c.strokeBezier(
             {{10, 10}, {30, 60}, {40, -20}, {60, 30}, {60, 30}, {62, 40}, {50, 46}, {40, 44}},
             false, 2.0f);
     }},
    {"alpha_mask", "blend mode 11: a gradient fill masked by a disc (everything else cleared)", 32,
     32, 1,
     [](TestContext& c) {
         Gradient g(0xff0000ffu, 0x00ff00ffu, 0x0000ffffu);
         c.setColour(&g.colour);
         fillGolden(c, rectPath(0, 0, 32, 32));
         // The mask acts on pixels already drawn, so the gradient fill has to come first.
         c.setBlendMode(kBlendAlpha);
         c.setColourRGBA(0, 0, 0, 0.8f);
         vec2 centre = {15.5f, 16.5f};
         c.fillCircle(&centre, 10.0f);
     }},
    {"tiled", "the tiled filler: exact coverage, no clip, coverage times alpha capped at 1", 40, 24,
     1,
     [](TestContext& c) {
         c.setColourRGBA(0.2f, 0.9f, 0.6f, 0.6f);
         std::vector<vec2> star;
         // Ten points 36 degrees apart, on radii 11 and 4 in turn, make a five-pointed star whose
         // first tip is at (20, 1).
         for (int i = 0; i < 10; ++i) {
             float a = static_cast<float>(i) * 0.62831853f;
             float r = (i % 2) ? 4.0f : 11.0f;
             star.push_back({20 + r * std::sin(a), 12 - r * std::cos(a)});
         }
         c.fillPolygonTiled(star.data(), static_cast<int>(star.size()));
     }},
};

}  // namespace

// The premultiplied check does not depend on the stored image, so it still means something while
// the goldens are being rewritten. Both checks are EXPECTs, so one differing scene does not hide
// the ones after it.
TEST(RenderGolden, ScenesMatchTheirImages) {
    for (const Scene& scene : kScenes) {
        TestContext c(static_cast<int>(scene.width), static_cast<int>(scene.height));
        c.setScaleFactor(scene.scale);
        scene.draw(c);
        EXPECT_TRUE(ZT_Test::isPremultiplied(c)) << scene.name;
        EXPECT_TRUE(ZT_Test::matchesGolden(std::string("ZT_View/goldens/") + scene.name + ".pam",
                                           ZT_Test::toPam(c)))
            << scene.name << ": " << scene.why;
    }
}
