// The event double buffer: queueing from any thread, the swap, the stable
// sort, the duplicate-note rule, delivery by chunk windows and the carry
// into the next block; the event record's serialised form; the raw MIDI
// parser and the queueing rules of the audio manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_MidiEventBuffer.h"
#include "ZentrixFrame/ZT_ParameterInterface.h"
#include "tests/ZentrixFrame/LogCapture.h"

namespace {

struct Delivered {
    int32_t type, id;
    float field1, field2;
    int32_t offset;
};

// A chain link that records what reaches it.
struct EventRecorder : ZT_MidiEventChain {
    void handleEvent(int32_t type, int32_t id, float value, float value2,
                     int32_t frameOffset) override {
        events.push_back({type, id, value, value2, frameOffset});
    }
    std::vector<Delivered> events;
};

ZT_MidiEventData note(uint32_t timestamp, float key, float velocity, int32_t channel = 0) {
    return {ZT_MidiEvent_Note, channel, key, velocity, timestamp};
}

std::unique_ptr<ZT_MidiEventBuffer> makeBuffer() {
    return std::make_unique<ZT_MidiEventBuffer>();
}

TEST(MidiEventBuffer, SwapHandsOverTheFilledHalfAndSortIsStable) {
    auto b = makeBuffer();
    // Equal stamps must keep their arrival order (the field1 values count up
    // in arrival order within each stamp).
    const uint32_t stamps[] = {40, 3, 40, 0, 3, 0xFFFFFFF0u, 40, 3};
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(b->queue({1, 0, float(i), 0.0f, stamps[i]}));
    EXPECT_EQ(b->pendingCount(), 8);
    b->swap();
    EXPECT_EQ(b->pendingCount(), 0);
    ASSERT_EQ(b->readCount(), 8);
    b->sort();
    const uint32_t sortedStamps[] = {0, 3, 3, 3, 40, 40, 40, 0xFFFFFFF0u};
    const float arrival[] = {3, 1, 4, 7, 0, 2, 6, 5};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(b->readEvent(i).timestamp, sortedStamps[i]) << i;
        EXPECT_EQ(b->readEvent(i).field1, arrival[i]) << i;
    }
    // The next swap starts from an empty half.
    b->swap();
    EXPECT_EQ(b->readCount(), 0);
}

TEST(MidiEventBuffer, SortAgreesWithAReferenceOnManyEvents) {
    auto b = makeBuffer();
    std::vector<ZT_MidiEventData> reference;
    uint32_t seed = 12345;
    for (int i = 0; i < ZT_MidiEventBuffer::kHalfEvents; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const ZT_MidiEventData e{1, i % 16, float(i), 0.0f, (seed >> 8) % 500};
        reference.push_back(e);
        ASSERT_TRUE(b->queue(e));
    }
    std::stable_sort(reference.begin(), reference.end(),
                     [](const auto& x, const auto& y) { return x.timestamp < y.timestamp; });
    b->swap();
    b->sort();
    for (int i = 0; i < ZT_MidiEventBuffer::kHalfEvents; ++i) {
        ASSERT_EQ(b->readEvent(i).timestamp, reference[size_t(i)].timestamp) << i;
        ASSERT_EQ(b->readEvent(i).field1, reference[size_t(i)].field1) << i;
    }
}

TEST(MidiEventBuffer, AFullHalfDropsFurtherEventsWithALogLine) {
    ZT_Test::LogCapture log;
    auto b = makeBuffer();
    for (int i = 0; i < ZT_MidiEventBuffer::kHalfEvents; ++i) ASSERT_TRUE(b->queue(note(1, 60, 1)));
    EXPECT_FALSE(b->queue(note(7, 61, 100, 3)));
    EXPECT_FALSE(b->queue(note(8, 62, 100)));
    const std::string text = log.text();
    EXPECT_NE(text.find("BAD! difference between write and after-write pointer 0\n"),
              std::string::npos);
    EXPECT_NE(text.find("BAD! difference between write and after-write pointer -1\n"),
              std::string::npos);
    EXPECT_NE(text.find("ZT_MidiEvent( type 0, id 3, field1 61.00, field2 100.00, timestamp 7 )"),
              std::string::npos);
    b->swap();
    EXPECT_EQ(b->readCount(), ZT_MidiEventBuffer::kHalfEvents);
    // The swap gives producers a fresh half.
    EXPECT_TRUE(b->queue(note(0, 60, 1)));
}

// A buffer whose engine holds keys: note ons delivered in earlier blocks,
// as render counts them. Its filler is note offs that each end a press of
// channel 15's key 0, so that no rule may take their place.
struct HeldKeysBuffer {
    HeldKeysBuffer() {
        for (int32_t i = 0; i < ZT_MidiEventBuffer::kHalfEvents; ++i) b->queue(note(0, 0, 100, 15));
        block();
        for (float key : {60.0f, 61.0f, 65.0f}) b->queue(note(0, key, 100));
        block();
    }
    // One block: every queued event delivered.
    void block() {
        b->swap();
        b->sort();
        b->deliver(0, 1u << 20, &chain);
        b->carryOver(1u << 20);
    }
    void fill(int32_t n) {
        for (int32_t i = 0; i < n; ++i) ASSERT_TRUE(b->queue(note(0, 0, 0, 15)));
    }
    std::unique_ptr<ZT_MidiEventBuffer> b = makeBuffer();
    EventRecorder chain;
};

// Value number `i` of 3,072 of distinct slots (none replaces another):
// poly pressure of every channel and key, then controllers.
ZT_MidiEventData distinctValue(int32_t i) {
    if (i < 2048) return {ZT_MidiEvent_Pressure, i / 128, float(i % 128), 0.5f, 0};
    return {ZT_MidiEvent_Controller, (i - 2048) / 64, float((i - 2048) % 64), 0.5f, 0};
}

bool sameEvent(const ZT_MidiEventData& a, const ZT_MidiEventData& b) {
    return a.type == b.type && a.id == b.id && a.field1 == b.field1 && a.field2 == b.field2 &&
           a.timestamp == b.timestamp;
}

// The BAD line of `e` as the log writes it (without its stamp).
std::string badEventLine(const ZT_MidiEventData& e) {
    char line[160];
    std::snprintf(line, sizeof line, "ZT_MidiEvent( type %d, id %d, field1 %.2f, field2 %.2f",
                  e.type, e.id, double(e.field1), double(e.field2));
    return line;
}

// An event that ends a sound always gets into a full half, and every other
// event as long as the half holds a value or an event whose loss changes
// nothing. Keys 60, 61 and 65 of channel 0 are held once, key 70 is not.
// Each case queues its events behind needed note offs that fill the rest of
// the half, then the incoming event; it says which queued event gives way
// (replaced, or held over when it is a value the engine still gets at its
// frame), or that the incoming one merges with what is queued (it changes
// nothing more), also removing a queued pedal event it makes of no effect,
// or is refused, and whether a loss is logged as BAD (only those count as
// lost).
TEST(MidiEventBuffer, AFullHalfAlwaysTakesWhatEndsASound) {
    auto event = [](int32_t type, int32_t channel, float field1, float field2, uint32_t at) {
        return ZT_MidiEventData{type, channel, field1, field2, at};
    };
    auto bend = [&](int32_t channel, uint32_t at) {
        return event(ZT_MidiEvent_PitchBend, channel, 0, 0.5f, at);
    };
    auto pedal = [&](float value, uint32_t at) {
        return event(ZT_MidiEvent_Sustain, 0, 64, value, at);
    };
    auto allNotesOff = [&](uint32_t at) { return event(ZT_MidiEvent_AllNotesOff, 0, 123, 0, at); };
    const ZT_MidiEventData off60 = note(50, 60, 0);
    const ZT_MidiEventData step20 = event(ZT_MidiEvent_Controller, 0, 20, 65.0f / 127, 1);
    enum Outcome { kGivesWay, kHeldOver, kMerged, kRemoves, kRefused };
    struct Case {
        const char* why;
        std::vector<ZT_MidiEventData> queued;  // behind the filler
        ZT_MidiEventData incoming;
        Outcome outcome;
        int32_t index;  // the queued event of kGivesWay, kHeldOver and kRemoves
        bool logged;
        bool steps = false;  // the queued events are a relative encoder's
    };
    const Case cases[] = {
        {"a value that a later one of its slot replaces",
         {bend(1, 5), bend(1, 6)},
         off60,
         kGivesWay,
         0,
         false},
        {"the value delivered later wins, not the later arrival",
         {bend(1, 9), bend(1, 6)},
         off60,
         kGivesWay,
         1,
         false},
        {"a value that nothing replaces is held over",
         {bend(1, 5), bend(2, 6)},
         off60,
         kHeldOver,
         0,
         false},
        {"a relative encoder's steps are all kept: the oldest is lost",
         {step20, step20},
         off60,
         kGivesWay,
         0,
         true,
         true},
        {"a note the engine cannot play",
         {note(1, 200, 0), bend(0, 2)},
         off60,
         kGivesWay,
         0,
         false},
        {"the last note off of a key with more note offs than presses",
         {note(1, 61, 0), note(2, 61, 0)},
         off60,
         kGivesWay,
         1,
         false},
        {"the note off's own note on",
         {note(1, 60, 100), note(2, 62, 100)},
         off60,
         kGivesWay,
         0,
         true},
        {"else the latest note on",
         {note(1, 60, 100), note(3, 64, 100, 1), note(2, 62, 100)},
         note(50, 65, 0),
         kGivesWay,
         2,
         true},
        {"sustain off takes room as a note off does",
         {bend(0, 1), bend(0, 2)},
         pedal(0, 50),
         kGivesWay,
         0,
         false},
        {"all notes off gives up a note on",
         {note(1, 60, 100)},
         allNotesOff(50),
         kGivesWay,
         0,
         true},
        {"a pedal down is lost when nothing else can go",
         {pedal(127, 1)},
         off60,
         kGivesWay,
         0,
         true},
        {"a note off of a key that does not sound ends nothing",
         {},
         note(50, 70, 0),
         kMerged,
         0,
         false},
        {"a second note off of a key held once merges with the first",
         {note(20, 60, 0)},
         off60,
         kMerged,
         0,
         false},
        {"an earlier one takes the place of the later",
         {note(60, 60, 0)},
         off60,
         kGivesWay,
         0,
         false},
        {"a half of needed note offs refuses one more", {}, off60, kRefused, 0, true},
        {"a note on takes the place of a value a later one replaces",
         {bend(0, 1), bend(0, 2)},
         note(50, 60, 100),
         kGivesWay,
         0,
         false},
        {"else of the oldest value, which is held over",
         {bend(0, 1), bend(1, 2)},
         note(50, 60, 100),
         kHeldOver,
         0,
         false},
        {"and only a half without a value drops it", {}, note(50, 60, 100), kRefused, 0, true},
        {"a pedal down takes the place of a replaced value",
         {bend(0, 1), bend(0, 2)},
         pedal(127, 50),
         kGivesWay,
         0,
         false},
        // The pedal rule: events of one stamp, the incoming one right after
        // the channel's last of that stamp.
        {"a pedal down that repeats the one before it at its frame changes nothing",
         {pedal(127, 1), bend(0, 2), bend(0, 3)},
         pedal(100, 1),
         kMerged,
         0,
         false},
        {"so does a pedal up",
         {pedal(0, 1), bend(0, 2), bend(0, 3)},
         pedal(10, 1),
         kMerged,
         0,
         false},
        {"a repeat at a later frame is kept: a note off may arrive between them",
         {pedal(127, 1), bend(0, 2), bend(0, 3)},
         pedal(100, 50),
         kGivesWay,
         1,
         false},
        {"a pedal up takes the place of the down right before it",
         {pedal(127, 1), bend(0, 2), bend(0, 3)},
         pedal(0, 1),
         kGivesWay,
         0,
         false},
        {"not of one at an earlier frame",
         {pedal(127, 1), bend(0, 2), bend(0, 3)},
         pedal(0, 50),
         kGivesWay,
         1,
         false},
        {"with a note between them, the down stays",
         {pedal(127, 1), note(1, 60, 0), bend(0, 4), bend(0, 5)},
         pedal(0, 1),
         kGivesWay,
         2,
         false},
        {"a pedal event the engine drops (its value infinite) is no lift: the down stays",
         {pedal(127, 1), bend(0, 2), bend(0, 3)},
         pedal(-std::numeric_limits<float>::infinity(), 1),
         kGivesWay,
         1,
         false},
        {"all notes off lifts the pedal: a pedal down after it is no repeat",
         {pedal(127, 1), allNotesOff(1), bend(0, 3), bend(0, 4)},
         pedal(127, 1),
         kGivesWay,
         2,
         false},
        {"a second all notes off right after the first merges",
         {allNotesOff(1), bend(0, 2), bend(0, 3)},
         allNotesOff(1),
         kMerged,
         0,
         false},
        {"also with a pedal down between them: both go",
         {allNotesOff(1), pedal(127, 1), bend(0, 3), bend(0, 4)},
         allNotesOff(1),
         kRemoves,
         1,
         false},
        {"after two downs it takes the last one's place",
         {allNotesOff(1), pedal(127, 1), pedal(127, 1), bend(0, 4), bend(0, 5)},
         allNotesOff(1),
         kGivesWay,
         2,
         false},
        {"all notes off takes the place of a pedal down right before it",
         {note(1, 70, 100), pedal(127, 2), bend(0, 3), bend(0, 4)},
         allNotesOff(2),
         kGivesWay,
         1,
         false},
        {"up, down, up: the down and the second up go",
         {pedal(0, 1), pedal(127, 1), bend(0, 3), bend(0, 4)},
         pedal(0, 1),
         kRemoves,
         1,
         false},
        {"but after a note on all notes off is needed",
         {allNotesOff(1), note(1, 70, 100), bend(0, 3), bend(0, 4)},
         allNotesOff(1),
         kGivesWay,
         2,
         false},
        {"a value is held over before a note on is given up",
         {note(1, 62, 100), bend(0, 2)},
         off60,
         kHeldOver,
         1,
         false},
        {"and before a pedal down is lost",
         {pedal(127, 1), bend(0, 2)},
         off60,
         kHeldOver,
         1,
         false},
        // The guard that keeps a note off while its key's note on is queued,
        // which the merge and the spare rule ask alike: key 70 does not sound
        // before the block, so without it the note off would end nothing,
        // and the note on would sound for good.
        {"a note off of a key whose note on is queued does not merge",
         {note(1, 70, 100)},
         note(50, 70, 0),
         kGivesWay,
         0,
         true},
        {"nor is it spare while its key's note on is queued",
         {note(1, 70, 0), note(2, 70, 100), note(3, 70, 0)},
         off60,
         kGivesWay,
         1,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        HeldKeysBuffer held;
        ZT_MidiEventBuffer& b = *held.b;
        const int64_t lostBefore = b.lostCount();
        ZT_Test::LogCapture log;
        const int32_t filler = ZT_MidiEventBuffer::kHalfEvents - int32_t(c.queued.size());
        held.fill(filler);
        for (const auto& e : c.queued) ASSERT_TRUE(b.queue(e, c.steps));
        const bool incomingStays = c.outcome == kGivesWay || c.outcome == kHeldOver;
        EXPECT_EQ(b.queue(c.incoming), incomingStays);
        EXPECT_EQ(b.lostCount() - lostBefore, c.logged ? 1 : 0);

        std::vector<ZT_MidiEventData> expected = c.queued;
        ZT_MidiEventData lost = c.incoming;
        if (incomingStays) {
            lost = c.queued[size_t(c.index)];
            expected.erase(expected.begin() + c.index);
            expected.push_back(c.incoming);
        }
        if (c.outcome == kRemoves) expected[size_t(c.index)].type = ZT_MidiEvent_Removed;
        std::stable_sort(expected.begin(), expected.end(),
                         [](const auto& x, const auto& y) { return x.timestamp < y.timestamp; });
        const bool logged = log.text().find(badEventLine(lost)) != std::string::npos;
        EXPECT_EQ(logged, c.logged) << log.text();
        b.swap();
        b.sort();
        ASSERT_EQ(b.readCount(), filler + int32_t(expected.size()));
        EXPECT_EQ(b.heldOverCount(), c.outcome == kHeldOver ? 1 : 0);
        for (int32_t i = 0; i < filler; ++i)
            ASSERT_TRUE(sameEvent(b.readEvent(i).data(), note(0, 0, 0, 15))) << i;
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_TRUE(sameEvent(b.readEvent(filler + int32_t(i)).data(), expected[i])) << i;
    }
}

// While a block is delivered the presses it counts are not yet the
// engine's: a note off queued then (from another thread) must not be taken
// for one that ends nothing, though the note on that it ends has not been
// delivered yet.
TEST(MidiEventBuffer, ANoteOffQueuedWhileABlockIsDeliveredIsKept) {
    auto b = makeBuffer();
    EventRecorder chain;
    ASSERT_TRUE(b->queue(note(0, 60, 100)));
    b->swap();  // the note on is about to be delivered
    for (int32_t i = 0; i < ZT_MidiEventBuffer::kHalfEvents; ++i)
        ASSERT_TRUE(b->queue(distinctValue(i)));
    EXPECT_TRUE(b->queue(note(10, 60, 0)));
    b->sort();
    b->deliver(0, 64, &chain);
    b->carryOver(64);
    b->swap();
    b->sort();
    ASSERT_EQ(b->readCount(), ZT_MidiEventBuffer::kHalfEvents);
    EXPECT_TRUE(sameEvent(b->readEvent(b->readCount() - 1).data(), note(10, 60, 0)));
    EXPECT_EQ(b->heldOverCount(), 1) << "the pressure it displaced still reaches the engine";
    EXPECT_EQ(b->lostCount(), 0);
}

// Values in a full half: each slot's last value reaches the engine, in the
// order of the block, whatever the count of slots (a value held over at its
// own frame); a relative encoder's steps are each delivered. None of it is
// logged as BAD or counted as lost: a value a later one replaces changes
// nothing.
TEST(MidiEventBuffer, AFullHalfEndsEverySlotAtItsLastValue) {
    ZT_Test::LogCapture log;
    auto b = makeBuffer();
    EventRecorder chain;
    auto pressure = [](int32_t slot, float value, uint32_t at) {
        return ZT_MidiEventData{ZT_MidiEvent_Pressure, slot / 128, float(slot % 128), value, at};
    };
    // 2,048 distinct slots, the first 1,024 of them twice, at rising stamps.
    std::map<int32_t, float> last;  // slot -> the value the engine must end at
    for (int32_t i = 0; i < ZT_MidiEventBuffer::kHalfEvents; ++i) {
        const int32_t slot = i % 2048;
        ASSERT_TRUE(b->queue(pressure(slot, float(i) / 4096, uint32_t(i))));
        last[slot] = float(i) / 4096;
    }
    // A later value of a queued slot replaces the queued one.
    for (int32_t slot : {5, 1500}) {
        EXPECT_TRUE(b->queue(pressure(slot, 0.75f, 4000)));
        last[slot] = 0.75f;
    }
    // One stamped before the queued value of its slot changes nothing.
    EXPECT_FALSE(b->queue(pressure(6, 0.25f, 3)));
    // The wheel and bends of every channel: slots with nothing queued are
    // held over; the second value of each replaces the first, and one
    // stamped before it does not.
    for (int32_t round = 0; round < 2; ++round) {
        for (int32_t channel = 0; channel < 16; ++channel) {
            const float v = 0.1f * float(round + 1);
            EXPECT_TRUE(b->queue({ZT_MidiEvent_ModWheel, channel, 1, v, 100}));
            EXPECT_TRUE(b->queue({ZT_MidiEvent_PitchBend, channel, 0, -v, 100}));
        }
    }
    EXPECT_FALSE(b->queue({ZT_MidiEvent_PitchBend, 5, 0, 0.9f, 99}));
    // A relative encoder's steps take the places of replaced values.
    const ZT_MidiEventData step{ZT_MidiEvent_Controller, 3, 20, 1.0f / 127, 5000};
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(b->queue(step, true));
    EXPECT_EQ(b->lostCount(), 0);

    b->swap();
    b->sort();
    EXPECT_EQ(b->heldOverCount(), 32);
    b->removeDuplicateNotes();
    for (uint32_t start = 0; start < 8192; start += 64) b->deliver(start, 64, &chain);
    b->carryOver(8192);
    std::map<int32_t, float> ended;
    int32_t steps = 0, wheels = 0;
    for (const Delivered& d : chain.events) {
        if (d.type == ZT_MidiEvent_Pressure) ended[d.id * 128 + int32_t(d.field1)] = d.field2;
        if (d.type == ZT_MidiEvent_Controller) steps += d.field1 == 20.0f && d.id == 3;
        if (d.type == ZT_MidiEvent_ModWheel) {
            ++wheels;
            EXPECT_EQ(d.field2, 0.2f) << "the wheel's last value";
            EXPECT_EQ(d.offset, 100 - 64) << "held over, at its frame (in the window from 64)";
        }
        if (d.type == ZT_MidiEvent_PitchBend) EXPECT_EQ(d.field2, -0.2f);
    }
    EXPECT_EQ(ended, last);
    EXPECT_EQ(steps, 10);
    EXPECT_EQ(wheels, 16);
    EXPECT_EQ(log.text().find("BAD!"), std::string::npos) << log.text();

    // Held-over values of a block that renders no window go into the next.
    for (int32_t i = 0; i < ZT_MidiEventBuffer::kHalfEvents; ++i)
        ASSERT_TRUE(b->queue(distinctValue(i)));
    EXPECT_TRUE(b->queue({ZT_MidiEvent_PitchBend, 2, 0, 0.5f, 0}));
    b->swap();
    EXPECT_EQ(b->heldOverCount(), 1);
    b->carryOver(0);
    b->swap();
    EXPECT_EQ(b->readCount(), ZT_MidiEventBuffer::kHalfEvents);
    EXPECT_EQ(b->heldOverCount(), 1)
        << "the bend, the last in the order of delivery, is carried last and held over again";
}

// A relative encoder's steps stamped past the block's frames are carried
// into the next block as steps: each one reaches the engine, also when
// producers filled the next half meanwhile (with values of 1,536 slots,
// each twice, whose replaced halves make room).
TEST(MidiEventBuffer, CarriedRelativeStepsStaySteps) {
    ZT_Test::LogCapture log;
    auto b = makeBuffer();
    EventRecorder chain;
    const ZT_MidiEventData step{ZT_MidiEvent_Controller, 3, 20, 1.0f / 127, 100};
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(b->queue(step, true));
    b->swap();
    b->sort();
    for (int32_t i = 0; i < ZT_MidiEventBuffer::kHalfEvents; ++i)
        ASSERT_TRUE(b->queue({ZT_MidiEvent_Pressure, i % 1536 / 128, float(i % 128), 0.5f, 0}));
    b->deliver(0, 64, &chain);
    b->carryOver(64);
    EXPECT_TRUE(chain.events.empty());
    b->swap();
    b->sort();
    b->deliver(0, 64, &chain);
    b->carryOver(64);
    int32_t steps = 0;
    for (const Delivered& d : chain.events) {
        if (d.type != ZT_MidiEvent_Controller) continue;
        EXPECT_EQ(d.offset, 36);
        ++steps;
    }
    EXPECT_EQ(steps, 6);
    EXPECT_EQ(log.text().find("BAD!"), std::string::npos) << log.text();
}

// The duplicate rule looks at one frame's events: blocks of every size see
// a frame's events together, so that it takes out the same events at every
// block size.
TEST(MidiEventBuffer, DuplicateNotePairsAreCancelled) {
    auto allNotesOff = [](uint32_t at) {
        return ZT_MidiEventData{ZT_MidiEvent_AllNotesOff, 0, 123, 0, at};
    };
    auto pedal = [](uint32_t at, float value) {
        return ZT_MidiEventData{ZT_MidiEvent_Sustain, 0, 64, value, at};
    };
    struct Case {
        const char* why;
        std::vector<ZT_MidiEventData> events;
        std::vector<int32_t> types;  // after the rule
        const char* logged;          // or null
    };
    const Case cases[] = {
        {"on, then off-on-off in its frame: the first later off and the later on go",
         {note(5, 60, 100), note(5, 60, 0), note(5, 60, 90), note(5, 60, 0)},
         {0, 18, 18, 0},
         "Removing 1 duplicate NoteOn/Offs\n"},
        {"a single later off is an ordinary note",
         {note(5, 60, 100), note(5, 60, 0)},
         {0, 0},
         nullptr},
        {"other keys and channels do not match",
         {note(5, 60, 100), note(5, 61, 0), note(5, 60, 90, 1), note(5, 60, 0, 1), note(5, 60, 0)},
         {0, 0, 0, 0, 0},
         nullptr},
        {"a note sent twice: the second on and the first off go",
         {note(5, 60, 100), note(5, 60, 90), note(5, 60, 0), note(5, 60, 0)},
         {0, 18, 18, 0},
         "Removing 1 duplicate NoteOn/Offs\n"},
        {"events of a later frame do not count",
         {note(0, 60, 100), note(0, 60, 0), note(1, 60, 90), note(1, 60, 0)},
         {0, 0, 0, 0},
         nullptr},
        {"nor ten frames apart (blocks of one frame never see them together)",
         {note(0, 60, 100), note(10, 60, 0), note(20, 60, 90), note(30, 60, 0)},
         {0, 0, 0, 0},
         nullptr},
        {"on, off, off, on ends sounding: removing the later on would end it silent",
         {note(5, 60, 100), note(5, 60, 0), note(5, 60, 0), note(5, 60, 90)},
         {0, 0, 0, 0},
         nullptr},
        {"on, on, all notes off, on, on, off, off ends silent: the first on loses no pairs (the"
         " key would sound), the second the two after all notes off",
         {note(5, 60, 100), note(5, 60, 90), allNotesOff(5), note(5, 60, 80), note(5, 60, 70),
          note(5, 60, 0), note(5, 60, 0)},
         {0, 0, 6, 18, 18, 18, 18},
         "Removing 2 duplicate NoteOn/Offs\n"},
        {"on, on, off, pedal down, off: under the pedal the key is held either way",
         {note(5, 60, 100), note(5, 60, 90), note(5, 60, 0), pedal(5, 127), note(5, 60, 0)},
         {0, 18, 18, 8, 0},
         "Removing 1 duplicate NoteOn/Offs\n"},
        {"a velocity below 1 is a note off, as the voice circuit reads it",
         {note(5, 60, 100), note(5, 60, 0.5f), note(5, 60, 0), note(5, 60, 0)},
         {0, 0, 0, 0},
         nullptr},
    };
    for (const Case& c : cases) {
        ZT_Test::LogCapture log;
        auto b = makeBuffer();
        for (const auto& e : c.events) b->queue(e);
        b->swap();
        b->sort();
        b->removeDuplicateNotes();
        for (size_t i = 0; i < c.types.size(); ++i) {
            EXPECT_EQ(b->readEvent(int32_t(i)).type, c.types[i]) << c.why << " event " << i;
        }
        if (c.logged) {
            EXPECT_NE(log.text().find(c.logged), std::string::npos) << c.why;
        } else {
            EXPECT_EQ(log.text().find("Removing"), std::string::npos) << c.why;
        }
    }
}

// A note on carried from an earlier block came in an earlier frame: the
// rule pairs it with nothing of the frame its stamp now shares.
TEST(MidiEventBuffer, ACarriedNoteOnIsNoDuplicate) {
    ZT_Test::LogCapture log;
    auto b = makeBuffer();
    EventRecorder chain;
    ASSERT_TRUE(b->queue(note(100, 60, 100)));
    b->swap();
    b->sort();
    b->removeDuplicateNotes();
    b->deliver(0, 64, &chain);
    b->carryOver(64);  // the note on comes back at 36
    for (float v : {90.0f, 0.0f, 0.0f}) ASSERT_TRUE(b->queue(note(36, 60, v)));
    b->swap();
    b->sort();
    b->removeDuplicateNotes();
    ASSERT_EQ(b->readCount(), 4);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(b->readEvent(i).type, ZT_MidiEvent_Note) << i;
    EXPECT_EQ(log.text().find("Removing"), std::string::npos);
}

TEST(MidiEventBuffer, ManyNoteOnsAreReported) {
    ZT_Test::LogCapture log;
    auto b = makeBuffer();
    for (int k = 0; k < 17; ++k) b->queue(note(uint32_t(k), float(40 + k), 100));
    b->queue(note(50, 40, 0));
    b->swap();
    b->sort();
    b->removeDuplicateNotes();
    EXPECT_NE(log.text().find("totalNoteOns 17 - totalNoteOffs 1\n"), std::string::npos);
}

// The duplicate rule counts the notes of a whole key in a table kept for
// the frame, and those of a tuned key (60.25 plays key 60) by a scan of
// the frame: a stream loses the same events both ways, every removal and
// every judgement of a block's budget alike, block after block on one
// buffer. Seeded: a failure names its seed.
TEST(MidiEventBuffer, TunedKeysLoseWhatWholeKeysLose) {
    int32_t removed = 0;
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        uint32_t r = seed;
        auto next = [&r](uint32_t n) {
            r = r * 1664525u + 1013904223u;
            return (r >> 8) % n;
        };
        auto whole = makeBuffer(), tuned = makeBuffer();
        for (int32_t block = 0; block < 4; ++block) {
            // Notes of three keys of two channels, with pedal events and
            // all notes off, in frames of some six events (scanned) or some
            // eighty (counted): doubled notes in many frames, and longer
            // blocks judge as many as they may.
            std::vector<ZT_MidiEventData> events;
            uint32_t stamp = 0;
            const uint32_t count = 20 + next(500), frame = block % 2 ? 6 : 80;
            for (uint32_t i = 0; i < count; ++i) {
                if (next(frame) == 0) ++stamp;
                const int32_t channel = int32_t(next(2));
                const uint32_t kind = next(16);
                if (kind == 0) {
                    events.push_back({ZT_MidiEvent_AllNotesOff, channel, 123, 0, stamp});
                } else if (kind == 1) {
                    const float value = next(2) ? 127.0f : 0.0f;
                    events.push_back({ZT_MidiEvent_Sustain, channel, 64, value, stamp});
                } else {
                    const float velocity = next(2) ? 100.0f : 0.0f;
                    events.push_back(note(stamp, float(60 + next(3)), velocity, channel));
                }
            }
            for (const auto& e : events) {
                ASSERT_TRUE(whole->queue(e));
                ZT_MidiEventData t = e;
                if (t.type == ZT_MidiEvent_Note) t.field1 += 0.25f;
                ASSERT_TRUE(tuned->queue(t));
            }
            for (ZT_MidiEventBuffer* b : {whole.get(), tuned.get()}) {
                b->swap();
                b->sort();
                b->removeDuplicateNotes();
            }
            ASSERT_EQ(whole->readCount(), tuned->readCount());
            for (int32_t i = 0; i < whole->readCount(); ++i) {
                ASSERT_EQ(whole->readEvent(i).type, tuned->readEvent(i).type)
                    << "seed " << seed << " block " << block << " event " << i;
                removed += whole->readEvent(i).type == ZT_MidiEvent_Removed;
            }
            for (ZT_MidiEventBuffer* b : {whole.get(), tuned.get()}) b->carryOver(stamp + 1);
        }
    }
    EXPECT_GT(removed, 0);  // the streams hold doubled notes the rule takes out
}

TEST(MidiEventBuffer, DeliveryFollowsChunkWindowsAndLaterEventsAreCarried) {
    auto b = makeBuffer();
    EventRecorder chain;
    EventRecorder* link = &chain;
    b->queue({ZT_MidiEvent_Removed, 0, 1, 0, 63});  // removed events travel too
    b->queue(note(64, 60, 100));
    b->queue(note(0, 61, 100));
    b->queue(note(200, 62, 100));
    b->swap();
    b->sort();
    b->deliver(0, 64, link);
    b->deliver(64, 64, link);
    ASSERT_EQ(chain.events.size(), 3u);
    EXPECT_EQ(chain.events[0].offset, 0);
    EXPECT_EQ(chain.events[1].type, ZT_MidiEvent_Removed);
    EXPECT_EQ(chain.events[1].offset, 63);
    EXPECT_EQ(chain.events[2].offset, 0);  // frame 64 is the second window's first
    EXPECT_EQ(chain.events[2].field1, 60.0f);
    b->deliver(0, 64, nullptr);  // no link: nothing happens

    // The block consumed 128 frames: the event at 200 comes back at 72.
    b->carryOver(128);
    EXPECT_EQ(b->pendingCount(), 1);
    b->swap();
    ASSERT_EQ(b->readCount(), 1);
    EXPECT_EQ(b->readEvent(0).timestamp, 72u);
    EXPECT_EQ(b->readEvent(0).field1, 62.0f);
}

TEST(MidiEventBuffer, ProducersOnOtherThreadsLoseNothing) {
    // Four producers queue while a consumer swaps as fast as it can; every
    // event arrives exactly once.
    auto b = makeBuffer();
    constexpr int kThreads = 4, kPerThread = 20000;
    std::atomic<int> done{0};
    std::vector<int> seen(kThreads * kPerThread, 0);
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t) {
        producers.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                // Note ons of a key the engine plays, told apart by their
                // stamps: a full half of them refuses another (and none
                // takes another's place), and it is tried again.
                while (!b->queue({ZT_MidiEvent_Note, t, 60.0f, 100.0f, uint32_t(i)}))
                    std::this_thread::yield();
            }
            done.fetch_add(1);
        });
    }
    int received = 0;
    auto drain = [&] {
        b->swap();
        for (int i = 0; i < b->readCount(); ++i) {
            const ZT_MidiEvent& e = b->readEvent(i);
            ++seen[size_t(e.id * kPerThread + int(e.timestamp))];
            ++received;
        }
    };
    while (done.load() < kThreads) drain();
    for (auto& p : producers) p.join();
    drain();
    EXPECT_EQ(received, kThreads * kPerThread);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), kThreads * kPerThread);
}

TEST(MidiEvent, SerialisedFormIsSixWords) {
    ZT_MidiEvent e;
    e.type = 4;
    e.id = 9;
    e.field1 = -1.0f;
    e.field2 = 0.5f;
    e.timestamp = 77;
    EXPECT_EQ(e.getSerializedSize(), 24);
    std::stringstream stream;
    e.write(stream);
    const std::string bytes = stream.str();
    ASSERT_EQ(bytes.size(), 24u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\xE7\x03\x00\x00", 4));   // 999
    EXPECT_EQ(bytes.substr(12, 4), std::string("\x00\x00\x80\xBF", 4));  // -1.0f

    ZT_MidiEvent back;
    back.read(stream);
    EXPECT_EQ(back.type, 4);
    EXPECT_EQ(back.id, 9);
    EXPECT_EQ(back.field1, -1.0f);
    EXPECT_EQ(back.field2, 0.5f);
    EXPECT_EQ(back.timestamp, 77u);
}

TEST(MidiEvent, ReadLeavesTheEventAloneWithoutMarkerOrWhenCutShort) {
    ZT_MidiEvent e;
    e.type = 3;
    std::stringstream wrongMarker(std::string("\xE8\x03\x00\x00\x01\x00\x00\x00", 8));
    e.read(wrongMarker);
    EXPECT_EQ(e.type, 3);
    EXPECT_EQ(wrongMarker.tellg(), 4);  // only the marker was read

    std::stringstream cut(std::string("\xE7\x03\x00\x00\x01\x00\x00\x00\x02\x00", 10));
    e.read(cut);
    EXPECT_EQ(e.type, 3);
    EXPECT_EQ(e.id, 0);
}

// ---------------------------------------------------------------- audio manager

// Stands in for the parameter manager: records the changes it is given.
struct ParameterRecorder : ZT_ParameterInterface {
    explicit ParameterRecorder(ZT_AudioMan* audioMan)
        : ZT_ParameterInterface(audioMan, "PCore: Core") {}
    ~ParameterRecorder() override = default;
    int32_t getDataSize() override { return 0; }
    int32_t getStateSize() override { return 0; }
    void queueParameterChange(int32_t id, bool immediate, float value, float rate) override {
        changes.emplace_back(id, value);
    }
    void setParameterValueComplex(int32_t, const char*, int32_t) override {}
    const char* writeState(int32_t* length, bool, const char*) override { return nullptr; }
    void readState(const char*, int32_t, int32_t) override {}
    const uint8_t* getSnapshot(int32_t* length) override { return nullptr; }
    void setSnapshot(const uint8_t*) override {}
    std::vector<std::pair<int32_t, float>> changes;
};

struct EventEngine : ZT_AudioMan {
    EventEngine() : ZT_AudioMan(nullptr, 10), recorder(this) {
        setNextMidiLink(&chain);
        setParameterManager(&recorder);
    }
    void handleMidiController(int32_t channel, int32_t controller, int32_t value,
                              int32_t timestamp) override {
        controllers.push_back({channel, controller, value, timestamp});
    }
    bool setMidiProgram(int32_t program, char* name) override {
        programs.push_back(program);
        return program == 5;
    }
    void callHostCallback(int32_t code, int32_t value) override {
        callbacks.emplace_back(code, value);
    }
    // The events queued so far, in arrival order.
    std::vector<ZT_MidiEventData> queued() {
        m_events.swap();
        std::vector<ZT_MidiEventData> out;
        for (int i = 0; i < m_events.readCount(); ++i) out.push_back(m_events.readEvent(i).data());
        return out;
    }
    float activity() const { return m_meters.midiActivity; }
    void clearActivity() { m_meters.midiActivity = 0.0f; }

    EventRecorder chain;
    ParameterRecorder recorder;
    std::vector<std::array<int32_t, 4>> controllers;
    std::vector<int32_t> programs;
    std::vector<std::pair<int32_t, int32_t>> callbacks;
};

TEST(AudioManEvents, QueueingRules) {
    EventEngine e;
    for (int32_t type : {5, 9, 15, 18, 19, -1}) e.addMidiEvent(type, 0, 0, 1, 1);
    EXPECT_TRUE(e.queued().empty());
    EXPECT_EQ(e.activity(), 0.0f) << "ignored types leave no trace";

    e.addMidiEvent(ZT_MidiEvent_Parameter, 42, 10, 0.25f, 9);
    EXPECT_TRUE(e.queued().empty()) << "parameter changes are applied at once";
    ASSERT_EQ(e.recorder.changes.size(), 1u);
    EXPECT_EQ(e.recorder.changes[0], std::make_pair(42, 0.25f));
    EXPECT_EQ(e.activity(), 0.0f);

    e.addMidiEvent(ZT_MidiEvent_Sustain, 2, 30, 64, 127);
    e.addMidiEvent(ZT_MidiEvent_Note, 0, -5, 60, 100);  // before the block: due now
    const auto q = e.queued();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].type, ZT_MidiEvent_Sustain);
    EXPECT_EQ(q[0].timestamp, 30u);
    EXPECT_EQ(q[1].timestamp, 0u);

    // Without a chain link nothing is queued, but the activity still lights.
    e.setNextMidiLink(nullptr);
    e.clearActivity();
    e.addMidiEvent(ZT_MidiEvent_Note, 0, 0, 60, 100);
    EXPECT_TRUE(e.queued().empty());
    EXPECT_EQ(e.activity(), 1.0f);
}

TEST(AudioManEvents, AULabStampsEveryEventAtTheBlockStart) {
    EventEngine e;
    e.setHostName("AULab");
    e.addMidiEvent(ZT_MidiEvent_Note, 0, 300, 60, 100);
    e.setHostName("AULab2");
    e.addMidiEvent(ZT_MidiEvent_Note, 0, 300, 60, 100);
    const auto q = e.queued();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].timestamp, 0u);
    EXPECT_EQ(q[1].timestamp, 300u);
}

TEST(AudioManEvents, RawMessages) {
    struct Case {
        std::vector<uint8_t> bytes;
        int32_t consumed;
        ZT_MidiEventData expected;  // type -1: nothing queued
    };
    const Case cases[] = {
        {{0x93, 60, 100}, 3, {0, 3, 60, 100, 7}},
        {{0x90, 60, 0}, 3, {0, 0, 60, 0, 7}},  // velocity 0 is a note off
        {{0x81, 61, 90}, 3, {0, 1, 61, 0, 7}},
        {{0xA2, 61, 127}, 3, {4, 2, 61, 1, 7}},
        {{0xD5, 127}, 2, {4, 5, -1, 1, 7}},
        {{0xE0, 0x00, 0x40}, 3, {2, 0, 0, 0, 7}},  // centre: exactly 0
        {{0xE0, 0x00, 0x00}, 3, {2, 0, 0, -1, 7}},
        {{0xE0, 0x7F, 0x7F}, 3, {2, 0, 0, 8191.0f / 8192.0f, 7}},
        {{0x90, 0xBC, 0xFF}, 3, {0, 0, 60, 127, 7}},  // stray top bits are masked
        {{0xF8}, 0, {-1, 0, 0, 0, 0}},
        {{0x40, 1, 2}, 0, {-1, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        EventEngine e;
        EXPECT_EQ(e.handleMidiMessage(c.bytes.data(), 7), c.consumed) << int(c.bytes[0]);
        const auto q = e.queued();
        if (c.expected.type < 0) {
            EXPECT_TRUE(q.empty()) << int(c.bytes[0]);
            continue;
        }
        ASSERT_EQ(q.size(), 1u) << int(c.bytes[0]);
        EXPECT_EQ(q[0].type, c.expected.type);
        EXPECT_EQ(q[0].id, c.expected.id);
        EXPECT_EQ(q[0].field1, c.expected.field1);
        EXPECT_FLOAT_EQ(q[0].field2, c.expected.field2);
        EXPECT_EQ(q[0].timestamp, c.expected.timestamp);
    }
    EventEngine e;
    EXPECT_EQ(e.handleMidiMessage(nullptr, 0), 0);
}

TEST(AudioManEvents, ControllersAndProgramsGoToTheirHandlers) {
    EventEngine e;
    const uint8_t cc[] = {0xB4, 64, 127};
    EXPECT_EQ(e.handleMidiMessage(cc, 12), 3);
    ASSERT_EQ(e.controllers.size(), 1u);
    EXPECT_EQ(e.controllers[0], (std::array<int32_t, 4>{4, 64, 127, 12}));
    const uint8_t program[] = {0xC0, 3};
    const uint8_t named[] = {0xC0, 5};
    EXPECT_EQ(e.handleMidiMessage(program, 0), 2);
    EXPECT_TRUE(e.callbacks.empty());
    EXPECT_EQ(e.handleMidiMessage(named, 0), 2);
    EXPECT_EQ(e.programs, (std::vector<int32_t>{3, 5}));
    ASSERT_EQ(e.callbacks.size(), 1u);
    EXPECT_EQ(e.callbacks[0], std::make_pair(2, 0));
}

TEST(AudioManEvents, TheHeadOfTheChainQueuesWhatReachesIt) {
    EventEngine e;
    e.handleEvent(ZT_MidiEvent_ModWheel, 1, 1, 0.5f, 33);
    const auto q = e.queued();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].type, ZT_MidiEvent_ModWheel);
    EXPECT_EQ(q[0].timestamp, 33u);
    EXPECT_EQ(q[0].field2, 0.5f);
}

}  // namespace
