// How the voice circuit turns a key into a pitch: transposition, the scale
// mask that moves keys down to allowed pitch classes, the custom key table
// or the microtuning master, the clamp, and each voice's fixed drift; and
// the pitch-bend ranges.
//
// Pitches are semitones; a voice stores the tuned pitch plus 12, so that
// with the default transposition of -12 and no tuning the stored pitch
// equals the key number.
//
// Thread contract: pure functions of their arguments (the microtuning
// client's query included, see ZT_MTSClient.h); any thread, no allocation.
#pragma once

#include <cstdint>

class ZT_MTSClient;

namespace ZT_KeyTuning {

// Per-voice detune in semitones, indexed by voice number (36 entries; the
// circuit's 8 voices use the first 8).
constexpr int32_t kDriftEntries = 36;
extern const float kDrift[kDriftEntries];

// Bend ranges in semitones: 0 to 24, 36, 48. An index outside the list is
// held at its ends.
constexpr int32_t kBendRanges = 27;
int32_t bendRange(int32_t index);

// What the tuned pitch depends on besides the key.
struct Settings {
    int32_t transpose = -12;       // semitones added to every key
    int32_t scaleMask = 0;         // 12 bits, bit n allows pitch class n (C = 0); 0 allows all
    bool useTable = false;         // the custom key table instead of the master
    const float* table = nullptr;  // 128 pitches in semitones, one per key
    bool drift = true;
    const ZT_MTSClient* microtuning = nullptr;  // none: untuned
};

// `key` moved down to the nearest pitch class the mask allows (a mask
// without any of the 12 bits allows all). Negative keys take the pitch
// class floor-wise: key -1 is pitch class 11.
int32_t quantize(int32_t key, int32_t scaleMask);

// The tuned pitch of `key` (rounded to the nearest integer for the table
// and the master; a fractional part is added back afterwards) for voice
// `voice` on MIDI channel `channel` (-1 for none), clamped to -32 .. 160
// before the drift, plus 12. Keys transposed below 0 or above 127 take the
// first or last entry of the table, and the master's retuning of key 0 or
// 127.
float storedPitch(const Settings& settings, float key, int32_t voice, int32_t channel);

}  // namespace ZT_KeyTuning
