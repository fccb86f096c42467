// The event buffer's rules for a full write half: what an event that finds
// all 3,072 slots taken does instead of being dropped.
//
//   - A value (bend, controller, wheel, pressure, Control A or B, not a
//     relative encoder's step) replaces the queued event of its slot when it
//     is delivered no earlier than that one, and is itself superseded when
//     it would be delivered earlier; a value whose slot has no event in the
//     half is held over and delivered at the start of its block. The engine
//     thus ends every block at the last value of every slot, as when no
//     event was lost.
//   - A channel's pedal events and all notes off (which ends its notes and
//     lifts its pedal, as the voice circuit does) reduce to the state they
//     leave; the rules look at the channel's last two of them in the order
//     of delivery, and at its notes:
//       * a pedal event that goes the way the last went (all notes off
//         counts as up) changes nothing and goes;
//       * all notes off when the channel's last all notes off has no note
//         on after it ends no note (every key was released then): it only
//         lifts the pedal, so it goes when the pedal is up;
//       * a pedal down with no note of its channel after it changes nothing
//         before a lift (a pedal up, or all notes off): the lift takes its
//         place, and a lift that only lifts goes with it when the pedal was
//         up before the down;
//       * a pedal down, a lift and a pedal down, with no note after the
//         first: the second down takes the first one's place.
//     The VST3 front end queues an event for every controller parameter a
//     host sets, from its main thread or in a block without frames, and
//     neither renders: a host that sets every channel's pedal and
//     all-notes-off parameters over and over between two blocks now queues
//     a few such events per channel. Before, they filled the half, and a
//     pedal event or all notes off that then found no room was lost (a
//     host's automation test logged 70 to 153 of them a run).
//   - An event that ends a sound (a note off, all notes off, sustain off)
//     always gets in. A note off the engine would drop (a key or velocity
//     it cannot play) ends nothing and goes; so does one whose key has as
//     many note offs queued as presses (and no note on queued): it merges
//     with the queued ones, taking the place of the last to arrive when it
//     comes earlier. Otherwise it takes the place of, in this order:
//       1. an event whose loss changes nothing: a value that a later one of
//          its slot replaces, a note the engine cannot play, an event the
//          pedal rules or the duplicate rule removed;
//       2. a note off of a key with more note offs queued than presses (the
//          last of that key's to arrive; the earlier ones end it);
//       3. the oldest value, which is held over (nothing is lost);
//       4. the note's own queued note on (the note never starts);
//       5. the latest queued note on (that note never starts);
//       6. the oldest queued event that ends no sound (a pedal down, an
//          encoder step), which is lost, logged;
//     and only a half of nothing but needed sound-ending events refuses it.
//   - A pedal down the pedal rules do not take (the host's value of its
//     sustain parameter, which the engine must end at too) takes rule 1, 2,
//     3 or 6 room; a pedal up ends a sound.
//   - A relative encoder's step takes rule 1, 2 or 3 room, else it is
//     dropped; so is every other event (a note on), as the half always did.
//
// What sounds: the buffer counts the presses of every channel and key as it
// delivers them (note ons less note offs; all notes off clears its
// channel). Between blocks that count is what the engine holds; while a
// block is delivered (from the swap until carryOver) it is not, and rule 2
// and the merge wait for the block's end (a producer on another thread
// then falls back on the other rules). A key with a note on in the half is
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
    if (k.build != m_build) k = {m_build, 0, -1, -1, false, false};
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
    m_spareCount = m_spareNext = 0;
    m_sparePrepared = false;
    m_oldestValue = m_oldest = 0;
    std::fill(std::begin(m_channels), std::end(m_channels), ChannelEntry{});
    for (int32_t i = 0; i < kHalfEvents; ++i) {
        m_order[w][i] = uint32_t(i);
        if (m_steps[w][i]) continue;
        const ZT_MidiEventData e = half[i].data();
        noteChannelEvent(i, e, {e.timestamp, uint32_t(i)});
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
        if (e.type == ZT_MidiEvent_Removed) {
            m_free[m_freeCount++] = int16_t(i);
            continue;
        }
        if (e.type != ZT_MidiEvent_Note) continue;
        const int32_t key = kinds::keyOf(e);
        if (key < 0) {
            m_free[m_freeCount++] = int16_t(i);
        } else if (kinds::isNoteOn(e)) {
            KeyEntry& k = keyEntry(key);
            k.hasOn = true;
            k.latestOn = int16_t(i);
            m_noteOns[m_noteOnCount++] = int16_t(i);
        } else {
            addNoteOff(i, key);
        }
    }
    m_nextOrder = uint32_t(kHalfEvents);
    m_overflowed[w] = true;
    m_indexed = true;
}

ZT_MidiEventBuffer::Room ZT_MidiEventBuffer::makeRoom(const ZT_MidiEventData& event,
                                                      bool relativeStep) {
    if (!m_indexed) indexFullHalf();
    Room room;
    if (kinds::isPedalEvent(event) && !relativeStep && reducePedal(event, room)) return room;
    if (kinds::endsSound(event)) return placeSoundEnd(event);
    const int32_t slot = relativeStep ? -1 : kinds::valueSlot(event);
    if (slot >= 0) return placeValue(event, slot);
    int32_t at = -1;
    const bool pedalDown = event.type == ZT_MidiEvent_Sustain && !relativeStep;
    if ((relativeStep || pedalDown) &&
        (freeRoom(at, room) || spareNoteOff(at, room) || valueRoom(at, room) ||
         (pedalDown && oldestRoom(at, room)))) {
        place(at, event, relativeStep, room);
        return room;
    }
    return Room::refused(event);
}

bool ZT_MidiEventBuffer::live(const PedalMark& mark) const {
    return mark.slot >= 0 && m_order[1 - m_readHalf][mark.slot] == mark.at.order;
}

void ZT_MidiEventBuffer::noteChannelEvent(int32_t at, const ZT_MidiEventData& event,
                                          const Place& place) {
    if (event.id < 0 || event.id >= kinds::kChannels) return;
    ChannelEntry& c = m_channels[event.id];
    if (event.type == ZT_MidiEvent_Note) {
        if (kinds::keyOf(event) < 0) return;  // the engine drops it
        if (!c.anyNote || c.note.before(place)) c.note = place;
        c.anyNote = true;
        if (kinds::isNoteOn(event)) {
            if (!c.anyNoteOn || c.noteOn.before(place)) c.noteOn = place;
            c.anyNoteOn = true;
        }
        return;
    }
    if (!kinds::isPedalEvent(event)) return;
    const PedalMark mark{int16_t(at), true, place};
    if (!c.last.seen || c.last.at.before(place)) {
        c.previous = c.last;
        c.last = mark;
    } else if (!c.previous.seen || c.previous.at.before(place)) {
        // Between the last two: they no longer follow each other.
        c.previous = {-1, true, place};
    }
    if (event.type == ZT_MidiEvent_AllNotesOff && (!c.allOff.seen || c.allOff.at.before(place)))
        c.allOff = mark;
}

bool ZT_MidiEventBuffer::reducePedal(const ZT_MidiEventData& event, Room& room) {
    ChannelEntry& c = m_channels[event.id];
    // Only an event delivered after the channel's last pedal event.
    if (!live(c.last) || event.timestamp < c.last.at.timestamp) return false;
    ZT_MidiEvent* half = m_halves[1 - m_readHalf];
    const bool up = kinds::endsSound(event);
    const bool lastUp = kinds::endsSound(half[c.last.slot].data());
    const bool allOff = event.type == ZT_MidiEvent_AllNotesOff;
    auto noNoteAfter = [&c](const Place& p) { return !c.anyNote || c.note.before(p); };
    // All notes off while the channel's last has no note on after it: no
    // note sounds and none is pressed (its note offs end nothing); it only
    // lifts the pedal.
    const bool onlyLifts =
        allOff && live(c.allOff) && (!c.anyNoteOn || c.noteOn.before(c.allOff.at));
    if (up == lastUp && (!allOff || onlyLifts)) {
        room.lost = 1;  // changes nothing
        return true;
    }
    const Place last = c.last.at;
    if (up && !lastUp && (onlyLifts || (!allOff && noNoteAfter(last)))) {
        // A pedal down that nothing needs before this lift.
        if (live(c.previous) && kinds::endsSound(half[c.previous.slot].data())) {
            // The pedal was up before it: the down and this lift go.
            half[c.last.slot].type = ZT_MidiEvent_Removed;
            m_order[1 - m_readHalf][c.last.slot] = m_nextOrder++;  // no mark holds it
            m_vacant[m_vacantCount++] = c.last.slot;
            c.last = c.previous;
            c.previous = {};
            room.lost = 2;
            return true;
        }
        takePedalPlace(c.last, event, room);
        if (allOff) c.allOff = c.last;
        return true;
    }
    if (up && !lastUp && allOff && noNoteAfter(last)) {
        // All notes off is needed, the down before it is not.
        takePedalPlace(c.last, event, room);
        c.allOff = c.last;
        return true;
    }
    if (!up && lastUp && live(c.previous) && noNoteAfter(c.previous.at)) {
        const ZT_MidiEventData before = half[c.previous.slot].data();
        if (before.type == ZT_MidiEvent_Sustain && !kinds::endsSound(before)) {
            // Down, up, down: the first down changes nothing.
            const PedalMark lift = c.last;
            takePedalPlace(c.previous, event, room);
            c.last = c.previous;
            c.previous = lift;
            return true;
        }
    }
    return false;
}

void ZT_MidiEventBuffer::takePedalPlace(PedalMark& mark, const ZT_MidiEventData& event,
                                        Room& room) {
    mark.at = put(mark.slot, event, false);
    room.delivered = true;
    room.lost = 1;  // the pedal event it replaces, which changed nothing
}

ZT_MidiEventBuffer::Room ZT_MidiEventBuffer::placeValue(const ZT_MidiEventData& event,
                                                        int32_t slot) {
    const int32_t w = 1 - m_readHalf;
    SlotEntry& s = slotEntry(slot);
    Room room;
    if (s.held) {
        m_held[w].value[slot] = event.field2;
        room.delivered = true;
        room.lost = 1;  // the value held before
        return room;
    }
    if (s.latest < 0) {
        holdOver(slot, event.field2);
        s.held = true;
        room.delivered = true;
        return room;
    }
    ZT_MidiEvent& queued = m_halves[w][s.latest];
    room.lost = 1;  // the queued value, or this one
    if (event.timestamp >= queued.timestamp) {
        queued.setData(event);
        m_order[w][s.latest] = m_nextOrder++;
        room.delivered = true;
    }
    return room;
}

ZT_MidiEventBuffer::Room ZT_MidiEventBuffer::placeSoundEnd(const ZT_MidiEventData& event) {
    const int32_t w = 1 - m_readHalf;
    Room room;
    const int32_t key = kinds::keyOf(event);
    if (event.type == ZT_MidiEvent_Note) {
        if (key < 0) {
            room.lost = 1;  // the engine would drop it
            return room;
        }
        if (!m_inBlock) {
            KeyEntry& k = keyEntry(key);
            if (!k.hasOn && k.offs >= presses(key)) {
                room.lost = 1;
                ZT_MidiEvent* half = m_halves[w];
                if (k.offs > 0 && event.timestamp < half[k.topOff].timestamp) {
                    half[k.topOff].setData(event);
                    m_order[w][k.topOff] = m_nextOrder++;
                    room.delivered = true;
                }
                return room;
            }
        }
    }
    int32_t at = -1;
    if (freeRoom(at, room) || spareNoteOff(at, room) || valueRoom(at, room) ||
        noteOnRoom(key, at, room) || oldestRoom(at, room)) {
        place(at, event, false, room);
        return room;
    }
    return Room::refused(event);
}

bool ZT_MidiEventBuffer::freeRoom(int32_t& at, Room& room) {
    const int32_t w = 1 - m_readHalf;
    const ZT_MidiEvent* half = m_halves[w];
    if (m_vacantCount > 0) {
        // Left by the pedal rules, whose loss was counted then.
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
            room.lost = 1;
            return true;
        }
    }
    return false;
}

bool ZT_MidiEventBuffer::spareNoteOff(int32_t& at, Room& room) {
    if (m_inBlock) return false;
    if (!m_sparePrepared) {
        for (int32_t n = 0; n < m_offKeyCount; ++n) {
            const KeyEntry& k = keyEntry(m_offKeys[n]);
            if (!k.hasOn && k.offs > presses(m_offKeys[n]))
                m_spareKeys[m_spareCount++] = m_offKeys[n];
        }
        m_sparePrepared = true;
    }
    while (m_spareNext < m_spareCount) {
        const int32_t key = m_spareKeys[m_spareNext];
        KeyEntry& k = keyEntry(key);
        if (!k.hasOn && k.offs > presses(key)) {
            // The key's last note off to arrive: the earlier ones end it.
            at = k.topOff;
            k.topOff = m_prevOff[at];
            --k.offs;
            room.lost = 1;
            return true;
        }
        ++m_spareNext;
    }
    return false;
}

bool ZT_MidiEventBuffer::valueRoom(int32_t& at, Room& room) {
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
            holdOver(slot, e.field2);
            s.latest = -1;
            s.held = true;
        } else {
            room.lost = 1;
        }
        return true;
    }
    return false;
}

bool ZT_MidiEventBuffer::noteOnRoom(int32_t key, int32_t& at, Room& room) {
    const ZT_MidiEvent* half = m_halves[1 - m_readHalf];
    // A note on stays where it is until a rule takes its place (nothing
    // placed is a note on).
    auto take = [&](int32_t i) {
        if (!kinds::isNoteOn(half[i].data())) return false;
        at = i;
        room.lost = 1;
        room.logged = true;
        room.gone = half[i].data();
        return true;
    };
    if (key >= 0) {
        KeyEntry& k = keyEntry(key);
        const int32_t own = k.latestOn;
        k.latestOn = -1;
        if (own >= 0 && take(own)) return true;
    }
    while (m_noteOnCount > 0)
        if (take(m_noteOns[--m_noteOnCount])) return true;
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
        room.lost = 1;
        if (e.type != ZT_MidiEvent_Removed &&
            (e.type != ZT_MidiEvent_Note || kinds::keyOf(e) >= 0)) {
            room.logged = true;
            room.gone = e;
        }
        return true;
    }
    return false;
}

ZT_MidiEventBuffer::Place ZT_MidiEventBuffer::put(int32_t at, const ZT_MidiEventData& event,
                                                  bool relativeStep) {
    const int32_t w = 1 - m_readHalf;
    m_halves[w][at].setData(event);
    const Place place{event.timestamp, m_nextOrder++};
    m_order[w][at] = place.order;
    m_steps[w][at] = relativeStep;
    return place;
}

void ZT_MidiEventBuffer::place(int32_t at, const ZT_MidiEventData& event, bool relativeStep,
                               Room& room) {
    room.delivered = true;
    const Place place = put(at, event, relativeStep);
    noteChannelEvent(at, event, place);
    const int32_t key = kinds::keyOf(event);
    if (key >= 0 && !kinds::isNoteOn(event)) addNoteOff(at, key);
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

void ZT_MidiEventBuffer::holdOver(int32_t slot, float value) {
    HeldValues& held = m_held[1 - m_readHalf];
    held.value[slot] = value;
    held.slots[held.count++] = uint16_t(slot);
}
