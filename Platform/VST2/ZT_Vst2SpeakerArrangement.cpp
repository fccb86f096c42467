/*
 * Allocates and copies speaker records of variable length. Both allocate and match finish the new
 * record before they swap it in, so a refused count or a failed allocation leaves the old one in
 * place.
 */
#include "Platform/VST2/ZT_Vst2SpeakerArrangement.h"

#include <cstdlib>
#include <cstring>

namespace ZT_VST2 {

namespace {

// Bytes for n speakers; never less than the declared record, so that a
// host reading all eight declared speakers of a small one stays inside.
std::size_t bytesFor(int32 numChannels) {
    // With 10 channels extra is 2, so the block is the declared record plus two speakers; with 2
    // channels it is the record alone.
    const std::size_t extra = numChannels > 8 ? std::size_t(numChannels - 8) : 0;
    return sizeof(VstSpeakerArrangement) + extra * sizeof(VstSpeakerProperties);
}

VstSpeakerArrangement* newRecord(int32 numChannels) {
    return static_cast<VstSpeakerArrangement*>(std::calloc(1, bytesFor(numChannels)));
}

}  // namespace

void SpeakerArrangement::Free::operator()(VstSpeakerArrangement* p) const {
    // Matches the calloc in newRecord; delete would be wrong for this block.
    std::free(p);
}

bool SpeakerArrangement::allocate(int32 numChannels, int32 type) {
    if (numChannels < 0 || numChannels > kMaxChannels) return false;
    VstSpeakerArrangement* record = newRecord(numChannels);
    if (record == nullptr) return false;
    record->type = type;
    record->numChannels = numChannels;
    for (int32 i = 0; i < numChannels; ++i) speaker(record, i)->type = kSpeakerUndefined;
    m_record.reset(record);
    return true;
}

bool SpeakerArrangement::match(const VstSpeakerArrangement* from) {
    if (from == nullptr || from->numChannels < 0 || from->numChannels > kMaxChannels) return false;
    VstSpeakerArrangement* record = newRecord(from->numChannels);
    if (record == nullptr) return false;
    record->type = from->type;
    record->numChannels = from->numChannels;
    if (from->numChannels > 0)
        std::memcpy(speaker(record, 0), speaker(from, 0),
                    std::size_t(from->numChannels) * sizeof(VstSpeakerProperties));
    // The swap comes last because `from` may be this object's own record, which has to live until
    // it is copied.
    m_record.reset(record);
    return true;
}

}  // namespace ZT_VST2
