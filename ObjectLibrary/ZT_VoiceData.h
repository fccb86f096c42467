// The voice circuit's records: one voice (voiceData), the circuit's
// running state that lives in its data block in the engine arena, and its
// parameter block.
//
// Terms: a slice is 16 frames; a stack is a group of `Voicing` consecutive
// voices that play one note together (voice i is stack index i mod
// `Voicing`); the first voice of a stack is its leader. Pitch A and pitch B
// are the two pitches of every voice, equal except in duo mode, where A
// follows the lowest and B the highest held key.
//
// Thread contract: the records are read and written on the audio thread
// (events and rendering); the routing set-up and prepare initialise them
// on the thread that engages or resets the engine.
#pragma once

#include <cstdint>

constexpr int32_t ZT_VOICES = 8;
constexpr int32_t ZT_MIDI_CHANNELS = 16;
constexpr int32_t ZT_KEYS = 128;
constexpr int32_t ZT_NOTE_RING = 256;
// Modulation-source numbers whose last value each voice keeps (sources are
// numbered up to 46; the table leaves room for a few beyond).
constexpr int32_t ZT_VOICE_SOURCE_SLOTS = 64;
// slicesTillNextEvent from this value up means "no event".
constexpr int32_t ZT_NO_EVENT = 0x7ffffff1;
// Below this a slicesTillNextEvent is a real slice.
constexpr int32_t ZT_REAL_SLICE_LIMIT = 16777215;

// The note scheduled for a voice.
struct ZT_PendingNote {
    int32_t channel;
    int32_t stackIndex;
    int32_t keyA, keyB;  // rounded
    float keyAf, keyBf;  // as played (fractional for tuned notes)
    int32_t velocity;    // 0 to 127; 0 = none or released
};

struct voiceData {
    enum State : int32_t {
        scheduleStart = 0,        // a note start is scheduled
        running = 1,              // the note sounds
        scheduleRelease = 3,      // a release is scheduled
        releasing = 4,            // released, its envelopes run out
        scheduleFastRelease = 5,  // a stop (steal) is scheduled
        fastReleasing = 6,        // being stopped
        idle = 7,                 // free
    };
    // What a voice sounds, in `playing`.
    enum Playing : int32_t {
        silent = 0,     // nothing
        gateOn = 1,     // its note, gate open
        fadingOut = 2,  // the gate fade after a stop
    };
    // The statistics use state index 2, which no voice takes, for the
    // held-over candidate.
    static constexpr int32_t kHeldOver = 2;
    static constexpr int32_t kStates = 8;

    int32_t index;
    uint32_t serial;  // of the last state change; smaller is older
    int32_t state;
    int32_t previousState;
    int32_t playing;  // Playing
    int32_t slicesTillNextEvent;
    int32_t restart;  // the engine reset from inside its output fade
    int32_t gate;
    int32_t slicesSinceGateOff;
    int64_t restartSlice;  // non-zero while fading out before the next note starts
    uint8_t follower;      // continues its previous note (legato, duo)
    uint8_t wasFading;
    uint8_t firstSlice;
    int32_t channel;
    int32_t stackIndex;
    int32_t keyA, keyB;
    int32_t duoKeyA, duoKeyB;
    float pitchA, pitchB;  // tuned pitch + 12
    float velocity;        // 0 to 1
    ZT_PendingNote pending;
    int32_t fadeCountdown;  // slices left of the gate fade; 1024 while none runs
    float alternate;
    float random;                    // -1 to 1
    float stackSpread;               // +1 to -1 across the stack
    float glidePhaseA, glidePhaseB;  // 0 to 1; 1 = finished
    float glideStartA, glideStartB;  // stored pitches
    float gateLevel;
    float gateFadeStep;  // per modulation value
    float pressure;
    float controllers[4];                    // mod wheel, pitch bend, controller A, controller B
    float controllerSteps[4];                // the last smoothing step of each
    float modValues[ZT_VOICE_SOURCE_SLOTS];  // last value of every source
    uint8_t releasePending;
    int32_t releaseDelay;  // slices from the note start to that release
};

// One note of the note ring: velocity 0 marks an empty entry.
struct ZT_NoteRingEntry {
    int32_t channel;
    float key;
    float velocity;
};

// Per voice state: how many stacks are in it, the oldest and the newest.
struct ZT_VoiceStateStats {
    int32_t count;
    int32_t oldest;  // leader, -1 none
    uint32_t oldestSerial;
    int32_t newest;
    uint32_t newestSerial;
};

// The circuit's running state, behind its ZT_CircuitData in the data block.
struct ZT_VoiceCircuitData {
    voiceData voices[ZT_VOICES];
    uint32_t serialCounter;
    ZT_NoteRingEntry ring[ZT_NOTE_RING];
    int32_t ringNewest;
    int16_t held[ZT_MIDI_CHANNELS][ZT_KEYS];       // held-key counters
    int16_t sustained[ZT_MIDI_CHANNELS][ZT_KEYS];  // releases the pedal holds back
    uint8_t sustainOn[ZT_MIDI_CHANNELS];
    uint8_t sustainState;
    uint8_t heldPerKey[ZT_KEYS];  // held count over all channels
    float channelPressure[ZT_MIDI_CHANNELS][ZT_KEYS];
    float keyPressure[ZT_KEYS];  // shared by all channels
    float lastPressure;
    float controllers[ZT_MIDI_CHANNELS][4];
    float lastPitchA[ZT_MIDI_CHANNELS];  // glide memory
    float lastPitchB[ZT_MIDI_CHANNELS];
    int32_t lastVoice[ZT_MIDI_CHANNELS];
    int32_t monoVoice[ZT_MIDI_CHANNELS];  // -1 none; reset after every render call
    ZT_VoiceStateStats stats[voiceData::kStates];
    // The voice set-up the scheduling works with (Voices, Voicing, Mode,
    // Prior), taken over from the parameters on the audio thread.
    int32_t cachedVoices, cachedVoicing, cachedMode, cachedPrior;
    int32_t internalMode;
    int32_t clusters;
    int32_t gateSync;
    uint8_t gateHeldElsewhere;
    uint32_t gateMask;
    float alternate;
    int32_t soundingVoices;  // at the end of the last render call
    int32_t startedVoice;    // last voice that started a note in this call, -1 none
    uint8_t sourceBeyondLogged;
};

// The parameter block (the state block's own part, at the circuit's work
// area): where the parameter manager writes the circuit's values.
struct ZT_VoiceCircuitParams {
    int32_t voices;        // Voices
    int32_t voicing;       // Voicing
    int32_t internalMode;  // 0 poly, 1 mono, 2 legato, 3 arpeggiator, 4 duo, 5 unison, 6 poly2
    int32_t mode;          // Mode
    int32_t portaMode;     // PortaM: 0 time, 1 rate
    float porta;           // Porta
    float porta2;          // Porta2
    float portaRange;      // PRange
    int32_t bendUp;        // PB
    int32_t bendDown;      // PBD
    int32_t drift;         // Drft
    int32_t tuningMode;    // MTunS
    // MTunN: a 64-byte text parameter, so the field holds 64 bytes (a
    // 32-byte field let a long name run into the table behind it).
    char tuningName[64];
    float tuningTable[ZT_KEYS];  // MTunT
    int32_t transpose;           // Trsp
    float fineTune;              // FTun, cents
    float stackOffsets[8];       // Vc1 .. Vc8
    int32_t firstModSource;
    int32_t voiceCount;
    int32_t childDataSize;
    int32_t continuousEnv;     // ContEn
    int32_t priority;          // Prior: 0 last, 1 lowest, 2 highest
    int32_t multiCore;         // MuCore
    int32_t internalNote;      // RNote
    int32_t internalVelocity;  // RVel
    int32_t controllerSource;  // first of the four controller sources
    uint8_t keyPressed[16];    // KeyP: bit k while key k is held
    int32_t quantizeKeys;      // QtzKeys
    // Per-voice factors of the glide amount (the circuit's table, handed
    // over by prepare); voices beyond the count take 1.
    const float* glideVariation;
    int32_t glideVariationCount;
};
