// The processor's life cycle (initialize builds and engages the engine and
// the buses, terminate takes them down), bus arrangements, processing
// set-up, latency, the engine's callback and the delivery of restart
// requests to the host.
//
// Restart requests and threads: a host must get restartComponent on its
// main thread, and several hosts act on it right away (rescanning
// parameters, asking for the latency), which must not happen in the middle
// of a block. The engine raises its requests on whatever thread it is on
// (program changes and bank selects inside process, latency changes from
// its 50 ms timer), so every request goes through requestRestart: on the
// host's main thread it goes out at once; inside process, or on the
// housekeeping thread, it is queued in an atomic mask that the next
// main-thread call from the host hands over (MainThreadEntry), or our
// timer on the host's run loop where the host offers one.
//
// Housekeeping: hosts do not run our main run loop, so the engine's timer
// goes on a loop of the engine's own, served where it can be: by our timer
// on the host's own run loop (its IRunLoop from the host context), else by
// a relay timer on the process's housekeeping thread, whose callbacks take
// the lock every main-thread entry point here holds. An open editor runs
// the host's loop anyway (the frame's IRunLoop): while it is open it
// serves the engine's loop on the host's main thread, and the relay waits.
// Both hand-overs happen under that lock, so no relay callback runs
// meanwhile, and the engine's timer keeps its due times in its own loop:
// whichever side serves it next fires it when due, once.
#include "ZT_VST3/ZT_VST3_Processor.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

#include "Platform/VST3/ZT_Vst3Message.h"
#include "Platform/VST3/ZT_Vst3String.h"
#include "ZT_Files/Presets/ZT_PresetFileReader.h"
#include "ZT_VST3/ZT_VST3_Guard.h"
#include "ZT_VST3/ZT_VST3_Values.h"
#include "ZT_VST3/ZT_VST3_ViewInterface.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_PluginDefinition.h"
#include "ZentrixFrame/ZT_ProcessDescription.h"
#include "ZentrixFrame/ZT_RenderInfo.h"
#include "ZentrixFrame/ZT_ThreadContract.h"
#include "ZentrixFrame/ZT_parameter.h"

using namespace ZT_Vst3;

namespace {

// How often queued restart requests are handed to the host: the engine's
// own housekeeping interval, so a request waits no longer than a latency
// report does.
constexpr double kRestartInterval = 0.05;
constexpr ZT_Vst3::uint64 kHostTimerMilliseconds = 50;

}  // namespace

ZT_VST3_Processor::ZT_VST3_Processor(int32_t pluginID, ZT_EngineFactory makeEngine)
    : m_pluginID(pluginID), m_makeEngine(std::move(makeEngine)) {
    offerMidiMapping();
}

ZT_VST3_Processor::~ZT_VST3_Processor() {
    ZT_STD::printv("ZT_VST3_Processor::~ZT_VST3_Processor");
    ZT_VST3_guard("~ZT_VST3_Processor", 0, [&] {
        const ZT_Platform::HousekeepingLock lock;
        stopRestartTimer();
        releaseEngine();
        return 0;
    });
}

// ---------------------------------------------------------------- process name, host names

const char* ZT_VST3_Processor::processName() {
    // Fetched once per process: the name the kernel keeps for the program
    // (glibc's copy of argv[0] without its folder).
    static const std::string name = program_invocation_short_name != nullptr
                                        ? std::string(program_invocation_short_name)
                                        : std::string("Unknown");
    return name.c_str();
}

bool ZT_VST3_Processor::isCubaseFamilyHost(const char* hostName) {
    if (hostName == nullptr) return false;
    auto startsWith = [&](const char* word) {
        for (size_t i = 0; word[i] != 0; ++i) {
            char c = hostName[i];
            if (c == 0) return false;
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
            if (c != word[i]) return false;
        }
        return true;
    };
    return startsWith("cubase") || startsWith("nuendo");
}

// ---------------------------------------------------------------- engine

void ZT_VST3_Processor::releaseEngine() {
    if (m_view != nullptr) {
        // The editor closes with its engine; a host that still holds the
        // view finds it without one.
        m_view->processorGone();
        m_view->release();
        m_view = nullptr;
    }
    if (!m_audioMan) {
        detachHousekeeping();
        return;
    }
    m_audioMan->setParameterChangeListener(nullptr);
    m_audioMan->setHostCallback(nullptr, nullptr);
    if (m_audioMan->getInstanceCount() == 1) m_audioMan->savePreferences();
    m_audioMan->stopTimer();
    m_audioMan.reset();
    detachHousekeeping();
    m_outputQueueCount = 0;
    m_lastBypass = false;
    m_bypassParameter = -1;
}

// ---------------------------------------------------------------- housekeeping

ZT_VST3_Processor::MainThreadEntry::MainThreadEntry(ZT_VST3_Processor& p) : m_processor(p) {
    if (m_processor.m_entryDepth++ != 0) return;
    // The host's own call comes first: what waits goes out now, before the
    // call can make the host ask again.
    ZT_VST3_guard("deliverRestarts", 0, [&] {
        m_processor.deliverRestarts();
        return 0;
    });
}

ZT_VST3_Processor::MainThreadEntry::~MainThreadEntry() {
    --m_processor.m_entryDepth;
}

void ZT_VST3_Processor::attachHousekeeping(FUnknown* context) {
    if (m_audioMan->getRunLoop() != nullptr) return;
    m_housekeeping = std::make_unique<ZT_Platform::HousekeepingRelay>();
    m_audioMan->setRunLoop(&m_housekeeping->loop());
    m_hostTimer =
        HostRunLoopTimer::attach(context, kHostTimerMilliseconds, [this] { onHostTimer(); });
    // The thread stops at the host's last ModuleExit, before the unload
    // (the stop it registers, Platform/ZT_ProcessLifetime.h).
    if (m_hostTimer == nullptr) m_housekeeping->relayOnThread();
}

void ZT_VST3_Processor::detachHousekeeping() {
    if (m_hostTimer != nullptr) {
        m_hostTimer->detach();
        m_hostTimer = nullptr;
    }
    m_housekeeping.reset();
}

void ZT_VST3_Processor::onHostTimer() {
    ZT_VST3_guard("onTimer", 0, [&] {
        const MainThreadEntry entry(*this);
        if (m_housekeeping) m_housekeeping->loop().runDue();
        deliverRestarts();
        return 0;
    });
}

void ZT_VST3_Processor::editorOpened() {
    const ZT_Platform::HousekeepingLock lock;
    if (m_housekeeping) m_housekeeping->takeOver();
}

void ZT_VST3_Processor::editorClosed() {
    const ZT_Platform::HousekeepingLock lock;
    if (m_housekeeping) m_housekeeping->handBack();
}

void ZT_VST3_Processor::editorTick(std::chrono::steady_clock::time_point now) {
    if (m_housekeeping) m_housekeeping->runDue(now);
    deliverRestarts();
}

bool ZT_VST3_Processor::editorCall(const char* name, const std::function<void()>& work) {
    return ZT_VST3_guard(name, false, [&] {
        const MainThreadEntry entry(*this);
        work();
        return true;
    });
}

void ZT_VST3_Processor::viewParameterChanged(int32_t internalIndex, float plainValue) {
    if (m_view != nullptr && m_view->isAttached())
        m_view->extern_setParameter(internalIndex, &plainValue, false);
}

void ZT_VST3_Processor::viewPresetChanged() {
    if (m_view != nullptr && m_view->isAttached()) m_view->presentPresetChanged();
}

// ---------------------------------------------------------------- initialize, terminate

tresult ZT_VST3_Processor::initialize(FUnknown* context) {
    return ZT_VST3_guard("initialize", kInternalError, [&]() -> tresult {
        ZT_AssertNotInRender();
        const MainThreadEntry entry(*this);
        // A host context, or an engine made with none, marks a second call.
        if (hostContext() != nullptr || m_audioMan) return kResultFalse;
        const tresult kept = ComponentBase::initialize(context);
        if (kept != kResultOk) return kept;

        std::string hostName = "Unknown";
        if (auto host = Ptr<IHostApplication>::query(context)) {
            TChar name[128] = {};
            if (host->getName(name) == kResultOk) hostName = toUtf8(name, 128).substr(0, 255);
        }
        for (char& c : hostName)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (isCubaseFamilyHost(hostName.c_str())) m_cubaseMode = true;

        ZT_STD::printv("INIT AudioProcessor %d", int32_t(reinterpret_cast<intptr_t>(this)));
        try {
            if (m_makeEngine) m_audioMan = m_makeEngine(m_pluginID);
            if (!m_audioMan) throw std::runtime_error("no engine was made");
            m_audioMan->setHostName(processName());
            m_audioMan->setPluginAPI("VST3");
            m_audioMan->setParameterChangeListener(this);
            m_audioMan->setPresetReader(&ZT_PresetFileReader::instance());
            attachHousekeeping(context);
            m_audioMan->engage();
            fixDefaultPresetName();
            m_initTime = int64_t(std::time(nullptr));
            m_audioMan->setHostCallback(&ZT_VST3_Processor::hostCallback, this);
            ZT_STD::printv("Created AudioMan at %d",
                           int32_t(reinterpret_cast<intptr_t>(m_audioMan.get())));
            ZT_STD::printv("/ INIT AudioProcessor %d", int32_t(reinterpret_cast<intptr_t>(this)));
            addBuses();
            m_bypassParameter = findBypassParameter();
            startRestartTimer();
        } catch (...) {
            // Nothing half-built stays: the host may try again.
            stopRestartTimer();
            releaseEngine();
            removeAllBusses();
            ComponentBase::terminate();
            throw;
        }
        return kResultOk;
    });
}

tresult ZT_VST3_Processor::terminate() {
    return ZT_VST3_guard("terminate", kInternalError, [&]() -> tresult {
        ZT_AssertNotInRender();
        const MainThreadEntry entry(*this);
        ZT_STD::printv("ZT_VST3_Processor::terminate");
        stopRestartTimer();
        releaseEngine();
        // Buses, host context and peer go; the component handler stays
        // until the host replaces it or the object goes, so that an
        // instance initialised again still reaches its host.
        return AudioEffect::terminate();
    });
}

void ZT_VST3_Processor::fixDefaultPresetName() {
    char name[256] = {};
    if (!presetFileName(name, sizeof name)) return;
    if (std::strcmp(name, "default.vpt") == 0 || std::strcmp(name, "...") == 0) {
        setPresetFileName("initialize");
    }
}

void ZT_VST3_Processor::addBuses() {
    const ZT_PluginDefinition* d = ZT_AudioMan::findPluginDefinition(m_audioMan->getPluginID());
    const SpeakerArrangement arrangement =
        d != nullptr && d->channelsPerBus != 2 ? Speakers::k71Cine : Speakers::kStereo;
    addAudioInput("Audio Input", arrangement, kMain, kDefaultActive);
    if (d != nullptr && d->inputBuses == 2)
        addAudioInput("Audio Sidechain", arrangement, kAux, kDefaultActive);
    addAudioOutput("Audio Output", arrangement, kMain, kDefaultActive);
    addEventInput("Midi In", kMidiChannels, kMain, kDefaultActive);
}

int32_t ZT_VST3_Processor::findBypassParameter() {
    const int32_t published = m_audioMan->getNumParameters(true);
    for (int32_t i = 0; i < published; ++i) {
        const ZT_parameter* r = m_audioMan->getParamInfo(i, true);
        if (r != nullptr && ZT_VST3_Values::isBypassName(*r)) return r->ParamID;
    }
    return -1;
}

// ---------------------------------------------------------------- restarts

void ZT_VST3_Processor::startRestartTimer() {
    // Only a loop a test gave: hosts run none of ours (see the top).
    if (m_restartTimer != 0 || m_runLoop == nullptr) return;
    m_restartTimer = m_runLoop->addTimer(kRestartInterval, kRestartInterval, [this] {
        ZT_VST3_guard("deliverRestarts", 0, [&] {
            deliverRestarts();
            return 0;
        });
    });
}

void ZT_VST3_Processor::stopRestartTimer() {
    if (m_restartTimer == 0 || m_runLoop == nullptr) return;
    m_runLoop->removeTimer(m_restartTimer);
    m_restartTimer = 0;
}

bool ZT_VST3_Processor::onProcessingThread() const {
    return m_processThread.load(std::memory_order_acquire) == std::this_thread::get_id();
}

void ZT_VST3_Processor::requestRestart(int32 flags) {
    m_pendingRestart.fetch_or(flags, std::memory_order_acq_rel);
    if (!onProcessingThread() && !ZT_Platform::Housekeeping::onHousekeepingThread())
        deliverRestarts();
}

void ZT_VST3_Processor::deliverRestarts() {
    // Without a handler the flags wait for one.
    if (componentHandler() == nullptr) return;
    const int32 flags = m_pendingRestart.exchange(0, std::memory_order_acq_rel);
    if (flags != 0) restartComponent(flags);
}

// ---------------------------------------------------------------- engine callback

void ZT_VST3_Processor::hostCallback(int32_t code, int32_t value, void* user) {
    auto* self = static_cast<ZT_VST3_Processor*>(user);
    if (self == nullptr) return;
    ZT_VST3_guard("hostCallback", 0, [&] {
        self->onEngineCallback(code, value);
        return 0;
    });
}

void ZT_VST3_Processor::onEngineCallback(int32_t code, int32_t value) {
    if (!m_audioMan) return;
    switch (code) {
        case ZT_AudioMan::kHostParameterChanged: {
            // A parameter the engine changed itself (a module, MIDI learn).
            // The engine already holds the value; what is left is the
            // editor's display.
            if (value < 0 || value >= m_audioMan->getNumParameters(false)) return;
            const ZT_parameter* r = m_audioMan->getParamInfo(value, false);
            if (r == nullptr || r->isComplex()) return;
            viewParameterChanged(value, m_audioMan->getParameterValue(value, false));
            return;
        }
        case ZT_AudioMan::kHostProgramNameChanged:
            requestRestart(kParamValuesChanged);
            return;
        case ZT_AudioMan::kHostLatencyChanged:
            ZT_STD::printv(
                "%s VST3 telling %s host about latency change, host should request number of "
                "latency samples next",
                m_audioMan->getProcessDescription()->sub, m_audioMan->getHostName());
            m_latencyChanged.store(true, std::memory_order_release);
            requestRestart(kLatencyChanged);
            return;
        case ZT_AudioMan::kHostMidiAssignmentsChanged:
            requestRestart(kMidiCCAssignmentChanged);
            return;
        default:
            return;
    }
}

// ---------------------------------------------------------------- buses and set-up

tresult ZT_VST3_Processor::setActive(TBool) {
    return kResultOk;
}

tresult ZT_VST3_Processor::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                              SpeakerArrangement* outputs, int32 numOuts) {
    return ZT_VST3_guard("setBusArrangements", kInternalError, [&]() -> tresult {
        ZT_AssertNotInRender();
        const MainThreadEntry entry(*this);
        if (!m_audioMan) {
            ZT_STD::printv("AudioMan == NULL in ZT_VST3_Processor::setBusArrangements");
            return kResultFalse;
        }
        if (numIns < 0 || numOuts < 0 || (numIns > 0 && inputs == nullptr) ||
            (numOuts > 0 && outputs == nullptr))
            return kInvalidArgument;
        // The proposal is recorded even when it is refused: processing maps
        // a mono side of it onto both channels.
        if (numIns >= 1) m_inputArrangement = inputs[0];
        if (numIns >= 2) m_sidechainArrangement = inputs[1];
        if (numOuts >= 1) m_outputArrangement = outputs[0];

        const ZT_ProcessDescription& d = *m_audioMan->getProcessDescription();
        const int32 inBusses = int32(d.inputBusses), outBusses = int32(d.outputBusses);
        ZT_STD::printv("ZT_VST3_Processor::setBusArrangements %d %d vs %d %d", numIns, numOuts,
                       inBusses, outBusses);
        if (numIns == inBusses && numOuts == outBusses) return kResultOk;

        // Exactly the buses this component declares: the product's
        // description has no input bus while the component always offers
        // "Audio Input", so the rules below would refuse the very layout a
        // host reads from getBusInfo.
        auto declared = [&](BusDirection dir, const SpeakerArrangement* arr, int32 n) {
            BusList* list = busList(kAudio, dir);
            if (list == nullptr || list->count() != n) return false;
            for (int32 i = 0; i < n; ++i)
                if (list->at(i)->arrangement != arr[i]) return false;
            return true;
        };
        if (declared(kInput, inputs, numIns) && declared(kOutput, outputs, numOuts))
            return kResultOk;

        const bool outputsFit = numOuts == 1 || numOuts == 2 || outBusses == 0;
        const bool inputsFit = inBusses == 0 ? numIns == 0 : numIns <= 2;
        return outputsFit && inputsFit ? kResultOk : kResultFalse;
    });
}

tresult ZT_VST3_Processor::canProcessSampleSize(int32 symbolicSampleSize) {
    return symbolicSampleSize == kSample32 ? kResultOk : kResultFalse;
}

tresult ZT_VST3_Processor::setupProcessing(ProcessSetup& setup) {
    return ZT_VST3_guard("setupProcessing", kInternalError, [&]() -> tresult {
        ZT_AssertNotInRender();
        const MainThreadEntry entry(*this);
        if (setup.symbolicSampleSize != kSample32) return kResultFalse;
        // A rate of 0 (or no number) would make every period infinite.
        if (!(setup.sampleRate > 0.0) || !(setup.sampleRate < 1e7) || setup.maxSamplesPerBlock < 0)
            return kInvalidArgument;
        m_processMode = setup.processMode;
        if (m_audioMan) {
            if (ZT_RenderInfo* r = m_audioMan->getRenderInfo()) {
                const double rate = setup.sampleRate;
                r->sampleRate = float(rate);
                r->sampleRateD = rate;
                r->invSampleRate = float(1.0 / rate);
                r->invSampleRateD = 1.0 / rate;
                r->intSampleRate = int32_t(rate);
                r->vst3ValuePerSample = float(r->vst3Value / rate);
            }
            m_audioMan->reset();
        }
        return AudioEffect::setupProcessing(setup);
    });
}

uint32 ZT_VST3_Processor::getLatencySamples() {
    return ZT_VST3_guard("getLatencySamples", uint32(0), [&]() -> uint32 {
        const MainThreadEntry entry(*this);
        if (!m_audioMan) return 0;
        const uint32 latency = m_audioMan->getProcessDescription()->latencySamples;
        if (m_latencyChanged.exchange(false, std::memory_order_acq_rel))
            ZT_STD::printv("ZT_VST3_Processor::getLatencySamples (%d)", int32_t(latency));
        return latency;
    });
}

uint32 ZT_VST3_Processor::getTailSamples() {
    return 0;
}

uint32 ZT_VST3_Processor::getProcessContextRequirements() {
    // What processContext reads: hosts may leave unrequested fields empty.
    return kNeedTempo | kNeedTimeSignature | kNeedProjectTimeMusic | kNeedBarPositionMusic |
           kNeedTransportState;
}

int32 ZT_VST3_Processor::controllerValue(int32 index) const {
    return index >= 0 && index < kControllerParams
               ? int32(m_controllerValues[index].load(std::memory_order_relaxed))
               : -1;
}

tresult ZT_VST3_Processor::setComponentHandler(IComponentHandler* handler) {
    return ZT_VST3_guard("setComponentHandler", kInternalError, [&] {
        const MainThreadEntry entry(*this);
        return EditController::setComponentHandler(handler);
    });
}

tresult ZT_VST3_Processor::notify(IMessage* message) {
    return ZT_VST3_guard("notify", kInternalError, [&]() -> tresult {
        const MainThreadEntry entry(*this);
        const FIDString id = message != nullptr ? message->getMessageID() : nullptr;
        IAttributeList* attributes = message != nullptr ? message->getAttributes() : nullptr;
        if (id == nullptr || attributes == nullptr || std::strcmp(id, kLostMidiEventsMessage) != 0)
            return ComponentBase::notify(message);
        const int64_t lost = m_audioMan ? m_audioMan->getEventBuffer().lostCount() : 0;
        return attributes->setInt(kLostMidiEventsCount, lost);
    });
}

IPlugView* ZT_VST3_Processor::createView(FIDString name) {
    return ZT_VST3_guard("createView", static_cast<IPlugView*>(nullptr), [&]() -> IPlugView* {
        const MainThreadEntry entry(*this);
        if (name == nullptr || !m_audioMan) return nullptr;
        if (std::strcmp(name, "editor") != 0 && std::strcmp(name, "Editor") != 0) return nullptr;
        // One editor per instance: a host that asks for a second view while
        // it holds the first (two windows, as a host's "second window"
        // option opens) gets none and shows one editor. Handing it the same
        // object again had both windows share one view: the second
        // attached was refused, and each window's close removed the one
        // editor. Once the host released its view, the next createView
        // hands the kept object out afresh.
        if (m_view != nullptr && (m_view->isAttached() || m_view->isHeldByHost())) {
            ZT_STD::printv(
                "ZT_VST3_Processor::createView: the host holds the editor's view "
                "already; no second view");
            return nullptr;
        }
        if (m_view == nullptr) m_view = new ZT_VST3_ViewInterface(this);
        m_view->addRef();
        return m_view->plugView();
    });
}
