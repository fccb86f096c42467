// The voice circuit's microtuning client: its tuning record and the one
// question the circuit asks, the retuning of a key in semitones.
//
// A client registers with the master library when it is created and
// deregisters when it is destroyed (only when the library is available).
// The retuning is 12 log2(f / r): f the master's frequency for the key (of
// the channel's own table when the master tunes that channel separately,
// else of its main table), r the key's 12-TET reference frequency,
// 440 x 2^((key - 69) / 12). The circuit adds it to the key:
//
//     pitch = key + client.retuningInSemitones(key, channel)
//
// It answers 0 (the untuned key) whenever there is nothing sound to tell:
// no master library, no tuning table, the master not connected, a key
// outside 0..127 (the master's tables have 128 entries), or a master value
// that is not a positive, finite frequency.
//
// Thread contract: construction and destruction on the main thread (they
// may load the shared master library and call into it). isRetuning and
// retuningInSemitones run on the audio thread, allocation-free and without
// a lock of ours; the master's tables may change between two calls, and
// each call reads them as they are.
#pragma once

#include "ObjectLibrary/ZT_MTSMaster.h"

class ZT_MTSClient {
public:
    // A client of the process-wide master.
    ZT_MTSClient();
    // A client of the given master, which must outlive the client.
    explicit ZT_MTSClient(ZT_MTSMaster& master);
    ~ZT_MTSClient();
    ZT_MTSClient(const ZT_MTSClient&) = delete;
    ZT_MTSClient& operator=(const ZT_MTSClient&) = delete;

    // The library is available, its main tuning table present and a master
    // connected: retuning queries may answer something other than 0.
    bool isRetuning() const;

    // Retuning of `key` (0..127) on MIDI `channel` (0..15, or -1 for none),
    // in semitones; 0 in every case listed above.
    double retuningInSemitones(int key, int channel) const;

    // The 12-TET frequency the retuning is measured against (key 0..127;
    // 0 outside).
    double referenceFrequency(int key) const {
        return key >= 0 && key < ZT_MTSMaster::kKeys ? m_reference[key] : 0.0;
    }

private:
    ZT_MTSMaster& m_master;
    double m_reference[ZT_MTSMaster::kKeys];
};
