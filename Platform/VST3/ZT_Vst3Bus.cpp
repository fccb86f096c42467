/*
 * Creates the bus entries of one media type and direction, finds them by index and copies an entry
 * into the BusInfo a host reads.
 */
#include "Platform/VST3/ZT_Vst3Bus.h"

#include "Platform/VST3/ZT_Vst3String.h"

namespace ZT_Vst3 {

void Bus::fillInfo(BusInfo& info) const {
    std::memset(&info, 0, sizeof(info));
    info.mediaType = mediaType;
    info.direction = direction;
    info.channelCount = channels();
    copyUtf16(std::u16string_view(name), info.name, 128);
    info.busType = busType;
    info.flags = flags;
}

Bus& BusList::add(std::string_view name, BusType busType, uint32 flags) {
    // The returned reference lasts only until the next add or clear, since the vector may move its
    // elements when it grows.
    Bus& b = m_buses.emplace_back();
    b.name = toUtf16(name);
    b.mediaType = m_type;
    b.direction = m_direction;
    b.busType = busType;
    b.flags = flags;
    return b;
}

Bus* BusList::at(int32 index) {
    return index >= 0 && index < count() ? &m_buses[static_cast<std::size_t>(index)] : nullptr;
}

const Bus* BusList::at(int32 index) const {
    return index >= 0 && index < count() ? &m_buses[static_cast<std::size_t>(index)] : nullptr;
}

}  // namespace ZT_Vst3
