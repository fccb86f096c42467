// One owned VstSpeakerArrangement, sized for its channel count.
//
// The interface declares room for eight speakers; an arrangement of more
// channels is one allocation with the extra speakers after the record.
// This is the effect's own arrangement that it hands the host from
// effGetSpeakerArrangement, and the copy it keeps of the host's from
// effSetSpeakerArrangement (allocate, match, release).
//
// Thread contract: the host's main thread (speaker negotiation happens
// while the effect is suspended); the audio thread may read get() and
// numChannels() of an arrangement that is not being changed.
#pragma once

#include "Platform/VST2/ZT_Vst2Abi.h"

#include <memory>

namespace ZT_VST2 {

class SpeakerArrangement {
public:
    // Channel counts above this are refused: no layout has more, and a
    // host's garbage count must not become a huge copy.
    static constexpr int32 kMaxChannels = 64;

    SpeakerArrangement() = default;

    // Replaces the arrangement by a zero-filled one of numChannels speakers
    // of the given type (each speaker's type kSpeakerUndefined). False,
    // and the old one kept, for a count outside 0..kMaxChannels.
    bool allocate(int32 numChannels, int32 type);

    // Replaces the arrangement by a copy of `from`: type, channel count
    // and every speaker. False, and the old one kept, for null or a
    // count outside 0..kMaxChannels.
    bool match(const VstSpeakerArrangement* from);

    // Frees it; get() is null afterwards.
    void release() { m_record.reset(); }

    // The record to hand the host, or null; valid until the next change.
    VstSpeakerArrangement* get() const { return m_record.get(); }
    int32 numChannels() const { return m_record ? m_record->numChannels : 0; }
    int32 type() const { return m_record ? m_record->type : kSpeakerArrEmpty; }

    // Speaker i (0 <= i < count) of any arrangement, also past the eight
    // the record declares: counted from the first speaker's address, not
    // as an index of the declared array of eight (which the bounds checks
    // of the sanitizer build hold to eight).
    static VstSpeakerProperties* speaker(VstSpeakerArrangement* arrangement, int32 i) {
        VstSpeakerProperties* first = arrangement->speakers;
        return first + i;
    }
    static const VstSpeakerProperties* speaker(const VstSpeakerArrangement* arrangement, int32 i) {
        const VstSpeakerProperties* first = arrangement->speakers;
        return first + i;
    }

private:
    struct Free {
        void operator()(VstSpeakerArrangement* p) const;
    };
    std::unique_ptr<VstSpeakerArrangement, Free> m_record;
};

}  // namespace ZT_VST2
