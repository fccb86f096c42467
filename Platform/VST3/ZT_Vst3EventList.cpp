/*
 * Keeps a block's events in a vector whose size is held to m_capacity, so adding one does not
 * reallocate. The typed add methods build a zeroed event and go through addEvent, as calls through
 * the IEventList face do, so both meet the same limit.
 */
#include "Platform/VST3/ZT_Vst3EventList.h"

#include <algorithm>

namespace ZT_Vst3 {

// A maxEvents of 0 or less still gives room for one event.
EventList::EventList(int32 maxEvents)
    : m_capacity(static_cast<std::size_t>(std::max<int32>(1, maxEvents))),
      m_face(&Bind::kEventList<EventList>, this) {
    m_events.reserve(m_capacity);
    addFace(IEventList::iid, &m_face);
}

void EventList::reserve(int32 maxEvents) {
    // Capacity only grows: with 1024 in place, a request for 512 ends here.
    if (maxEvents <= 0 || static_cast<std::size_t>(maxEvents) <= m_capacity) return;
    m_capacity = static_cast<std::size_t>(maxEvents);
    m_events.reserve(m_capacity);
}

tresult EventList::getEvent(int32 index, Event& e) {
    if (index < 0 || index >= getEventCount()) return kInvalidArgument;
    e = m_events[static_cast<std::size_t>(index)];
    return kResultOk;
}

tresult EventList::addEvent(Event& e) {
    // The limit is m_capacity, because the vector may have reserved more than it was asked for.
    if (m_events.size() >= m_capacity) return kResultFalse;
    m_events.push_back(e);
    return kResultOk;
}

namespace {
Event eventAt(int32 sampleOffset, uint16 type) {
    Event e;
    // Bytes that no caller sets, in the union too, then read as zero.
    std::memset(&e, 0, sizeof(e));
    e.sampleOffset = sampleOffset;
    e.type = type;
    e.flags = kIsLive;
    return e;
}
}  // namespace

bool EventList::addNoteOn(int32 sampleOffset, int16 pitch, float velocity, int16 channel,
                          int32 noteId, float tuning) {
    Event e = eventAt(sampleOffset, kNoteOnEvent);
    e.noteOn = NoteOnEvent{channel, pitch, tuning, velocity, 0, noteId};
    return addEvent(e) == kResultOk;
}

bool EventList::addNoteOff(int32 sampleOffset, int16 pitch, float velocity, int16 channel,
                           int32 noteId, float tuning) {
    Event e = eventAt(sampleOffset, kNoteOffEvent);
    // Tuning comes last here but third in NoteOnEvent, so the two lists cannot be copied from each
    // other.
    e.noteOff = NoteOffEvent{channel, pitch, velocity, noteId, tuning};
    return addEvent(e) == kResultOk;
}

bool EventList::addPolyPressure(int32 sampleOffset, int16 pitch, float pressure, int16 channel,
                                int32 noteId) {
    Event e = eventAt(sampleOffset, kPolyPressureEvent);
    e.polyPressure = PolyPressureEvent{channel, pitch, pressure, noteId};
    return addEvent(e) == kResultOk;
}

}  // namespace ZT_Vst3
