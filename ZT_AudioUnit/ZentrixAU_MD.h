// ZentrixMD: the product as an Audio Unit music device (MIDI in, audio
// out, optional audio in), plugin API "AU MusicDevice". Its entry point
// and factory are ZentrixMDEntry and ZentrixMDFactory.
//
// What it adds to the shared part (ZT_AUUnit.h):
// - Buses from the plug-in definition: input and output bus counts, c
//   channels per bus; a mono definition (c = 1) gives every bus a
//   one-channel format at construction. Output channels must be 2 (0 or 1
//   for mono definitions); inputs as the definition allows.
// - Render: RenderBus is AUMDRenderBus. Bus 0 pulls the input, maps input
//   and output bus 0 into the render record, points the channels of the
//   further buses at the unit's own bus buffers and renders; each further
//   bus then copies its channels from those buffers. Render12001, the
//   platform's render step, maps the further buses' own buffers instead.
//   Bus b's channels sit at render-record index (c == 2 ? 2 : 1) +
//   (b - 1) x c, in both directions.
// - Notes: start and stop notes are counted per channel and key, and
//   Reset stops every note still counted; a count that does not come out
//   at 0 is logged and cleared. Controllers, the sustain pedal included, go
//   to the engine's controller handling with their frame offset; all notes
//   off becomes one engine event; all sound off also resets the engine.
// - Parameter information for published numbers only, with units by the
//   parameter's unit text.
//
// Thread contract: see ZT_AUUnit.h. Render12001 and AUMDRenderBus on the
// audio thread; note starts and stops where the host sends them. The note
// counts are not locked: notes and Reset must not run at the same time
// (hosts do not send notes while they reset).
#pragma once

#include <cstdint>
#include <vector>

#include "ZT_AudioUnit/ZT_AUUnit.h"

class ZentrixMD : public ZT_AUUnit<ZT_AU::MusicDeviceBase> {
public:
    static constexpr UInt32 kBusBuffers = 16;

    // With the product's engine (the entry point and the factory make these).
    explicit ZentrixMD(AudioComponentInstance instance);
    // With the engine `makeEngine` makes (a test's own product).
    ZentrixMD(AudioComponentInstance instance, const ZT_EngineFactory& makeEngine);
    ~ZentrixMD() override;

    OSStatus Initialize() override;
    OSStatus Render(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& timeStamp,
                    UInt32 nFrames) override;
    OSStatus RenderBus(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& timeStamp,
                       UInt32 bus, UInt32 nFrames) override;
    // The render exports.
    OSStatus Render12001(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& timeStamp,
                         UInt32 nFrames);
    OSStatus AUMDRenderBus(AudioUnitRenderActionFlags& ioActionFlags,
                           const AudioTimeStamp& timeStamp, UInt32 bus, UInt32 nFrames);

    UInt32 SupportedNumChannels(const AUChannelInfo** outInfo) override;
    OSStatus ChangeStreamFormat(AudioUnitScope scope, AudioUnitElement element,
                                const AudioStreamBasicDescription& oldFormat,
                                const AudioStreamBasicDescription& newFormat) override;
    OSStatus GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id,
                              AudioUnitParameterInfo& outInfo) override;
    OSStatus SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                         const void* inData, UInt32 inDataSize) override;

    OSStatus StartNote(MusicDeviceInstrumentID instrument, MusicDeviceGroupID group,
                       NoteInstanceID* outNoteInstanceID, UInt32 offsetSampleFrame,
                       const MusicDeviceNoteParams& params) override;
    OSStatus StopNote(MusicDeviceGroupID group, NoteInstanceID noteInstanceID,
                      UInt32 offsetSampleFrame) override;
    OSStatus HandleControlChange(UInt8 channel, UInt8 controller, UInt8 value,
                                 UInt32 offsetSampleFrame) override;
    OSStatus HandleAllNotesOff(UInt8 channel) override;
    OSStatus HandleAllSoundOff(UInt8 channel) override;

    // Notes started and not stopped (tests and diagnostics).
    uint16_t noteCount(UInt32 channel, UInt32 key) const { return m_noteCounts[channel][key]; }
    int32_t channelNoteCount(UInt32 channel) const { return m_channelNoteCounts[channel]; }

protected:
    void releaseNotes() override;

private:
    // Bus 0's work for both render exports; intoBusBuffers: the further
    // buses go to the unit's bus buffers, else to their own elements.
    OSStatus renderBlock(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& timeStamp,
                         UInt32 nFrames, bool intoBusBuffers);
    // The render-record index of output bus `bus`'s first channel (bus > 0).
    static UInt32 firstChannelOfBus(UInt32 bus, UInt32 channelsPerBus);
    void freeBusBuffers();

    uint16_t m_noteCounts[16][128] = {};
    int32_t m_channelNoteCounts[16] = {};
    AudioStreamBasicDescription m_defaultFormat{};
    float* m_busBuffers[kBusBuffers] = {};
    UInt32 m_busBufferFrames = 0;
    // Unit names of parameters with a custom unit, kept for the host (who
    // does not release them), by published number.
    std::vector<ZT_CF::Ref<CFStringRef>> m_unitNames;
};

extern "C" {
OSStatus ZentrixMDEntry(ComponentParameters* params, void* storage);
AudioComponentPlugInInterface* ZentrixMDFactory(const AudioComponentDescription* description);
}
