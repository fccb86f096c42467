// What the two on-screen keyboards ("Keyboard" and "KeyboardV2") share:
// their ports, slot names and pitch-class tables, the held-key bitmap and
// meters they read on the editor's tick, and the way a key is played.
//
// The engine is never read in place: on each tick the held-key bitmap (16
// bytes) and the two meters are copied out of the view interface's answer
// at once, and drawing reads only those copies.
//
// Playing a key: InternalKey is always sent before InternalVel; a
// velocity above 0 starts the note, 0 ends the note InternalKey names.
// A key played while another still sounds first releases the other.
//
// Thread contract: main (GUI) thread (mouse events, the editor's timer,
// painting).
#pragma once

#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/ControlBase/ZT_ViewControlPorts.h"

#include <cstdint>

namespace ZT_KeyboardKeys {

enum Port : int32_t {
    kKeyMeter = 0,
    kVelMeter,
    kInternalKey,
    kInternalVel,
    kKeyPressed,
    kQuantizeBits,  // "KeyboardV2" only
};

// The port table of both keyboards; "Keyboard" declares the first five.
const ZT_PortDescriptor* ports();

constexpr int32_t kColours = 4;  // "Keyboard" declares the first three
extern const char kColourNames[kColours][32];
constexpr int32_t kGraphics = 16;
// "KeyboardBackground", "KeyboardValue", "KeyboardHandle", "key_wp", then
// the pressed-key image of pitch class p in slot p + 4.
extern const char kGraphicNames[kGraphics][32];
enum Graphic : int32_t {
    kBackgroundImage = 0,
    kValueImage,
    kHandleImage,
    kTopKeyImage,
    kFirstKeyImage
};

// Semitones of the white keys C..B, the white index of each pitch class
// (-1 for a black key), and the black keys' bit mask (C#, D#, F#, G#, A#).
constexpr int32_t kWhiteSemitone[7] = {0, 2, 4, 5, 7, 9, 11};
constexpr int32_t kWhiteIndex[12] = {0, -1, 1, -1, 2, 3, -1, 4, -1, 5, -1, 6};
constexpr uint32_t kBlackMask = 0x54A;
inline bool isBlack(int32_t pitchClass) {
    return pitchClass >= 0 && pitchClass < 12 && ((kBlackMask >> pitchClass) & 1u) != 0;
}

// The keyboard's view of the engine and of its own last sends.
struct KeyState {
    float keyMeter = 60.0f;
    float velMeter = 64.0f;
    float internalKey = 0.0f;
    float internalVel = 0.0f;
    uint8_t held[16] = {};

    // False for a note outside 0..127.
    bool isHeld(int32_t note) const {
        return note >= 0 && note < 128 && ((held[note >> 3] >> (note & 7)) & 1) != 0;
    }
    // Ports 0 to 3 of a value that arrived; false for other ports.
    bool store(int32_t port, const void* value);
    // Copies the current KeyMeter, VelMeter and KeyPressed values of the
    // bound ports from the view interface; true when any changed. Unbound
    // ports are skipped.
    bool poll(ZT_ViewControl& control);
};

// Sends (previous note, 0) when the last sent velocity is still above
// 0.5, then (note, velocity); each through changeParameterValue, so the
// cache follows through the control's setParameterValue.
void play(ZT_ViewControl& control, KeyState& state, int32_t note, int32_t velocity);
// (note, velocity) alone: a click on a key the engine holds releases it.
void sendNote(ZT_ViewControl& control, int32_t note, int32_t velocity);
// Sends (cached note, 0) when the last sent velocity is above 0.5.
void releaseSounding(ZT_ViewControl& control, KeyState& state);

}  // namespace ZT_KeyboardKeys
