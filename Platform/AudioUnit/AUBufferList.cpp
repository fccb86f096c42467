/*
 * Sets up the buffer lists through which a bus passes audio. Allocate makes the sample memory and
 * the room for buffer records, and the prepare and set calls then only fill in those records.
 * Allocate therefore has to come first, and again whenever the format's buffer count or frame size
 * changes. The state records whether the list points at own memory, at outside memory or is not
 * usable yet, and GetBufferList relies on it.
 */
#include "Platform/AudioUnit/AUBufferList.h"

#include "Platform/AudioUnit/ComponentBase.h"

#include <cstring>

namespace ZT_AU {

AudioBufferListHolder::AudioBufferListHolder(UInt32 capacity) {
    Resize(capacity);
}

void AudioBufferListHolder::Resize(UInt32 capacity) {
    mBytes = std::make_unique<std::byte[]>(BytesFor(capacity));  // zeroed
    mCapacity = capacity;
}

// For stereo this gives 2 buffers when non-interleaved and 1 when interleaved.
UInt32 BuffersOfFormat(const AudioStreamBasicDescription& format) {
    return (format.mFormatFlags & kAudioFormatFlagIsNonInterleaved) ? format.mChannelsPerFrame : 1;
}

void AUBufferList::ensureRoom(UInt32 buffers) {
    // The room only grows. Growing drops the old records, which does no harm because Allocate
    // marks the list invalid afterwards.
    if (mList.Capacity() < buffers) mList.Resize(buffers);
}

void AUBufferList::Allocate(const AudioStreamBasicDescription& format, UInt32 maxFrames) {
    const UInt32 buffers = BuffersOfFormat(format);
    ensureRoom(buffers);
    const size_t bytesPerBuffer = size_t(format.mBytesPerFrame) * maxFrames;
    // Rounds up to whole floats: 5 frames of 3 bytes are 15 bytes and take 4 floats.
    const size_t floatsPerBuffer = (bytesPerBuffer + sizeof(float) - 1) / sizeof(float);
    // Swapping with a new vector frees the old memory and leaves the samples zeroed.
    std::vector<float>(floatsPerBuffer * buffers).swap(mMemory);
    mAllocatedFrames = maxFrames;
    mAllocatedBuffers = buffers;
    mAllocatedBytesPerFrame = format.mBytesPerFrame;
    mState = State::kInvalid;
}

void AUBufferList::Deallocate() {
    std::vector<float>().swap(mMemory);
    mAllocatedFrames = 0;
    mAllocatedBuffers = 0;
    mAllocatedBytesPerFrame = 0;
    mState = State::kInvalid;
}

AudioBufferList& AUBufferList::PrepareBuffer(const AudioStreamBasicDescription& format,
                                             UInt32 nFrames) {
    if (nFrames > mAllocatedFrames) ComponentThrow(kAudioUnitErr_TooManyFramesToProcess);
    const UInt32 buffers = BuffersOfFormat(format);
    if (buffers != mAllocatedBuffers || format.mBytesPerFrame != mAllocatedBytesPerFrame)
        ComponentThrow(kAudioUnitErr_InvalidPropertyValue);
    AudioBufferList& list = mList.List();
    // Gives back the rounded size from Allocate, since the buffer count was just found equal; the
    // 1 avoids dividing by zero.
    const size_t floatsPerBuffer = mMemory.size() / (buffers ? buffers : 1);
    list.mNumberBuffers = buffers;
    for (UInt32 i = 0; i < buffers; ++i) {
        AudioBuffer& b = BufferAt(list, i);
        b.mNumberChannels = buffers == 1 ? format.mChannelsPerFrame : 1;
        b.mDataByteSize = nFrames * format.mBytesPerFrame;
        b.mData = mMemory.data() + i * floatsPerBuffer;
    }
    mState = State::kOwnMemory;
    return list;
}

AudioBufferList& AUBufferList::PrepareNullBuffer(const AudioStreamBasicDescription& format,
                                                 UInt32 nFrames) {
    const UInt32 buffers = BuffersOfFormat(format);
    // Only room for the records matters here, as own memory is not used.
    if (buffers > mList.Capacity()) ComponentThrow(kAudioUnitErr_InvalidPropertyValue);
    AudioBufferList& list = mList.List();
    list.mNumberBuffers = buffers;
    for (UInt32 i = 0; i < buffers; ++i) {
        AudioBuffer& b = BufferAt(list, i);
        b.mNumberChannels = buffers == 1 ? format.mChannelsPerFrame : 1;
        b.mDataByteSize = nFrames * format.mBytesPerFrame;
        b.mData = nullptr;
    }
    mState = State::kExternal;
    return list;
}

AudioBufferList& AUBufferList::SetBufferList(const AudioBufferList& source) {
    if (source.mNumberBuffers > mList.Capacity()) ComponentThrow(paramErr);
    AudioBufferList& list = mList.List();
    // The source may be this very list, for instance one got from GetBufferList; then only the
    // state changes.
    if (&source != &list) {
        list.mNumberBuffers = source.mNumberBuffers;
        // Copies pointers and sizes, not samples, so the source's memory must outlive the use of
        // this list.
        for (UInt32 i = 0; i < source.mNumberBuffers; ++i) BufferAt(list, i) = BufferAt(source, i);
    }
    mState = State::kExternal;
    return list;
}

AudioBufferList& AUBufferList::GetBufferList() {
    if (mState == State::kInvalid) ComponentThrow(-1);
    return mList.List();
}

}  // namespace ZT_AU
