// A standard MIDI file reader for the render host, written for files from
// anywhere: every length is checked against the bytes that are really
// there, every count is bounded, and the time it takes grows linearly with
// the file. A broken file is refused with one line that names what is
// wrong and where ("truncated track 2: its header claims 2147483647 bytes,
// 12 remain"; "track 1 has no end-of-track event"), never read past its
// end.
//
// What it reads: the header (formats 0 and 1; format 2, a set of unrelated
// sequences, is refused by name), musical (ticks per quarter note) and
// SMPTE (frames per second x ticks per frame) time divisions, then the
// declared number of "MTrk" chunks (chunks of other types are skipped, as
// the format asks). In a track: delta times of at most four bytes, channel
// messages with running status (kept across meta events, as common files
// rely on; a system-exclusive message ends it), meta events and
// system-exclusive messages (0xF0 and the 0xF7 escape) with their lengths
// bounded by the track. Every track must end with its end-of-track event;
// what follows it inside the chunk is ignored.
//
// Bounds: files of at most kMaxFileBytes, at most kMaxEvents events in all.
// Reading 1,000,000 notes (2,000,000 events, 6 MB) and timing them takes
// about 0.14 s, 100,000 notes 9 ms (bench_MidiFileBench, release build).
//
// Thread contract: pure functions on the caller's data; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ZT_MidiFile {

constexpr size_t kMaxFileBytes = size_t(256) << 20;
constexpr size_t kMaxEvents = 8000000;

struct Event {
    enum Kind : uint8_t { kChannel, kMeta, kSysEx };
    int64_t tick = 0;    // from the start of its track
    uint32_t track = 0;  // 0-based, in file order
    Kind kind = kChannel;
    // Channel messages: the status byte and one or two data bytes (a second
    // byte of 0 for program change and channel pressure). Meta events: 0xFF
    // and the type in data[0]. System exclusive: 0xF0 or 0xF7.
    uint8_t status = 0;
    uint8_t data[2] = {};
    // Meta and system-exclusive events: their bytes in File::bytes (for
    // 0xF0 the bytes after the length, without the leading 0xF0).
    uint32_t offset = 0;
    uint32_t length = 0;
};

struct File {
    int32_t format = 0;
    int32_t trackCount = 0;
    // Musical time: ticks per quarter note (above 0). SMPTE time:
    // ticksPerQuarter is 0, framesPerSecond 24, 25, 29 (29.97, drop frame)
    // or 30 and ticksPerFrame above 0.
    int32_t ticksPerQuarter = 0;
    int32_t framesPerSecond = 0;
    int32_t ticksPerFrame = 0;
    std::vector<Event> events;   // by track, in file order within a track
    std::vector<uint8_t> bytes;  // the whole file
};

// Reads a file from bytes (taken over into file.bytes); false and a
// one-line reason when the bytes are not a file this reader accepts.
bool read(std::vector<uint8_t> bytes, File& file, std::string& error);
// The same from a path; "cannot read <path>" when it cannot be opened.
// Reasons begin with the path: "<path>: truncated track 2: ..."; the path
// quoted as ZT_STD::quotedFileName shows it.
bool readFile(const std::string& path, File& file, std::string& error);

// A channel message at its time.
struct TimedMessage {
    double seconds = 0.0;
    uint8_t bytes[3] = {};
    int32_t length = 0;  // 2 or 3
};

// A set-tempo meta event at its time.
struct TempoChange {
    double seconds = 0.0;
    double beatsPerMinute = 120.0;
};

// The channel messages of all tracks merged in time order (at equal ticks
// by track, then file order), their times in seconds: in musical time by
// the tempo map (set-tempo meta events of any track, 120 beats per minute
// until the first), in SMPTE time at ticks per second. `startTempo` is the
// tempo in force at tick 0 (beats per minute); `tempoChanges`, when given,
// receives the tempo map's events in time order (none in SMPTE time).
std::vector<TimedMessage> channelMessages(const File& file, double& startTempo,
                                          std::vector<TempoChange>* tempoChanges = nullptr);

}  // namespace ZT_MidiFile
