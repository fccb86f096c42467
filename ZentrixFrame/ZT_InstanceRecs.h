// The process-wide shared instance records: one per plug-in id, shared by
// every instance with that id in the host process (instance count,
// published-parameter table, MIDI banks and programs, audio preferences).
//
// A record is bound by the audio manager's setPluginID and released by its
// destructor. When the last instance of an id goes the record is cleared but
// keeps its id and its preferences pointer, so that a later instance with
// the same id finds the same preferences object. Nothing frees a record for
// another id. The 32 records are destroyed, last to first, at process end
// (after the last engine: Platform/ZT_ProcessLifetime.h).
//
// Thread contract: main thread only (construction, engage and destruction of
// engines); no lock. The program list is read on the audio thread by MIDI
// program changes: it is never changed in place but replaced as a whole
// through the atomic pointer, and the old list is freed only once no
// program change can still read it (ZT_AudioMan::createMidiPrograms).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ZentrixFrame/ZT_Object.h"

class ZT_PreferencesAudio;

// One MIDI program: the preset file, its display name ("bank:program
// name"), its numbers and its parameter-value snapshot (the parameter
// manager's snapshot followed by four zero bytes).
struct ZT_MidiProgram {
    std::string path;
    char name[64] = {};  // at most 62 characters
    int32_t bank = 0;
    int32_t program = 0;
    std::vector<uint8_t> snapshot;
};

// A whole program list; immutable once installed.
struct ZT_MidiProgramList {
    std::vector<ZT_MidiProgram> programs;
};

struct ZT_InstanceRec {
    int32_t pluginID = 0;  // 0 = free
    int32_t instanceCount = 0;
    // The published-parameter table (a CustomParamTable), owned; kept as its
    // ZT_Object base so that this layer needs nothing of the parameter layer.
    std::unique_ptr<ZT_Object> publishedParams;
    // The entries of the MIDI-programs folder, in listing order.
    std::vector<std::string> bankFolders;
    // The program list (owned); none until built.
    std::atomic<ZT_MidiProgramList*> programs{nullptr};
    // The product's audio preferences; not owned (they live until the
    // process ends, in the audio-preference table).
    ZT_PreferencesAudio* preferences = nullptr;

    ZT_InstanceRec() = default;
    ~ZT_InstanceRec() { clear(); }
    ZT_InstanceRec(const ZT_InstanceRec&) = delete;
    ZT_InstanceRec& operator=(const ZT_InstanceRec&) = delete;

    // Frees every program's table and the program list, empties the bank
    // folder list and destroys the published-parameter table. The id, the
    // count and the preferences pointer stay.
    void clear();
};

namespace ZT_InstanceRecs {

constexpr int kCount = 32;

// The record of that id gains one instance; else the first free record takes
// the id with count 1. None when all 32 records hold other ids.
ZT_InstanceRec* bind(int32_t pluginID);

// One instance fewer; at 0 the record is logged and cleared.
void release(ZT_InstanceRec* record);

// The record whose id equals `pluginID`, or none (0 finds none).
ZT_InstanceRec* find(int32_t pluginID);

// Record `index` (0 to kCount - 1), for diagnostics and tests.
ZT_InstanceRec& at(int index);

}  // namespace ZT_InstanceRecs
