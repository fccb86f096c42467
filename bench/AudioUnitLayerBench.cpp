// The cost of the Audio Unit stand-in around a unit's own work: one render
// call through the component dispatch (time stamp and buffer checks, input
// pull through the host's call-back, the copy into the host's buffers), a
// parameter change with listener notification, and the class info written
// as an XML property list and read back.
#include <benchmark/benchmark.h>

#include "Platform/AudioUnit/AUEffectBase.h"
#include "Platform/AudioUnit/AUEntry.h"
#include "Platform/CoreFoundation/CoreFoundation.h"

#include <vector>

namespace {

// A gain of 1: the unit's own work is a copy, so the figures are the layer's.
class PassThrough final : public ZT_AU::AUEffectBase {
public:
    explicit PassThrough(AudioComponentInstance instance) : AUEffectBase(instance, false) {
        CreateElements();
        Globals()->SetParameter(0, 1);
    }
};

OSStatus passThroughEntry(ComponentParameters* params, void* storage) {
    return ZT_AU::ComponentEntry<PassThrough>(params, storage);
}

constexpr AudioComponentDescription kDescription{kAudioUnitType_Effect, FourCC("bPas"),
                                                 FourCC("ZtTs"), 0, 0};

OSStatus feed(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32,
              AudioBufferList* data) {
    auto* source = static_cast<std::vector<float>*>(refCon);
    for (UInt32 c = 0; c < data->mNumberBuffers; ++c)
        ZT_AU::BufferAt(*data, c).mData = source->data();
    return noErr;
}

struct Instance {
    AudioUnit unit = nullptr;
    explicit Instance(UInt32 frames) {
        AudioComponent c =
            AudioComponentRegisterEntry(&kDescription, CFSTR("Pass"), 1, &passThroughEntry);
        AudioComponentInstanceNew(c, &unit);
        UInt32 max = frames;
        AudioUnitSetProperty(unit, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global,
                             0, &max, sizeof max);
    }
    ~Instance() { AudioComponentInstanceDispose(unit); }
};

void BM_RenderEffectBlock(benchmark::State& state) {
    const auto frames = UInt32(state.range(0));
    Instance effect(frames);
    std::vector<float> input(frames, 0.25f), left(frames), right(frames);
    AURenderCallbackStruct callback{&feed, &input};
    AudioUnitSetProperty(effect.unit, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input,
                         0, &callback, sizeof callback);
    AudioUnitInitialize(effect.unit);
    ZT_AU::AudioBufferListHolder holder(2);
    AudioTimeStamp ts{};
    ts.mFlags = kAudioTimeStampSampleTimeValid;
    for (auto _ : state) {
        AudioBufferList& list = holder.List();
        list.mNumberBuffers = 2;
        ZT_AU::BufferAt(list, 0) = {1, frames * 4, left.data()};
        ZT_AU::BufferAt(list, 1) = {1, frames * 4, right.data()};
        AudioUnitRenderActionFlags flags = 0;
        benchmark::DoNotOptimize(AudioUnitRender(effect.unit, &flags, &ts, 0, frames, &list));
        ts.mSampleTime += frames;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * frames);
}
BENCHMARK(BM_RenderEffectBlock)->Arg(64)->Arg(512);

void deaf(void*, void*, const AudioUnitParameter*, AudioUnitParameterValue) {}

// AUParameterSet from the (would-be) audio thread, delivered once per 64
// changes as a main loop would between two timer ticks.
void BM_ParameterSetWithListener(benchmark::State& state) {
    Instance effect(512);
    AUParameterListenerRef listener = nullptr;
    AUListenerCreate(&deaf, nullptr, CFRunLoopGetCurrent(), kCFRunLoopDefaultMode, 0.1f, &listener);
    AudioUnitParameter p{effect.unit, 0, kAudioUnitScope_Global, 0};
    AUListenerAddParameter(listener, nullptr, &p);
    float v = 0;
    int n = 0;
    for (auto _ : state) {
        AUParameterSet(nullptr, nullptr, &p, v += 0.001f, 0);
        if (++n % 64 == 0) AUListenerDispatchPending();
    }
    AUListenerDispatchPending();
    AUListenerDispose(listener);
}
BENCHMARK(BM_ParameterSetWithListener);

// The class info with a patch-sized data entry, to XML and back.
void BM_ClassInfoXmlRoundTrip(benchmark::State& state) {
    Instance effect(512);
    CFPropertyListRef info = nullptr;
    UInt32 size = sizeof info;
    AudioUnitGetProperty(effect.unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0,
                         &info, &size);
    ZT_CF::Ref<CFMutableDictionaryRef> dict(
        CFDictionaryCreateMutableCopy(nullptr, 0, ZT_CF::cast<CFDictionaryRef>(info)));
    CFRelease(info);
    std::vector<UInt8> patch(size_t(state.range(0)), 'p');
    ZT_CF::Ref<CFDataRef> data(CFDataCreate(nullptr, patch.data(), CFIndex(patch.size())));
    CFDictionarySetValue(dict.get(), CFSTR("ZT_STATE"), data.get());
    for (auto _ : state) {
        ZT_CF::Ref<CFDataRef> xml(CFPropertyListCreateData(
            nullptr, dict.get(), kCFPropertyListXMLFormat_v1_0, 0, nullptr));
        ZT_CF::Ref<CFPropertyListRef> back(
            CFPropertyListCreateWithData(nullptr, xml.get(), 0, nullptr, nullptr));
        benchmark::DoNotOptimize(back.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ClassInfoXmlRoundTrip)->Arg(16 << 10)->Arg(1 << 20);

}  // namespace
