// Buses of a component: audio or event, input or output, with the name,
// type, flags and activation state the host sees through getBusInfo and
// activateBus, and for audio buses the speaker arrangement.
//
// Thread contract: buses are added in initialize and changed by the host's
// main-thread calls (setBusArrangements, activateBus); the audio thread only
// reads them, and the host does not change them while processing.
#pragma once

#include "Platform/VST3/ZT_Vst3Abi.h"

#include <string>
#include <string_view>
#include <vector>

namespace ZT_Vst3 {

struct Bus {
    std::u16string name;
    MediaType mediaType = kAudio;
    BusDirection direction = kInput;
    BusType busType = kMain;
    uint32 flags = kDefaultActive;
    // Off until the host activates the bus.
    bool active = false;
    // Audio buses: the arrangement; its speaker count is the channel count.
    SpeakerArrangement arrangement = Speakers::kStereo;
    // Event buses: the number of MIDI channels.
    int32 eventChannels = 16;

    int32 channels() const {
        return mediaType == kAudio ? channelCount(arrangement) : eventChannels;
    }
    void fillInfo(BusInfo& info) const;
};

class BusList {
public:
    BusList(MediaType type, BusDirection direction) : m_type(type), m_direction(direction) {}

    Bus& add(std::string_view name, BusType busType, uint32 flags);
    void clear() { m_buses.clear(); }
    int32 count() const { return static_cast<int32>(m_buses.size()); }
    // Null for an index outside 0 .. count-1.
    Bus* at(int32 index);
    const Bus* at(int32 index) const;

    auto begin() { return m_buses.begin(); }
    auto end() { return m_buses.end(); }

private:
    MediaType m_type;
    BusDirection m_direction;
    std::vector<Bus> m_buses;
};

}  // namespace ZT_Vst3
