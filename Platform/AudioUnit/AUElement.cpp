/*
 * Stores the parameter values of an element and, for buses, the stream format and the buffers that
 * carry each block. Parameters lie in a vector sorted by id, on which the lookup relies; their
 * values are read and written atomically, but adding one changes the vector itself. AllocateBuffer
 * lays out the buffers from the format. For each block, PullInput prepares the list, has the
 * connected unit or the callback fill it, and checks what came back.
 */
#include "Platform/AudioUnit/AUElement.h"

#include "Platform/AudioUnit/AUBase.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace ZT_AU {

namespace {

// Relaxed order keeps a single value whole but sets no order between parameters: a reader may see
// one new value beside an older one. The cast only satisfies atomic_ref; nothing is written.
AudioUnitParameterValue loadValue(const AudioUnitParameterValue& v) {
    return std::atomic_ref<AudioUnitParameterValue>(const_cast<AudioUnitParameterValue&>(v))
        .load(std::memory_order_relaxed);
}

void storeValue(AudioUnitParameterValue& v, AudioUnitParameterValue value) {
    std::atomic_ref<AudioUnitParameterValue>(v).store(value, std::memory_order_relaxed);
}

}  // namespace

AudioStreamBasicDescription CanonicalFormat(Float64 sampleRate, UInt32 channels) {
    AudioStreamBasicDescription f{};
    f.mSampleRate = sampleRate;
    f.mFormatID = kAudioFormatLinearPCM;
    f.mFormatFlags = kAudioFormatFlagsAudioUnitCanonical;
    // Each channel has a buffer of its own, so a frame is 4 bytes whatever the channel count: 512
    // stereo frames fill two buffers of 2048 bytes.
    f.mBytesPerPacket = sizeof(Float32);
    f.mFramesPerPacket = 1;
    f.mBytesPerFrame = sizeof(Float32);
    f.mChannelsPerFrame = channels;
    f.mBitsPerChannel = 32;
    return f;
}

// ---------------------------------------------------------------- AUElement

AUElement::AUElement(AUBase& unit, AudioUnitScope scope, AudioUnitElement index)
    : mUnit(unit), mScope(scope), mIndex(index) {}

AUElement::~AUElement() = default;

// With ids 0, 2 and 3, id 2 misses at index 2, which holds 3, and the binary search finds it at
// index 1. The pointer holds only until the next insert.
AUElement::Slot* AUElement::find(AudioUnitParameterID id) const {
    // Units number their parameters from 0 in most cases: try the index first.
    if (id < mParameters.size() && mParameters[id].id == id) return &mParameters[id];
    auto it = std::lower_bound(mParameters.begin(), mParameters.end(), id,
                               [](const Slot& s, AudioUnitParameterID v) { return s.id < v; });
    return (it != mParameters.end() && it->id == id) ? &*it : nullptr;
}

void AUElement::GetParameterList(AudioUnitParameterID* outList) const {
    if (!outList) return;
    for (size_t i = 0; i < mParameters.size(); ++i) outList[i] = mParameters[i].id;
}

OSStatus AUElement::GetParameter(AudioUnitParameterID id, AudioUnitParameterValue& outValue) const {
    const Slot* slot = find(id);
    if (!slot) return kAudioUnitErr_InvalidParameter;
    outValue = loadValue(slot->value);
    return noErr;
}

// Answers 0 for an unknown id, just as for a stored 0; the other overload tells them apart.
AudioUnitParameterValue AUElement::GetParameter(AudioUnitParameterID id) const {
    const Slot* slot = find(id);
    return slot ? loadValue(slot->value) : 0;
}

OSStatus AUElement::SetParameter(AudioUnitParameterID id, AudioUnitParameterValue value,
                                 bool okWhenInitialized) {
    if (Slot* slot = find(id)) {
        storeValue(slot->value, value);
        return noErr;
    }
    // A new id shifts slots and may reallocate the vector under a concurrent reader, so it is
    // refused once the unit is initialised unless the caller allows it.
    if (mUnit.IsInitialized() && !okWhenInitialized) return kAudioUnitErr_InvalidParameter;
    auto it = std::lower_bound(mParameters.begin(), mParameters.end(), id,
                               [](const Slot& s, AudioUnitParameterID v) { return s.id < v; });
    mParameters.insert(it, Slot{id, value});
    return noErr;
}

// Keeps values already set and adds missing ids at 0. Afterwards ids 0 to count - 1 sit at their
// own index, where find looks first.
void AUElement::UseIndexedParameters(UInt32 count) {
    for (UInt32 id = 0; id < count; ++id)
        if (!find(id)) SetParameter(id, 0, true);
}

void AUElement::SetName(CFStringRef name) {
    mName = ZT_CF::Ref<CFStringRef>::retain(name);
}

// ---------------------------------------------------------------- AUIOElement

AUIOElement::AUIOElement(AUBase& unit, AudioUnitScope scope, AudioUnitElement index)
    : AUElement(unit, scope, index), mFormat(CanonicalFormat(44100.0, 2)) {}

OSStatus AUIOElement::SetStreamFormat(const AudioStreamBasicDescription& format) {
    mFormat = format;
    // Before initialising has begun, recording the format is enough; later the buffers must follow
    // it. AllocateBuffer reads mFormat, so the assignment comes first.
    if (GetAudioUnit().HasBegunInitializing())
        AllocateBuffer(GetAudioUnit().GetMaxFramesPerSlice());
    return noErr;
}

void AUIOElement::AllocateBuffer(UInt32 maxFrames) {
    if (mWillAllocate)
        mBuffers.Allocate(mFormat, maxFrames);
    else
        mBuffers.Allocate(mFormat, 0);  // room for pointers only
}

float* AUIOElement::GetChannelData(UInt32 channel) {
    AudioBufferList& list = GetBufferList();
    if (channel >= list.mNumberBuffers) return nullptr;
    return static_cast<float*>(BufferAt(list, channel).mData);
}

void AUIOElement::CopyBufferContentsTo(AudioBufferList& destination) {
    AudioBufferList& source = GetBufferList();
    UInt32 n = std::min(source.mNumberBuffers, destination.mNumberBuffers);
    for (UInt32 i = 0; i < n; ++i) {
        const AudioBuffer& s = BufferAt(source, i);
        AudioBuffer& d = BufferAt(destination, i);
        if (!s.mData || !d.mData || s.mData == d.mData) continue;
        std::memmove(d.mData, s.mData, std::min(s.mDataByteSize, d.mDataByteSize));
    }
}

// Copies the buffer records, not the samples: the destination then points at the same memory as
// this element's list and is good only as long as that memory is.
void AUIOElement::CopyBufferListTo(AudioBufferList& destination) {
    AudioBufferList& source = GetBufferList();
    UInt32 n = std::min(source.mNumberBuffers, destination.mNumberBuffers);
    for (UInt32 i = 0; i < n; ++i) BufferAt(destination, i) = BufferAt(source, i);
}

// ---------------------------------------------------------------- AUInputElement

void AUInputElement::SetConnection(const AudioUnitConnection& connection) {
    mConnection = connection;
    // An input has one source at most, so a connection drops the callback and the other way round.
    // A null source unit leaves the input with none.
    mCallback = {};
    mInputType = connection.sourceAudioUnit ? InputType::kConnection : InputType::kNone;
}

void AUInputElement::SetInputCallback(AURenderCallback proc, void* refCon) {
    mCallback = {proc, refCon};
    mConnection = {};
    mInputType = proc ? InputType::kCallback : InputType::kNone;
}

OSStatus AUInputElement::PullInput(AudioUnitRenderActionFlags& ioActionFlags,
                                   const AudioTimeStamp& timeStamp, AudioUnitElement element,
                                   UInt32 nFrames) {
    if (!IsActive()) return kAudioUnitErr_NoConnection;
    const UInt32 buffers = BuffersOfFormat(mFormat);
    const UInt32 bytes = nFrames * mFormat.mBytesPerFrame;
    OSStatus result;
    if (HasConnection()) {
        // The list goes out without buffers, so the source unit can offer its own and no samples
        // need copying.
        AudioBufferList& list = PrepareNullBuffer(nFrames);
        result = AudioUnitRender(mConnection.sourceAudioUnit, &ioActionFlags, &timeStamp,
                                 mConnection.sourceOutputNumber, nFrames, &list);
    } else {
        // A callback gets this element's memory to write into if it has any; otherwise it must set
        // the pointers itself.
        AudioBufferList& list = mWillAllocate ? PrepareBuffer(nFrames) : PrepareNullBuffer(nFrames);
        result = mCallback.inputProc(mCallback.inputProcRefCon, &ioActionFlags, &timeStamp, element,
                                     nFrames, &list);
    }
    if (result != noErr) return result;
    // The source may have replaced the pointers; whatever it left must hold
    // a whole block, or the render code would read past its end.
    AudioBufferList& list = GetBufferList();
    if (list.mNumberBuffers != buffers) return paramErr;
    for (UInt32 i = 0; i < buffers; ++i) {
        const AudioBuffer& b = BufferAt(list, i);
        // At 4 bytes a frame, 512 frames need 2048 bytes: a buffer of 1024 is refused, a larger
        // one passes.
        if (!b.mData || b.mDataByteSize < bytes) return paramErr;
    }
    return noErr;
}

}  // namespace ZT_AU
