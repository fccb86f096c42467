// Reading a host's VstEvents block safely.
//
// A host's VstEvents declares two event pointers and really carries
// numEvents of them. EventRange walks them through a plain pointer (the
// record's declared bound says nothing), treats a negative count as none
// and skips null entries, so a careless host costs an event, not a crash.
//
// Thread contract: the audio thread, inside effProcessEvents, while the
// host's block is valid. Allocates nothing.
#pragma once

#include "Platform/VST2/ZT_Vst2Abi.h"

namespace ZT_VST2 {

class EventRange {
public:
    explicit EventRange(const VstEvents* events)
        : m_list(events ? events->events : nullptr),
          m_count(events && events->numEvents > 0 ? events->numEvents : 0) {}

    class Iterator {
    public:
        Iterator(VstEvent* const* list, int32 index, int32 count)
            : m_list(list), m_index(index), m_count(count) {
            skipNull();
        }
        const VstEvent& operator*() const { return *m_list[m_index]; }
        Iterator& operator++() {
            ++m_index;
            skipNull();
            return *this;
        }
        bool operator==(const Iterator& other) const { return m_index == other.m_index; }

    private:
        void skipNull() {
            while (m_index < m_count && m_list[m_index] == nullptr) ++m_index;
        }
        VstEvent* const* m_list;
        int32 m_index;
        int32 m_count;
    };

    Iterator begin() const { return Iterator(m_list, 0, m_count); }
    Iterator end() const { return Iterator(m_list, m_count, m_count); }

private:
    VstEvent* const* m_list;
    int32 m_count;
};

// The event as a MIDI event, or null for any other kind (SysEx, ...).
inline const VstMidiEvent* asMidiEvent(const VstEvent& event) {
    return event.type == kVstMidiType ? reinterpret_cast<const VstMidiEvent*>(&event) : nullptr;
}

}  // namespace ZT_VST2
