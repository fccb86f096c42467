// The lit scene: lights and primitives rendered into a software context
// against an independent Python transcription of the ray tests, the cap
// normals, the soft light and the Lambert and Blinn terms
// (tests/ZT_View/Controls/oracles/lit_scene_oracle.py); the footprint pass
// against the whole-buffer pass; the pixel write against pixman's OVER;
// the light's own figures (soft light of size 100, the penumbra, the area
// light's samples, the position from "x" and "y"); the cylinder's
// straight-down test, a box without bevel, a primitive never prepared,
// a pane that registers its scene children; the sphere renderer against
// the transcription and its smoothed edge.
#include <gtest/gtest.h>

#include "ZT_View/Controls/Scene/ZT_View_Light.h"
#include "ZT_View/Controls/Scene/ZT_View_Primitive.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/ZT_View_Pane.h"
#include "tests/ZT_View/Controls/ControlsRig.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <pixman.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

using ZT_ControlsTest::ControlsEditor;
using ZT_Test::TestViewMan;

namespace {

// A context of its own pixels, no platform behind it.
class SceneContext : public ZT_Context {
public:
    SceneContext(int w, int h) { setSize(w, h); }
    bool hasNativeContext() override { return false; }
    std::vector<uint8_t> bytes() {
        std::vector<uint8_t> out;
        for (int y = 0; y < getHeight(); ++y) {
            const uint8_t* row = getPixels() + static_cast<size_t>(y) * getPixelStride() * 4;
            out.insert(out.end(), row, row + getWidth() * 4);
        }
        return out;
    }
    void fill(const uint8_t rgba[4]) {
        for (int y = 0; y < getHeight(); ++y)
            for (int x = 0; x < getWidth(); ++x)
                std::memcpy(getPixels() + (static_cast<size_t>(y) * getPixelStride() + x) * 4, rgba,
                            4);
    }
    const uint8_t* at(int x, int y) {
        return getPixels() + (static_cast<size_t>(y) * getPixelStride() + x) * 4;
    }
};

// A context without pixels (a window's).
class NativeContext : public ZT_Context {
public:
    bool hasNativeContext() override { return true; }
};

struct PrimitiveSpec {
    ZT_Rect bounds;
    int32_t shape, cap;
    float radius, bevel, extrusion, extent1, extent2;
    uint32_t diffuse, specular, ambient;  // 0xRRGGBBAA
};
struct LightSpec {
    ZT_Rect bounds;
    float x, y, z, brightness, specularity, softness, size;
    uint32_t colour;
};

std::string sceneColourJson(const ZT_Colour& c) {
    char b[128];
    std::snprintf(b, sizeof b, "[%.9g, %.9g, %.9g, %.9g]", c.getRed(), c.getGreen(), c.getBlue(),
                  c.getAlpha());
    return b;
}
std::string sceneBoundsJson(const ZT_Rect& r) {
    char b[128];
    std::snprintf(b, sizeof b, "[%.9g, %.9g, %.9g, %.9g]", r.x, r.y, r.w, r.h);
    return b;
}

// Lights and primitives built standalone (no view manager: every colour is
// set), with the JSON the transcription reads.
struct Scene {
    std::vector<std::unique_ptr<ZT_Colour>> colours;
    std::vector<std::unique_ptr<ZT_View_Light>> lights;
    std::vector<std::unique_ptr<ZT_View_Primitive>> primitives;

    ZT_Colour* colour(uint32_t rgba) {
        colours.push_back(std::make_unique<ZT_Colour>());
        colours.back()->setRGBA32(rgba);
        return colours.back().get();
    }
    ZT_View_Light* addLight(const LightSpec& s) {
        lights.push_back(std::make_unique<ZT_View_Light>(nullptr, &s.bounds));
        ZT_View_Light* l = lights.back().get();
        l->x = s.x, l->y = s.y, l->z = s.z, l->brightness = s.brightness;
        l->softness = s.softness, l->size = s.size;
        ZT_PropertyDescriptor list[16];
        const int n = l->getPropertyList(list);
        for (int i = 0; i < n; ++i)
            if (std::strcmp(list[i].name, "specularity") == 0)
                *static_cast<float*>(list[i].value) = s.specularity;
        l->setColour(colour(s.colour), 0);
        return l;
    }
    ZT_View_Primitive* addPrimitive(const PrimitiveSpec& s) {
        primitives.push_back(std::make_unique<ZT_View_Primitive>(nullptr, &s.bounds));
        ZT_View_Primitive* p = primitives.back().get();
        p->baseShape = s.shape, p->capStyle = s.cap, p->radius = s.radius, p->bevel = s.bevel;
        p->extrusion = s.extrusion, p->extent1 = s.extent1, p->extent2 = s.extent2;
        p->specular = 20, p->ambient = 0.15f, p->diffuse = 0.8f;
        p->anisotropyDensity = 0.7f, p->anisotropyHeight = 1.5f;
        p->setColour(colour(s.diffuse), 0);
        p->setColour(colour(s.specular), 1);
        p->setColour(colour(s.ambient), 2);
        return p;
    }
    // Registers everything in `c`'s lists (which prepares it), then draws
    // the primitives in order.
    void render(ZT_Context& c, bool everyPixel = false) {
        c.clearPaintClients();
        c.clearPaintClients2();
        for (auto& l : lights) c.addPaintClient(l.get());
        for (auto& p : primitives) c.addPaintClient2(p.get());
        for (auto& p : primitives) everyPixel ? p->renderEveryPixel(&c) : p->render(&c);
    }
    std::string json(int w, int h, float scale, vec2 origin, const uint8_t background[4]) {
        char b[512];
        std::snprintf(b, sizeof b,
                      "{\"width\": %d, \"height\": %d, \"scale\": %.9g, \"origin\": [%.9g, %.9g], "
                      "\"background\": [%d, %d, %d, %d], \"lights\": [",
                      w, h, scale, origin.x, origin.y, background[0], background[1], background[2],
                      background[3]);
        std::string s = b;
        for (size_t i = 0; i < lights.size(); ++i) {
            ZT_View_Light& l = *lights[i];
            ZT_PropertyDescriptor list[16];
            l.getPropertyList(list);
            std::snprintf(b, sizeof b,
                          "%s{\"bounds\": %s, \"x\": %.9g, \"y\": %.9g, \"z\": %.9g, "
                          "\"brightness\": %.9g, \"specularity\": %.9g, \"softness\": %.9g, "
                          "\"size\": %.9g, \"colour\": %s}",
                          i > 0 ? ", " : "", sceneBoundsJson(l.getBounds()).c_str(), l.x, l.y, l.z,
                          l.brightness, *static_cast<float*>(list[5].value), l.softness, l.size,
                          sceneColourJson(*l.getColour(0)).c_str());
            s += b;
        }
        s += "], \"primitives\": [";
        for (size_t i = 0; i < primitives.size(); ++i) {
            ZT_View_Primitive& p = *primitives[i];
            std::snprintf(b, sizeof b,
                          "%s{\"bounds\": %s, \"specular\": %.9g, \"ambient\": %.9g, "
                          "\"diffuse\": %.9g, \"baseShape\": %d, \"capStyle\": %d, "
                          "\"radius\": %.9g, \"bevel\": %.9g, \"extrusion\": %.9g, ",
                          i > 0 ? ", " : "", sceneBoundsJson(p.getBounds()).c_str(), p.specular,
                          p.ambient, p.diffuse, p.baseShape, p.capStyle, p.radius, p.bevel,
                          p.extrusion);
            s += b;
            std::snprintf(b, sizeof b,
                          "\"extent1\": %.9g, \"extent2\": %.9g, \"anisotropy_density\": %.9g, "
                          "\"anisotropy_height\": %.9g, \"diffuseColour\": %s, "
                          "\"specularColour\": %s, \"ambientColour\": %s}",
                          p.extent1, p.extent2, p.anisotropyDensity, p.anisotropyHeight,
                          sceneColourJson(*p.getColour(0)).c_str(),
                          sceneColourJson(*p.getColour(1)).c_str(),
                          sceneColourJson(*p.getColour(2)).c_str());
            s += b;
        }
        return s + "]}";
    }
};

// The scene of the pixel tests: a dish-capped cylinder, a sphere in the
// shadow of a tall bevelled box, a rippled box and a flat-topped box
// standing on the plane; a soft side light and a hard light from above.
void buildScene(Scene& s) {
    s.addPrimitive(
        {{4, 4, 30, 30}, 1, 0, 0.8f, 0, 12, 0.5f, 0.45f, 0xE0A040FF, 0xFFFFFFFF, 0x402010FF});
    s.addPrimitive(
        {{40, 30, 24, 24}, 0, 2, 0.45f, 0, 10, 0.5f, 0.4f, 0x4080E0FF, 0xFFFFFFC0, 0x102040FF});
    s.addPrimitive(
        {{66, 30, 20, 26}, 2, 2, 1, 0.5f, 60, 0.45f, 0.45f, 0x60C060FF, 0xFFFFFFFF, 0x203020FF});
    s.addPrimitive(
        {{8, 40, 28, 20}, 2, 1, 1, 0.3f, 8, 0.48f, 0.45f, 0xC0C0C0FF, 0xFFE0C0FF, 0x202020FF});
    s.addPrimitive(
        {{70, 4, 22, 20}, 2, 2, 1, 0, 6, 0.45f, 0.45f, 0xB04080FF, 0xFFFFFFFF, 0x301020FF});
    s.addLight({{90, 40, 10, 10}, 10.5f, -2, 7, 1.2f, 0.8f, 1.5f, 2.5f, 0xFFF0E0FF});
    s.addLight({{30, 10, 10, 10}, -3, -2, 12, 0.7f, 1, 0.5f, 1, 0xC0D0FFE0});
}

std::string sceneOracle(const std::string& json) {
    ZT_Test::TempDir dir;
    const std::string casePath = (dir.path() / "lit-scene.json").string();
    std::ofstream(casePath) << json;
    const std::string script =
        (ZT_Test::sourceDir() / "tests/ZT_View/Controls/oracles/lit_scene_oracle.py").string();
    FILE* pipe = popen(("/usr/bin/python3 '" + script + "' < '" + casePath + "'").c_str(), "r");
    if (pipe == nullptr) return {};
    std::string answer;
    char buffer[65536];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) answer += buffer;
    const int status = pclose(pipe);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    while (!answer.empty() && answer.back() == '\n') answer.pop_back();
    return answer;
}

std::vector<uint8_t> sceneFromHex(const std::string& hex) {
    std::vector<uint8_t> out(hex.size() / 2);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<uint8_t>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
    return out;
}

// Channels that differ by more than `tolerance`.
int sceneMismatches(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int tolerance) {
    if (a.size() != b.size()) return -1;
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += std::abs(int(a[i]) - int(b[i])) > tolerance;
    return n;
}

}  // namespace

namespace {

// The transcription's cases: one at scale 1, one at the GUI scale 2 with
// the buffer's origin moved (the pane's offset), so the mapping of pixels
// to scene points is covered as well as the shading.
struct SceneCase {
    int w, h;
    float scale;
    vec2 origin;
    uint8_t background[4];

    // The scene drawn into `c` (of w x h) set up as the case says.
    void render(Scene& s, SceneContext& c) const {
        c.setScaleFactor(scale);
        c.setOrigin(origin.x, origin.y);
        c.fill(background);
        s.render(c);
    }
};
const SceneCase kSceneCases[] = {
    {100, 64, 1.0f, {0, 0}, {0, 0, 0, 0}},
    {120, 90, 2.0f, {-30, -12}, {20, 40, 60, 128}},  // over a half-covered ground
};

struct SphereSpec {
    int primitive;
    ZT_Vec3 centre;
    double radius;
};

// The scene's JSON with the spheres the transcription draws after it.
std::string sceneWithSpheres(const std::string& json, const std::vector<SphereSpec>& spheres) {
    std::string s = json.substr(0, json.size() - 1) + ", \"spheres\": [";
    for (size_t i = 0; i < spheres.size(); ++i) {
        char b[256];
        std::snprintf(b, sizeof b,
                      "%s{\"primitive\": %d, \"centre\": [%.17g, %.17g, %.17g], \"radius\": %.17g}",
                      i > 0 ? ", " : "", spheres[i].primitive, spheres[i].centre.x,
                      spheres[i].centre.y, spheres[i].centre.z, spheres[i].radius);
        s += b;
    }
    return s + "]}";
}

// In each case the scene and then `spheres` (by the sphere renderer)
// against the transcription; answers its pictures.
std::vector<std::vector<uint8_t>> sceneAgainstTranscription(
    const std::vector<SphereSpec>& spheres) {
    std::vector<std::vector<uint8_t>> pictures;
    for (const SceneCase& k : kSceneCases) {
        SCOPED_TRACE(k.scale);
        Scene s;
        buildScene(s);
        SceneContext c(k.w, k.h);
        k.render(s, c);
        for (const SphereSpec& sp : spheres)
            s.primitives[size_t(sp.primitive)]->renderSphere(&c, sp.centre, sp.radius);
        const std::string hex = sceneOracle(
            sceneWithSpheres(s.json(k.w, k.h, k.scale, k.origin, k.background), spheres));
        EXPECT_EQ(hex.size(), size_t(k.w) * k.h * 8);
        pictures.push_back(sceneFromHex(hex));
        EXPECT_EQ(sceneMismatches(c.bytes(), pictures.back(), 1), 0);
    }
    return pictures;
}

}  // namespace

// Golden pixels from the transcription.
TEST(LitScene, PixelsEqualThePythonTranscription) {
    // The scene draws something lit, shadowed and not clipped away.
    for (const std::vector<uint8_t>& expected : sceneAgainstTranscription({})) {
        int covered = 0;
        for (size_t i = 3; i < expected.size(); i += 4) covered += expected[i] == 255;
        EXPECT_GT(covered, int(expected.size() / 4 / 5));
    }
    // The comparison can fail: a light moved by one unit changes pixels.
    Scene moved;
    buildScene(moved);
    SceneContext c(100, 64);
    moved.render(c);
    moved.lights[0]->x += 1;
    const uint8_t clear[4] = {0, 0, 0, 0};
    EXPECT_GT(sceneMismatches(c.bytes(),
                              sceneFromHex(sceneOracle(moved.json(100, 64, 1, {0, 0}, clear))), 1),
              0);
}

// Rays over the footprint only give the pixels of one ray per pixel of the
// whole buffer, at scale 1 and 2.
TEST(LitScene, TheFootprintPassEqualsTheWholeBufferPass) {
    for (float scale : {1.0f, 2.0f}) {
        Scene s;
        buildScene(s);
        SceneContext fast(220, 150), full(220, 150);
        for (SceneContext* c : {&fast, &full}) {
            c->setScaleFactor(scale);
            c->setOrigin(-7, 3);
        }
        s.render(fast);
        s.render(full, true);
        EXPECT_EQ(fast.bytes(), full.bytes()) << scale;
    }
}

namespace {

// A crowd for the block pass: the four base shapes in a 4 x 3 grid, close
// enough to shade each other, tops from 4 to 24 points high, so some
// lights below stand between the tops.
void buildCrowd(Scene& s) {
    for (int k = 0; k < 12; ++k) {
        const ZT_Rect b = {6.0f + 34.0f * float(k % 4), 6.0f + 30.0f * float(k / 4), 26, 22};
        s.addPrimitive({b, k % 4, k % 3, 0.45f, 0.3f, 4.0f + 5.0f * float(k % 5), 0.45f, 0.4f,
                        0xD08040FF, 0xFFFFFFFF, 0x201008FF});
    }
}

// A primitive whose shadow ball is half the true one: a selection made
// with it leaves out occluders that do shade.
class HalfBallPrimitive : public ZT_View_Primitive {
public:
    using ZT_View_Primitive::ZT_View_Primitive;
    bool shadowBall(double gapBelow, ZT_Vec3* centre, double* ballRadius) const override {
        const bool known = ZT_View_Primitive::shadowBall(gapBelow, centre, ballRadius);
        *ballRadius *= 0.5;
        return known;
    }
};

}  // namespace

// Every block's selection of occluders gives the pixels of the plain pass,
// whatever the light: each case puts one where a shortcut would go wrong.
TEST(LitScene, TheBlockPassEqualsTheWholeBufferPassForEveryKindOfLight) {
    struct Case {
        const char* why;
        LightSpec light;
    };
    const Case cases[] = {
        {"soft, high over the middle", {{60, 40, 10, 10}, 0, 0, 9, 1, 1, 1, 2.5f, 0xFFFFFFFF}},
        {"hard, below the tall tops", {{70, 30, 10, 10}, 0, 0, 3, 1, 1, 1, 1, 0xFFFFFFFF}},
        // Size² over 100: the box's misses (gap 100, no point) count.
        {"soft, size 10.5", {{20, 50, 10, 10}, 0, 0, 5, 1, 1, 1, 10.5f, 0xFFFFFFFF}},
        // Size² over 1000: only the starting gap of 1000 bounds what counts.
        // Near the scene's origin, the boxes' misses (reported at it) shade
        // every point within 45 of the light.
        {"soft, size 40", {{0, 0, 10, 10}, 0, 0, 3, 1, 1, 1, 40, 0xFFFFFFFF}},
        // At the height of the 24-point top at (53, 77): level rays to it
        // pass over the axis of the 4-point cylinder at (53, 47), which
        // reports a point above itself with its distance as the gap.
        {"level with the tallest top",
         {{48, 15, 10, 10}, 0, 0, std::sqrt(24.0f), 1, 1, 1, 1.5f, 0xFFFFFFFF}},
        {"level, hard", {{48, 15, 10, 10}, 0, 0, std::sqrt(24.0f), 1, 1, 1, 1, 0xFFFFFFFF}},
        // Straight above pixel centres (60, 45): rays exactly straight down.
        {"straight down", {{55, 40, 10, 10}, 0, 0, 7, 1, 1, 1, 2, 0xFFFFFFFF}},
        {"far off to the side", {{60, 40, 10, 10}, 60, -30, 12, 1, 1, 1, 3, 0xFFFFFFFF}},
        // Under the plane: every ray goes up, shadows come from behind.
        {"below the plane", {{60, 40, 10, 10}, 0, 0, -3, 1, 1, 1, 2.5f, 0xFFFFFFFF}},
        // Inside the cylinder at (40..66, 6..28), half way up its 9 points.
        {"inside a cylinder", {{48, 12, 10, 10}, 0, 0, 2.1f, 1, 1, 1, 2.5f, 0xFFFFFFFF}},
    };
    for (const Case& k : cases)
        for (float scale : {1.0f, 2.0f}) {
            SCOPED_TRACE(std::string(k.why) + " at scale " + std::to_string(scale));
            Scene s;
            buildCrowd(s);
            s.addLight(k.light);
            SceneContext fast(150, 100), full(150, 100);
            for (SceneContext* c : {&fast, &full}) {
                c->setScaleFactor(scale);
                c->setOrigin(scale == 1 ? 0 : -13, scale == 1 ? 0 : 5);
            }
            s.render(fast);
            s.render(full, true);
            EXPECT_EQ(fast.bytes(), full.bytes());
        }
    // The comparison can fail: occluders whose balls are too small are
    // left out where they shade.
    Scene s;
    for (int k = 0; k < 12; ++k) {
        const ZT_Rect b = {6.0f + 34.0f * float(k % 4), 6.0f + 30.0f * float(k / 4), 26, 22};
        s.primitives.push_back(std::make_unique<HalfBallPrimitive>(nullptr, &b));
        s.primitives.back()->baseShape = k % 4;
        s.primitives.back()->extrusion = 4.0f + 5.0f * float(k % 5);
    }
    s.addLight(cases[0].light);
    SceneContext fast(150, 100), full(150, 100);
    s.render(fast);
    s.render(full, true);
    EXPECT_GT(sceneMismatches(fast.bytes(), full.bytes(), 0), 0);
}

// What a block selects: a light high over one primitive keeps a tall box
// between them and leaves out a sphere and a box far off; a soft light
// whose size lets the box's misses count keeps every box.
TEST(LitScene, ABlockSelectsOnlyWhatCanShadeIt) {
    Scene s;
    ZT_View_Primitive* lit = s.addPrimitive(
        {{0, 0, 20, 20}, 0, 2, 0.5f, 0, 10, 0.5f, 0.4f, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF});
    ZT_View_Primitive* wall = s.addPrimitive(
        {{30, 0, 10, 20}, 2, 2, 1, 0, 60, 0.5f, 0.5f, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF});
    s.addPrimitive(
        {{200, 150, 20, 20}, 0, 2, 0.5f, 0, 10, 0.5f, 0.4f, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF});
    ZT_View_Primitive* farBox = s.addPrimitive(
        {{250, 0, 20, 20}, 2, 2, 1, 0, 10, 0.5f, 0.5f, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF});
    ZT_View_Light* light = s.addLight({{60, 0, 20, 20}, 0, 0, 9, 1, 1, 1, 2, 0xFFFFFFFF});
    SceneContext c(300, 200);
    s.render(c);
    // The sphere's top, 4 x 4 points around its centre.
    const ZT_Vec3 lo = {8, 8, 14}, hi = {12, 12, 20};
    const ZT_ViewPrimitive* picked[8] = {};
    ASSERT_EQ(light->selectOccluders(&c, lit, lo, hi, picked), 1);
    EXPECT_EQ(picked[0], wall);
    light->size = 11;
    ASSERT_EQ(light->selectOccluders(&c, lit, lo, hi, picked), 2);
    EXPECT_EQ(picked[0], wall);
    EXPECT_EQ(picked[1], farBox);
}

// The shadow ball's promise, shape by shape: for rays from all around and
// from inside, every hit point and every point reported with a gap below
// the bound lies in the ball; the box has none once its misses count.
TEST(LitScene, ShadowBallsHoldEveryPointThatCounts) {
    Scene s;
    const ZT_Rect b = {40, 30, 30, 24};
    std::vector<ZT_View_Primitive*> shapes;
    for (int shape = 0; shape < 3; ++shape)
        for (int cap : {0, 1}) {
            ZT_View_Primitive* p = s.addPrimitive(
                {b, shape, cap, 0.4f, 0.3f, 18, 0.45f, 0.4f, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF});
            p->prepareForPaint(1);
            shapes.push_back(p);
        }
    uint32_t seed = 12345;
    auto uniform = [&seed](double lo, double hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * (seed >> 8) / double(1u << 24);
    };
    int counted = 0;
    for (ZT_View_Primitive* p : shapes)
        for (double gapBelow : {0.0, 4.0, 100.0, 1000.0}) {
            ZT_Vec3 c;
            double r = 0;
            if (!p->shadowBall(gapBelow, &c, &r)) {
                EXPECT_EQ(p->baseShape, ZT_View_Primitive::kBox);
                EXPECT_GT(gapBelow, 100);
                continue;
            }
            for (int k = 0; k < 4000; ++k) {
                // From all around, or from inside the shape's bounds.
                const double reach = k % 4 == 0 ? 12 : 150;
                const ZT_Vec3 o = {uniform(55 - reach, 55 + reach), uniform(42 - reach, 42 + reach),
                                   uniform(9 - reach, 9 + reach)};
                const ZT_Vec3 toward = {uniform(35, 75), uniform(25, 60), uniform(-5, 40)};
                ZT_Vec3 d = sceneNormalised(toward - o);
                if (k % 7 == 0) d = sceneNormalised({uniform(-0.03, 0.03), 0.01, -1});
                if (!sceneOrdinaryRay(d)) continue;
                ZT_Vec3 x = {1e9, 1e9, 1e9};
                double gap = 1e9;
                const bool hit = p->intersect(o, d, nullptr, &x, &gap);
                if (!hit && !(gap < gapBelow)) continue;
                ++counted;
                ASSERT_LE(std::sqrt(sceneLength2(x - c)), r)
                    << "shape " << p->baseShape << " gap " << gap << " hit " << hit;
            }
        }
    EXPECT_GT(counted, 1000);
}

// The pixel write is source-over of premultiplied bytes: a primitive drawn
// onto a background equals pixman's OVER of the same primitive drawn onto
// nothing, composited onto that background, within 1 LSB.
TEST(LitScene, TheWriteIsPixmanOver) {
    const uint8_t backgrounds[][4] = {{0, 0, 0, 0}, {10, 90, 30, 100}, {200, 180, 160, 255}};
    for (const auto& bg : backgrounds) {
        Scene s;
        buildScene(s);
        SceneContext onto(100, 64), alone(100, 64), ground(100, 64);
        onto.fill(bg);
        ground.fill(bg);
        s.render(onto);
        s.render(alone);
        // R in the lowest byte, A in the highest: a8b8g8r8 on this machine.
        pixman_image_t* src = pixman_image_create_bits(
            PIXMAN_a8b8g8r8, 100, 64, reinterpret_cast<uint32_t*>(alone.getPixels()),
            alone.getPixelStride() * 4);
        pixman_image_t* dst = pixman_image_create_bits(
            PIXMAN_a8b8g8r8, 100, 64, reinterpret_cast<uint32_t*>(ground.getPixels()),
            ground.getPixelStride() * 4);
        pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 0, 0, 100, 64);
        pixman_image_unref(src);
        pixman_image_unref(dst);
        EXPECT_EQ(sceneMismatches(onto.bytes(), ground.bytes(), 1), 0) << int(bg[3]);
    }
}

// The light's figures on their own: its position from "x" and "y", the soft
// light without occluder, the penumbra past an occluder, hard and area
// shadows.
TEST(LitScene, LightFigures) {
    Scene s;
    ZT_View_Light* light = s.addLight({{100, 100, 20, 10}, 10, -5, 8, 2, 1, 1, 1, 0xFFFFFFFF});
    const ZT_Vec3 p = light->getPosition();
    EXPECT_DOUBLE_EQ(p.x, 210);  // 100 right of the control's centre (110, 105)
    EXPECT_DOUBLE_EQ(p.y, 80);   // 25 above it
    EXPECT_DOUBLE_EQ(p.z, 64);

    SceneContext c(4, 4);
    ZT_Vec3 dir;
    double intensity = 0;
    // Size 100, nothing in the way: (1 + 1000 / 10000) / 2 = 0.55 of the
    // brightness, not all of it.
    light->size = 100;
    ASSERT_TRUE(light->softLight({0, 0, 0}, &c, nullptr, &dir, &intensity));
    EXPECT_NEAR(intensity, 0.55 * 2, 1e-12);
    EXPECT_NEAR(std::sqrt(sceneLength2(dir)), 1, 1e-12);
    EXPECT_LT(dir.x, 0);  // from the light toward the point

    // Size 2: a ray passing 2 units outside a sphere gets
    // (1 + min(1, 2/4 x d²/h²)) / 2, h the distance to the ray's point
    // nearest the sphere. Light at (110, 105, 100), sphere of radius 10
    // centred 80 below it; the point on the plane whose ray passes the
    // centre at 12.
    light->x = 0, light->y = 0, light->z = 10;
    light->size = 2;
    ZT_View_Primitive* ball = s.addPrimitive(
        {{100, 95, 20, 20}, 0, 2, 0.5f, 0, 20, 0.5f, 0.4f, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF});
    c.addPaintClient2(ball);
    const ZT_Vec3 lp = light->getPosition();
    const ZT_Vec3 q = {110 + 100 * std::tan(std::asin(12.0 / 80.0)), 105, 0};
    ASSERT_TRUE(light->softLight(q, &c, nullptr, &dir, &intensity));
    ZT_Vec3 m;
    double gap = 0;
    ball->intersect(lp, sceneNormalised(q - lp), nullptr, &m, &gap);
    EXPECT_NEAR(gap, 2, 1e-9);
    const double d2 = sceneLength2(q - lp), h2 = sceneLength2(m - lp);
    EXPECT_NEAR(intensity, 2 * (1 + std::min(1.0, 2.0 / 4 * d2 / h2)) / 2, 1e-9);
    EXPECT_LT(intensity, 1.95);  // a penumbra, not the full light
    // With size 1 the sphere's shadow is hard; a primitive never shadows
    // itself.
    light->size = 1;
    EXPECT_FALSE(light->softLight({110, 105, 0}, &c, nullptr, &dir, &intensity));
    ASSERT_TRUE(light->softLight({110, 105, 0}, &c, ball, &dir, &intensity));
    EXPECT_EQ(intensity, 2);
    EXPECT_TRUE(light->softLight(q, &c, nullptr, &dir, &intensity));

    // The area light: samples at P + 4 x (±1, ±1, 0). Under the sphere all
    // four are hidden: not lit.
    light->size = 2;
    EXPECT_FALSE(light->areaLight({110, 105, 0}, &c, nullptr, &dir, &intensity));
    // A slab x 60..108, z 0..99 lies under the two samples at x 106 only:
    // a point beyond its right edge is hidden from those two.
    c.clearPaintClients2();
    ZT_View_Primitive* slab = s.addPrimitive(
        {{60, 0, 48, 210}, 2, 2, 1, 0, 99, 0.5f, 0.5f, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF});
    c.addPaintClient2(slab);
    ASSERT_TRUE(light->areaLight({130, 105, 0}, &c, nullptr, &dir, &intensity));
    EXPECT_NEAR(intensity, 2 * 0.5, 1e-12);
    // No primitives: every sample lights, straight down on average.
    c.clearPaintClients2();
    ASSERT_TRUE(light->areaLight({110, 105, 0}, &c, nullptr, &dir, &intensity));
    EXPECT_NEAR(intensity, 2, 1e-12);
    EXPECT_NEAR(dir.z, -1, 1e-12);
}

// The cylinder's straight-down test takes only D = (0, 0, -1) exactly: it
// hits the top with the cap's normal; a ray tilted by a hair goes through
// the general test, which reports the top without a normal; a ray along
// the plane meets the side at the closest approach moved back.
TEST(LitScene, AStraightDownCylinder) {
    Scene s;
    const ZT_Rect b = {0, 0, 40, 20};  // centre (20, 10), radius 40 x 0.25 = 10
    ZT_View_Primitive* cyl =
        s.addPrimitive({b, 1, 0, 0.5f, 0, 30, 0.5f, 0.25f, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF});
    cyl->prepareForPaint(1);
    ZT_Vec3 n = {9, 9, 9}, h;
    double gap = 0;
    ASSERT_TRUE(cyl->intersect({26, 10, 1000}, {0, 0, -1}, &n, &h, &gap));
    EXPECT_DOUBLE_EQ(h.z, 30);
    EXPECT_DOUBLE_EQ(gap, 6 - 10);
    // The dish of radius 40 x 0.5 = 20 at 6 from the centre, tilted inward.
    const double e = std::sqrt(400.0 - 36.0);
    EXPECT_NEAR(n.x, -6 / std::sqrt(36 + e * e), 1e-12);
    EXPECT_NEAR(n.z, e / std::sqrt(36 + e * e), 1e-12);
    n = {9, 9, 9};
    ASSERT_TRUE(cyl->intersect({26, 10, 1000}, sceneNormalised({1e-9, 0, -1}), &n, &h, &gap));
    EXPECT_NEAR(h.z, 30, 1e-9);
    EXPECT_EQ(n.x, 9);  // no normal from the general test
    EXPECT_FALSE(cyl->intersect({32, 10, 1000}, {0, 0, -1}, &n, &h, &gap));
    // Along the plane at height 5: the side, 10 before the axis.
    ASSERT_TRUE(cyl->intersect({-50, 10, 5}, {1, 0, 0}, nullptr, &h, &gap));
    EXPECT_NEAR(h.x, 10, 1e-12);
    EXPECT_DOUBLE_EQ(gap, -10);
    // Below the bottom it misses with the depth as its gap.
    EXPECT_FALSE(cyl->intersect({-50, 10, -7}, {1, 0, 0}, nullptr, &h, &gap));
    EXPECT_DOUBLE_EQ(gap, 7);
}

// A box without bevel has sharp edges: every top pixel gets the cap
// normal, so a flat cap under one light is one colour up to the edge; a
// bevelled one shades its rim differently. With no lights a hit shows
// ambient x the ambient colour only.
TEST(LitScene, BevelZeroAndAmbientOnly) {
    for (float bevel : {0.0f, 0.5f}) {
        Scene s;
        s.addPrimitive(
            {{10, 10, 40, 40}, 2, 2, 1, bevel, 10, 0.5f, 0.5f, 0x80C0FFFF, 0xFFFFFFFF, 0x000000FF});
        s.addLight({{20, 20, 20, 20}, 0, 0, 20, 1, 0, 1, 1, 0xFFFFFFFF});
        SceneContext c(60, 60);
        s.render(c);
        std::vector<uint32_t> seen;
        for (int y = 11; y < 50; ++y)
            for (int x = 11; x < 50; ++x) {
                uint32_t v = 0;
                std::memcpy(&v, c.at(x, y), 4);
                if (std::find(seen.begin(), seen.end(), v) == seen.end()) seen.push_back(v);
            }
        if (bevel == 0)
            EXPECT_EQ(seen.size(), 1u);
        else
            EXPECT_GT(seen.size(), 4u);
        EXPECT_EQ(c.at(10, 30)[3], 0);  // the strict edge x0 < x
        EXPECT_EQ(c.at(11, 30)[3], 255);
    }
    // A new primitive without lights: 0.1 x its ambient colour.
    Scene s;
    ZT_View_Primitive* p = s.addPrimitive(
        {{0, 0, 20, 20}, 2, 2, 1, 0, 10, 0.5f, 0.5f, 0xFFFFFFFF, 0xFFFFFFFF, 0xC86432FF});
    p->ambient = 0.1f;
    SceneContext c(20, 20);
    s.render(c);
    EXPECT_EQ(c.at(10, 10)[0], 20);  // 0.1 x 200
    EXPECT_EQ(c.at(10, 10)[1], 10);
    EXPECT_EQ(c.at(10, 10)[2], 5);
    EXPECT_EQ(c.at(10, 10)[3], 255);
}

// A primitive never prepared has no colours and draws nothing; a context
// without pixels gets nothing but a log line.
TEST(LitScene, UnpreparedOrNativeDrawsNothing) {
    ZT_Test::LogCapture log;
    Scene s;
    ZT_View_Primitive* p = s.addPrimitive(
        {{0, 0, 20, 20}, 0, 2, 0.5f, 0, 10, 0.5f, 0.5f, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF});
    SceneContext c(20, 20);
    p->draw(&c);
    EXPECT_FALSE(p->isPrepared());
    EXPECT_EQ(c.bytes(), std::vector<uint8_t>(20 * 20 * 4, 0));
    NativeContext window;
    window.addPaintClient2(p);
    p->draw(&window);
    EXPECT_NE(log.text().find("but not offscreen..."), std::string::npos);
}

// In an editor, a pane that paints into its own buffer registers its
// light and primitive children there (logging each), and the primitive is
// lit by the light: brighter than its ambient term alone.
TEST(LitScene, APaneRegistersItsSceneChildren) {
    ControlsEditor e;
    ZT_View_Pane* pane = nullptr;
    ZT_View_Primitive* prim = nullptr;
    ZT_View_Light* light = nullptr;
    e.open([&](TestViewMan& v, ZT_ViewControl* root) {
        pane = ControlsEditor::make<ZT_View_Pane>(v, root, "Pane", {0, 0, 120, 80});
        light = ControlsEditor::make<ZT_View_Light>(v, pane, "ViewLight", {40, 10, 20, 10});
        prim = ControlsEditor::make<ZT_View_Primitive>(v, pane, "ViewPrimitive", {30, 30, 60, 30});
    });
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(light, nullptr);
    ASSERT_NE(prim, nullptr);
    EXPECT_EQ(light->getFlags() & ZT_View_Light::kSceneFlag, ZT_View_Light::kSceneFlag);
    light->z = 10;
    pane->setUseOffscreen(true);
    ZT_Test::LogCapture log;  // after the editor: its home is the log's
    e.vm->redrawAll();
    const std::string text = log.text();
    EXPECT_NE(text.find(std::string(pane->getName()) + " adds Light " + light->getName()),
              std::string::npos);
    EXPECT_NE(text.find(std::string(pane->getName()) + " adds Primitive " + prim->getName()),
              std::string::npos);
    ZT_Context* o = pane->getOffScreenContext();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->getNumPaintClients(), 1);
    EXPECT_EQ(o->getNumPaintClients2(), 1);
    ASSERT_TRUE(prim->isPrepared());
    const float s = o->getScaleFactor();
    const uint8_t* px =
        o->getPixels() +
        (static_cast<size_t>(45 * s) * o->getPixelStride() + static_cast<size_t>(60 * s)) * 4;
    EXPECT_EQ(px[3], 255);
    // White, ambient 0.1: 26 without light; the light above adds diffuse.
    EXPECT_GT(px[0], 60);
}

// The sphere renderer over the scene against the transcription, in the
// transcription's cases: a sphere across other shapes and one over the
// buffer's edge, each with a primitive's colours, under both lights.
TEST(LitScene, TheSphereRendererEqualsThePythonTranscription) {
    sceneAgainstTranscription({{1, {50, 30, 8}, 14.5}, {3, {95.3, 58.6, 5}, 10.25}});
    // The comparison can fail: the transcription's sphere half a point off.
    Scene s;
    buildScene(s);
    SceneContext c(100, 64);
    s.render(c);
    s.primitives[1]->renderSphere(&c, {50, 30, 8}, 14.5);
    const uint8_t clear[4] = {0, 0, 0, 0};
    EXPECT_GT(sceneMismatches(c.bytes(),
                              sceneFromHex(sceneOracle(sceneWithSpheres(
                                  s.json(100, 64, 1, {0, 0}, clear), {{1, {50.5, 30, 8}, 14.5}}))),
                              1),
              0);
}

// Without lights every sample is ambient x the ambient colour: inside, the
// pixels are that colour; on the edge, 1 to 3 of the 4 samples hit and the
// alpha is their share (64, 128 or 191), the colour premultiplied with it.
// The picture is mirror-symmetric about the centre on a pixel corner, and
// its alpha adds up to the disc's area. Each light is logged once.
TEST(LitScene, TheSphereRendererSmoothsItsEdgeAndLogsItsLights) {
    const double r = 12.3;
    SceneContext c(40, 40);
    Scene s;
    ZT_View_Primitive* p = s.addPrimitive(
        {{0, 0, 20, 20}, 0, 2, 0.5f, 0, 10, 0.5f, 0.5f, 0xFFFFFFFF, 0xFFFFFFFF, 0xC86432FF});
    p->ambient = 0.5f;
    c.addPaintClient2(p);
    p->renderSphere(&c, {20, 20, 10}, r);
    EXPECT_EQ(std::vector<uint8_t>(c.at(20, 20), c.at(20, 20) + 4),
              (std::vector<uint8_t>{100, 50, 25, 255}));
    std::vector<int> alphas;
    double area = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            const uint8_t* px = c.at(x, y);
            area += px[3] / 255.0;
            if (std::find(alphas.begin(), alphas.end(), px[3]) == alphas.end())
                alphas.push_back(px[3]);
            EXPECT_EQ(std::vector<uint8_t>(px, px + 4),
                      std::vector<uint8_t>(c.at(39 - x, y), c.at(39 - x, y) + 4));
            EXPECT_EQ(std::vector<uint8_t>(px, px + 4),
                      std::vector<uint8_t>(c.at(x, 39 - y), c.at(x, 39 - y) + 4));
            if (px[3] == 128) EXPECT_EQ(px[0], 50) << x << " " << y;  // 0.5 x 100
        }
    // Only shares of 4 samples, and more than one kind of edge pixel.
    std::sort(alphas.begin(), alphas.end());
    for (int a : alphas) EXPECT_TRUE(a == 0 || a == 64 || a == 128 || a == 191 || a == 255) << a;
    EXPECT_GE(alphas.size(), 4u);
    EXPECT_NEAR(area, std::numbers::pi * r * r, 0.01 * std::numbers::pi * r * r);

    // Lights: each logged with its position and brightness.
    ZT_View_Light* light = s.addLight({{100, 100, 20, 10}, 10, -5, 8, 2, 1, 1, 1, 0xFFFFFFFF});
    ZT_Test::LogCapture log;
    SceneContext lit(40, 40);
    lit.addPaintClient(light);
    lit.addPaintClient2(p);
    p->renderSphere(&lit, {20, 20, 10}, r);
    EXPECT_NE(log.text().find("light 1 210.00 80.00 64.00 x 2.00"), std::string::npos)
        << log.text();
    EXPECT_GT(lit.at(20, 20)[0], 100);  // lit beyond its ambient term
}

// Nothing before a preparation, nothing for a radius that is not a
// positive number, a log line for a context without pixels.
TEST(LitScene, TheSphereRendererDrawsNothingWithoutGround) {
    Scene s;
    ZT_View_Primitive* p = s.addPrimitive(
        {{0, 0, 20, 20}, 0, 2, 0.5f, 0, 10, 0.5f, 0.5f, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF});
    SceneContext c(20, 20);
    p->renderSphere(&c, {10, 10, 5}, 5);
    EXPECT_EQ(c.bytes(), std::vector<uint8_t>(20 * 20 * 4, 0)) << "never prepared";
    c.addPaintClient2(p);
    for (double radius : {0.0, -3.0, std::nan(""), HUGE_VAL}) {
        p->renderSphere(&c, {10, 10, 5}, radius);
        EXPECT_EQ(c.bytes(), std::vector<uint8_t>(20 * 20 * 4, 0)) << radius;
    }
    p->renderSphere(&c, {1e300, 10, 5}, 5);  // far outside the buffer
    EXPECT_EQ(c.bytes(), std::vector<uint8_t>(20 * 20 * 4, 0));
    ZT_Test::LogCapture log;
    NativeContext window;
    window.addPaintClient2(p);
    p->renderSphere(&window, {10, 10, 5}, 5);
    EXPECT_NE(log.text().find("but not offscreen..."), std::string::npos);
}

// A sphere whose bounds lie far beyond int's range covers the whole buffer
// with its ambient colour.
TEST(LitScene, TheSphereRendererCoversTheBufferWithAHugeSphere) {
    Scene s;
    ZT_View_Primitive* p = s.addPrimitive(
        {{0, 0, 20, 20}, 0, 2, 0.5f, 0, 10, 0.5f, 0.5f, 0xFFFFFFFF, 0xFFFFFFFF, 0xC86432FF});
    p->ambient = 0.5f;
    SceneContext c(20, 10);
    c.addPaintClient2(p);
    p->renderSphere(&c, {10, 5, 5}, 1e10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(std::vector<uint8_t>(c.at(x, y), c.at(x, y) + 4),
                      (std::vector<uint8_t>{100, 50, 25, 255}))
                << x << " " << y;
}
