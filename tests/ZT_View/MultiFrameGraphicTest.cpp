// ZT_MultiFrameGraphic: names, frame order, frame lookups, sizes, and which
// frames a paint picks with which angle and alpha.
#include <gtest/gtest.h>

#include "ZT_View/Graphics/ZT_MultiFrameGraphic.h"
#include "ZT_View/Graphics/ZT_PngGraphic.h"
#include "ZentrixFrame/ZT_ObjectHost.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// One entry per call that reaches a frame, in paint order, so a test can check which frames were
// picked, what lay on top and which of the two paint calls was used.
struct PaintCall {
    std::string frame;
    float value, angle, alpha;
    bool simple;
};

// A frame that records how it is painted.
class Frame : public ZT_PngGraphic {
public:
    // The log is a borrowed pointer and must stay valid for as long as the frame may be painted.
    // No image stands behind the frame; its size is simply what the test sets.
    Frame(const char* name, std::vector<PaintCall>* log, float size = 32)
        : ZT_PngGraphic(nullptr, 0), m_log(log) {
        setName(name);
        setWidth(size);
        setHeight(size);
    }
    bool isLoaded() override { return loaded; }
    // Loading here means setting the flag, so a test can switch a frame between loaded and not
    // loaded by hand, without a picture.
    bool ensureLoaded() override { return loaded = true; }
    void paint(ZT_Context*, ZT_Rect*, ZT_Colour*, ZT_Colour*, float value, float angle,
               float alpha) override {
        m_log->push_back({getName(), value, angle, alpha, false});
    }
    void paintSimple(ZT_Context*, ZT_Rect*, float value) override {
        // This call carries no angle or alpha, so the neutral values 0 and 1 are recorded, and
        // simple tells it apart from a full paint with the same numbers.
        m_log->push_back({getName(), value, 0, 1, true});
    }
    bool loaded = false;

private:
    std::vector<PaintCall>* m_log;
};

// A strip of `count` frames named f00, f01, ...
struct Strip {
    // The frames hold a pointer to the log member of this same object, so a Strip must not be
    // copied or moved once it has frames.
    ZT_MultiFrameGraphic graphic{nullptr, 0};
    std::vector<PaintCall> log;
    Strip(const char* name, int count) {
        graphic.setName(name);
        for (int i = 0; i < count; ++i) {
            char frame[16];
            // Two digits keep the name order equal to the number order: f02 sorts before f10,
            // which would fail for "f2". This holds up to 99.
            std::snprintf(frame, sizeof frame, "f%02d", i);
            graphic.add(new Frame(frame, &log));
        }
    }
    // The log is emptied first, so the result holds the calls of this paint alone. The angle of 45
    // and alpha of 0.25 are deliberately unlike the values the tests expect at the frames, so
    // passing them straight through would show up.
    std::vector<PaintCall> paint(float value) {
        log.clear();
        ZT_Rect r = {0, 0, 32, 32};
        graphic.paint(nullptr, &r, nullptr, nullptr, value, 45.0f, 0.25f);
        return log;
    }
};

std::vector<std::string> frameNames(ZT_MultiFrameGraphic& g) {
    std::vector<std::string> names;
    for (int i = 0; i < g.getFrameCount(); ++i) {
        char name[32];
        g.getFrameName(i, name);
        names.push_back(name);
    }
    return names;
}

}  // namespace

// The LED marker counts at the end of the name: "meter_rot90_LED" is an LED strip,
// "meter_LED_rot90" is not. The number after "_rot" may be negative, and a name without it gives 0
// degrees.
TEST(MultiFrameGraphic, NameSetsRotationAndLedMarker) {
    struct Case {
        const char* name;
        float rotation;
        bool led;
    } cases[] = {
        {"knob_rot300", 300, false},
        {"meter_rot90_LED", 90, true},
        {"meter_LED_rot90", 90, false},
        {"lamp_LED", 0, true},
        {"plain", 0, false},
        {"knob_rot0", 0, false},
        {"dial_rot-45_LED", -45, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZT_MultiFrameGraphic g(nullptr, 0);
        g.setName(c.name);
        EXPECT_STREQ(g.getName(), c.name);
        EXPECT_EQ(g.getRotationDegrees(), c.rotation);
        EXPECT_EQ(g.isLED(), c.led);
        EXPECT_STREQ(g.getTypeName(), "multi");
    }
}

TEST(MultiFrameGraphic, FramesAreSortedAndFoundByName) {
    std::vector<PaintCall> log;
    ZT_MultiFrameGraphic g(nullptr, 0);
    // Filled beforehand, so the empty string proves that getFrameName writes to the buffer even
    // when there are no frames.
    char name[32] = "unchanged";
    g.getFrameName(0, name);
    EXPECT_STREQ(name, "");
    for (const char* f : {"f10", "f02", "f01"}) g.add(new Frame(f, &log));
    EXPECT_EQ(frameNames(g), (std::vector<std::string>{"f01", "f02", "f10"}));
    // Equal names keep their order of arrival.
    auto* second = new Frame("f02", &log);
    auto* third = new Frame("f02", &log);
    g.add(second);
    g.add(third);
    // The order is now f01, f02, second, third, f10: the new equals went in behind the existing
    // f02 and before f10, which moved to index 4.
    EXPECT_EQ(g.getFrame(2), second);
    EXPECT_EQ(g.getFrame(3), third);
    EXPECT_EQ(g.getFrameCount(), 5);
    EXPECT_EQ(g.getNumChildren(), 5);
    ZT_Tree stranger;
    g.add(&stranger);  // refused: not a graphic
    EXPECT_EQ(g.getFrameCount(), 5);

    EXPECT_EQ(g.getFrameIndex("f10"), 4);
    EXPECT_EQ(g.getFrameIndex("f99"), -1);
    EXPECT_EQ(g.findFrame("f01"), g.getFrame(0));
    EXPECT_EQ(g.findFrame("nope"), nullptr);
    g.getFrameName(99, name);  // past the end: the last frame
    EXPECT_STREQ(name, "f10");
    EXPECT_EQ(g.getFrame(0)->getParent(), &g);
}

TEST(MultiFrameGraphic, SizeComesFromTheFirstLoadedFrame) {
    std::vector<PaintCall> log;
    ZT_MultiFrameGraphic g(nullptr, 0);
    auto* a = new Frame("a", &log, 40);
    auto* b = new Frame("b", &log, 24);
    // Added first, yet a sorts before it, so a is frame 0. While b alone is loaded the width is
    // b's 24; after load it is a's 40.
    g.add(b);
    g.add(a);
    EXPECT_EQ(g.getWidth(), 256.0f);  // nothing loaded: the own size
    b->loaded = true;
    EXPECT_EQ(g.getWidth(), 24.0f);
    g.load();  // takes the first frame's size
    b->loaded = false;
    EXPECT_EQ(g.getWidth(), 40.0f);
    EXPECT_EQ(a->getLoadCount(), 1);
}

TEST(MultiFrameGraphic, RotationStripTurnsAndCrossFadesTheNearestFrames) {
    // 31 frames over 300 degrees make 30 steps of 10 degrees. The position is value x 30: 0.5
    // gives 15 exactly, 0.51 gives 15.3, so the fraction 0.3 drives both the angles and the alpha.
    Strip knob("knob_rot300", 31);
    // Value 0.5: frame 15 unturned, frame 16 on top with alpha 0.
    auto calls = knob.paint(0.5f);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].frame, "f15");
    EXPECT_EQ(calls[0].angle, 0.0f);
    EXPECT_EQ(calls[0].alpha, 1.0f);
    EXPECT_EQ(calls[0].value, 0.5f);
    EXPECT_EQ(calls[1].frame, "f16");
    EXPECT_EQ(calls[1].alpha, 0.0f);
    // Value 0.51: frame 15 turned by -0.3 x 10 degrees, frame 16 at alpha
    // 0.3, turned back from the next step (+7 degrees).
    calls = knob.paint(0.51f);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].frame, "f15");
    // Compared with a tolerance because 0.51 has no exact float value, and the error grows with
    // the factors 30 and 10.
    EXPECT_NEAR(calls[0].angle, -3.0f, 1e-4);
    EXPECT_EQ(calls[1].frame, "f16");
    EXPECT_NEAR(calls[1].alpha, 0.3f, 1e-5);
    EXPECT_NEAR(calls[1].angle, 7.0f, 1e-4);
    // The ends paint the first and last frame unturned.
    for (float v : {0.0f, 1.0f}) {
        calls = knob.paint(v);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].frame, v == 0 ? "f00" : "f30");
        EXPECT_TRUE(calls[0].simple);
    }
}

TEST(MultiFrameGraphic, PlainStripPicksTheNearestFrame) {
    // Five frames make four steps, and value x 4 is rounded: 0.12 gives 0.48 and frame 0, 0.13
    // gives 0.52 and frame 1.
    Strip strip("switch", 5);
    struct Case {
        float value;
        const char* frame;
    } cases[] = {{0, "f00"}, {0.12f, "f00"}, {0.13f, "f01"}, {0.5f, "f02"}, {1, "f04"}};
    for (const Case& c : cases) {
        auto calls = strip.paint(c.value);
        ASSERT_EQ(calls.size(), 1u) << c.value;
        EXPECT_EQ(calls[0].frame, c.frame) << c.value;
        EXPECT_TRUE(calls[0].simple);
    }
    EXPECT_TRUE(strip.paint(1.5f).empty());  // past the last frame: nothing
    // The value is not clamped: -0.5 x 4 = -2 names no frame, so nothing is painted rather than
    // frame 0.
    EXPECT_TRUE(strip.paint(-0.5f).empty());
    Strip empty("none", 0);
    EXPECT_TRUE(empty.paint(0.5f).empty());
}

TEST(MultiFrameGraphic, LedStripFadesBetweenFramesAtItsPosition) {
    // Declared before the strip, so it is destroyed after it and the strip's host pointer stays
    // valid throughout.
    ZT_ObjectHost host;
    Strip led("meter_LED", 5);
    led.graphic.setHost(&host);
    // setFrame on the head of the list reaches every strip after it.
    auto* second = new ZT_MultiFrameGraphic(nullptr, 0);
    second->setName("other_LED");
    led.graphic.addSibling(second);
    led.graphic.setFrame(0.625f);
    EXPECT_EQ(second->getLedPosition(), 0.625f);
    // x = 4 x 0.625 = 2.5: frame 2 faded by the value, frame 3 by half of it.
    auto calls = led.paint(0.8f);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].frame, "f02");
    EXPECT_EQ(calls[0].alpha, 0.8f);
    // The frames get the full value 1; the brightness passed to paint goes into the alpha instead.
    EXPECT_EQ(calls[0].value, 1.0f);
    EXPECT_EQ(calls[1].frame, "f03");
    EXPECT_FLOAT_EQ(calls[1].alpha, 0.4f);
    // Position 1 gives x = 4 x 1 = 4, a whole number on the last frame, so there is no neighbour
    // to fade in and a single call remains.
    led.graphic.setFrame(1.0f);
    calls = led.paint(1.0f);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].frame, "f04");
}
