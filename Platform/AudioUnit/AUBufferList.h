// Audio buffer lists: a holder with room for any number of buffers, and the
// buffers of one input or output bus of a unit.
//
// A bus's list points either at the bus's own memory (PrepareBuffer), at
// memory someone else owns (SetBufferList: the host's buffers, an upstream
// unit's output, the input of an effect working in place), or nowhere
// (PrepareNullBuffer, for a source to fill in). Before the first
// preparation, and after InvalidateBufferList, GetBufferList throws -1: the
// render code asked for buffers that nobody set up.
//
// Thread contract: Allocate, Deallocate and the holder's resize allocate and
// belong to the main thread (format changes, Initialize). The prepare,
// set and get calls only write pointers into room made beforehand and may
// run on the audio thread.
#pragma once

#include "Platform/AudioUnit/AudioUnitTypes.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace ZT_AU {

// An AudioBufferList with room for `capacity` buffers.
class AudioBufferListHolder {
public:
    explicit AudioBufferListHolder(UInt32 capacity = 1);
    // Keeps nothing of the old list; mNumberBuffers becomes 0.
    void Resize(UInt32 capacity);
    UInt32 Capacity() const { return mCapacity; }
    AudioBufferList& List() { return *reinterpret_cast<AudioBufferList*>(mBytes.get()); }
    const AudioBufferList& List() const {
        return *reinterpret_cast<const AudioBufferList*>(mBytes.get());
    }

    static size_t BytesFor(UInt32 capacity) {
        return offsetof(AudioBufferList, mBuffers) +
               sizeof(AudioBuffer) * (capacity ? capacity : 1);
    }

private:
    std::unique_ptr<std::byte[]> mBytes;
    UInt32 mCapacity = 0;
};

// Buffer i of a list (the list's room must hold it). The record declares
// one buffer and is allocated with more, so this steps from the first.
inline AudioBuffer& BufferAt(AudioBufferList& list, UInt32 i) {
    return *(list.mBuffers + i);
}
inline const AudioBuffer& BufferAt(const AudioBufferList& list, UInt32 i) {
    return *(list.mBuffers + i);
}

// Buffers a format takes (one per channel, or one when interleaved) and
// bytes one frame takes in each.
UInt32 BuffersOfFormat(const AudioStreamBasicDescription& format);

class AUBufferList {
public:
    // Sizes the list for `format` and gives it room for maxFrames frames.
    void Allocate(const AudioStreamBasicDescription& format, UInt32 maxFrames);
    void Deallocate();
    UInt32 GetAllocatedFrames() const { return mAllocatedFrames; }
    bool IsAllocated() const { return mAllocatedFrames > 0; }

    // Points the list at the own memory for nFrames frames; throws
    // -10874 (too many frames) beyond the allocated room, -10851 when the
    // format no longer matches the allocation.
    AudioBufferList& PrepareBuffer(const AudioStreamBasicDescription& format, UInt32 nFrames);
    // The format's buffers with NULL data and the sizes of nFrames frames.
    AudioBufferList& PrepareNullBuffer(const AudioStreamBasicDescription& format, UInt32 nFrames);
    // Copies the pointers and sizes of `list`; throws -50 when it has more
    // buffers than the format's.
    AudioBufferList& SetBufferList(const AudioBufferList& list);
    // Throws -1 when the list was never prepared or set.
    AudioBufferList& GetBufferList();
    void InvalidateBufferList() { mState = State::kInvalid; }
    bool IsPrepared() const { return mState != State::kInvalid; }
    bool UsesOwnMemory() const { return mState == State::kOwnMemory; }

private:
    enum class State { kInvalid, kOwnMemory, kExternal };
    void ensureRoom(UInt32 buffers);

    AudioBufferListHolder mList;
    std::vector<float> mMemory;  // whole floats keep every buffer 4-byte aligned
    UInt32 mAllocatedFrames = 0;
    UInt32 mAllocatedBuffers = 0;
    UInt32 mAllocatedBytesPerFrame = 0;
    State mState = State::kInvalid;
};

}  // namespace ZT_AU
