// The event buffer's rules for a full write half: what an event that finds
// all 3,072 slots taken does instead of being dropped.
//
// The rule they serve: after each block the engine holds the state the
// block's events leave in time order (arrival breaking ties): the keys
// each channel holds, its pedal, the last value of every value slot.
// Events keep arriving after a rule has acted, at any stamp of the block
// (a VST3 front end queues a block's parameters, the pedal among them,
// before its notes), so a rule may only take an event for one whose loss
// changes nothing whatever arrives later:
//
//   - A value (bend, controller, wheel, pressure, Control A or B, not a
//     relative encoder's step) replaces the queued event of its slot when it
//     is delivered no earlier than that one, and is itself superseded when
//     it would be delivered earlier; a value whose slot has no event in the
//     half is held over: kept beside the half and delivered at its own
//     frame, in its order among the events (a channel pressure and a poly
//     pressure of one key set the same value, so their order counts). Only
//     the last value in time order reaches the engine's state, whatever
//     comes later.
//   - A channel's pedal events (sustain, and all notes off, which ends its
//     notes and lifts its pedal as the voice circuit does) merge with the
//     pedal events of the same stamp that came right before them in the
//     order of delivery (no note of the channel between): nothing that
//     arrives later can come between events of one stamp. A pedal event
//     that repeats what the one before it left (a down after a down, an up
//     after an up or all notes off, all notes off after all notes off)
//     changes nothing and goes; a pedal down followed by an up or all notes
//     off changes nothing (a down only changes what later note offs do) and
//     goes, the lift taking its place. A host that sets every channel's
//     pedal and all-notes-off parameters over and over between two blocks
//     (the VST3 front end queues them at frame 0, from its main thread)
//     thus queues at most three such events per channel. Pedal events of
//     different stamps are each kept: a note off that arrives later may
//     fall between them, and the time order decides what it does.
//   - Every other event takes the place of, in this order:
//       1. an event whose loss changes nothing: a value that a later one of
//          its slot replaces, a note the engine cannot play, an event the
//          pedal rule or the duplicate rule removed;
//       2. the oldest value, which is held over (nothing is lost);
//     so that as long as the half holds a value, nothing is lost. A note
//     on, a pedal down, an encoder step and what ends a sound all take
//     room this way.
//   - When the half holds nothing but note ons, note offs, pedal events
//     and encoder steps, the rules judge by what is queued (a later
//     arrival may prove them wrong; a half of 3,072 such events in one
//     block is a host flooding the engine):
//       3. a note off that ends nothing: of a key the engine cannot play,
//          or whose key has as many note offs queued as presses (and no
//          note on queued): it goes, or takes the place of the last of its
//          key's to arrive when it comes earlier;
//       4. the last note off of a key with more note offs queued than
//          presses (and no note on queued) gives its place to anything;
//       5. what ends a sound (a note off, sustain off, all notes off, which
//          a host's player cannot send again) takes the place of the note's
//          own queued note on, else of the latest note on (that note never
//          starts), else of the oldest event that ends no sound (a pedal
//          down, an encoder step); a pedal down takes the place of the
//          oldest such event;
//       6. anything else (a note on, an encoder step) is dropped,
//     and only a half of nothing but needed sound-ending events refuses a
//     sound-ending event. Every loss of rules 5 and 6 is logged as BAD and
//     counted (lostCount); nothing else is.
//
// What sounds: the buffer counts the presses of every channel and key as it
// delivers them (note ons less note offs; all notes off clears its
// channel). Between blocks that count is what the engine holds; while a
// block is delivered (from the swap until carryOver) it is not, and rules
// 3 and 4 wait for the block's end (a producer on another thread then
// falls back on the other rules). A key with a note on in the half is
// taken to sound. Mistakes err towards keeping a note off: a voice ended by
// a reset still counts as held.
//
// Cost: the half is indexed once, when it first overflows: one pass over
// its 3,072 events fills the tables (ZT_MidiEventBuffer.h; value slots
// and keys stamped with the index's build, so nothing is cleared between
// builds) and the lists of candidates. After that every rule is a constant
// step or the pop of a list that only shrinks, or a cursor that only moves
// forward: the work of one block is bounded by the pass, the 2,048 keys and
// the events themselves. See bench/MidiEventRoomBench.cpp for the figures.
//
// Thread contract: called with the buffer's spin flag held.
#include <algorithm>
#include <iterator>

#include "ZentrixFrame/ZT_MidiEventBuffer.h"
#include "ZentrixFrame/ZT_MidiEventKinds.h"

namespace kinds = ZT_MidiEventKinds;

ZT_MidiEventBuffer::SlotEntry& ZT_MidiEventBuffer::slotEntry(int32_t slot) {
    SlotEntry& s = m_slots[slot];
    if (s.build != m_build) s = {m_build, -1, false};
    return s;
}

ZT_MidiEventBuffer::KeyEntry& ZT_MidiEventBuffer::keyEntry(int32_t key) {
    KeyEntry& k = m_keys[key];
    if (k.build != m_build) k = {m_build, 0, -1, -1, 0, false, false};
    return k;
}

void ZT_MidiEventBuffer::indexFullHalf() {
    if (++m_build == 0) {
        // The stamps would repeat: the tables start afresh.
        std::fill(std::begin(m_slots), std::end(m_slots), SlotEntry{});
        std::fill(std::begin(m_keys), std::end(m_keys), KeyEntry{});
        m_build = 1;
    }
    const int32_t w = 1 - m_readHalf;
    const ZT_MidiEvent* half = m_halves[w];
    m_freeCount = m_freeNext = m_noteOnCount = m_offKeyCount = m_vacantCount = 0;
    m_spareNext = 0;
    m_oldestValue = m_oldest = 0;
    std::fill(std::begin(m_channels), std::end(m_channels), ChannelEntry{});
    for (int32_t i = 0; i < kHalfEvents; ++i) {
        m_order[w][i] = uint32_t(i);
        if (m_steps[w][i]) continue;
        const ZT_MidiEventData e = half[i].data();
        const int32_t slot = kinds::valueSlot(e);
        if (slot >= 0) {
            SlotEntry& s = slotEntry(slot);
            if (s.latest < 0) {
                s.latest = int16_t(i);
            } else if (e.timestamp >= half[s.latest].timestamp) {
                m_free[m_freeCount++] = s.latest;
                s.latest = int16_t(i);
            } else {
                m_free[m_freeCount++] = int16_t(i);
            }
            continue;
        }
        if (e.type == ZT_MidiEvent_Removed ||
            (e.type == ZT_MidiEvent_Note && kinds::keyOf(e) < 0)) {
            m_free[m_freeCount++] = int16_t(i);
            continue;
        }
        noteEvent(i, e, {e.timestamp, uint32_t(i)});
    }
    m_nextOrder = uint32_t(kHalfEvents);
    m_overflowed[w] = true;
    m_indexed = true;
}

ZT_MidiEventBuffer::Room ZT_MidiEventBuffer::makeRoom(const ZT_MidiEventData& event,
                                                      bool relativeStep, bool carried) {
    if (!m_indexed) indexFullHalf();
    Room room;
    const int32_t slot = relativeStep ? -1 : kinds::valueSlot(event);
    if (slot >= 0) return placeValue(event, slot);
    if (kinds::isPedalEvent(event) && !relativeStep && reducePedal(event, carried, room))
        return room;
    const int32_t key = kinds::keyOf(event);
    const bool noteOff = event.type == ZT_MidiEvent_Note && !kinds::isNoteOn(event);
    if (event.type == ZT_MidiEvent_Note && key < 0) return room;  // the engine drops it
    int32_t at = -1;
    if (freeRoom(at) || valueRoom(at)) {
        place(at, event, relativeStep, carried, room);
        return room;
    }
    if (noteOff && mergeNoteOff(event, key, carried, room)) return room;
    if (spareNoteOff(at)) {
        place(at, event, relativeStep, carried, room);
        return room;
    }
    const bool endsSound = kinds::endsSound(event);
    const bool pedalDown = event.type == ZT_MidiEvent_Sustain && !relativeStep && !endsSound;
    if ((endsSound && noteOnRoom(key, at, room)) ||
        ((endsSound || pedalDown) && oldestRoom(at, room))) {
        place(at, event, relativeStep, carried, room);
        return room;
    }
    return Room::refused(event);
}

void ZT_MidiEventBuffer::noteEvent(int32_t at, const ZT_MidiEventData& event, const Place& place) {
    const int32_t key = kinds::keyOf(event);
    if (key >= 0 && kinds::isNoteOn(event)) {
        KeyEntry& k = keyEntry(key);
        k.hasOn = true;
        k.latestOn = int16_t(at);
        k.latestOnOrder = place.order;
        if (m_noteOnCount < kHalfEvents) {
            m_noteOns[m_noteOnCount] = int16_t(at);
            m_noteOnOrders[m_noteOnCount++] = place.order;
        }
    } else if (key >= 0) {
        addNoteOff(at, key);
    }
    if (key >= 0) {
        noteChannel(event, place);
    } else if (kinds::isPedalEvent(event)) {
        noteChannel(event, place);
        ChannelEntry& c = m_channels[event.id];
        if (c.tail.order == place.order) c.lastSlot = int16_t(at);  // it is the tail
    }
}

ZT_MidiEventBuffer::PedalKind ZT_MidiEventBuffer::pedalKindOf(const ZT_MidiEventData& event) {
    if (event.type == ZT_MidiEvent_AllNotesOff) return kAllNotesOff;
    return kinds::endsSound(event) ? kPedalUp : kPedalDown;
}

void ZT_MidiEventBuffer::noteChannel(const ZT_MidiEventData& event, const Place& place) {
    ChannelEntry& c = m_channels[event.id];
    if (c.seen && place.before(c.tail)) return;  // earlier: the tail stays
    const bool sameStamp = c.seen && c.pedalRun && place.timestamp == c.tail.timestamp;
    c.seen = true;
    c.tail = place;
    if (event.type == ZT_MidiEvent_Note) {
        c.pedalRun = false;
        return;
    }
    const PedalKind kind = pedalKindOf(event);
    c.beforeLast = sameStamp ? c.last : kNoPedal;
    c.pedalRun = true;
    c.last = kind;
    c.lastOrder = place.order;
}

bool ZT_MidiEventBuffer::reducePedal(const ZT_MidiEventData& event, bool carried, Room& room) {
    ChannelEntry& c = m_channels[event.id];
    // Only right after pedal events of its own stamp: it arrives after them
    // and is delivered after them, and nothing can come between.
    if (!c.seen || !c.pedalRun || event.timestamp != c.tail.timestamp) return false;
    if (c.last == kPedalDown && m_order[1 - m_readHalf][c.lastSlot] != c.lastOrder) {
        // Another rule took the down's place: what is left is not known.
        c.pedalRun = false;
        return false;
    }
    const PedalKind kind = pedalKindOf(event);
    const bool lifted = c.last == kPedalUp || c.last == kAllNotesOff;
    if (kind == kPedalDown) return c.last == kPedalDown;  // a repeat goes
    if (kind == kPedalUp && lifted) return true;
    if (kind == kAllNotesOff && c.last == kAllNotesOff) return true;
    if (c.last != kPedalDown) return false;  // all notes off after an up: needed
    // A down, then this lift: the down changes nothing.
    const int32_t down = c.lastSlot;
    c.last = c.beforeLast;
    c.beforeLast = kNoPedal;
    if ((kind == kPedalUp && (c.last == kPedalUp || c.last == kAllNotesOff)) ||
        (kind == kAllNotesOff && c.last == kAllNotesOff)) {
        vacate(down);  // and the lift repeats what came before the down
        return true;
    }
    if (c.last == kNoPedal) c.pedalRun = false;  // the lift starts the run anew
    place(down, event, false, carried, room);    // in the down's place
    return true;
}

bool ZT_MidiEventBuffer::mergeNoteOff(const ZT_MidiEventData& event, int32_t key, bool carried,
                                      Room& room) {
    if (spareOffs(key) < 0) return false;
    // It ends nothing: the queued note offs of its key take every press.
    const KeyEntry& k = keyEntry(key);
    const int32_t w = 1 - m_readHalf;
    if (k.offs > 0 && event.timestamp < m_halves[w][k.topOff].timestamp) {
        // Earlier than the last of them: it takes that one's place (and is
        // the last to arrive of its key's now).
        m_halves[w][k.topOff].setData(event);
        const Place place{event.timestamp, m_nextOrder++};
        m_order[w][k.topOff] = place.order;
        m_carried[w][k.topOff] = carried;
        noteChannel(event, place);
        room.delivered = true;
    }
    return true;
}

ZT_MidiEventBuffer::Room ZT_MidiEventBuffer::placeValue(const ZT_MidiEventData& event,
                                                        int32_t slot) {
    const int32_t w = 1 - m_readHalf;
    SlotEntry& s = slotEntry(slot);
    Room room;
    if (s.held) {
        HeldValues& held = m_held[w];
        if (event.timestamp >= held.stamp[slot]) {
            held.value[slot] = event.field2;
            held.stamp[slot] = event.timestamp;
            held.order[slot] = m_nextOrder++;
            room.delivered = true;
        }
        return room;
    }
    if (s.latest < 0) {
        holdOver(slot, event.field2, {event.timestamp, m_nextOrder++});
        s.held = true;
        room.delivered = true;
        return room;
    }
    ZT_MidiEvent& queued = m_halves[w][s.latest];
    if (event.timestamp >= queued.timestamp) {
        queued.setData(event);
        m_order[w][s.latest] = m_nextOrder++;
        room.delivered = true;
    }
    return room;
}

int32_t ZT_MidiEventBuffer::spareOffs(int32_t key) {
    if (m_inBlock) return -1;
    const KeyEntry& k = keyEntry(key);
    if (k.hasOn) return -1;  // the note on may need every one of them, and one more
    return k.offs - presses(key);
}

bool ZT_MidiEventBuffer::freeRoom(int32_t& at) {
    const int32_t w = 1 - m_readHalf;
    const ZT_MidiEvent* half = m_halves[w];
    if (m_vacantCount > 0) {
        at = m_vacant[--m_vacantCount];
        return true;
    }
    while (m_freeNext < m_freeCount) {
        const int32_t i = m_free[m_freeNext++];
        // Still what it was: a value that its slot's later one replaces, a
        // note the engine cannot play, or a removed event (what took its
        // place is none of them).
        const ZT_MidiEventData e = half[i].data();
        const int32_t slot = m_steps[w][i] ? -1 : kinds::valueSlot(e);
        const bool replaced = slot >= 0 && slotEntry(slot).latest != i;
        if (replaced || e.type == ZT_MidiEvent_Removed ||
            (e.type == ZT_MidiEvent_Note && kinds::keyOf(e) < 0)) {
            at = i;
            return true;
        }
    }
    return false;
}

bool ZT_MidiEventBuffer::spareNoteOff(int32_t& at) {
    while (m_spareNext < m_offKeyCount) {
        const int32_t key = m_offKeys[m_spareNext];
        if (spareOffs(key) > 0) {
            // The key's last note off to arrive: the earlier ones end it.
            KeyEntry& k = keyEntry(key);
            at = k.topOff;
            k.topOff = m_prevOff[at];
            --k.offs;
            return true;
        }
        ++m_spareNext;
    }
    return false;
}

bool ZT_MidiEventBuffer::valueRoom(int32_t& at) {
    const int32_t w = 1 - m_readHalf;
    const ZT_MidiEvent* half = m_halves[w];
    while (m_oldestValue < kHalfEvents) {
        const int32_t i = m_oldestValue++;
        const ZT_MidiEventData e = half[i].data();
        const int32_t slot = m_steps[w][i] ? -1 : kinds::valueSlot(e);
        if (slot < 0) continue;
        at = i;
        SlotEntry& s = slotEntry(slot);
        if (s.latest == i) {
            // Rule 1 took every replaced value before: this is the slot's
            // only one, and it still reaches the engine.
            holdOver(slot, e.field2, {e.timestamp, m_order[w][i]});
            s.latest = -1;
            s.held = true;
        }
        return true;
    }
    return false;
}

bool ZT_MidiEventBuffer::noteOnRoom(int32_t key, int32_t& at, Room& room) {
    const int32_t w = 1 - m_readHalf;
    const ZT_MidiEvent* half = m_halves[w];
    // A note on that is still where it was put.
    auto take = [&](int32_t i, uint32_t order) {
        if (m_order[w][i] != order || !kinds::isNoteOn(half[i].data())) return false;
        at = i;
        room.logged = true;
        room.gone = half[i].data();
        return true;
    };
    if (key >= 0) {
        KeyEntry& k = keyEntry(key);
        const int32_t own = k.latestOn;
        k.latestOn = -1;
        if (own >= 0 && take(own, k.latestOnOrder)) return true;
    }
    while (m_noteOnCount > 0) {
        --m_noteOnCount;
        if (take(m_noteOns[m_noteOnCount], m_noteOnOrders[m_noteOnCount])) return true;
    }
    return false;
}

bool ZT_MidiEventBuffer::oldestRoom(int32_t& at, Room& room) {
    // The values went before (valueRoom): what is left here is lost.
    const ZT_MidiEvent* half = m_halves[1 - m_readHalf];
    while (m_oldest < kHalfEvents) {
        const int32_t i = m_oldest++;
        const ZT_MidiEventData e = half[i].data();
        if (kinds::endsSound(e)) continue;
        at = i;
        if (e.type != ZT_MidiEvent_Removed &&
            (e.type != ZT_MidiEvent_Note || kinds::keyOf(e) >= 0)) {
            room.logged = true;
            room.gone = e;
        }
        return true;
    }
    return false;
}

void ZT_MidiEventBuffer::vacate(int32_t at) {
    const int32_t w = 1 - m_readHalf;
    m_halves[w][at].type = ZT_MidiEvent_Removed;
    m_order[w][at] = m_nextOrder++;  // no mark holds it
    m_steps[w][at] = false;
    m_vacant[m_vacantCount++] = int16_t(at);
}

void ZT_MidiEventBuffer::place(int32_t at, const ZT_MidiEventData& event, bool relativeStep,
                               bool carried, Room& room) {
    const int32_t w = 1 - m_readHalf;
    room.delivered = true;
    m_halves[w][at].setData(event);
    const Place place{event.timestamp, m_nextOrder++};
    m_order[w][at] = place.order;
    m_steps[w][at] = relativeStep;
    m_carried[w][at] = carried;
    if (!relativeStep) noteEvent(at, event, place);
}

void ZT_MidiEventBuffer::addNoteOff(int32_t at, int32_t key) {
    KeyEntry& k = keyEntry(key);
    ++k.offs;
    m_prevOff[at] = k.topOff;
    k.topOff = int16_t(at);
    if (!k.listed) {
        k.listed = true;
        m_offKeys[m_offKeyCount++] = int16_t(key);
    }
}

void ZT_MidiEventBuffer::holdOver(int32_t slot, float value, const Place& place) {
    HeldValues& held = m_held[1 - m_readHalf];
    held.value[slot] = value;
    held.stamp[slot] = place.timestamp;
    held.order[slot] = place.order;
    held.slots[held.count++] = uint16_t(slot);
}
