// The voice circuit's event side: how note, wheel, pressure, pedal and
// all-notes-off events become scheduled voice starts and releases.
//
// putEvent keeps the held-key bookkeeping (the note ring of the last 256
// notes, held counters per channel and key, the pedal's held-back
// releases) and calls noteOn / noteOff, which choose voices, apply note
// priority and write each change into the voice records at the event's
// slice; the render function carries the changes out at those slices.
// Every decision looks at stacks through their leaders (the first voice of
// a stack) and applies to all members.
//
// Input from hosts is not trusted: a channel outside 0..15, a key outside
// 0..127 or a value that is no number is logged and dropped; counters
// saturate instead of wrapping.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "ObjectLibrary/ZT_VoiceCircuit.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_RenderInfo.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

namespace {

// Top value of a signed 16-bit counter. The held counters stop here, and since a sustained counter
// rises only while it is below its held counter, that one stays within 16 bits as well.
constexpr int32_t kHeldLimit = 32767;

// Keys are finite here; far ones are brought into the int range before the
// conversion (which is undefined beyond it) and then dropped as out of range.
int32_t roundKey(float key) {
    // Halves round up, below zero too: 60.5 gives 61 and -0.5 gives 0, which still counts as key
    // 0, while -0.6 gives -1 and is dropped by the range check in putEvent.
    return int32_t(std::floor(std::clamp(key, -1.0e6f, 1.0e6f) + 0.5f));
}

}  // namespace

// ---------------------------------------------------------------- entry

int32_t ZT_VoiceCircuit::putEvent(int32_t type, int32_t channel, int32_t time, int32_t unused,
                                  float key, float value) {
    ZT_AssertAudioThread();
    // Types above 17 are refused with 0, while unlisted types up to 17 reach the default case,
    // change nothing and still answer 1.
    if (type > 17) return 0;
    ZT_VoiceCircuitData* d = data();
    if (!d) return 0;
    // A noted change of the voice set-up is carried out before the event is looked at, so the
    // event is scheduled with the new mode and stack size and not on voices that are about to be
    // reset.
    applyVoiceSetup();
    // The channel indexes the per-channel tables below without further checks. The key must be
    // finite for every type, including those that make no use of it.
    if (channel < 0 || channel >= ZT_MIDI_CHANNELS || !std::isfinite(key) ||
        !std::isfinite(value)) {
        ZT_STD::printv("ALERT! ZT_VoiceCircuit::putEvent drops event type %d on channel %d", type,
                       channel);
        return 0;
    }
    // A negative time counts as the start of the call, so the slice computed from it cannot be
    // negative.
    time = std::max(time, 0);
    switch (type) {
        case 0: {
            const int32_t k = roundKey(key);
            if (k < 0 || k >= ZT_KEYS) {
                ZT_STD::printv("ALERT! ZT_VoiceCircuit::putEvent drops key %f", key);
                return 0;
            }
            // The value is cut to a whole velocity, so 0.7 becomes 0 and is handled as a release,
            // just like a note on with velocity 0. Values above 127 become 127.
            const int32_t v = int32_t(std::clamp(value, 0.0f, 127.0f));
            if (v > 0) {
                // The press goes into the ring and the counters before the note is scheduled,
                // because noteOn finds the priority note and the held range there and expects the
                // new key to be among them.
                addHeldNote(channel, key, v);
                updateKeyMask();
                noteEvent(channel, time, key, float(v));
                const int32_t m = d->internalMode;
                // In mono and legato a new key ends what the pedal was holding. With the pedal
                // down, press and release 60 (one key held, so the release waits), then press 64:
                // the flush sends the release of 60 again, two keys are now held, and this time it
                // goes through.
                if ((m == kMono || m == kLegato) && d->sustainOn[channel]) {
                    flushSustained(channel, time);
                }
                return 1;
            }
            if (d->sustainOn[channel]) {
                bool defer = true;
                // Mono and legato hold a release back only while at most one key is down. With
                // more keys held the release goes through at once, so that monoNoteOff can fall
                // back to another key even with the pedal pressed.
                if (d->internalMode == kMono || d->internalMode == kLegato) {
                    int32_t keysHeld = 0;
                    // Counts keys, not presses: a key pressed twice adds 1.
                    for (int32_t i = 0; i < ZT_KEYS; ++i) keysHeld += d->held[channel][i] > 0;
                    defer = keysHeld <= 1;
                }
                if (defer) {
                    // Only releases of held keys wait for the pedal, so the
                    // counter never exceeds what it can give back.
                    int16_t& s = d->sustained[channel][k];
                    if (s < d->held[channel][k]) ++s;
                    return 1;
                }
            }
            // The press is taken off before noteOff runs, because noteOff compares the presses
            // that are left with the stacks still playing the key.
            removeHeldNote(channel, k);
            updateKeyMask();
            noteEvent(channel, time, key, 0.0f);
            compactHeldNotes();
            return 1;
        }
        // Bend, wheel and controllers A and B are written to the channel's table as they arrive;
        // their time is not used, so unlike notes they are not tied to a slice. Slot 1 is bipolar
        // (-1 to 1), slots 0, 2 and 3 run from 0 to 1.
        case 2:
            d->controllers[channel][1] = std::clamp(value, -1.0f, 1.0f);
            m_meterPitchWheel = value * 100.0f;
            return 1;
        case 3:
            d->controllers[channel][0] = std::clamp(value, 0.0f, 1.0f);
            m_meterModWheel = value * 100.0f;
            return 1;
        case 4:
            pressure(channel, key, value);
            return 1;
        case 6:
            allNotesOff(channel, time);
            return 1;
        case 8:
            sustain(channel, time, value);
            return 1;
        case 16:
            d->controllers[channel][2] = std::clamp(value, 0.0f, 1.0f);
            return 1;
        case 17:
            d->controllers[channel][3] = std::clamp(value, 0.0f, 1.0f);
            return 1;
        default:
            return 1;
    }
}

void ZT_VoiceCircuit::noteEvent(int32_t channel, int32_t time, float key, float velocity) {
    if (velocity > 0.0f) {
        noteOn(channel, time, key, velocity);
    } else {
        noteOff(channel, time, key);
    }
}

// ---------------------------------------------------------------- controllers and pedal

void ZT_VoiceCircuit::pressure(int32_t channel, float key, float value) {
    ZT_VoiceCircuitData* d = data();
    d->lastPressure = value;
    if (key >= 0.0f) {
        const int32_t k = int32_t(std::clamp(key, 0.0f, float(ZT_KEYS - 1)));
        d->keyPressure[k] = value;
        d->channelPressure[channel][k] = value;
        return;
    }
    for (int32_t k = 0; k < ZT_KEYS; ++k) {
        d->keyPressure[k] = value;
        d->channelPressure[channel][k] = value;
    }
}

void ZT_VoiceCircuit::sustain(int32_t channel, int32_t time, float value) {
    ZT_VoiceCircuitData* d = data();
    // The switch point is 64 on the 0 to 127 scale: 63 lifts the pedal, 64 presses it.
    const bool on = value >= 64.0f;
    d->sustainState = on;
    // Must be stored before the flush: the flushed releases pass through putEvent again, which
    // would hold them back once more if the pedal still read as pressed.
    d->sustainOn[channel] = on;
    if (!on) flushSustained(channel, time);
}

// Sends the releases the pedal held back as ordinary note offs, as many per key as were counted: a
// key played and let go twice gets two. In the mono modes such a release can replay a held key,
// and that note on may call this method again while the outer loop is still running.
void ZT_VoiceCircuit::flushSustained(int32_t channel, int32_t time) {
    ZT_VoiceCircuitData* d = data();
    for (int32_t k = 0; k < ZT_KEYS; ++k) {
        // Zeroed first: a release that is held back again counts anew.
        const int32_t n = d->sustained[channel][k];
        d->sustained[channel][k] = 0;
        for (int32_t i = 0; i < n; ++i) putEvent(0, channel, time, -1, float(k), 0.0f);
    }
}

// Ends a channel by sending note offs for what its voices play and for the presses left in the
// ring, then lifting the pedal, then clearing the channel's counters. The pedal comes after the
// note offs because it may have held some of them back, and lifting it lets those through.
void ZT_VoiceCircuit::allNotesOff(int32_t channel, int32_t time) {
    ZT_VoiceCircuitData* d = data();
    for (const voiceData& vd : d->voices) {
        if (vd.pending.channel != channel) continue;
        // Sounding means gate open, a pending velocity above 0 and a level that is not fading. A
        // note off sets the pending velocity to 0, so voices already released are passed over.
        const bool sounding = vd.gate && vd.pending.velocity > 0 && vd.playing == voiceData::gateOn;
        if (sounding) {
            putEvent(0, channel, time, -1, float(vd.keyA), 0.0f);
            if (vd.keyB != vd.keyA) putEvent(0, channel, time, -1, float(vd.keyB), 0.0f);
        }
        // The pending keys can differ from the sounding ones when a new note is scheduled on the
        // voice but its slice has not been rendered yet, so both pairs get a release.
        if (vd.state == voiceData::scheduleStart || sounding) {
            putEvent(0, channel, time, -1, float(vd.pending.keyA), 0.0f);
            if (vd.pending.keyB != vd.pending.keyA) {
                putEvent(0, channel, time, -1, float(vd.pending.keyB), 0.0f);
            }
        }
    }
    // Presses that no longer have a voice, for instance because it was stolen, are still live in
    // the ring and are released here.
    for (const ZT_NoteRingEntry& e : d->ring) {
        if (e.channel == channel && e.velocity > 0.0f) {
            putEvent(0, channel, time, -1, e.key, 0.0f);
        }
    }
    sustain(channel, time, 0.0f);
    d->sustainState = 0;
    // Only this channel's keys: the other channels' players still hold
    // theirs (clearing every channel here left notes of other channels
    // without their counts, so their releases never found them).
    for (int32_t k = 0; k < ZT_KEYS; ++k) {
        const int32_t n = d->held[channel][k];
        d->held[channel][k] = 0;
        // Takes off just this channel's share: with key 60 pressed twice here and once on another
        // channel, 3 becomes 1. The floor at 0 is needed because this count stops at 255 while a
        // channel's count can go far higher.
        d->heldPerKey[k] = uint8_t(std::max(0, int32_t(d->heldPerKey[k]) - n));
    }
    updateKeyMask();
}

// ---------------------------------------------------------------- held keys

void ZT_VoiceCircuit::addHeldNote(int32_t channel, float key, int32_t velocity) {
    ZT_VoiceCircuitData* d = data();
    d->ringNewest = (d->ringNewest + 1) % ZT_NOTE_RING;
    d->ring[d->ringNewest] = {channel, key, float(velocity)};
    const int32_t k = roundKey(key);
    if (d->heldPerKey[k] < 255) ++d->heldPerKey[k];
    if (d->held[channel][k] < kHeldLimit) ++d->held[channel][k];
}

void ZT_VoiceCircuit::removeHeldNote(int32_t channel, int32_t k) {
    ZT_VoiceCircuitData* d = data();
    const int32_t before = d->held[channel][k];
    if (before > 0) --d->held[channel][k];
    // While another press of the key remains, its ring entries stay. The last release empties the
    // newest matching entry; older entries of the same key may stay live, and findPriorityNote and
    // monoNoteOff empty them when they find the held count at 0.
    if (before < 2) {
        // Walks from the newest entry to the oldest. Adding ZT_NOTE_RING - 1 before the modulo is
        // one step back that wraps: with 256 entries, index 0 is followed by 255.
        for (int32_t i = 0, at = d->ringNewest; i < ZT_NOTE_RING;
             ++i, at = (at + ZT_NOTE_RING - 1) % ZT_NOTE_RING) {
            ZT_NoteRingEntry& e = d->ring[at];
            if (e.channel == channel && e.velocity > 0.0f && roundKey(e.key) == k) {
                e.velocity = 0.0f;
                break;
            }
        }
    }
    // A release ends only a press of its own channel: one that finds its
    // channel holding nothing leaves the count over all channels alone
    // too. Lowering it anyway let a note off on channel 2 clear the key
    // mask of a key channel 1 held, and the stuck-voice check then ended
    // channel 1's note (its tail fell from -15 to -62 dBFS).
    if (before > 0 && d->heldPerKey[k] > 0) --d->heldPerKey[k];
}

// Takes a press out of the bookkeeping just before monoNoteOff plays it again through putEvent,
// which adds it anew. The held count goes from 1 to 0 and back to 1; without this step each replay
// would leave an extra press behind.
void ZT_VoiceCircuit::dropHeldNote(int32_t entry) {
    ZT_VoiceCircuitData* d = data();
    ZT_NoteRingEntry& e = d->ring[entry];
    const int32_t k = std::clamp(roundKey(e.key), 0, ZT_KEYS - 1);
    // As in removeHeldNote: the count over all channels falls only with a
    // press of the entry's own channel.
    if (d->held[e.channel][k] > 0) {
        --d->held[e.channel][k];
        if (d->heldPerKey[k] > 0) --d->heldPerKey[k];
    }
    e.velocity = 0.0f;
}

// Rebuilds the 128-bit map of held keys from the counts over all channels, so it has to run after
// each change to them. Key 60 is bit 4 of byte 7 (7 * 8 + 4).
void ZT_VoiceCircuit::updateKeyMask() {
    ZT_VoiceCircuitData* d = data();
    ZT_VoiceCircuitParams* p = params();
    if (!d || !p) return;
    for (int32_t byte = 0; byte < 16; ++byte) {
        uint8_t bits = 0;
        for (int32_t b = 0; b < 8; ++b) {
            if (d->heldPerKey[byte * 8 + b] > 0) bits |= uint8_t(1u << b);
        }
        p->keyPressed[byte] = bits;
    }
}

// New notes overwrite the oldest end of the ring, so moving a live entry towards the newest end
// keeps a long-held key from being overwritten early. The order by age is kept: from newest to
// oldest, live A, empty, live B becomes live A, live B, empty.
void ZT_VoiceCircuit::compactHeldNotes() {
    // One move per call: the first empty entry (newest first) that has a
    // live entry older than it takes that entry.
    ZT_VoiceCircuitData* d = data();
    for (int32_t i = 0, at = d->ringNewest; i < ZT_NOTE_RING;
         ++i, at = (at + ZT_NOTE_RING - 1) % ZT_NOTE_RING) {
        if (d->ring[at].velocity > 0.0f) continue;
        for (int32_t j = i + 1, older = (at + ZT_NOTE_RING - 1) % ZT_NOTE_RING; j < ZT_NOTE_RING;
             ++j, older = (older + ZT_NOTE_RING - 1) % ZT_NOTE_RING) {
            if (d->ring[older].velocity > 0.0f) {
                d->ring[at] = d->ring[older];
                d->ring[older].velocity = 0.0f;
                return;
            }
        }
        // Nothing live is older than this gap, so gaps further back have nothing to take either.
        return;
    }
}

// Answers the ring index of the channel's lowest or highest held key, and through `sharing` how
// many live entries have that key. With last-note priority it answers -1, yet the scan still
// empties entries whose key is no longer held.
int32_t ZT_VoiceCircuit::findPriorityNote(int32_t channel, int32_t* sharing) {
    ZT_VoiceCircuitData* d = data();
    const int32_t prior = d->cachedPrior;
    int32_t best = -1, bestKey = 0, count = 0;
    for (int32_t at = 0; at < ZT_NOTE_RING; ++at) {
        ZT_NoteRingEntry& e = d->ring[at];
        if (e.channel != channel || e.velocity <= 0.0f) continue;
        const int32_t k = std::clamp(roundKey(e.key), 0, ZT_KEYS - 1);
        if (d->held[channel][k] <= 0) {
            e.velocity = 0.0f;
            continue;
        }
        if (prior == kLast) continue;
        // The first entry found of the best key is kept and equal ones are just counted. For
        // lowest priority, entries 60, 64, 60 answer the first 60 with a count of 2.
        if (best < 0 || (prior == kHighest ? k > bestKey : k < bestKey)) {
            best = at;
            bestKey = k;
            count = 1;
        } else if (k == bestKey) {
            ++count;
        }
    }
    if (sharing) *sharing = count;
    return best;
}

// Compares the keys as played, with their fractions, and goes by the ring alone without looking at
// the held counters. When nothing is found it answers false and leaves both outputs as the caller
// set them.
bool ZT_VoiceCircuit::findHeldRange(int32_t channel, float* lowest, float* highest) {
    const ZT_VoiceCircuitData* d = data();
    bool any = false;
    for (const ZT_NoteRingEntry& e : d->ring) {
        if (e.channel != channel || e.velocity <= 0.0f) continue;
        if (!any || e.key < *lowest) *lowest = e.key;
        if (!any || e.key > *highest) *highest = e.key;
        any = true;
    }
    return any;
}

// Works from the held counters, so the keys are whole numbers. A channel with no held key gives a
// lowest of ZT_KEYS and a highest of 0, and lowest above highest is the sign of an empty range.
void ZT_VoiceCircuit::findHeldKeyRange(int32_t channel, int32_t* lowest, int32_t* highest) const {
    const ZT_VoiceCircuitData* d = data();
    *lowest = ZT_KEYS;
    *highest = 0;
    for (int32_t k = 0; k < ZT_KEYS; ++k) {
        if (d->held[channel][k] > 0) {
            *lowest = k;
            break;
        }
    }
    for (int32_t k = ZT_KEYS - 1; k >= 0; --k) {
        if (d->held[channel][k] > 0) {
            *highest = k;
            break;
        }
    }
}

// ---------------------------------------------------------------- statistics

bool ZT_VoiceCircuit::isMonoFamily() const {
    return isMonoMode();
}

int32_t ZT_VoiceCircuit::stackCount() const {
    const int32_t voicing = std::max(data()->cachedVoicing, 1);
    // Limits the count to whole stacks that fit the voice array. With 8 voices and stacks of 3
    // that is at most 2, with leaders 0 and 3, so a leader's index plus its members stays inside
    // the array.
    return std::clamp(getMaxVoiceClusters(), 0, ZT_VOICES / voicing);
}

int32_t ZT_VoiceCircuit::stateAtEvent(const voiceData& vd) const {
    if (vd.state != voiceData::scheduleStart) return vd.state;
    // Checked before the starting stack: a start whose release is already noted counts as
    // released, even though the voice record still says scheduleStart.
    if (vd.releasePending) return voiceData::scheduleRelease;
    return vd.index == m_startingStack ? voiceData::scheduleStart : voiceData::running;
}

// Takes a snapshot of the stacks by state, with the oldest and newest of each. It does not follow
// later changes, so callers that alter states and go on reading the figures must call it again.
void ZT_VoiceCircuit::collectVoiceStatistics() {
    ZT_VoiceCircuitData* d = data();
    for (ZT_VoiceStateStats& s : d->stats) s = {0, -1, 0, -1, 0};
    const int32_t voicing = std::max(d->cachedVoicing, 1);
    const int32_t stacks = stackCount();
    int32_t states[ZT_VOICES];
    for (int32_t i = 0; i < stacks; ++i) {
        const voiceData& vd = d->voices[i * voicing];
        states[i] = stateAtEvent(vd);
        if (states[i] < 0 || states[i] >= voiceData::kStates) continue;
        ZT_VoiceStateStats& s = d->stats[states[i]];
        ++s.count;
        // A lower serial is older. Voices get a new serial when they are started, released or
        // stopped, so age here is the time since that change and not since the note began.
        if (s.oldest < 0 || vd.serial < s.oldestSerial) {
            s.oldest = i * voicing;
            s.oldestSerial = vd.serial;
        }
        if (s.newest < 0 || vd.serial > s.newestSerial) {
            s.newest = i * voicing;
            s.newestSerial = vd.serial;
        }
    }
    // The held-over candidate: among keys that sound on two or more stacks
    // of one channel, the oldest stack of the most doubled key; failing
    // that, the oldest sounding stack whose key only the pedal still holds.
    // Stacks are known by the note they play.
    int32_t candidate = -1, bestGroup = 1;
    // Example with stacks of one: voices 0, 1 and 2 play 60, 64 and 60 on one channel with serials
    // 5, 6 and 7. Key 60 forms a group of two and voice 0 is the candidate.
    for (int32_t i = 0; i < stacks; ++i) {
        const voiceData& a = d->voices[i * voicing];
        if (states[i] != voiceData::running) continue;
        int32_t group = 1, oldest = i * voicing;
        bool seenBefore = false;
        for (int32_t j = 0; j < stacks; ++j) {
            const voiceData& b = d->voices[j * voicing];
            if (j == i || states[j] != voiceData::running ||
                b.pending.channel != a.pending.channel || b.pending.keyA != a.pending.keyA) {
                continue;
            }
            if (j < i) seenBefore = true;
            ++group;
            if (b.serial < d->voices[oldest].serial) oldest = j * voicing;
        }
        // A group is judged once, at its first stack. As bestGroup starts at 1, a key on a single
        // stack cannot qualify, and of equally large groups the first one found stays.
        if (!seenBefore && group > bestGroup) {
            bestGroup = group;
            candidate = oldest;
        }
    }
    if (candidate < 0) {
        for (int32_t i = 0; i < stacks; ++i) {
            const voiceData& a = d->voices[i * voicing];
            if (states[i] != voiceData::running) continue;
            const int32_t ch = std::clamp(a.pending.channel, 0, ZT_MIDI_CHANNELS - 1);
            const int32_t k = std::clamp(a.pending.keyA, 0, ZT_KEYS - 1);
            // Equal counts mean that every press of the key has been let go and waits for the
            // pedal. A key pressed twice and let go once has 1 against 2 and is still under a
            // finger.
            if (d->sustained[ch][k] != d->held[ch][k]) continue;
            if (candidate < 0 || a.serial < d->voices[candidate].serial) candidate = i * voicing;
        }
    }
    ZT_VoiceStateStats& h = d->stats[voiceData::kHeldOver];
    h.count = candidate >= 0 ? 1 : 0;
    h.oldest = h.newest = candidate;
}

// The number of stacks comes before the distance. For key 70, stacks on 48, 60, 60 and 72 give the
// older 60, because that key is doubled; stacks on 48, 60 and 72 give 72. Unlike the held-over
// search, it puts the same key on different channels into one group.
int32_t ZT_VoiceCircuit::findNearestNoteVoice(int32_t key) {
    // Running stacks grouped by the key they play: of the keys with the
    // most stacks, the one nearest to `key` (on a tie the one with the
    // older stack); its oldest stack.
    ZT_VoiceCircuitData* d = data();
    const int32_t voicing = std::max(d->cachedVoicing, 1);
    const int32_t stacks = stackCount();
    int32_t best = -1, bestCount = 0, bestDistance = 0;
    for (int32_t i = 0; i < stacks; ++i) {
        const voiceData& a = d->voices[i * voicing];
        if (stateAtEvent(a) != voiceData::running) continue;
        int32_t count = 0, oldest = -1;
        bool seenBefore = false;
        for (int32_t j = 0; j < stacks; ++j) {
            const voiceData& b = d->voices[j * voicing];
            if (stateAtEvent(b) != voiceData::running || b.pending.keyA != a.pending.keyA) continue;
            if (j < i) seenBefore = true;
            ++count;
            if (oldest < 0 || b.serial < d->voices[oldest].serial) oldest = j * voicing;
        }
        if (seenBefore) continue;
        const int32_t distance = std::abs(a.pending.keyA - key);
        if (best < 0 || count > bestCount ||
            (count == bestCount &&
             (distance < bestDistance ||
              (distance == bestDistance && d->voices[oldest].serial < d->voices[best].serial)))) {
            best = oldest;
            bestCount = count;
            bestDistance = distance;
        }
    }
    return best;
}

// Answers the leader of the stack a new note should take, or -1. It refreshes the statistics
// first, and noteOn relies on that when it calls findChannelVoice next.
int32_t ZT_VoiceCircuit::findVoiceToSteal(int32_t key) {
    ZT_VoiceCircuitData* d = data();
    collectVoiceStatistics();
    // From the least audible loss to the greatest: unused stacks, then those already stopping,
    // then released ones. Within a state, the one that entered it longest ago goes first.
    for (int32_t state : {voiceData::idle, voiceData::fastReleasing, voiceData::scheduleFastRelease,
                          voiceData::releasing, voiceData::scheduleRelease}) {
        if (d->stats[state].oldest >= 0) return d->stats[state].oldest;
    }
    if (d->stats[voiceData::kHeldOver].oldest >= 0) return d->stats[voiceData::kHeldOver].oldest;
    if (d->stats[voiceData::running].count > 0) {
        const int32_t nearest = findNearestNoteVoice(key);
        if (nearest >= 0) return nearest;
        ZT_STD::printv("ALERT! Voice To steal can't find nearest!");
        return d->stats[voiceData::running].oldest;
    }
    // stateAtEvent counts a start only around noteOn's releaseOldest: none here.
    return -1;
}

// Looks for a voice of the channel that the new note should continue instead of the stolen one; -1
// leaves findVoiceToSteal's choice in place. It reads the statistics without collecting them, so
// they must be fresh, and noteOn has by then moved the channel's sounding voices to
// scheduleFastRelease.
int32_t ZT_VoiceCircuit::findChannelVoice(int32_t channel) {
    ZT_VoiceCircuitData* d = data();
    const ZT_VoiceCircuitParams* p = params();
    const int32_t voicing = std::max(d->cachedVoicing, 1);
    const ZT_VoiceStateStats& stopping = d->stats[voiceData::scheduleFastRelease];
    if (d->internalMode == kLegato || d->internalMode == kDuo) {
        if (d->monoVoice[channel] >= 0) return d->monoVoice[channel];
        if (stopping.newest >= 0) {
            voiceData& vd = d->voices[stopping.newest];
            if (vd.follower) return stopping.newest;
            // The voice being stopped is still sounding on this channel, so it is adopted: it is
            // remembered as the channel's voice and its whole stack is marked as follower, which
            // later notes find at once.
            if (vd.channel == channel && vd.gate && vd.pending.velocity > 0 &&
                vd.playing == voiceData::gateOn) {
                d->monoVoice[channel] = stopping.newest;
                for (int32_t i = 0; i < voicing && stopping.newest + i < ZT_VOICES; ++i) {
                    d->voices[stopping.newest + i].follower = 1;
                }
                return stopping.newest;
            }
        }
    }
    // With continuous envelopes the note goes on with the channel's stopping voice, or failing
    // that with the idle voice that became free last.
    if (p && p->continuousEnv) {
        if (stopping.newest >= 0 && d->voices[stopping.newest].channel == channel) {
            return stopping.newest;
        }
        return d->stats[voiceData::idle].newest;
    }
    return -1;
}

// ---------------------------------------------------------------- notes

void ZT_VoiceCircuit::noteOff(int32_t channel, int32_t time, float key) {
    ZT_VoiceCircuitData* d = data();
    const int32_t k = roundKey(key);
    const int32_t voicing = std::max(d->cachedVoicing, 1);
    const int32_t stacks = stackCount();
    ++d->serialCounter;

    // Still held another time: as many stacks play the key as there are
    // presses left. A stack plays it until it is released (a release that
    // waits for its start included).
    auto playsKey = [&](const voiceData& vd) {
        const int32_t state = stateAtEvent(vd);
        return (state == voiceData::scheduleStart || state == voiceData::running) &&
               vd.pending.channel == channel && vd.pending.stackIndex == 0 &&
               (vd.pending.keyA == k || vd.pending.keyB == k);
    };
    int32_t playingStacks = 0;
    for (int32_t i = 0; i < stacks; ++i) playingStacks += playsKey(d->voices[i * voicing]);
    const int32_t held = d->held[channel][k];
    // Two presses of 60 on two stacks: the first release leaves 1 press against 2 stacks, so one
    // stack is released. Had one of them been stolen, 1 press would face 1 stack and that stack
    // would play on until the last release.
    if (held > 0 && held >= playingStacks) return;

    collectVoiceStatistics();
    // True means that a replayed key has already taken over the voice, so there is nothing left to
    // release.
    if (isMonoFamily() && monoNoteOff(k, channel, time)) return;

    for (int32_t i = 0; i < stacks; ++i) {
        voiceData& vd = d->voices[i * voicing];
        if (vd.state == voiceData::scheduleFastRelease && vd.pending.keyA == k &&
            vd.pending.stackIndex == 0 && vd.pending.channel == channel &&
            vd.pending.velocity > 0) {
            // Released before it could start.
            vd.pending.velocity = 0;
            return;
        }
    }

    // The stack that started first: one already running before one whose
    // start is still to come; among equals the older.
    int32_t chosen = -1;
    for (int32_t i = 0; i < stacks; ++i) {
        const voiceData& vd = d->voices[i * voicing];
        if (!playsKey(vd)) continue;
        if (chosen < 0) {
            chosen = i * voicing;
            continue;
        }
        const voiceData& c = d->voices[chosen];
        const bool running = stateAtEvent(vd) == voiceData::running;
        const bool chosenRunning = stateAtEvent(c) == voiceData::running;
        if ((running && !chosenRunning) || (running == chosenRunning && vd.serial < c.serial))
            chosen = i * voicing;
    }
    if (chosen < 0) return;

    // Frames become slices by whole division: with 16-frame slices, frame 40 falls into slice 2.
    const int32_t slice = time / ZT_UNIT_FRAMES;
    for (int32_t i = 0; i < voicing && chosen + i < ZT_VOICES; ++i) {
        voiceData& vd = d->voices[chosen + i];
        ++d->serialCounter;
        if (vd.state == voiceData::scheduleStart) {
            // Its start lies later in this call: the release waits for it.
            vd.releasePending = 1;
            // The delay counts from the start and is at least 4 slices, so a very short note still
            // gets some length. Start at slice 3 and release at 5 gives 4; release at 12 gives 9.
            vd.releaseDelay = std::max(4, slice - vd.slicesTillNextEvent);
        } else {
            vd.releasePending = 0;
            vd.state = voiceData::scheduleRelease;
            vd.serial = d->serialCounter;
            vd.slicesTillNextEvent = slice;
            // A pending velocity of 0 marks the note as released for the other methods, among them
            // allNotesOff and findChannelVoice.
            vd.pending.velocity = 0;
        }
    }
    collectVoiceStatistics();
}

// Works in a fixed order: in mono modes stop the channel's voices, choose the keys, choose a
// stack, schedule the start on its members, and last cut the number of busy stacks to what the
// set-up allows. Nothing is started here; the render function does that at the slice.
void ZT_VoiceCircuit::noteOn(int32_t channel, int32_t time, float key, float velocity) {
    ZT_VoiceCircuitData* d = data();
    const ZT_VoiceCircuitParams* p = params();
    const int32_t mode = d->internalMode;
    const int32_t prior = d->cachedPrior;
    const int32_t voicing = std::max(d->cachedVoicing, 1);
    const int32_t slice = time / ZT_UNIT_FRAMES;
    const bool continuous = p && p->continuousEnv;
    ++d->serialCounter;

    if (isMonoFamily()) {
        if ((mode == kMono || mode == kLegato) && (prior == kLowest || prior == kHighest)) {
            // The new key is already in the ring: a key with priority over
            // it keeps sounding.
            const int32_t at = findPriorityNote(channel, nullptr);
            if (at >= 0) {
                const float other = d->ring[at].key;
                // With lowest priority, a held 48 keeps sounding when 60 is pressed. The 60 stays
                // in the ring, and monoNoteOff plays it when 48 is let go.
                if (prior == kLowest ? other < key : other > key) return;
            }
        }
        for (voiceData& vd : d->voices) {
            // A start of this channel that has not been carried out yet is replaced by the new
            // note, so it is simply cancelled. Followers and continuous envelopes are left out,
            // because there the new note goes on with the same voice.
            if (vd.pending.channel == channel && vd.state == voiceData::scheduleStart &&
                !vd.follower && !continuous) {
                vd.state = voiceData::idle;
                vd.playing = voiceData::silent;
                vd.slicesTillNextEvent = ZT_NO_EVENT;
            }
            // This voice is already promised to a note of another channel, even if it still sounds
            // on this one.
            if (vd.state == voiceData::scheduleStart && vd.pending.channel != channel) continue;
            if (vd.channel != channel) continue;
            if (vd.state == voiceData::scheduleFastRelease ||
                vd.state == voiceData::fastReleasing) {
                vd.slicesTillNextEvent = ZT_NO_EVENT;
            } else if (vd.state != voiceData::idle) {
                vd.serial = ++d->serialCounter;
                // Reads `playing` before the next statement overwrites it: a silent voice has
                // nothing to fade and becomes idle, the others are stopped quickly at this slice.
                vd.state = vd.playing == voiceData::silent ? voiceData::idle
                                                           : voiceData::scheduleFastRelease;
                vd.playing = voiceData::gateOn;
                // Legato and duo keep the mark, because findChannelVoice uses it to continue the
                // same voice.
                if (mode != kLegato && mode != kDuo) vd.follower = 0;
                vd.slicesTillNextEvent = slice;
            }
        }
    }

    float keyA = key, keyB = key;
    if (isMonoFamily() && prior != kLast) {
        float lowest = key, highest = key;
        if (findHeldRange(channel, &lowest, &highest)) {
            // Under lowest or highest priority the note takes the outermost held key of the
            // channel, which need not be the key just pressed.
            keyA = keyB = prior == kLowest ? lowest : highest;
        }
    }
    const int32_t v = int32_t(velocity);

    // Called in the mono modes too, where findChannelVoice may replace the choice, because it also
    // collects the statistics that method reads.
    int32_t chosen = findVoiceToSteal(roundKey(key));
    if (chosen >= 0 && mode != kLegato && mode != kDuo) {
        for (int32_t i = 0; i < voicing && chosen + i < ZT_VOICES; ++i) {
            d->voices[chosen + i].follower = 0;
        }
    }
    if (isMonoFamily()) {
        const int32_t continued = findChannelVoice(channel);
        if (continued >= 0) chosen = continued;
    }
    // Without a stack the note makes no sound, but its press stays in the ring and the counters,
    // so its release is still matched.
    if (chosen < 0) return;

    const int32_t stackSize = getStackSize();
    for (int32_t i = 0; i < stackSize && chosen + i < ZT_VOICES; ++i) {
        voiceData& vd = d->voices[chosen + i];
        ++d->serialCounter;
        vd.releasePending = 0;
        vd.wasFading = vd.playing == voiceData::fadingOut;
        vd.state = voiceData::scheduleStart;
        vd.serial = d->serialCounter;
        vd.slicesTillNextEvent = slice;
        // The new note is written to `pending` alone; vd.keyA and vd.keyB still describe what
        // sounds now, which is why monoNoteOff looks at both. The second value is the member's
        // place in the stack, 0 for the leader.
        vd.pending = {channel, i, roundKey(keyA), roundKey(keyB), keyA, keyB, v};
    }
    // While this is set, the new stack counts as starting and not as running. releaseOldest takes
    // starting stacks last, so the note just played is not cut in favour of older ones.
    m_startingStack = chosen;
    releaseOldest(roundKey(key));
    m_startingStack = -1;
}

// Decides whether another held key takes over when a key of a mono voice is let go. True means
// that key has been replayed as a new note on; false leaves the normal release to noteOff.
bool ZT_VoiceCircuit::monoNoteOff(int32_t k, int32_t channel, int32_t time) {
    ZT_VoiceCircuitData* d = data();
    const int32_t voicing = std::max(d->cachedVoicing, 1);
    const int32_t stacks = stackCount();
    int32_t keyA = -1, keyB = -1;
    bool relevant = false;
    for (int32_t i = 0; i < stacks && !relevant; ++i) {
        const voiceData& vd = d->voices[i * voicing];
        if ((vd.state == voiceData::scheduleStart || vd.state == voiceData::running) &&
            vd.channel == channel && (vd.keyA == k || vd.keyB == k)) {
            relevant = true;
            keyA = vd.keyA;
            keyB = vd.keyB;
        }
    }
    // Second look, at notes that are scheduled but not carried out yet, for a key pressed and let
    // go before its start was rendered.
    for (int32_t i = 0; i < stacks && !relevant; ++i) {
        const voiceData& vd = d->voices[i * voicing];
        if (vd.state == voiceData::scheduleStart && vd.pending.channel == channel &&
            (vd.pending.keyA == k || vd.pending.keyB == k)) {
            relevant = true;
            keyA = vd.pending.keyA;
            keyB = vd.pending.keyB;
        }
    }
    if (!relevant) return false;

    auto replay = [&](int32_t at) {
        // Copied first, because dropHeldNote sets the entry's velocity to 0 and putEvent would
        // then take the replay for a release. With 60 held and 64 let go, 60 starts again with the
        // velocity of its own press and becomes the newest ring entry.
        const ZT_NoteRingEntry entry = d->ring[at];
        dropHeldNote(at);
        putEvent(0, channel, time, -1, entry.key, entry.velocity);
    };
    const int32_t prior = d->cachedPrior;
    if (prior == kLowest || prior == kHighest) {
        // findPriorityNote empties entries whose key is no longer held, so
        // what it finds is held.
        const int32_t at = findPriorityNote(channel, nullptr);
        if (at < 0) return false;
        replay(at);
        return true;
    }
    // Last-note priority: goes back from the newest press to the first one still held, skipping
    // the keys the voice was playing. Entries met on the way whose key is no longer held are
    // emptied.
    for (int32_t i = 0, at = d->ringNewest; i < ZT_NOTE_RING;
         ++i, at = (at + ZT_NOTE_RING - 1) % ZT_NOTE_RING) {
        ZT_NoteRingEntry& e = d->ring[at];
        if (e.channel != channel || e.velocity <= 0.0f) continue;
        const int32_t ek = roundKey(e.key);
        if (ek == keyA || ek == keyB) continue;
        if (ek >= 0 && ek < ZT_KEYS && d->held[channel][ek] > 0) {
            replay(at);
            return true;
        }
        e.velocity = 0.0f;
    }
    return false;
}

// Limits the stacks that count as busy to the number the set-up allows, stopping the surplus
// quickly. Nothing needs doing when the allowance is the full number of stacks.
void ZT_VoiceCircuit::releaseOldest(int32_t key) {
    ZT_VoiceCircuitData* d = data();
    const int32_t allowed = getVoiceClusters();
    if (allowed >= getMaxVoiceClusters()) return;
    const int32_t voicing = std::max(d->cachedVoicing, 1);
    collectVoiceStatistics();
    // Stacks that are idle or already in a quick stop do not count. With 4 allowed, a fifth note
    // makes 5 busy stacks and one is stopped.
    auto busy = [d] {
        return d->stats[voiceData::scheduleStart].count + d->stats[voiceData::running].count +
               d->stats[voiceData::scheduleRelease].count + d->stats[voiceData::releasing].count;
    };
    // Ends because each pass moves one busy stack to idle or to a quick stop, and neither is
    // counted. The statistics must be collected again at the end of the pass, or the count would
    // not fall.
    while (busy() > allowed) {
        // Released stacks go first, then the held-over candidate, then the running stack nearest
        // to the new key, and a starting stack only when nothing else is left.
        int32_t chosen = d->stats[voiceData::releasing].oldest;
        if (chosen < 0) chosen = d->stats[voiceData::scheduleRelease].oldest;
        if (chosen < 0) chosen = d->stats[voiceData::kHeldOver].oldest;
        if (chosen < 0 && d->stats[voiceData::running].count > 0) {
            chosen = findNearestNoteVoice(key);
            if (chosen < 0) {
                ZT_STD::printv("ALERT! Can't find doublette? (voiceForfastGateOff)");
                chosen = d->stats[voiceData::running].oldest;
            }
        }
        if (chosen < 0) chosen = d->stats[voiceData::scheduleStart].oldest;
        if (chosen < 0) {
            ZT_STD::printv(
                "ALERT! void ZT_VoiceCircuit::fastReleaseOldest() can't find release candidate");
            return;
        }
        for (int32_t i = 0; i < voicing && chosen + i < ZT_VOICES; ++i) {
            voiceData& vd = d->voices[chosen + i];
            vd.serial = ++d->serialCounter;
            if (vd.playing == voiceData::silent) {
                vd.state = voiceData::idle;
                vd.slicesTillNextEvent = ZT_NO_EVENT;
            } else {
                vd.state = voiceData::scheduleFastRelease;
            }
        }
        collectVoiceStatistics();
    }
}

// A voice is stuck when it sounds with its gate open, no channel holds its key and no event is due
// within 65536 slices. Notes held by the pedal do not count as stuck, because a held-back release
// has not lowered heldPerKey yet.
bool ZT_VoiceCircuit::stuckVoice(int32_t v) const {
    const ZT_VoiceCircuitData* d = data();
    const voiceData& vd = d->voices[v];
    if (!isPolyMode() && !isMonoMode()) return false;
    const int32_t k = std::clamp(vd.pending.keyA, 0, ZT_KEYS - 1);
    return vd.playing != voiceData::silent && vd.gate && d->heldPerKey[k] == 0 &&
           vd.slicesTillNextEvent >= 65536;
}

void ZT_VoiceCircuit::checkStuckVoice(int32_t v) {
    if (!stuckVoice(v)) return;
    ZT_VoiceCircuitData* d = data();
    voiceData& vd = d->voices[v];
    ++d->serialCounter;
    // As in noteOff, a start still to come keeps its state and gets a release 4 slices after it;
    // overwriting the state would lose the start.
    if (vd.state == voiceData::scheduleStart) {
        vd.releasePending = 1;
        vd.releaseDelay = 4;
        return;
    }
    vd.state = voiceData::scheduleRelease;
    vd.serial = d->serialCounter;
    vd.pending.velocity = 0;
    // Due at once, at the next slice rendered. This releases the one voice given and not its whole
    // stack.
    vd.slicesTillNextEvent = 0;
    vd.releasePending = 0;
}
