// Playing the product allocates nothing: notes in every voice mode, wheels,
// pressure, the pedal, stealing and all-notes-off through the real render,
// with every operator new and delete, malloc and free and tracked block
// counted.
#include <gtest/gtest.h>

#include "Instrument/Pulsemire_AudioMan.h"
#include "ObjectLibrary/ZT_VoiceCircuit.h"
#include "ZentrixFrame/ZT_MidiEvent.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/EngineDriver.h"

namespace {

TEST(ProductRenderAllocation, PlayingAllocatesNothing) {
    ZT_Test::EngineDriver<Pulsemire_AudioMan> p(Pulsemire_AudioMan::kProductID);
    p.engage();
    auto* vcc = dynamic_cast<ZT_VoiceCircuit*>(p.audioMan.findModule("VCC"));
    ASSERT_NE(vcc, nullptr);
    p.render(256);  // the first render
    for (int32_t mode = 0; mode < 4; ++mode) {
        vcc->setParameter(ZT_VoiceCircuit::kMode, float(mode), false);
        vcc->setParameter(ZT_VoiceCircuit::kPorta, 30.0f, false);
        p.render(64);  // the set-up change, outside the count
        p.left.reserve(4096);
        p.right.reserve(4096);
        ZT_Test::AllocationCount count;
        for (int32_t k = 0; k < 12; ++k) {
            p.note(0, float(48 + 5 * k), 100.0f, k);
            p.event(ZT_MidiEvent_ModWheel, 0, 1.0f, float(k) / 12.0f, 20);
            p.event(ZT_MidiEvent_PitchBend, 0, 0.0f, k % 2 ? 0.5f : -0.5f, 30);
            p.event(ZT_MidiEvent_Pressure, 0, -1.0f, 0.3f, 40);
            if (k == 3) p.event(ZT_MidiEvent_Sustain, 0, 64.0f, 127.0f, 50);
            if (k % 3 == 2) p.note(0, float(48 + 5 * (k - 1)), 0.0f, 60);
            p.render(k % 2 ? 64 : 512);
        }
        p.event(ZT_MidiEvent_Sustain, 0, 64.0f, 0.0f);
        p.event(ZT_MidiEvent_AllNotesOff, 0, 123.0f, 0.0f);
        p.render(4096);
        EXPECT_EQ(count.news(), 0) << "mode " << mode;
        EXPECT_EQ(count.deletes(), 0) << "mode " << mode;
        EXPECT_EQ(count.mallocs(), 0) << "mode " << mode;
        EXPECT_EQ(count.frees(), 0) << "mode " << mode;
        EXPECT_EQ(count.trackedAllocations() + count.trackedFrees(), 0) << "mode " << mode;
    }
}

}  // namespace
