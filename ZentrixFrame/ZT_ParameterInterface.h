// ZT_ParameterInterface: the face of the parameter manager that the audio
// manager queues values, complex values, snapshots and state texts through.
//
// It sits between ZT_AudioObject and ZT_ParaMan so that the audio manager
// can be handed another implementation (a product that keeps its
// parameters elsewhere) without knowing the manager's tables.
//
// Thread contract: the caller's thread for value setting (the audio thread
// for automation and MIDI, the main thread for the editor, presets and
// state); state texts and snapshots are the caller's thread too and never
// run concurrently with each other.
#pragma once

#include <cstdint>

#include "ZentrixFrame/ZT_AudioObject.h"

class ZT_ParameterInterface : public ZT_AudioObject {
public:
    using ZT_AudioObject::ZT_AudioObject;
    ~ZT_ParameterInterface() override = 0;

    // Sets parameter `id` (internal) to `value`: clamped, rounded, written
    // to the owning module, ramped when smoothed (unless `immediate`).
    virtual void queueParameterChange(int32_t id, bool immediate, float value,
                                      float sampleRate) = 0;
    // Copies a complex value (a block of bytes, or a text) into its module.
    virtual void setParameterValueComplex(int32_t id, const char* bytes, int32_t size) = 0;
    // The whole state as patch text in the manager's state buffer; none and
    // length 0 while no writer is installed.
    virtual const char* writeState(int32_t* length, bool project, const char* prefix) = 0;
    // Applies a patch text (terminated at `length`).
    virtual void readState(const char* text, int32_t length, int32_t readMode) = 0;
    // A binary snapshot of the values (in the state buffer), and its load.
    virtual const uint8_t* getSnapshot(int32_t* length) = 0;
    virtual void setSnapshot(const uint8_t* bytes) = 0;
};

inline ZT_ParameterInterface::~ZT_ParameterInterface() = default;
