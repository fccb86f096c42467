// The events of one processing block (notes, poly pressure, data ...), in the
// order they were added, which hosts keep sorted by sample offset. Used for
// the host's input list and the plug-in's output list alike.
//
// Capacity is set at construction, and raised only by its owner between
// blocks (reserve): nothing allocates while a block is processed, and a
// full list refuses further events with kResultFalse.
//
// Thread contract: constructed and cleared by the owner between blocks;
// filled and read on the audio thread, one thread at a time.
#pragma once

#include "Platform/VST3/ZT_Vst3Bindings.h"

#include <vector>

namespace ZT_Vst3 {

class EventList : public Object {
public:
    explicit EventList(int32 maxEvents = 1024);
    IEventList* face() { return &m_face; }

    void clear() { m_events.clear(); }
    // Takes at least `maxEvents` events from now on (owner, between blocks).
    void reserve(int32 maxEvents);
    int32 getEventCount() { return static_cast<int32>(m_events.size()); }
    // kInvalidArgument for an index outside 0 .. count-1.
    tresult getEvent(int32 index, Event& e);
    tresult addEvent(Event& e);

    // Convenience for our own code; false when the list is full.
    bool addNoteOn(int32 sampleOffset, int16 pitch, float velocity, int16 channel = 0,
                   int32 noteId = -1, float tuning = 0.f);
    bool addNoteOff(int32 sampleOffset, int16 pitch, float velocity = 0.f, int16 channel = 0,
                    int32 noteId = -1, float tuning = 0.f);
    bool addPolyPressure(int32 sampleOffset, int16 pitch, float pressure, int16 channel = 0,
                         int32 noteId = -1);
    const Event& at(int32 index) const { return m_events[static_cast<std::size_t>(index)]; }

private:
    std::vector<Event> m_events;
    std::size_t m_capacity;
    Face<IEventList> m_face;
};

}  // namespace ZT_Vst3
