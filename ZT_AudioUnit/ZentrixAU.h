// ZentrixAU: the product as an Audio Unit music effect (audio in, audio
// out, MIDI in), plugin API "AU MIDIEffect". Its entry point and factory
// are ZentrixAUEntry and ZentrixAUFactory.
//
// What it adds to the shared part (ZT_AUUnit.h):
// - Buses: one input (two when the plug-in definition has a side chain,
//   input bus 1 "External Sidechain") and one output. Channel counts from
//   the definition's channels per bus c: output 1..c, input 1..output;
//   formats change only while uninitialised.
// - Render: the side chain is pulled first; then the platform pulls the
//   main input and ProcessBufferLists12001 maps the buffers into the
//   render record (a mono bus repeats its channel as the second), fills
//   the transport with the host's loop range and renders.
// - MIDI: the sustain pedal becomes a sustain event, other controllers go
//   to the engine's controller handling; all notes off stops every key.
// - Parameter information for published numbers and internal ids alike;
//   the private properties are read in the global scope only.
//
// Thread contract: see ZT_AUUnit.h; ProcessBufferLists12001 on the audio
// thread.
#pragma once

#include "ZT_AudioUnit/ZT_AUUnit.h"

class ZentrixAU : public ZT_AUUnit<ZT_AU::AUMIDIEffectBase> {
public:
    // With the product's engine (the entry point and the factory make these).
    explicit ZentrixAU(AudioComponentInstance instance);
    // With the engine `makeEngine` makes (a test's own product).
    ZentrixAU(AudioComponentInstance instance, const ZT_EngineFactory& makeEngine);
    ~ZentrixAU() override;

    OSStatus Initialize() override;
    OSStatus Render(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& timeStamp,
                    UInt32 nFrames) override;
    OSStatus ProcessBufferLists(AudioUnitRenderActionFlags& ioActionFlags,
                                const AudioBufferList& inBuffer, AudioBufferList& outBuffer,
                                UInt32 nFrames) override;
    // The render export: maps the buffers, fills the render record, renders.
    OSStatus ProcessBufferLists12001(AudioUnitRenderActionFlags& ioActionFlags,
                                     const AudioBufferList& inBuffer, AudioBufferList& outBuffer,
                                     UInt32 nFrames);

    UInt32 SupportedNumChannels(const AUChannelInfo** outInfo) override;
    OSStatus ChangeStreamFormat(AudioUnitScope scope, AudioUnitElement element,
                                const AudioStreamBasicDescription& oldFormat,
                                const AudioStreamBasicDescription& newFormat) override;
    OSStatus GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id,
                              AudioUnitParameterInfo& outInfo) override;

    OSStatus GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                             UInt32& outDataSize, bool& outWritable) override;
    OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                         void* outData) override;

    OSStatus HandleNoteOn(UInt8 channel, UInt8 noteNumber, UInt8 velocity,
                          UInt32 offsetSampleFrame) override;
    OSStatus HandleNoteOff(UInt8 channel, UInt8 noteNumber, UInt8 velocity,
                           UInt32 offsetSampleFrame) override;
    OSStatus HandleControlChange(UInt8 channel, UInt8 controller, UInt8 value,
                                 UInt32 offsetSampleFrame) override;
    OSStatus HandleAllNotesOff(UInt8 channel) override;

private:
    // Channels per bus of the engine's definition, and the side chain.
    UInt32 channelsPerBus();
    bool hasSideChainBus();

    // Whether this block's side chain arrived (audio thread).
    bool m_sideChainPulled = false;
};

extern "C" {
OSStatus ZentrixAUEntry(ComponentParameters* params, void* storage);
AudioComponentPlugInInterface* ZentrixAUFactory(const AudioComponentDescription* description);
}
