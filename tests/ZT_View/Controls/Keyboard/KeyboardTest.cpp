// The two on-screen keyboards over a fake engine door: the notes and
// velocities a press, a glissando and a release send (in the order the
// engine relies on: key before velocity, the previous note released
// first), the keys the engine holds as read on the tick, the scale mask of
// the quantize buttons, and what is painted for held keys.
#include <gtest/gtest.h>

#include "ZT_View/Controls/Keyboard/ZT_View_Keyboard.h"
#include "ZT_View/Controls/Keyboard/ZT_View_KeyboardV2.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZT_View/Controls/ControlsRig.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using ZT_ControlsTest::ControlsEditor;
using ZT_Test::TestViewMan;

namespace {

namespace KK = ZT_KeyboardKeys;

// A key image of a fixed size that records where and how it was painted.
class KeyboardTestImage final : public ZT_Graphic {
public:
    KeyboardTestImage(float w, float h) : ZT_Graphic(nullptr, 0) {
        setWidth(w);
        setHeight(h);
    }
    void paint(ZT_Context*, ZT_Rect* rect, ZT_Colour*, ZT_Colour*, float, float,
               float alpha) override {
        painted.emplace_back(*rect, alpha);
    }
    std::vector<std::pair<ZT_Rect, float>> painted;
};

// Records the lines drawn (start, end, width).
class KeyboardTestLines final : public ZT_Context {
public:
    bool hasNativeContext() override { return false; }
    void drawLine(vec2* a, vec2* b, float width) override { lines.push_back({*a, *b, width}); }
    struct Line {
        vec2 a, b;
        float width;
    };
    std::vector<Line> lines;
};

// A keyboard of either kind at (0, 0) on the voice circuit's parameters:
// "RNote" and "RVel" (0..127), the held-key bitmap "KeyP", the meters
// "KeyM" and "VelM", and for "KeyboardV2" the quantize mask "QBits".
template <class K>
struct KeyboardRig {
    ControlsEditor e;
    K* view = nullptr;
    int32_t note = 0, vel = 0, held = 0, keyMeter = 0, velMeter = 0, bits = 0;
    explicit KeyboardRig(ZT_Rect bounds = {0, 0, 720, 108}, bool quantize = false) {
        note = e.door().addParameter("Voice", "RNote", k_integer, 0, 127, 0);
        vel = e.door().addParameter("Voice", "RVel", k_integer, 0, 127, 0);
        held = e.door().addParameter("Voice", "KeyP", k_complexBinary, 0, 16, 0);
        keyMeter = e.door().addParameter("Voice", "KeyM", k_meter, 0, 127, 60);
        velMeter = e.door().addParameter("Voice", "VelM", k_meter, 0, 127, 64);
        bits = e.door().addParameter("Voice", "QBits", k_integer, 0, 4095, 0xFF5);
        e.open([&](TestViewMan& v, ZT_ViewControl* root) {
            view = ControlsEditor::make<K>(v, root, K::kTypeName, bounds);
            view->connectParameterPort(KK::kKeyMeter, e.parameter(keyMeter));
            view->connectParameterPort(KK::kVelMeter, e.parameter(velMeter));
            view->connectParameterPort(KK::kInternalKey, e.parameter(note));
            view->connectParameterPort(KK::kInternalVel, e.parameter(vel));
            view->connectParameterPort(KK::kKeyPressed, e.parameter(held));
            if (quantize) view->connectParameterPort(KK::kQuantizeBits, e.parameter(bits));
            view->setEditFlags(0);
        });
        e.door().calls.clear();
    }
    // The (note, velocity) pairs sent, from the door's record.
    std::vector<std::pair<int, int>> sent() {
        std::vector<std::pair<int, int>> pairs;
        int pendingNote = -1;
        for (const std::string& c : e.door().calls) {
            int index = 0;
            float value = 0;
            if (std::sscanf(c.c_str(), "view_setParameter %d %f", &index, &value) != 2) continue;
            if (index == note) pendingNote = static_cast<int>(value);
            if (index == vel) pairs.emplace_back(pendingNote, static_cast<int>(value));
        }
        e.door().calls.clear();
        return pairs;
    }
    void holdInEngine(std::vector<int> notes) {
        uint8_t bytes[16] = {};
        for (int n : notes) bytes[n / 8] |= uint8_t(1u << (n % 8));
        e.door().view_setParameter(held, bytes);
        e.door().calls.clear();
    }
};

using Pairs = std::vector<std::pair<int, int>>;

}  // namespace

// 720 x 108: white keys 20 wide, octaves 140, black keys 13 wide and 70
// high; C#3 spans 13..26 within the first octave.
TEST(Keyboard, PressesSendTheirNotesAndVelocitiesInOrder) {
    struct Case {
        const char* name;
        std::vector<vec2> presses;
        std::vector<int> heldInEngine;
        Pairs expected;
    };
    const Case cases[] = {
        // Lower zone of E3 (x 45), 90 of 108 down: 128 - floor(127 * 90 / 108).
        {"white key", {{45, 90}}, {}, {{40, 23}}},
        // 128 along the top edge, which the parameter's range makes 127.
        {"the top edge", {{55, 0}}, {}, {{40, 127}}},
        {"black key, lower end", {{20, 70}}, {}, {{37, 1}}},
        {"top C anywhere in its width", {{701, 50}, {719, 50}}, {}, {{96, 70}, {96, 0}, {96, 70}}},
        // The second press releases the first note before it plays.
        {"two keys", {{285, 90}, {305, 90}}, {}, {{60, 23}, {60, 0}, {62, 23}}},
        // A key the engine holds is released, nothing else is sent.
        {"held key", {{285, 90}}, {60}, {{60, 0}}},
    };
    for (const Case& c : cases) {
        KeyboardRig<ZT_View_Keyboard> k;
        k.holdInEngine(c.heldInEngine);
        k.e.tick();
        for (vec2 p : c.presses) {
            k.e.press(p);
            k.e.drag({p.x + 100, p.y});
            k.e.release({p.x + 100, p.y});
        }
        EXPECT_EQ(k.sent(), c.expected) << c.name << ": drags and releases send nothing";
    }
}

// A keyboard resized to no width (or a width that is not a number) hits
// no key instead of walking octaves of width 0 for ever.
TEST(Keyboard, KeysOfNoWidthAreNeverHit) {
    for (float width : {0.0f, std::nanf("")}) {
        KeyboardRig<ZT_View_Keyboard> k;
        k.view->setBounds({0, 0, width, 108});
        k.view->boundsChanged();
        EXPECT_FALSE(k.view->mouseDown({10, 90}, 0));
        EXPECT_TRUE(k.sent().empty());

        KeyboardRig<ZT_View_KeyboardV2> v;
        v.view->setBounds({0, 0, width, 108});
        v.view->boundsChanged();
        int32_t note = 0;
        EXPECT_FALSE(v.view->keyAtPoint(10, 90, note));
        v.e.press({10, 90});
        v.e.release({10, 90});
        EXPECT_TRUE(v.sent().empty());
    }
}

// The engine's held keys and last note reach the keyboard on the tick, as
// a copy; the drawing shows them: held images where the keys are, and the
// last played note's bottom edge 4 wide.
TEST(Keyboard, TheTickCopiesHeldKeysAndTheDrawingShowsThem) {
    KeyboardRig<ZT_View_Keyboard> k;
    KeyboardTestImage cSharp(13, 70), e(20, 108), topC(20, 108);
    k.view->setGraphic(&cSharp, KK::kFirstKeyImage + 1);
    k.view->setGraphic(&e, KK::kFirstKeyImage + 4);
    k.view->setGraphic(&topC, KK::kTopKeyImage);
    k.holdInEngine({49, 64, 96});
    k.e.door().setValue(k.keyMeter, 62);
    k.e.tick();
    EXPECT_TRUE(k.view->keys().isHeld(64));
    EXPECT_FALSE(k.view->keys().isHeld(60));
    EXPECT_EQ(k.view->keys().keyMeter, 62.0f);

    for (KeyboardTestImage* image : {&cSharp, &e, &topC}) image->painted.clear();
    KeyboardTestLines c;
    ZT_Colour border(nullptr, "Border", 0x000000FF);
    k.view->setColour(&border, 1);
    k.view->draw(&c);
    // C#4 (49): the C|C# boundary 13 of octave 1, less 1; E4 (64): white
    // index 2 of octave 2; the top C at 5 octaves.
    ASSERT_EQ(cSharp.painted.size(), 1u);
    EXPECT_FLOAT_EQ(cSharp.painted[0].first.x, 140 + 13 - 1);
    ASSERT_EQ(e.painted.size(), 1u);
    EXPECT_FLOAT_EQ(e.painted[0].first.x, 280 + 40);
    ASSERT_EQ(topC.painted.size(), 1u);
    EXPECT_FLOAT_EQ(topC.painted[0].first.x, 700);
    int thick = 0;
    for (const auto& line : c.lines)
        if (line.width == 4.0f) {
            ++thick;
            EXPECT_FLOAT_EQ(line.a.x, 280 + 20 + 0.5f) << "D4's bottom edge";
        }
    EXPECT_EQ(thick, 1);
}

// The graphic keyboard without images: a 61-key strip across 720 points
// (white keys 20, black keys 13, the black keys' height 70).
TEST(KeyboardV2, AGlissandoReleasesEachKeyBeforeTheNext) {
    struct Case {
        const char* name;
        int32_t controlMode;
        Pairs expected;
    };
    // Press E3 below the black keys at y 90 (velocity 127 * 90 / 108),
    // drag on within E3, then over F3, G3 and A3.
    const Case cases[] = {
        {"note-off on release",
         1,
         {{40, 105}, {40, 0}, {41, 105}, {41, 0}, {43, 105}, {43, 0}, {45, 105}, {45, 0}}},
        {"latching", 0, {{40, 105}, {40, 0}, {41, 105}, {41, 0}, {43, 105}, {43, 0}, {45, 105}}},
    };
    for (const Case& c : cases) {
        KeyboardRig<ZT_View_KeyboardV2> k;
        k.view->setProperty("controlMode", 0, std::to_string(c.controlMode).c_str());
        k.e.press({45, 90});
        for (float x : {50.0f, 65.0f, 90.0f, 110.0f}) k.e.drag({x, 90});
        k.e.release({110, 90});
        EXPECT_EQ(k.sent(), c.expected) << c.name;
    }
    // Latched, the next press releases the sounding note; a press on a key
    // the engine holds only releases it.
    KeyboardRig<ZT_View_KeyboardV2> k;
    k.view->setProperty("controlMode", 0, "0");
    k.e.click({45, 90});
    EXPECT_EQ(k.sent(), (Pairs{{40, 105}}));
    k.holdInEngine({60});
    k.e.tick();
    k.e.click({285, 100});
    EXPECT_EQ(k.sent(), (Pairs{{60, 0}}));
    k.e.click({305, 100});
    EXPECT_EQ(k.sent(), (Pairs{{62, 117}}));
}

// The top key is white across its width even where black keys would be.
TEST(KeyboardV2, TheTopKeyIsWhiteAcrossItsWidth) {
    KeyboardRig<ZT_View_KeyboardV2> k;
    for (float x : {701.0f, 710.0f, 719.0f}) {
        int32_t note = 0;
        ASSERT_TRUE(k.view->keyAtPoint(x, 5, note));
        EXPECT_EQ(note, 96) << x;
    }
    int32_t note = 0;
    ASSERT_TRUE(k.view->keyAtPoint(13, 5, note));
    EXPECT_EQ(note, 37) << "C#3 in the upper zone of the first octave";
}

// The quantize buttons: a plain click flips a pitch class, Control-click
// opens the fifteen scales rooted at the button; "Clear" sends 0.
TEST(KeyboardV2, QuantizeButtonsAndScalesSetTheMask) {
    struct Case {
        const char* name;
        int32_t button;
        uint32_t modifiers;
        const char* answer;
        int32_t mask;
    };
    const Case cases[] = {
        {"D major", 2, 2, "Major", 0xAD6},
        {"C chromatic", 0, 2, "Chromatic", 0xFFF},
        {"A minor pentatonic", 9, 2, "Minor Pentatonic", 0x295},
        {"Clear", 4, 2, "Clear", 0},
        {"a click flips C#", 1, 0, nullptr, 0xFF7},
    };
    for (const Case& c : cases) {
        KeyboardRig<ZT_View_KeyboardV2> k({0, 0, 720, 108}, true);
        // White key images 20 x 108, black ones 13 x 70: a button is the
        // square at the bottom of its key, and exists once drawn.
        std::vector<std::unique_ptr<KeyboardTestImage>> images;
        for (int32_t p = 0; p < 12; ++p) {
            const bool black = (0x54A >> p) & 1;
            images.push_back(
                std::make_unique<KeyboardTestImage>(black ? 13 : 20, black ? 70 : 108));
            k.view->setGraphic(images.back().get(), KK::kFirstKeyImage + p);
        }
        k.view->updateKeyGeometry();
        k.e.vm->paint();
        const ZT_Rect r = k.view->button(c.button);
        ASSERT_GT(r.w, 0.0f) << c.name;
        if (c.answer != nullptr) k.e.vm->answerMenuWith(c.answer);
        k.e.click({r.x + r.w / 2, r.y + r.h / 2}, c.modifiers);
        EXPECT_EQ(k.view->quantizeMask(), c.mask) << c.name;
        EXPECT_EQ(static_cast<int32_t>(k.e.door().value(k.bits)), c.mask) << c.name;
        EXPECT_TRUE(k.sent().empty()) << c.name << ": no note";
    }
    for (int32_t s = 0; s < ZT_View_KeyboardV2::kScales; ++s)
        EXPECT_EQ(ZT_View_KeyboardV2::scaleMask(s, 0) & 1, 1)
            << ZT_View_KeyboardV2::kScaleTable[s].name;
}

// Held keys fade by velocity: with velocityEffectOnAlpha 1 a key played at
// 64 is painted at 64 / 127; with 0 opaque. Key images size the keyboard;
// a skin without them keeps the strip geometry.
TEST(KeyboardV2, HeldKeysFadeByVelocityAndImagesSizeTheKeys) {
    for (float effect : {1.0f, 0.0f}) {
        KeyboardRig<ZT_View_KeyboardV2> k;
        KeyboardTestImage background(280, 54), white(10, 54), black(6, 30), cImage(10, 54);
        k.view->setGraphic(&background, KK::kBackgroundImage);
        k.view->setGraphic(&white, KK::kTopKeyImage);
        k.view->setGraphic(&black, KK::kFirstKeyImage + 1);
        k.view->setGraphic(&cImage, KK::kFirstKeyImage);
        k.view->setProperty("velocityEffectOnAlpha", 0, std::to_string(effect).c_str());
        EXPECT_FLOAT_EQ(k.view->whiteKeyWidth(), 20.0f) << "108 / 54 times 10";
        EXPECT_FLOAT_EQ(k.view->blackKeyWidth(), 12.0f);
        EXPECT_EQ(k.view->keyCount(), 49) << "28 white keys: 4 octaves and the top key";
        // C4 at 140 * 2 = 280, velocity 64 at y = 64 * 108 / 127 rounded up.
        k.e.press({285, 54.5f});
        ASSERT_EQ(k.sent(), (Pairs{{60, 64}}));
        k.holdInEngine({60});
        k.e.tick();
        cImage.painted.clear();
        KeyboardTestLines c;
        k.view->draw(&c);
        ASSERT_EQ(cImage.painted.size(), 1u);
        EXPECT_FLOAT_EQ(cImage.painted[0].first.x, 280.0f);
        EXPECT_NEAR(cImage.painted[0].second, effect == 1.0f ? 0.504f : 1.0f, 0.001f);
    }
}
