// ZentrixMD: the music device (see the header).
#include "ZT_AudioUnit/ZentrixAU_MD.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "Instrument/Pulsemire_EngineFactory.h"
#include "Platform/AudioUnit/AUEntry.h"
#include "Platform/ZT_DenormalGuard.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_Memory.h"
#include "ZentrixFrame/ZT_RenderInfo.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

using namespace ZT_AU;

namespace {

// An input count of 0 stands for an instrument used without audio input. Where an input is
// offered, it has as many channels as the output, which Initialize demands as well.
constexpr AUChannelInfo kStereoWithInput[] = {{2, 2}, {0, 2}};
constexpr AUChannelInfo kMonoWithInput[] = {{0, 1}, {1, 1}};
constexpr AUChannelInfo kMono[] = {{0, 1}};
constexpr AUChannelInfo kStereo[] = {{0, 2}};

// Parameter unit texts that name an Audio Unit unit.
struct UnitName {
    const char* text;
    AudioUnitParameterUnit unit;
};
// GetParameterInfo compares the whole text, including upper and lower case: "dB" gives decibels,
// while "db" is not found and is shown as a custom unit.
constexpr UnitName kUnitNames[] = {
    {"Generic", kAudioUnitParameterUnit_Generic},
    {"Indexed", kAudioUnitParameterUnit_Indexed},
    {"Boolean", kAudioUnitParameterUnit_Boolean},
    {"Percent", kAudioUnitParameterUnit_Percent},
    {"Seconds", kAudioUnitParameterUnit_Seconds},
    {"SampleFrames", kAudioUnitParameterUnit_SampleFrames},
    {"Phase", kAudioUnitParameterUnit_Phase},
    {"Rate", kAudioUnitParameterUnit_Rate},
    {"Hz", kAudioUnitParameterUnit_Hertz},
    {"Cents", kAudioUnitParameterUnit_Cents},
    {"SemiTones", kAudioUnitParameterUnit_RelativeSemiTones},
    {"MIDINoteNumber", kAudioUnitParameterUnit_MIDINoteNumber},
    {"MIDIController", kAudioUnitParameterUnit_MIDIController},
    {"dB", kAudioUnitParameterUnit_Decibels},
    {"LinearGain", kAudioUnitParameterUnit_LinearGain},
    {"Degrees", kAudioUnitParameterUnit_Degrees},
    {"EqualPowerCrossfade", kAudioUnitParameterUnit_EqualPowerCrossfade},
    {"MixerFaderCurve1", kAudioUnitParameterUnit_MixerFaderCurve1},
    {"Pan", kAudioUnitParameterUnit_Pan},
    {"Meters", kAudioUnitParameterUnit_Meters},
    {"AbsoluteCents", kAudioUnitParameterUnit_AbsoluteCents},
    {"Octaves", kAudioUnitParameterUnit_Octaves},
    {"BPM", kAudioUnitParameterUnit_BPM},
    {"Beats", kAudioUnitParameterUnit_Beats},
    {"ms", kAudioUnitParameterUnit_Milliseconds},
    {"Ratio", kAudioUnitParameterUnit_Ratio},
};

// The first lines of bus renders, as a sign of life in the log; a
// process-wide count.
std::atomic<int32_t> g_busLogCountdown{20};

}  // namespace

ZentrixMD::ZentrixMD(AudioComponentInstance instance)
    : ZentrixMD(instance, &Pulsemire_createEngine) {}

ZentrixMD::ZentrixMD(AudioComponentInstance instance, const ZT_EngineFactory& makeEngine)
    : ZT_AUUnit(instance, 1u, 1u) {
    CreateElements();
    openEngine("AU MusicDevice", makeEngine);
    markConstructed();
    ZT_AudioMan* e = engine();
    e->setRenderMode(0);
    const ZT_ProcessDescription* d = e->getProcessDescription();
    // Bus counts are set only where the definition asks for more than one. The result is logged
    // and construction goes on.
    if (d->inputBusses > 1) {
        OSStatus result = SetBusCount(kAudioUnitScope_Input, d->inputBusses);
        ZT_STD::printv("SetBusCount in - err = %d", int32_t(result));
    }
    if (d->outputBusses > 1) {
        OSStatus result = SetBusCount(kAudioUnitScope_Output, d->outputBusses);
        ZT_STD::printv("SetBusCount out - err = %d", int32_t(result));
    }
    if (d->channelsPerBus == 1) {
        // Every bus of a mono definition carries one channel.
        const AudioStreamBasicDescription old = GetStreamFormat(kAudioUnitScope_Output, 0);
        // The aim is the size of one sample of one channel. An interleaved stereo float format has
        // 8 bytes per frame for 2 channels, so 8 / 2 = 4. A non-interleaved format already states
        // the size for a single channel and is left as it is.
        UInt32 bytes = old.mBytesPerFrame;
        const bool interleaved = !(old.mFormatFlags & kAudioFormatFlagIsNonInterleaved);
        if (interleaved && old.mChannelsPerFrame > 0 && bytes / old.mChannelsPerFrame >= 1)
            bytes /= old.mChannelsPerFrame;
        // When the frame size is 0 or smaller than the channel count it cannot be used, so the
        // size comes from the bit depth, rounded up to whole bytes: 32 bits give 39 / 8 = 4, and
        // 24 bits give 31 / 8 = 3.
        if (old.mBytesPerFrame == 0 || old.mBytesPerFrame < old.mChannelsPerFrame)
            bytes = (old.mBitsPerChannel + 7) / 8;
        m_defaultFormat = old;
        // One frame per packet makes the packet size equal the frame size, as linear PCM requires,
        // so both fields below get the same value.
        m_defaultFormat.mFramesPerPacket = 1;
        m_defaultFormat.mChannelsPerFrame = 1;
        m_defaultFormat.mFormatFlags |= kAudioFormatFlagIsNonInterleaved;
        m_defaultFormat.mBytesPerFrame = bytes;
        m_defaultFormat.mBytesPerPacket = bytes;
        ZT_STD::printv("Default Number of channels: %d", 1);
        // Called from the constructor, this reaches the class's own ChangeStreamFormat, so the new
        // format goes through the same rules as one set by the host. On the outputs a count of 1
        // fits, because c is 1 here.
        for (UInt32 i = 0; i < d->inputBusses; ++i)
            ChangeStreamFormat(kAudioUnitScope_Input, i, old, m_defaultFormat);
        for (UInt32 i = 0; i < d->outputBusses; ++i)
            ChangeStreamFormat(kAudioUnitScope_Output, i, old, m_defaultFormat);
    }
}

ZentrixMD::~ZentrixMD() {
    ZT_STD::printv("deleting AU MusicDevice");
    // The engine goes first, because its render record can still point into the bus buffers that
    // are freed next.
    closeEngine();
    freeBusBuffers();
    ZT_STD::printv("deleted AU MusicDevice");
}

// Leaves each pointer null and the frame count 0, so a second call does nothing. With the count at
// 0, AUMDRenderBus throws for a block on a bus above 0 until Initialize has allocated again.
void ZentrixMD::freeBusBuffers() {
    for (float*& buffer : m_busBuffers) {
        if (buffer) ZT_TRACKED_FREE(buffer);
        buffer = nullptr;
    }
    m_busBufferFrames = 0;
}

// ---------------------------------------------------------------- life cycle

OSStatus ZentrixMD::Initialize() {
    ZT_AssertNotInRender();
    ZT_AudioMan* e = engine();
    AUOutputElement* output = GetOutput(0);
    if (!e || !output) ComponentThrow(kAudioUnitErr_InvalidElement);
    const ZT_ProcessDescription* d = e->getProcessDescription();
    const UInt32 outs = output->NumberChannels();
    AUInputElement* input = GetInput(0);
    // An active input decides the matter alone: its count must equal the output's and must not be
    // 0, so 2/2 passes and 1/2 is refused. The checks on the definition in the other branch are
    // then not made.
    if (input && input->IsActive()) {
        const UInt32 ins = input->NumberChannels();
        ZT_STD::printv("ZentrixMD::canInitializeIO %d %d", int32_t(ins), int32_t(outs));
        if (ins != outs || ins == 0) return kAudioUnitErr_FormatNotSupported;
        ZT_STD::printv("ZentrixMD::canInitializeIO - yes");
    } else {
        ZT_STD::printv("ZentrixMD::Initialize %d %d %d", int32_t(d->channelsPerBus),
                       int32_t(d->outputBusses), int32_t(d->inputBusses));
        // Without an active input, a stereo definition with a single output bus needs exactly 2
        // output channels.
        if (d->channelsPerBus == 2 && d->outputBusses == 1 && outs != 2)
            return kAudioUnitErr_FormatNotSupported;
        if (d->channelsPerBus == 1 && d->outputBusses != 0) {
            ZT_STD::printv("ZentrixMD::Initialize outputChannels %d outputBusses %d", int32_t(outs),
                           int32_t(d->outputBusses));
            // A mono definition takes an output of at most one channel; 2 or more are refused.
            if (outs > 1) {
                ZT_STD::printv("initializing mono plug config with %d channels", int32_t(outs));
                return kAudioUnitErr_FormatNotSupported;
            }
        }
    }
    // The bus buffers are sized for the largest block the host may ask for now: 512 frames take
    // 512 * 4 = 2048 bytes each. The old ones are freed first, so a repeated Initialize with
    // another block size neither leaks nor keeps a size that no longer fits.
    const UInt32 frames = GetMaxFramesPerSlice();
    ZT_STD::printv("Happy To Initialize! mMaxFramesPerSlice : %d", int32_t(frames));
    freeBusBuffers();
    for (float*& buffer : m_busBuffers) {
        buffer = static_cast<float*>(ZT_TRACKED_ALLOC(size_t(frames) * sizeof(float)));
        // Zeroed so that a bus copied out before bus 0 has been rendered gives silence instead of
        // leftover memory.
        std::memset(buffer, 0, size_t(frames) * sizeof(float));
    }
    // Both AUMDRenderBus and renderBlock check a block's length against this value before they use
    // the buffers, so it must change together with them.
    m_busBufferFrames = frames;
    setSampleRateFields();
    e->reset();
    return noErr;
}

// Picks the list from the channels per bus and the number of inputs. The versions with an input
// need exactly one input bus; a mono definition with 0 or 2 inputs gets {0, 1}. Whatever is left,
// including the case of no engine, gets {0, 2}, so unlike the effect this never returns an empty
// list.
UInt32 ZentrixMD::SupportedNumChannels(const AUChannelInfo** outInfo) {
    ZT_AudioMan* e = engine();
    const UInt32 c = e ? e->getProcessDescription()->channelsPerBus : 0;
    const UInt32 inputs = e ? e->getProcessDescription()->inputBusses : 0;
    const AUChannelInfo* pairs = kStereo;
    UInt32 n = std::size(kStereo);
    if (c == 2 && inputs == 1) {
        pairs = kStereoWithInput;
        n = std::size(kStereoWithInput);
    } else if (c == 1 && inputs == 1) {
        pairs = kMonoWithInput;
        n = std::size(kMonoWithInput);
    } else if (c == 1) {
        pairs = kMono;
        n = std::size(kMono);
    }
    if (outInfo) *outInfo = pairs;
    return n;
}

OSStatus ZentrixMD::ChangeStreamFormat(AudioUnitScope scope, AudioUnitElement element,
                                       const AudioStreamBasicDescription& oldFormat,
                                       const AudioStreamBasicDescription& newFormat) {
    ZT_AudioMan* e = engine();
    if (!e) return kAudioUnitErr_InvalidParameter;
    const ZT_ProcessDescription* d = e->getProcessDescription();
    const UInt32 c = d->channelsPerBus, count = newFormat.mChannelsPerFrame;
    if (scope == kAudioUnitScope_Output && count != oldFormat.mChannelsPerFrame) {
        // A mono definition with outputs accepts 0 or 1 channel, and the others accept exactly 2.
        // As in the effect, the test applies only when the count changes.
        const bool fits = (c == 1 && d->outputBusses != 0) ? count <= 1 : count == 2;
        if (!fits) return kAudioUnitErr_InvalidParameter;
    }
    if (scope == kAudioUnitScope_Input) {
        // Input formats are judged even when the channel count stays the same, unlike the output
        // formats above.
        if (c == 1 && d->inputBusses == 1) {
            if (count > 1) return kAudioUnitErr_InvalidParameter;
            // The mono input is set on its element directly, without the base class method, so
            // listeners have to be told here. They are told only when the element took the format.
            OSStatus result = GetIOElement(scope, element)->SetStreamFormat(newFormat);
            if (result == noErr) PropertyChanged(kAudioUnitProperty_StreamFormat, scope, element);
            return noErr;
        }
        // A stereo definition with one input accepts 2 channels, or 0 for no input. Definitions
        // not covered so far accept only 0, so their inputs cannot be given channels.
        const bool fits = (c == 2 && d->inputBusses == 1) ? (count == 0 || count == 2) : count == 0;
        if (!fits) return kAudioUnitErr_InvalidParameter;
    }
    return MusicDeviceBase::ChangeStreamFormat(scope, element, oldFormat, newFormat);
}

// ---------------------------------------------------------------- render

UInt32 ZentrixMD::firstChannelOfBus(UInt32 bus, UInt32 channelsPerBus) {
    // Gives the index in the render record at which a bus starts, for bus 1 and up; bus 0 takes
    // the slots before it. With 2 channels per bus, bus 1 starts at 2 and bus 2 at 2 + 1 * 2 = 4.
    // With 1 channel, bus 1 starts at 1 and bus 2 at 2. The same index is used for m_busBuffers,
    // so writer and reader must both get it from here.
    return (channelsPerBus == 2 ? 2 : 1) + (bus - 1) * channelsPerBus;
}

OSStatus ZentrixMD::Render(AudioUnitRenderActionFlags& ioActionFlags,
                           const AudioTimeStamp& timeStamp, UInt32 nFrames) {
    return Render12001(ioActionFlags, timeStamp, nFrames);
}

OSStatus ZentrixMD::RenderBus(AudioUnitRenderActionFlags& ioActionFlags,
                              const AudioTimeStamp& timeStamp, UInt32 bus, UInt32 nFrames) {
    return AUMDRenderBus(ioActionFlags, timeStamp, bus, nFrames);
}

OSStatus ZentrixMD::Render12001(AudioUnitRenderActionFlags& ioActionFlags,
                                const AudioTimeStamp& timeStamp, UInt32 nFrames) {
    // With false, the further buses are rendered straight into their own output elements, so this
    // one call serves all of them and the bus buffers are not used.
    return renderBlock(ioActionFlags, timeStamp, nFrames, false);
}

OSStatus ZentrixMD::AUMDRenderBus(AudioUnitRenderActionFlags& ioActionFlags,
                                  const AudioTimeStamp& timeStamp, UInt32 bus, UInt32 nFrames) {
    // Bus 0 renders the engine for the whole unit and leaves the other buses' sound in
    // m_busBuffers; a call for a higher bus only copies its share out. Bus 0 must therefore come
    // first in each block, or the others get the sound of an earlier one.
    if (bus == 0) return renderBlock(ioActionFlags, timeStamp, nFrames, true);
    ZT_AudioMan* e = engine();
    AUOutputElement* output = GetOutput(bus);
    if (!output) ComponentThrow(kAudioUnitErr_InvalidElement);
    AudioBufferList& list = output->GetBufferList();
    // The plain load stops the count from being lowered for good once it has reached 0. The line
    // is printed while fetch_sub returns more than 1, so a start of 20 gives 19 lines.
    if (g_busLogCountdown.load(std::memory_order_relaxed) > 0 &&
        g_busLogCountdown.fetch_sub(1, std::memory_order_relaxed) > 1)
        ZT_STD::printv("Bus %d outBuffer.mBuffers[0] is %X", int32_t(bus),
                       uint32_t(reinterpret_cast<uintptr_t>(BufferAt(list, 0).mData)));
    if (!e) return noErr;
    // The bus buffers hold as many frames as the block size had at
    // Initialize; a host that raised it since gets an error, not an overrun.
    if (nFrames > m_busBufferFrames) ComponentThrow(kAudioUnitErr_TooManyFramesToProcess);
    const UInt32 c = e->getProcessDescription()->channelsPerBus;
    const UInt32 first = firstChannelOfBus(bus, c);
    // The bound on first + j matches the one in renderBlock, so just the slots filled there are
    // read. With 2 channels, bus 2 copies slots 4 and 5 to its buffers 0 and 1.
    for (UInt32 j = 0; j < c && first + j < kBusBuffers; ++j) {
        float* source = m_busBuffers[first + j];
        void* target = j < list.mNumberBuffers ? BufferAt(list, j).mData : nullptr;
        if (!source || !target) {
            ZT_STD::printv("%d %d NULL: %X %X", int32_t(bus), int32_t(j),
                           uint32_t(reinterpret_cast<uintptr_t>(source)),
                           uint32_t(reinterpret_cast<uintptr_t>(target)));
            // A missing buffer costs only its own channel; the rest of the bus is still copied.
            continue;
        }
        std::memcpy(target, source, size_t(nFrames) * sizeof(float));
    }
    return noErr;
}

// Runs the engine once for one block. It maps the input, output bus 0 and then the further buses
// into the render record, and the flag selects whether those further buses go to m_busBuffers or
// to the output elements. The engine must not be rendered twice for the same block, so
// AUMDRenderBus comes here for bus 0 only.
OSStatus ZentrixMD::renderBlock(AudioUnitRenderActionFlags& ioActionFlags,
                                const AudioTimeStamp& timeStamp, UInt32 nFrames,
                                bool intoBusBuffers) {
    ioActionFlags &= ~kAudioUnitRenderAction_OutputIsSilence;
    ZT_AudioMan* e = engine();
    if (!e) return noErr;
    ZT_RenderInfo* info = e->getRenderInfo();
    // The record outlives the block, so old pointers are cleared first. What is not mapped below
    // stays null: a failed or silent input, or a bus without channels.
    std::fill(std::begin(info->outputs), std::end(info->outputs), nullptr);
    std::fill(std::begin(info->inputs), std::end(info->inputs), nullptr);
    ZT_Platform::DenormalGuard denormals;
    const ZT_ProcessDescription* d = e->getProcessDescription();
    const UInt32 c = d->channelsPerBus;

    AUInputElement* input = GetInput(0);
    if (d->inputBusses != 0 && input && input->IsActive()) {
        // A copy, so that the input's flags do not change the output's. The silence bit was
        // cleared above, so if it is set after the pull, the source set it.
        AudioUnitRenderActionFlags flags = ioActionFlags;
        if (input->PullInput(flags, timeStamp, 0, nFrames) == noErr &&
            !(flags & kAudioUnitRenderAction_OutputIsSilence)) {
            AudioBufferList& list = input->GetBufferList();
            const UInt32 channels = input->NumberChannels();
            if (channels < list.mNumberBuffers)
                ZT_STD::printv(
                    "ARRRGH! theInput->NumberChannels() = %d, inBuffer.mNumberBuffers = %d",
                    int32_t(channels), int32_t(list.mNumberBuffers));
            const UInt32 n = std::min(channels, list.mNumberBuffers);
            // Both slots are filled in either case: with n = 2 they are buffers 0 and 1, and with
            // n = 1 the index n - 1 is 0 again, so the mono input appears twice. Other counts
            // leave the inputs null.
            if (n == 2 || n == 1) {
                info->inputs[0] = static_cast<float*>(BufferAt(list, 0).mData);
                info->inputs[1] = static_cast<float*>(BufferAt(list, n - 1).mData);
            }
        }
    }

    AUOutputElement* output = GetOutput(0);
    if (!output) ComponentThrow(kAudioUnitErr_InvalidElement);
    AudioBufferList& list = output->GetBufferList();
    const UInt32 b = list.mNumberBuffers;
    auto channel = [&](UInt32 i) { return static_cast<float*>(BufferAt(list, i).mData); };
    // A stereo definition with just one buffer gets that buffer for both channels. A mono
    // definition maps buffer 0 alone and logs a longer list.
    if (c == 2) {
        if (b >= 1) {
            info->outputs[0] = channel(0);
            info->outputs[1] = channel(b >= 2 ? 1 : 0);
        }
    } else if (c == 1) {
        if (b > 1)
            ZT_STD::printv(intoBusBuffers ? "ALERT: numOutChannels is %d"
                                          : "ALERT! ZentrixMD::AUMDRender numOutChannels is %d",
                           int32_t(b));
        if (b >= 1) info->outputs[0] = channel(0);
    }

    if (d->outputBusses >= 2) {
        // Checked before the engine runs, since it would write nFrames samples into buffers that
        // hold only m_busBufferFrames.
        if (intoBusBuffers && nFrames > m_busBufferFrames)
            ComponentThrow(kAudioUnitErr_TooManyFramesToProcess);
        for (UInt32 bus = 1; bus < d->outputBusses; ++bus) {
            const UInt32 k = firstChannelOfBus(bus, c);
            // A bus that would start beyond the last bus buffer ends the loop, as later buses
            // start higher still. One that starts below the limit but reaches past it loses its
            // upper channels through the k + j test.
            if (k >= kBusBuffers) break;
            if (intoBusBuffers) {
                for (UInt32 j = 0; j < c && k + j < kBusBuffers; ++j)
                    info->outputs[k + j] = m_busBuffers[k + j];
                continue;
            }
            AUIOElement* element = GetIOElement(kAudioUnitScope_Output, bus);
            // A bus set to 0 channels is skipped and its slots stay null. A bus that has channels
            // but no buffer cannot be prepared, so it throws.
            if (element->NumberChannels() == 0) continue;
            if (!element->HasAllocatedBuffer()) ComponentThrow(kAudioUnitErr_InvalidPropertyValue);
            AudioBufferList& busList = element->PrepareBuffer(nFrames);
            // The definition may have fewer channels than the host's list. The smaller count keeps
            // a bus from running into the slots of the next one.
            const UInt32 n = std::min(busList.mNumberBuffers, c);
            for (UInt32 j = 0; j < n && k + j < kBusBuffers; ++j)
                info->outputs[k + j] = static_cast<float*>(BufferAt(busList, j).mData);
        }
    }

    setSampleRateFields(true);
    // The transport and event offsets are brought up to date last, just before the engine renders
    // the block they describe.
    setTransport(info, nFrames, false);
    reportEventOffsets("ZentrixMD::Render");
    e->render();
    return noErr;
}

// ---------------------------------------------------------------- parameters and properties

OSStatus ZentrixMD::GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id,
                                     AudioUnitParameterInfo& outInfo) {
    ZT_AudioMan* e = engine();
    if (scope != kAudioUnitScope_Global || !e) return kAudioUnitErr_InvalidParameter;
    // Published numbers only: the instrument has no information for
    // internal ids.
    if (id >= UInt32(e->getNumParameters(true))) return kAudioUnitErr_InvalidParameter;
    const ZT_parameter* r = e->getParamInfo(int32_t(id), true);
    if (!r) return kAudioUnitErr_InvalidParameter;
    fillParameterInfo(*r, outInfo);
    constexpr AudioUnitParameterOptions kRead =
        kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_HasClump;
    // Integer and target parameters are shown as indexed steps, and their unit text is not looked
    // at.
    if (r->type == k_integer || r->type == k_target) {
        outInfo.unit = kAudioUnitParameterUnit_Indexed;
        outInfo.flags = kRead | kAudioUnitParameterFlag_IsWritable;
    } else {
        // The text is a fixed-size array that may be full without a terminating zero, so its
        // length is bounded, and the code below works with that length instead of relying on the
        // zero.
        const size_t length = strnlen(r->unitText, sizeof r->unitText);
        outInfo.unit = kAudioUnitParameterUnit_Generic;
        if (length > 0) {
            // Custom is the starting value and stays if no table entry matches. An empty text does
            // not get this far and remains generic.
            outInfo.unit = kAudioUnitParameterUnit_CustomUnit;
            for (const UnitName& u : kUnitNames) {
                if (std::strlen(u.text) == length && std::memcmp(u.text, r->unitText, length) == 0)
                    outInfo.unit = u.unit;
            }
            if (outInfo.unit == kAudioUnitParameterUnit_CustomUnit) {
                // Each custom name is made once, on the first request for its parameter, and kept
                // in m_unitNames. The host is handed a pointer to the string this object holds, so
                // the entry must stay while the host may use it.
                if (m_unitNames.size() <= id) m_unitNames.resize(id + 1);
                if (!m_unitNames[id])
                    m_unitNames[id] = ZT_CF::makeString(std::string(r->unitText, length));
                outInfo.unitName = m_unitNames[id].get();
            }
        }
        // A meter is an output of the engine, so it is offered without the writable flag.
        outInfo.flags = kRead | kAudioUnitParameterFlag_IsHighResolution |
                        (r->type == k_meter ? 0u : UInt32(kAudioUnitParameterFlag_IsWritable));
    }
    // As in the effect, the host takes over this string's reference and releases it. The internal
    // ids were refused above, so there is no need to ask whether the parameter is published.
    outInfo.cfNameString = CFStringCreateWithCString(nullptr, outInfo.name, kCFStringEncodingUTF8);
    if (outInfo.cfNameString)
        outInfo.flags |=
            kAudioUnitParameterFlag_HasCFNameString | kAudioUnitParameterFlag_CFNameRelease;
    return noErr;
}

OSStatus ZentrixMD::SetProperty(AudioUnitPropertyID id, AudioUnitScope scope,
                                AudioUnitElement element, const void* inData, UInt32 inDataSize) {
    // Refused here, before the shared part sees it, so the instrument does not take a host bypass.
    if (id == kAudioUnitProperty_BypassEffect) {
        ZT_STD::printv("SetProperty kAudioUnitProperty_BypassEffect -> %d",
                       int32_t(kAudioUnitErr_InvalidProperty));
        return kAudioUnitErr_InvalidProperty;
    }
    return ZT_AUUnit::SetProperty(id, scope, element, inData, inDataSize);
}

// ---------------------------------------------------------------- notes and MIDI

OSStatus ZentrixMD::StartNote(MusicDeviceInstrumentID, MusicDeviceGroupID group,
                              NoteInstanceID* outNoteInstanceID, UInt32 offsetSampleFrame,
                              const MusicDeviceNoteParams& params) {
    const NoteInstanceID note =
        startNote(group, params.mPitch, params.mVelocity, offsetSampleFrame);
    if (outNoteInstanceID) *outNoteInstanceID = note;
    const auto key = SInt32(note);
    // The id from startNote is used as the key. Read as signed, an id such as 0xFFFFFFFF becomes
    // -1 and is not counted, and neither are ids from 128 up. The mask keeps the group within the
    // 16 channels, so group 17 counts as channel 1.
    if (key >= 0 && key < 128) {
        ++m_noteCounts[group & 15][key];
        ++m_channelNoteCounts[group & 15];
    }
    return noErr;
}

OSStatus ZentrixMD::StopNote(MusicDeviceGroupID group, NoteInstanceID noteInstanceID,
                             UInt32 offsetSampleFrame) {
    // The stop goes out with the full id before any counting, so it is sent even for a key whose
    // count is already 0.
    stopNote(group, noteInstanceID, offsetSampleFrame);
    // Only the low 8 bits choose the key, and 128 to 255 are not counted. The counts are unsigned
    // 16-bit values, so each is tested before it is lowered; a stop without a start would
    // otherwise wrap 0 to 65535.
    const UInt32 key = noteInstanceID & 255;
    if (key < 128) {
        uint16_t& count = m_noteCounts[group & 15][key];
        if (count > 0) --count;
        if (m_channelNoteCounts[group & 15] > 0) --m_channelNoteCounts[group & 15];
    }
    return noErr;
}

// Sends one stop for each counted start, so a key 60 started twice is stopped twice. The loop runs
// on a copy of the count, because StopNote lowers the stored one itself.
void ZentrixMD::releaseNotes() {
    for (UInt32 channel = 0; channel < 16; ++channel) {
        for (UInt32 key = 0; key < 128; ++key) {
            for (uint16_t n = m_noteCounts[channel][key]; n > 0; --n) StopNote(channel, key, 0);
            // Counting keeps key and channel counts together; should they
            // ever part, the log says so and the counts start again at 0.
            if (m_noteCounts[channel][key] != 0) {
                ZT_STD::printv("ZentrixMD::Reset mismatches left Over Notes");
                m_noteCounts[channel][key] = 0;
            }
        }
        if (m_channelNoteCounts[channel] != 0) {
            ZT_STD::printv("ZentrixMD::Reset mismatches left Over Notes in channels");
            m_channelNoteCounts[channel] = 0;
        }
    }
}

OSStatus ZentrixMD::HandleControlChange(UInt8 channel, UInt8 controller, UInt8 value,
                                        UInt32 offsetSampleFrame) {
    // All controllers go this way with their offset in the block, including 64, which the effect
    // turns into a sustain event of its own.
    if (ZT_AudioMan* e = engine())
        e->handleMidiController(channel, controller, value, eventOffset(offsetSampleFrame));
    return noErr;
}

OSStatus ZentrixMD::HandleAllNotesOff(UInt8) {
    // One event with channel 0 stands for the whole instrument, so the channel argument is not
    // used. The note counts are left as they are, so a later releaseNotes still sends stops for
    // them.
    if (ZT_AudioMan* e = engine()) e->addMidiEvent(ZT_MidiEvent_AllNotesOff, 0, 0, 0.0f, 0.0f);
    return noErr;
}

OSStatus ZentrixMD::HandleAllSoundOff(UInt8 channel) {
    ZT_STD::printv("VORN HandleAllSoundOff");
    // Goes further than all notes off: each key of the channel is stopped through StopNote, which
    // also lowers the counts, then the engine gets the general event and is reset. The reset comes
    // last, after the stops and the event have been handed over.
    for (NoteInstanceID key = 0; key < 128; ++key) StopNote(channel, key, 0);
    if (ZT_AudioMan* e = engine()) {
        e->addMidiEvent(ZT_MidiEvent_AllNotesOff, 0, 0, 0.0f, 0.0f);
        e->reset();
    }
    return noErr;
}

// ---------------------------------------------------------------- entry points

extern "C" __attribute__((visibility("default"))) OSStatus ZentrixMDEntry(
    ComponentParameters* params, void* storage) {
    return ComponentEntry<ZentrixMD>(params, storage);
}

extern "C" __attribute__((visibility("default"))) AudioComponentPlugInInterface* ZentrixMDFactory(
    const AudioComponentDescription* description) {
    return ComponentFactory<ZentrixMD>(description);
}
