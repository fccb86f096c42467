// Elements of a unit: the global element with the unit's parameter store,
// and the input and output buses with their stream formats and buffers.
//
// Parameter store. Each element keeps its parameters as id-value pairs in
// id order. Values are read and written atomically (relaxed), so the host's
// audio thread may set and read them while the main thread does too. The
// set of ids only grows while the unit is not initialised (or with
// okWhenInitialized from the main thread): after Initialize, setting an id
// the element does not have answers -10878 instead of allocating, so that a
// parameter change on the audio thread never allocates. Ids 0..n-1 take a
// direct index; others a binary search.
//
// Thread contract: GetParameter and SetParameter of existing ids may run on
// any thread. Everything else (names, formats, buffers, connections, the
// parameter list) belongs to the main thread, except the per-block buffer
// calls of AUIOElement and PullInput, which the render thread makes.
#pragma once

#include "Platform/AudioUnit/AUBufferList.h"
#include "Platform/CoreFoundation/CFBase.h"
#include "Platform/CoreFoundation/CFString.h"

#include <vector>

namespace ZT_AU {

class AUBase;
class AUIOElement;

class AUElement {
public:
    AUElement(AUBase& unit, AudioUnitScope scope, AudioUnitElement index);
    virtual ~AUElement();
    AUElement(const AUElement&) = delete;
    AUElement& operator=(const AUElement&) = delete;

    AUBase& GetAudioUnit() const { return mUnit; }
    AudioUnitScope GetScope() const { return mScope; }
    AudioUnitElement GetIndex() const { return mIndex; }

    // ---- parameters
    UInt32 GetNumberOfParameters() const { return UInt32(mParameters.size()); }
    // Fills outList with GetNumberOfParameters ids in id order.
    void GetParameterList(AudioUnitParameterID* outList) const;
    bool HasParameter(AudioUnitParameterID id) const { return find(id) != nullptr; }
    // -10878 when the element has no such parameter.
    OSStatus GetParameter(AudioUnitParameterID id, AudioUnitParameterValue& outValue) const;
    // 0 when the element has no such parameter.
    AudioUnitParameterValue GetParameter(AudioUnitParameterID id) const;
    // Creates the parameter when absent, unless the unit is initialised and
    // okWhenInitialized is not set: then -10878 (see the file comment).
    OSStatus SetParameter(AudioUnitParameterID id, AudioUnitParameterValue value,
                          bool okWhenInitialized = false);
    // Makes parameters 0..count-1 (value 0) exist; main thread.
    void UseIndexedParameters(UInt32 count);

    // ---- name (kAudioUnitProperty_ElementName)
    CFStringRef GetName() const { return mName.get(); }
    bool HasName() const { return bool(mName); }
    // Retains the name; NULL clears it.
    void SetName(CFStringRef name);

    virtual AUIOElement* AsIOElement() { return nullptr; }

private:
    struct Slot {
        AudioUnitParameterID id;
        AudioUnitParameterValue value;
    };
    Slot* find(AudioUnitParameterID id) const;

    AUBase& mUnit;
    AudioUnitScope mScope;
    AudioUnitElement mIndex;
    mutable std::vector<Slot> mParameters;  // values change through atomic_ref only
    ZT_CF::Ref<CFStringRef> mName;
};

// A bus: an element with a stream format and buffers.
class AUIOElement : public AUElement {
public:
    // Starts with the canonical format: 44,100 Hz, 2 channels, 32-bit float,
    // non-interleaved.
    AUIOElement(AUBase& unit, AudioUnitScope scope, AudioUnitElement index);

    const AudioStreamBasicDescription& GetStreamFormat() const { return mFormat; }
    // Takes the format as it is (the unit checked it) and, when the unit
    // has buffers already, reallocates this bus's. Main thread.
    virtual OSStatus SetStreamFormat(const AudioStreamBasicDescription& format);
    UInt32 NumberChannels() const { return mFormat.mChannelsPerFrame; }
    bool IsInterleaved() const {
        return !(mFormat.mFormatFlags & kAudioFormatFlagIsNonInterleaved);
    }

    // Room for maxFrames frames of the current format (main thread).
    void AllocateBuffer(UInt32 maxFrames);
    void DeallocateBuffer() { mBuffers.Deallocate(); }
    // Whether the bus has room for samples (from Initialize until Cleanup).
    bool HasAllocatedBuffer() const { return mBuffers.IsAllocated(); }
    bool WillAllocateBuffer() const { return mWillAllocate; }
    void SetWillAllocateBuffer(bool allocate) { mWillAllocate = allocate; }

    // ---- per block (render thread); see AUBufferList for the throws.
    AudioBufferList& PrepareBuffer(UInt32 nFrames) {
        return mBuffers.PrepareBuffer(mFormat, nFrames);
    }
    AudioBufferList& PrepareNullBuffer(UInt32 nFrames) {
        return mBuffers.PrepareNullBuffer(mFormat, nFrames);
    }
    AudioBufferList& SetBufferList(const AudioBufferList& list) {
        return mBuffers.SetBufferList(list);
    }
    AudioBufferList& GetBufferList() { return mBuffers.GetBufferList(); }
    bool IsBufferPrepared() const { return mBuffers.IsPrepared(); }
    // The data of buffer `channel` (non-interleaved formats); throws -1 when
    // not prepared, NULL when there is no such buffer.
    float* GetChannelData(UInt32 channel);
    // Copies this bus's samples into `list`, buffer by buffer, as many bytes
    // as both sides hold.
    void CopyBufferContentsTo(AudioBufferList& list);
    // Points `list` at this bus's buffers.
    void CopyBufferListTo(AudioBufferList& list);

    AUIOElement* AsIOElement() override { return this; }

protected:
    AudioStreamBasicDescription mFormat;
    AUBufferList mBuffers;
    bool mWillAllocate = true;
};

class AUInputElement : public AUIOElement {
public:
    using AUIOElement::AUIOElement;

    // NULL source unit disconnects.
    void SetConnection(const AudioUnitConnection& connection);
    // NULL proc disconnects.
    void SetInputCallback(AURenderCallback proc, void* refCon);
    const AudioUnitConnection& GetConnection() const { return mConnection; }

    // Whether the bus has a source (a connection or a render callback).
    bool IsActive() const { return mInputType != InputType::kNone; }
    bool IsCallback() const { return mInputType == InputType::kCallback; }
    bool HasConnection() const { return mInputType == InputType::kConnection; }

    // Fetches nFrames frames from the source into this bus's buffer list:
    // -10876 without a source; the source's error; -50 when the source
    // answered fewer buffers or bytes than the format needs, or NULL data.
    OSStatus PullInput(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& timeStamp,
                       AudioUnitElement element, UInt32 nFrames);

private:
    enum class InputType { kNone, kConnection, kCallback };
    InputType mInputType = InputType::kNone;
    AudioUnitConnection mConnection{};
    AURenderCallbackStruct mCallback{};
};

class AUOutputElement : public AUIOElement {
public:
    using AUIOElement::AUIOElement;
};

// The canonical Audio Unit format at `sampleRate` with `channels` channels.
AudioStreamBasicDescription CanonicalFormat(Float64 sampleRate, UInt32 channels);

}  // namespace ZT_AU
