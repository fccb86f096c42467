// Standard MIDI files built byte by byte for the render host's tests and
// benchmark: valid files of any shape, and the broken ones a reader must
// refuse. Nothing is checked here; the bytes are exactly what is asked for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ZT_Test {

using MidiBytes = std::vector<uint8_t>;

// A variable-length quantity (up to 28 bits: four bytes).
inline MidiBytes midiQuantity(uint32_t v) {
    MidiBytes out{uint8_t(v & 0x7F)};
    while (v >>= 7) out.insert(out.begin(), uint8_t(0x80 | (v & 0x7F)));
    return out;
}

inline void midiAppend(MidiBytes& to, const MidiBytes& bytes) {
    to.insert(to.end(), bytes.begin(), bytes.end());
}

inline void midiBigEndian(MidiBytes& to, uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) to.push_back(uint8_t(v >> (8 * i)));
}

// One track's events: each a delta time and the event's bytes (a channel
// message, possibly without its status for running status, "FF type len
// data" or "F0 len data").
struct MidiTrack {
    MidiBytes body;
    MidiTrack& at(uint32_t delta, const MidiBytes& event) {
        midiAppend(body, midiQuantity(delta));
        midiAppend(body, event);
        return *this;
    }
    MidiTrack& tempo(uint32_t delta, uint32_t microsecondsPerQuarter) {
        return at(delta, {0xFF, 0x51, 0x03, uint8_t(microsecondsPerQuarter >> 16),
                          uint8_t(microsecondsPerQuarter >> 8), uint8_t(microsecondsPerQuarter)});
    }
    MidiTrack& end(uint32_t delta = 0) { return at(delta, {0xFF, 0x2F, 0x00}); }
};

// "MThd" with length 6, then the tracks as "MTrk" chunks with their true
// lengths. `division`: ticks per quarter note, or an SMPTE word.
inline MidiBytes midiFile(uint16_t format, uint16_t division, const std::vector<MidiTrack>& tracks,
                          int declaredTracks = -1) {
    MidiBytes out{'M', 'T', 'h', 'd'};
    midiBigEndian(out, 6, 4);
    midiBigEndian(out, format, 2);
    midiBigEndian(out, declaredTracks < 0 ? uint32_t(tracks.size()) : uint32_t(declaredTracks), 2);
    midiBigEndian(out, division, 2);
    for (const MidiTrack& t : tracks) {
        midiAppend(out, {'M', 'T', 'r', 'k'});
        midiBigEndian(out, uint32_t(t.body.size()), 4);
        midiAppend(out, t.body);
    }
    return out;
}

inline std::string midiText(const MidiBytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace ZT_Test
