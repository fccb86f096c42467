// The render host's MIDI file reader on files of 10,000 to 1,000,000 notes
// (two tracks, running status, a tempo change every 1,000 notes): reading
// the file and turning it into timed channel messages. Release build on the
// 8-core development machine, medians of 5: 0.72 ms for 10,000 notes, 9.2 ms
// for 100,000, 137 ms for 1,000,000 (14, 11 and 7.3 million notes a second:
// linear reading, the merge's sort adds a logarithm and the larger tables
// miss the cache). The reader it replaced took 0.26 s for 10,000 notes,
// 13 s for 100,000 and more than 20 minutes for 1,000,000.
#include <benchmark/benchmark.h>

#include "tests/support/MidiFileBytes.h"
#include "tools/MidiFile/ZT_MidiFileReader.h"

namespace {

ZT_Test::MidiBytes midiBenchFile(int64_t notes) {
    ZT_Test::MidiTrack tempo, melody;
    for (int64_t k = 0; k < notes / 1000; ++k)
        tempo.tempo(k == 0 ? 0 : 1000 * 48, uint32_t(400000 + 1000 * (k % 200)));
    tempo.end();
    for (int64_t k = 0; k < notes; ++k) {
        const uint8_t key = uint8_t(36 + k % 60);
        if (k == 0)
            melody.at(0, {0x90, key, 100});
        else
            melody.at(0, {key, 100});  // running status
        melody.at(48, {key, 0});       // note off as a note-on of velocity 0
    }
    melody.end();
    return ZT_Test::midiFile(1, 96, {tempo, melody});
}

void BM_ReadMidiFile(benchmark::State& state) {
    const int64_t notes = state.range(0);
    const ZT_Test::MidiBytes bytes = midiBenchFile(notes);
    size_t messages = 0;
    for (auto _ : state) {
        ZT_MidiFile::File file;
        std::string error;
        if (!ZT_MidiFile::read(bytes, file, error)) state.SkipWithError(error.c_str());
        double tempo = 0.0;
        messages = ZT_MidiFile::channelMessages(file, tempo).size();
        benchmark::DoNotOptimize(messages);
    }
    state.counters["notes/s"] =
        benchmark::Counter(double(notes), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bytes"] = double(bytes.size());
    state.counters["messages"] = double(messages);
}
BENCHMARK(BM_ReadMidiFile)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
