// MIDI controllers: the value maths of each controller type and mode, the
// events and bank selection of the fixed controllers, assignments moving
// parameters through the engine, MIDI learn with its 14-bit pairing, and
// the save that a learn leaves to the timer.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>

#include "ZentrixFrame/Preferences/MidiAssignMap.h"
#include "ZentrixFrame/Preferences/ZT_MidiAssignMath.h"
#include "ZentrixFrame/ZT_MidiEvent.h"
#include "ZentrixFrame/ZT_MidiEventBuffer.h"
#include "ZentrixFrame/ZT_NamedValueList.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/ZentrixFrame/support/ProductEngine.h"

namespace {

using namespace ZT_Test;

// ---------------------------------------------------------------- maths

struct MathCase {
    const char* why;
    int32_t type, mode, value;
    float current, lo, hi;
    int32_t accumulator;
    float expected;
    int32_t accumulatorAfter;
};

TEST(MidiAssignMath, CasesOfEveryTypeAndMode) {
    const MathCase cases[] = {
        // 7-bit: 126 x 128 steps, so 126 and 127 both reach the maximum.
        {"7-bit middle", 2, 1, 63, 0, 0, 100, 0, 50.0f, 0},
        {"7-bit 126 is the top", 2, 1, 126, 0, 0, 100, 0, 100.0f, 0},
        {"7-bit 127 is the top", 2, 1, 127, 0, 0, 100, 0, 100.0f, 0},
        {"7-bit 0 is the bottom", 2, 1, 0, 70, -10, 10, 0, -10.0f, 0},
        {"7-bit on an empty range", 2, 1, 90, 3, 3, 3, 0, 3.0f, 0},
        // 14-bit high part keeps the low seven bits of the current position:
        // P(5) on 0..10 = 8064 = 0x1F80, low bits 0.
        {"14-bit high part", 3, 1, 64, 5, 0, 10, 0, 10.0f * 8192 / 16128, 0},
        // fine: the controller replaces the low seven bits.
        {"14-bit low part", 3, 3, 10, 5, 0, 10, 0, 10.0f * (0x1F80 | 10) / 16128, 0},
        {"7-bit fine keeps the high bits", 2, 3, 1, 5, 0, 10, 0, 10.0f * (0x1F80 | 1) / 16128, 0},
        // Encoder64, range 3: ten ticks per unit, the remainder kept.
        {"encoder64 one tick", 1, 1, 65, 1, 0, 3, 0, 1.0f, 1},
        {"encoder64 tenth tick", 1, 1, 65, 1, 0, 3, 9, 2.0f, 0},
        {"encoder64 down keeps the sign", 1, 1, 63, 2, 0, 3, -9, 1.0f, 0},
        // Encoder127: two's complement.
        {"encoder127 fine up", 0, 3, 1, 5, 0, 10, 0, 5.01f, 0},
        {"encoder127 fine 127 is -1", 0, 3, 127, 5, 0, 10, 0, 4.99f, 0},
        {"encoder127 normal wide range", 0, 1, 3, 50, 0, 1000, 0, 53.0f, 0},
        {"encoder127 octave step", 0, 4, 1, 0, -48, 48, 0, 12.0f, 0},
        {"encoder step stops at the top", 1, 5, 127, 9.9f, 0, 10, 0, 10.0f, 0},
        // integer rounds the change, not the value.
        {"integer rounds the change", 2, 2, 64, 0.25f, 0, 10, 0,
         0.25f + std::floor(10.0f * 8192 / 16128 - 0.25f + 0.5f), 0},
        // octaves: the value moves in whole octaves of the band of cur.
        {"octaves from 7-bit", 2, 4, 127, 0, -48, 48, 0, 48.0f, 0},
        {"octaves refuse leaving the range", 2, 4, 127, 5, -48, 48, 0, 5.0f, 0},
        // semitone: a place within the twelve-unit band that holds cur.
        // The bands are 12 wide from -126: 13 lies in 6..18.
        {"semitone low end", 2, 5, 0, 13, -48, 48, 0, 6.1f, 0},
        {"semitone high end", 2, 5, 127, 13, -48, 48, 0, 17.9f, 0},
        {"semitone ignored for encoder127", 0, 5, 1, 13, -48, 48, 0, 13.1f, 0},
        {"none leaves the value", 2, 0, 127, 3, 0, 10, 0, 3.0f, 0},
    };
    for (const MathCase& c : cases) {
        int32_t accumulator = c.accumulator;
        const float got =
            ZT_MidiAssignMath::apply(c.type, c.mode, c.value, c.current, c.lo, c.hi, accumulator);
        EXPECT_NEAR(got, c.expected, 1e-4) << c.why;
        EXPECT_EQ(accumulator, c.accumulatorAfter) << c.why;
    }
}

TEST(MidiAssignMath, NaNBecomesTheMinimum) {
    int32_t accumulator = 0;
    EXPECT_EQ(ZT_MidiAssignMath::apply(1, 3, 70, NAN, -2.0f, 2.0f, accumulator), -2.0f);
}

// ---------------------------------------------------------------- engine

ZT_MidiAssignment assignment(int32_t channel, int32_t controller, int32_t parameter, int32_t mode,
                             int32_t type) {
    ZT_MidiAssignment a{};
    a.channel = uint8_t(channel);
    a.controller = uint8_t(controller);
    a.parameter = parameter;
    a.mode = uint8_t(mode);
    a.type = uint8_t(type);
    return a;
}

struct QueuedEvent {
    int32_t type;
    float field1, field2;
};

// The events queued since the last call (between blocks, as render would
// take them).
std::vector<QueuedEvent> queued(ZT_AudioMan& a) {
    std::vector<QueuedEvent> out;
    auto& buffer = const_cast<ZT_MidiEventBuffer&>(a.getEventBuffer());
    buffer.swap();
    for (int32_t i = 0; i < buffer.readCount(); ++i) {
        const ZT_MidiEvent& e = buffer.readEvent(i);
        out.push_back({e.type, e.field1, e.field2});
    }
    return out;
}

TEST(MidiControllers, FixedControllersAndBankSelect) {
    ScopedHome home;
    ProductEngine p(named("CtlFixed"));
    const int32_t level = p.patch.id("OSC1", "Level");
    {
        std::lock_guard<std::mutex> lock(p.map().mutex());
        p.map().append(assignment(0, 64, level, 1, 2));
    }
    // Sustain queues only its own event, whatever the map says.
    p.controller(0, 64, 127);
    auto events = queued(p.audioMan());
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, ZT_MidiEvent_Sustain);
    EXPECT_EQ(events[0].field2, 127.0f);
    EXPECT_EQ(p.patch.value("OSC1", "Level"), 1.0f);

    // Bank select stores the bank and queues nothing.
    p.controller(0, 0, 3);
    EXPECT_EQ(p.audioMan().getCurrentMidiBank(), 3);
    EXPECT_TRUE(queued(p.audioMan()).empty());

    // Control A (2) and the modulation wheel: their own event, then the
    // controller event.
    p.controller(4, 2, 127);
    p.controller(4, 1, 127);
    events = queued(p.audioMan());
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].type, ZT_MidiEvent_ControlA);
    EXPECT_EQ(events[0].field1, 2.0f);
    EXPECT_EQ(events[1].type, ZT_MidiEvent_Controller);
    EXPECT_EQ(events[2].type, ZT_MidiEvent_ModWheel);
    EXPECT_EQ(events[3].type, ZT_MidiEvent_Controller);
    EXPECT_EQ(events[3].field2, 1.0f);
}

TEST(MidiControllers, AssignmentsByChannelTypeAndMode) {
    ScopedHome home;
    ProductEngine p(named("CtlAssign"));
    const int32_t step = p.patch.id("OSC1", "Step");    // integer 0..100
    const int32_t mode = p.patch.id("OSC1", "Mode");    // integer 0..3
    const int32_t level = p.patch.id("OSC1", "Level");  // float 0..10
    const int32_t env = p.patch.id("ENV1", "Step");
    {
        std::lock_guard<std::mutex> lock(p.map().mutex());
        p.map().append(assignment(0, 20, step, 1, 2));   // any channel, 7-bit
        p.map().append(assignment(5, 21, env, 1, 2));    // MIDI channel index 4 only
        p.map().append(assignment(1, 22, mode, 1, 1));   // Encoder64
        p.map().append(assignment(1, 23, level, 3, 0));  // Encoder127 fine
        p.map().append(assignment(1, 7, level, 1, 3));   // 14-bit on 7 and 39
    }
    p.controller(9, 20, 63);
    EXPECT_EQ(p.patch.value("OSC1", "Step"), 50.0f);
    p.controller(0, 20, 126);
    EXPECT_EQ(p.patch.value("OSC1", "Step"), 100.0f);

    p.controller(3, 21, 127);
    EXPECT_EQ(p.patch.value("ENV1", "Step"), 5.0f) << "channel index 3 is not channel 5";
    p.controller(4, 21, 127);
    EXPECT_EQ(p.patch.value("ENV1", "Step"), 100.0f);

    for (int i = 0; i < 9; ++i) p.controller(0, 22, 65);
    EXPECT_EQ(p.patch.value("OSC1", "Mode"), 0.0f) << "nine ticks of ten";
    p.controller(0, 22, 65);
    EXPECT_EQ(p.patch.value("OSC1", "Mode"), 1.0f);

    p.controller(0, 23, 127);
    EXPECT_NEAR(p.patch.value("OSC1", "Level"), 0.99f, 1e-5);

    p.patch.set("OSC1", "Level", 0.0f);
    p.controller(0, 7, 64);
    EXPECT_NEAR(p.patch.value("OSC1", "Level"), 10.0f * (64 * 128) / 16128.0f, 1e-4);
    p.controller(0, 39, 5);
    EXPECT_NEAR(p.patch.value("OSC1", "Level"), 10.0f * (64 * 128 | 5) / 16128.0f, 1e-4)
        << "the low part of the 14-bit pair";
    // Every change was reported to the host with code 1.
    EXPECT_NE(std::find(p.callbacks.begin(), p.callbacks.end(), std::make_pair(1, level)),
              p.callbacks.end());
}

TEST(MidiControllers, PagedAssignments) {
    ScopedHome home;
    ProductEngine p(named("CtlPages"));
    const int32_t step = p.patch.id("OSC1", "Step");
    {
        std::lock_guard<std::mutex> lock(p.map().mutex());
        ZT_MidiAssignment only = assignment(0, 30, step, 1, 2);
        only.page = 2;
        only.pageOnly = 1;
        p.map().append(only);
        ZT_MidiAssignment switching = assignment(0, 31, step, 1, 2);
        switching.page = 3;
        p.map().append(switching);
    }
    p.controller(0, 30, 127);
    EXPECT_EQ(p.patch.value("OSC1", "Step"), 5.0f) << "page 2 is not current";
    p.audioMan().setPage(2);
    p.controller(0, 30, 127);
    EXPECT_EQ(p.patch.value("OSC1", "Step"), 100.0f);
    p.controller(0, 31, 0);
    EXPECT_EQ(p.audioMan().getPage(), 3) << "a page-switching assignment selects its page";
    EXPECT_EQ(p.patch.value("OSC1", "Step"), 0.0f);
}

// A controller that an assignment reads as a relative encoder sends steps,
// each of which counts: in a full half every one is kept, while the values
// of an absolute controller (volume, filling the half) each replace the
// last and end at the last. Read as an absolute controller, the same
// messages are values: the last is held over for the block.
TEST(MidiControllers, AFullHalfKeepsEveryStepOfARelativeEncoder) {
    // Each its own product: the map is shared by a product's engines.
    const struct {
        const char* product;
        int32_t type;
        int32_t stepsQueued, heldOver;
    } cases[] = {{"CtlEncoder", MidiAssignMap::kEncoder64, 12, 0},
                 {"CtlAbsolute", MidiAssignMap::kContinuous7bit, 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.product);
        ScopedHome home;
        ProductEngine p(named(c.product));
        const int32_t step = p.patch.id("OSC1", "Step");  // integer 0..100: a unit a tick
        {
            std::lock_guard<std::mutex> lock(p.map().mutex());
            p.map().append(assignment(0, 20, step, 1, c.type));
        }
        p.patch.set("OSC1", "Step", 10.0f);
        for (int32_t i = 0; i < ZT_MidiEventBuffer::kHalfEvents; ++i) p.controller(0, 7, i % 128);
        for (int32_t i = 0; i < 12; ++i) p.controller(0, 20, 65);
        p.controller(0, 7, 99);
        if (c.type == MidiAssignMap::kEncoder64) EXPECT_EQ(p.patch.value("OSC1", "Step"), 22.0f);

        auto& buffer = const_cast<ZT_MidiEventBuffer&>(p.audioMan().getEventBuffer());
        buffer.swap();
        buffer.sort();
        int32_t steps = 0;
        float volume = -1.0f;
        for (int32_t i = 0; i < buffer.readCount(); ++i) {
            const ZT_MidiEvent& e = buffer.readEvent(i);
            if (e.type != ZT_MidiEvent_Controller) continue;
            if (e.field1 == 20.0f) ++steps;
            if (e.field1 == 7.0f) volume = e.field2;
        }
        EXPECT_EQ(steps, c.stepsQueued);
        EXPECT_EQ(buffer.heldOverCount(), c.heldOver);
        EXPECT_EQ(volume, 99.0f / 127.0f) << "the volume's last value is delivered last";
    }
}

// The product's modulation menu: a heading, then the sources it offers.
const ZT_NamedValueEntry kMenu[] = {{-1, "Sources"}, {0, "none"}, {1, "OscA"}, {3, "Env3"}};
const ZT_NamedValueList g_menu("ModulationMenu", "CtlMenu", kMenu, 4);

TEST(MidiControllers, SourceSelectorsStepThroughTheModulationMenu) {
    ScopedHome home;
    ProductEngine p(named("CtlMenu"));
    const int32_t src = p.patch.id("OSC1", "Src");
    {
        std::lock_guard<std::mutex> lock(p.map().mutex());
        p.map().append(assignment(0, 40, src, 1, 2));
    }
    const struct {
        int32_t value;
        float source;
    } cases[] = {{127, 3}, {0, 0}, {64, 1}, {100, 3}};
    for (const auto& c : cases) {
        p.controller(0, 40, c.value);
        EXPECT_EQ(p.patch.value("OSC1", "Src"), c.source) << c.value;
    }
}

TEST(MidiLearn, LearnWritesTheFileOnTheNextTickAndPairs14Bit) {
    LogCapture log;
    ProductEngine p(named("CtlLearn"));
    const int32_t level = p.patch.id("OSC1", "Level");
    p.audioMan().startMidiLearn(level);
    p.controller(2, 7, 100);
    ASSERT_EQ(p.map().getNumberOfMIDIassigns(), 1);
    const ZT_MidiAssignment& a = p.map().at(0);
    EXPECT_EQ(a.channel, 3);
    EXPECT_EQ(a.controller, 7);
    EXPECT_EQ(a.parameter, level);
    EXPECT_EQ(a.mode, 1) << "MidiL default";
    EXPECT_EQ(a.type, 2) << "MidiT default";
    EXPECT_EQ(a.textFlag, 0);

    // The partner within 10 ms makes it a 14-bit assignment.
    p.advance(0.005);
    p.controller(2, 39, 0);
    EXPECT_EQ(p.map().at(0).type, 3);
    EXPECT_NE(log.text().find("14 bit midi cc detected!"), std::string::npos);

    // Nothing was written on the MIDI thread; the timer does it.
    const auto path = MidiAssignMap::filePath("Vorn", "CtlLearn", "CtlLearn");
    ASSERT_TRUE(path);
    EXPECT_FALSE(boost::filesystem::exists(*path));
    const int32_t before = MidiAssignMap::getWriteCounter();
    p.tick();
    EXPECT_EQ(MidiAssignMap::getWriteCounter(), before + 1);
    const std::string file = readFile(*path);
    EXPECT_NE(file.find("3:7=OSC1:Level, normal, 0, Continuous14bit, No //Osc One:Level"),
              std::string::npos)
        << file;
    EXPECT_NE(std::find(p.callbacks.begin(), p.callbacks.end(), std::make_pair(8, 0)),
              p.callbacks.end())
        << "the host hears that the assignments changed";
    const std::vector<std::string> messages = p.takeEditorMessages();
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        "\\@Preferences,MidiLearnPane,MidiAssignMenu\\#MIDI_ASSIGN_MAP_CHANGED\\+" +
                            std::to_string(before + 1)),
              messages.end());

    // The same learn again is refused as a duplicate.
    p.audioMan().startMidiLearn(level);
    p.controller(2, 7, 1);
    EXPECT_EQ(p.map().getNumberOfMIDIassigns(), 1);
    EXPECT_NE(log.text().find("MIDI assign not added because controller is already used"),
              std::string::npos);
}

TEST(MidiLearn, PartnerAfterTheWindowKeepsTheType) {
    LogCapture log;
    ProductEngine p(named("CtlLate"));
    p.audioMan().startMidiLearn(p.patch.id("OSC1", "Step"));
    p.controller(0, 7, 10);
    p.advance(0.02);
    p.controller(0, 39, 10);
    EXPECT_EQ(p.map().at(0).type, 2);
    EXPECT_NE(log.text().find("stop waiting for 14 bit cc"), std::string::npos);
}

TEST(MidiLearn, LearnOnACurrentPageIsBoundToIt) {
    ScopedHome home;
    ProductEngine p(named("CtlLearnPage"));
    const auto path = MidiAssignMap::filePath("Vorn", "CtlLearnPage", "CtlLearnPage");
    ASSERT_TRUE(path);
    // A page record in the map: read from a file that holds one.
    { std::ofstream(path->string()) << "Page2:Second, 1, 3, 0, 0\n"; }
    MidiAssignMap::readFile(*path, p.map(), p.audioMan());
    ASSERT_EQ(p.map().getNumberOfPages(), 1);
    p.audioMan().setPage(2);
    p.audioMan().startMidiLearn(p.patch.id("OSC1", "Step"));
    p.controller(0, 50, 127);
    ASSERT_EQ(p.map().getNumberOfMIDIassigns(), 1);
    EXPECT_EQ(p.map().at(0).page, 2);
    EXPECT_EQ(p.map().at(0).pageOnly, 1);
    p.audioMan().setPage(1);
    p.controller(0, 50, 0);
    EXPECT_EQ(p.patch.value("OSC1", "Step"), 100.0f) << "reacts only on page 2";
}

}  // namespace
