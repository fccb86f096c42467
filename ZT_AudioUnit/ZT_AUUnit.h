// ZT_AUUnit: what the Audio Unit music effect (ZentrixAU) and music device
// (ZentrixMD) share, between the platform base class each derives from and
// the class itself. The two are near twins; where they differ the shared
// code asks kInstrument, and the classes override the rest.
//
// The unit owns one engine (ZT_AudioMan, made by the class's engine factory
// with the component's subtype as plug-in id: the product's,
// Pulsemire_createEngine, unless a test gives another) from openEngine in
// its constructor
// until closeEngine in its destructor, and translates each host call once
// into the engine's operations:
// - Parameters. Audio Unit ids below 10000 are the published parameters in
//   published order (only these are listed); id 10000 + i is internal
//   parameter i. Values are clamped to the record's range. A missing record
//   is logged and never an error towards the host. The global element keeps
//   a copy of the published values (seeded at construction) for the
//   platform's class info.
// - Properties: the private protocol of ZT_AUProperties.h, fast dispatch
//   asked outside the global scope, the editor's view (31), offline render
//   (37) and what the classes add. The platform checks every buffer
//   against the size the information request answers before a property is
//   read or written.
// - The engine's host callback: 1 parameter changed (AUParameterSet for a
//   published parameter, else a change of property 200000 + i), 2 program
//   name changed (the present preset), 3 latency changed (property 12).
// - MIDI: notes, pitch bend, pressure (0..1 in both classes) and program
//   changes become engine events or calls; controllers are the classes'.
//   Frame offsets beyond the block size land on its last frame.
// - State: the class-info dictionary carries the engine's state text under
//   "ZT_STATE"; a restore within 1.5 seconds of construction counts as a
//   session being loaded.
// - Per block: tempo (120 when the host gives 0 or none), time signature,
//   position and transport from the host's call-backs into the render record.
//
// Thread contract (as the platform's, see AUBase.h):
// - main thread: construction, destruction, Initialize, Reset, properties,
//   state, presets;
// - audio thread: render, and GetParameter / SetParameter for automation;
//   nothing there allocates, locks or waits;
// - the thread the host sends MIDI on (often the audio thread): the MIDI and
//   note handlers, which append engine events; a program change also sets
//   the present preset (a short lock of the platform's);
// - the engine's callback on whichever thread the engine raises it: it only
//   posts notifications (AUParameterSet, PropertyChanged never block).
// No lock of the unit separates a render from the main thread's calls; the
//   engine logs overlaps of render and state loading.
#pragma once

#include <atomic>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "Platform/AudioUnit/AUMIDIEffectBase.h"
#include "Platform/AudioUnit/MusicDeviceBase.h"
#include "ZT_AudioUnit/ZT_AUProperties.h"
#include "ZentrixFrame/ZT_EngineFactory.h"
#include "ZentrixFrame/ZT_EventOffsetClamp.h"

class ZT_AudioMan;
struct ZT_parameter;
struct ZT_RenderInfo;

template <class Base>
class ZT_AUUnit : public Base {
public:
    static constexpr bool kInstrument = std::is_base_of_v<ZT_AU::MusicDeviceBase, Base>;

    template <class... BaseArguments>
    explicit ZT_AUUnit(AudioComponentInstance instance, BaseArguments... arguments)
        : Base(instance, arguments...) {}
    ~ZT_AUUnit() override;

    // The engine; null once destruction has begun.
    ZT_AudioMan* engine() const { return m_audioMan.load(std::memory_order_acquire); }

    // The engine's answer to the version request.
    UInt32 Version() override;
    // Sample-rate fields, the classes' note release, then the engine's reset.
    OSStatus Reset(AudioUnitScope scope, AudioUnitElement element) override;

    // ---- parameters
    OSStatus GetParameterList(AudioUnitScope scope, AudioUnitParameterID* outList,
                              UInt32& outNumParameters) override;
    OSStatus GetParameterValueStrings(AudioUnitScope scope, AudioUnitParameterID id,
                                      CFArrayRef* outStrings) override;
    OSStatus CopyClumpName(AudioUnitScope scope, UInt32 clumpID, UInt32 desiredNameLength,
                           CFStringRef* outClumpName) override;
    // Both answer 0 whatever happens (see the file comment).
    OSStatus GetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                          AudioUnitParameterValue& outValue) override;
    OSStatus SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                          AudioUnitParameterValue value, UInt32 bufferOffsetInFrames) override;

    // ---- properties
    OSStatus GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                             UInt32& outDataSize, bool& outWritable) override;
    OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                         void* outData) override;
    OSStatus SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                         const void* inData, UInt32 inDataSize) override;
    // 0 for the module state (its information request produces the state)
    // and for offline render (checked in SetProperty).
    UInt32 MinimumPropertyWriteSize(AudioUnitPropertyID id, AudioUnitScope scope,
                                    AudioUnitElement element) override;

    // ---- state
    OSStatus SaveState(CFPropertyListRef* outData) override;
    OSStatus RestoreState(CFPropertyListRef plist, bool fromDocument) override;

    // ---- formats, timing, views
    // Hosts may always try a format; the classes' ChangeStreamFormat decides.
    bool StreamFormatWritable(AudioUnitScope, AudioUnitElement) override { return true; }
    Float64 GetLatency() override;
    Float64 GetTailTime() override { return 4.0; }
    bool SupportsTail() override { return true; }
    UInt32 GetNumCustomUIComponents() override { return 1; }
    void GetUIComponentDescs(AudioComponentDescription* outDescriptions) override;

    // ---- MIDI shared by both classes
    OSStatus HandlePitchWheel(UInt8 channel, UInt8 lsb, UInt8 msb, UInt32 offset) override;
    OSStatus HandleChannelPressure(UInt8 channel, UInt8 value, UInt32 offset) override;
    OSStatus HandlePolyPressure(UInt8 channel, UInt8 key, UInt8 value, UInt32 offset) override;
    OSStatus HandleProgramChange(UInt8 channel, UInt8 program) override;
    OSStatus HandleSysEx(const UInt8*, UInt32) override { return noErr; }

    // The engine's host callback (user: the unit).
    static void hostCallback(int32_t code, int32_t value, void* user);

    // Tests: moves the construction time `seconds` into the past, as if the
    // unit had been open that long.
    void ageForTesting(double seconds) { m_constructionTime -= seconds; }

protected:
    // Construction steps 2 to 8: makes the engine with `makeEngine`,
    // configures and engages it and seeds the global element with the
    // published values. Throws when no engine is made.
    void openEngine(const char* pluginAPI, const ZT_EngineFactory& makeEngine);
    // Destruction: the engine pointer is cleared first, so that late calls
    // find no engine; preferences saved when this is the last instance of
    // the plug-in; timer stopped; engine deleted. Idempotent.
    void closeEngine();
    void markConstructed();

    // The sample-rate fields of the render record from output bus 0 (-10877
    // thrown when it is missing). floatInverseFromDouble: the float inverse
    // is 1 / r in double converted (the instrument's render) instead of
    // 1 / float(r).
    void setSampleRateFields(bool floatInverseFromDouble = false);
    // Tempo, time signature, position and transport from the host's
    // call-backs for a block of `frames` frames; the loop range too when
    // withLoop. Audio thread.
    void setTransport(ZT_RenderInfo* info, UInt32 frames, bool withLoop);

    // A host event's frame offset brought into the block it comes with:
    // hosts send events before the render call, within the largest block
    // they announced (ZT_EventOffsetClamp.h).
    int32_t eventOffset(UInt32 offset) {
        return m_eventOffsets.place(int64_t(offset), int32_t(this->GetMaxFramesPerSlice()));
    }
    // One log line for the offsets moved since the last block (render).
    void reportEventOffsets(const char* where) {
        m_eventOffsets.report(where, int32_t(this->GetMaxFramesPerSlice()));
    }

    // Engine note events; the note instance id is the pitch truncated (-1
    // as id for a pitch that is no key number at all).
    NoteInstanceID startNote(MusicDeviceGroupID group, Float32 pitch, Float32 velocity,
                             UInt32 offset);
    void stopNote(MusicDeviceGroupID group, NoteInstanceID note, UInt32 offset);
    // The instrument releases the notes it counted; nothing in the effect.
    virtual void releaseNotes() {}

    // Makes {-1, name} the present preset and announces property 36 when
    // the platform took it; announces property 28 in every case.
    void setPresentPresetName(const char* name);
    // Name, clump, range and default of a parameter's information.
    void fillParameterInfo(const ZT_parameter& record, AudioUnitParameterInfo& info);
    // The record of an Audio Unit parameter id, with its index and index
    // space; null when the engine has none.
    ZT_parameter* hostRecord(AudioUnitParameterID id, int32_t& index, bool& published) const;
    // The record of internal parameter i; null outside the table.
    ZT_parameter* internalRecord(int64_t index) const;

    double secondsSinceConstruction() const;

private:
    static bool isPrivateProperty(AudioUnitPropertyID id);
    OSStatus privatePropertyInfo(AudioUnitPropertyID id, UInt32& outDataSize, bool& outWritable);
    OSStatus readPrivateProperty(AudioUnitPropertyID id, void* outData);
    OSStatus writePrivateProperty(AudioUnitPropertyID id, const void* inData, UInt32 inDataSize);
    void answerValueText(ZT_AUValueTextRequest& request);
    void onEngineCallback(int32_t code, int32_t value);

    std::atomic<ZT_AudioMan*> m_audioMan{nullptr};
    // Property 100006: the module state an information request produced,
    // kept as our own copy until it is read (the engine's buffer changes
    // with its next state call, which may come between the two).
    std::vector<char> m_moduleState;
    bool m_moduleStateCached = false;
    double m_constructionTime = 0;  // seconds of the host clock
    ZT_EventOffsetClamp m_eventOffsets;
};

extern template class ZT_AUUnit<ZT_AU::AUMIDIEffectBase>;
extern template class ZT_AUUnit<ZT_AU::MusicDeviceBase>;
