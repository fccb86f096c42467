// What a full event half costs the events that end a sound: 3,100 note
// offs queued into a half that already holds 3,072 events, each of a key
// pressed four times in earlier blocks (so that every one of them is
// needed). The items are the note offs, so the time per item is the cost of
// one queue() call on a full half, spin flag held. The first note off into
// the full half is measured on its own too.
//
// The half is full of
//   Values:    values of distinct slots (poly pressure, controllers): each
//              note off takes the oldest value's place, which is held over;
//   Replaced:  values of 1,536 slots, each twice: each note off takes the
//              place of a value its slot's later one replaces;
//   SpareOffs: note offs of keys that do not sound: each note off takes one
//              of their places.
//
// Measured with the release build (`cmake --build --preset bench`, GCC 12,
// -O3) on the shared 8-core build machine (load about 7), pinned to one
// core, median of 5 repetitions; per note off (CPU time / 3,100):
//                 before (b425068)   after
//   Values            23.1 us        54 ns
//   Replaced          16.0 us        57 ns
//   SpareOffs         10.6 us        53 ns
//   the first one     30.4 us        18.1 us (the longest hold of the flag)
// Before, each note off made three passes over the 3,072 events (and, when
// it found room, moved the rest of the half up by one; when it found none,
// as for Values and SpareOffs, it was refused and logged): the 3,100 took
// 33 to 72 ms of queue() calls. Now the half is indexed once, when it first
// overflows (the first note off's 18 us, 6 ns of each of the 3,100), and
// every note off after it takes a constant number of steps.
#include <benchmark/benchmark.h>

#include <memory>

#include "ZentrixFrame/ZT_EventChains.h"
#include "ZentrixFrame/ZT_MidiEvent.h"
#include "ZentrixFrame/ZT_MidiEventBuffer.h"

namespace {

constexpr int32_t kNoteOffs = 3100;

// A chain link that takes every event and does nothing with it.
struct NullLink : ZT_MidiEventChain {
    void handleEvent(int32_t, int32_t, float, float, int32_t) override {}
};

enum Fill { kValues, kReplaced, kSpareOffs };

ZT_MidiEventData fillEvent(Fill fill, int32_t i) {
    switch (fill) {
        case kValues:
            if (i < 2048) return {ZT_MidiEvent_Pressure, i / 128, float(i % 128), 0.5f, 0};
            return {ZT_MidiEvent_Controller, (i - 2048) / 64, float((i - 2048) % 64), 0.5f, 0};
        case kReplaced:
            return {ZT_MidiEvent_Pressure, i % 1536 / 128, float(i % 128), 0.5f, uint32_t(i)};
        default:
            return {ZT_MidiEvent_Note, 8 + i / 128 % 8, float(i % 128), 0.0f, 0};
    }
}

// A buffer whose channels 1..8 hold every key four times (delivered in two
// blocks, as render counts presses), then full of `fill`.
std::unique_ptr<ZT_MidiEventBuffer> fullBuffer(Fill fill) {
    auto b = std::make_unique<ZT_MidiEventBuffer>();
    NullLink link;
    for (int block = 0; block < 2; ++block) {
        for (int32_t i = 0; i < 2048; ++i)
            b->queue({ZT_MidiEvent_Note, i / 128 % 8, float(i % 128), 100.0f, 0});
        b->swap();
        b->sort();
        b->deliver(0, 1u << 20, &link);
        b->carryOver(1u << 20);
    }
    for (int32_t i = 0; i < ZT_MidiEventBuffer::kHalfEvents; ++i) b->queue(fillEvent(fill, i));
    return b;
}

void noteOffsIntoAFullHalf(benchmark::State& state, Fill fill) {
    for (auto _ : state) {
        state.PauseTiming();
        auto b = fullBuffer(fill);
        state.ResumeTiming();
        for (int32_t i = 0; i < kNoteOffs; ++i)
            b->queue({ZT_MidiEvent_Note, i / 128 % 8, float(i % 128), 0.0f, 100});
        benchmark::ClobberMemory();
        state.PauseTiming();
        b.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kNoteOffs);
}

// The longest hold of the spin flag: the first note off, which indexes the
// half.
void BM_FirstNoteOffIntoAFullHalf(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto b = fullBuffer(kValues);
        state.ResumeTiming();
        b->queue({ZT_MidiEvent_Note, 0, 60.0f, 0.0f, 100});
        benchmark::ClobberMemory();
        state.PauseTiming();
        b.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FirstNoteOffIntoAFullHalf)->Unit(benchmark::kMicrosecond);

void BM_NoteOffsIntoAFullHalf_Values(benchmark::State& state) {
    noteOffsIntoAFullHalf(state, kValues);
}
BENCHMARK(BM_NoteOffsIntoAFullHalf_Values)->Unit(benchmark::kMicrosecond);

void BM_NoteOffsIntoAFullHalf_Replaced(benchmark::State& state) {
    noteOffsIntoAFullHalf(state, kReplaced);
}
BENCHMARK(BM_NoteOffsIntoAFullHalf_Replaced)->Unit(benchmark::kMicrosecond);

void BM_NoteOffsIntoAFullHalf_SpareOffs(benchmark::State& state) {
    noteOffsIntoAFullHalf(state, kSpareOffs);
}
BENCHMARK(BM_NoteOffsIntoAFullHalf_SpareOffs)->Unit(benchmark::kMicrosecond);

}  // namespace
