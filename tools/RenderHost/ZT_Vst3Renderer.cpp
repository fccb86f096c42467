/*
 * Loads a VST3 bundle, prepares one of its audio classes for offline processing and plays
 * time-ordered events through it block by block. A successful open() hands back an object whose
 * module is loaded and whose instance is already started; the other methods use that instance
 * without checking it. The render loop feeds each block's notes, tempo and parameter points to the
 * instance, processes the block and passes the output pointers to a sink, and the overload that
 * fills vectors is just such a sink. Failures come back as false or null, in most methods with a
 * reason in `error`.
 */
#include "tools/RenderHost/ZT_Vst3Renderer.h"

#include <sys/stat.h>

#include <algorithm>

#include "Platform/VST3/ZT_Vst3Message.h"
#include "Platform/VST3/ZT_Vst3String.h"

using namespace ZT_Vst3;

namespace ZT_RenderHost {

// Works on the text alone and does not look whether the bundle exists: "/opt/p/bin/render" gives
// "/opt/p/bin/../plugins/Pulsemire.vst3". A name without a slash counts from the working
// directory.
std::string defaultVst3Bundle(const std::string& programPath) {
    const size_t slash = programPath.find_last_of('/');
    const std::string bin = slash == std::string::npos ? "." : programPath.substr(0, slash);
    return bin + "/../plugins/Pulsemire.vst3";
}

std::string vst3LibraryOf(const std::string& bundle) {
    // As HostModule::load tells the two apart.
    struct stat st {};
    // stat follows links, so a link to a folder counts as a folder. A path that cannot be examined
    // is handed back unchanged.
    const bool folder = ::stat(bundle.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    return folder ? HostModule::libraryPath(bundle) : bundle;
}

std::unique_ptr<Vst3Renderer> Vst3Renderer::open(const Vst3Options& options, std::string& error) {
    // Written as !(rate > 0.0) so that NaN is refused too; `rate <= 0.0` would let it through. The
    // render loop advances by blockSize and would never end with 0.
    if (options.blockSize <= 0 || !(options.sampleRate > 0.0)) {
        error = "the block size and the sample rate must be above 0";
        return nullptr;
    }
    std::unique_ptr<Vst3Renderer> r(new Vst3Renderer);
    r->m_options = options;
    r->m_module = HostModule::load(options.bundle, error);
    if (!r->m_module) return nullptr;
    const HostClassInfo* cls = r->m_module->findClass(options.className);
    if (cls == nullptr) {
        error = options.bundle + " has no audio class" +
                (options.className.empty() ? std::string() : " named " + options.className);
        return nullptr;
    }
    r->m_instance = HostInstance::create(r->m_module, *cls, error, options.hostName);
    if (!r->m_instance) return nullptr;
    HostInstance& in = *r->m_instance;

    // Propose the layout the component declares, as hosts do; a refusal
    // leaves the declared buses as they are.
    std::vector<SpeakerArrangement> ins, outs;
    // One entry per bus, even when the query fails and leaves 0, so that list positions keep
    // matching bus indices.
    for (size_t i = 0; i < in.buses(kAudio, kInput).size(); ++i) {
        SpeakerArrangement a = 0;
        in.processor()->getBusArrangement(kInput, int32(i), a);
        ins.push_back(a);
    }
    for (size_t i = 0; i < in.buses(kAudio, kOutput).size(); ++i) {
        SpeakerArrangement a = 0;
        in.processor()->getBusArrangement(kOutput, int32(i), a);
        outs.push_back(a);
    }
    // The order counts: VST3 takes bus arrangements and the processing set-up only while the
    // component is inactive, so both come before start().
    in.setBusArrangements(ins, outs);
    in.activateDefaultBuses();
    if (in.setupProcessing(options.sampleRate, options.blockSize, kOffline) != kResultOk) {
        error = cls->name + " refused the processing set-up";
        return nullptr;
    }
    if (in.start() != kResultOk) {
        error = cls->name + " refused to start";
        return nullptr;
    }
    in.setPlaying(true);
    return r;
}

// Asks for event bus 0. False when the controller has no IMidiMapping or maps nothing to this
// number; `id` is meaningful only on true. VST3 numbers go past the MIDI controllers: 128 is
// channel pressure and 129 pitch bend.
bool Vst3Renderer::midiParameter(int16_t channel, int16_t number, ParamID& id) {
    auto mapping = Ptr<IMidiMapping>::query(m_instance->controller());
    return mapping && mapping->getMidiControllerAssignment(0, channel, number, id) == kResultOk;
}

bool Vst3Renderer::programParameter(ParamID& id, int32_t& steps) {
    IEditController* controller = m_instance->controller();
    const int32 count = controller ? controller->getParameterCount() : 0;
    for (int32 i = 0; i < count; ++i) {
        ParameterInfo info{};
        if (controller->getParameterInfo(i, info) != kResultOk) continue;
        // VST3's stepCount is the number of values less one, so 128 programs give 127 steps; 0
        // means a continuous parameter, which cannot pick a program. The first match wins.
        if ((info.flags & kIsProgramChange) == 0 || info.stepCount <= 0) continue;
        id = info.id;
        steps = info.stepCount;
        return true;
    }
    return false;
}

// The message is both question and answer: the component writes its count into the attributes of
// the message it is notified with. A module that does not know the message gives false, and
// `count` stays as it was.
bool Vst3Renderer::lostMidiEvents(int64_t& count) {
    auto connection = Ptr<IConnectionPoint>::query(m_instance->component());
    if (!connection) return false;
    auto message = Ptr<IMessage>::adopt((new Message)->face());
    message->setMessageID(kLostMidiEventsMessage);
    int64 lost = 0;
    if (connection->notify(message.get()) != kResultOk ||
        message->getAttributes()->getInt(kLostMidiEventsCount, lost) != kResultOk)
        return false;
    count = lost;
    return true;
}

// Looks at the first output bus alone, the one the render loop reads; 0 when there is none.
int32_t Vst3Renderer::outputChannels() const {
    const auto outs = m_instance->buses(kAudio, kOutput);
    return outs.empty() ? 0 : outs[0].channelCount;
}

bool Vst3Renderer::render(std::vector<Vst3Event> events, int64_t frames,
                          std::vector<std::vector<float>>& channels, std::string& error) {
    channels.resize(size_t(std::max(outputChannels(), 0)));
    return render(
        std::move(events), frames,
        [&](const float* const* block, int32_t count, int32_t n, std::string&) {
            // Copies the samples, since the block pointers are fetched anew for each block. They
            // are appended, so whatever a vector already holds stays in front.
            for (int32_t c = 0; c < count; ++c)
                channels[size_t(c)].insert(channels[size_t(c)].end(), block[c], block[c] + n);
            return true;
        },
        error);
}

bool Vst3Renderer::render(std::vector<Vst3Event> events, int64_t frames, const BlockSink& sink,
                          std::string& error) {
    if (frames < 0) {
        error = "a negative number of frames";
        return false;
    }
    // Stable, so events on the same frame keep the caller's order, such as a note-off ahead of the
    // next note-on of that pitch.
    std::stable_sort(events.begin(), events.end(),
                     [](const Vst3Event& a, const Vst3Event& b) { return a.frame < b.frame; });
    const int32_t outs = std::max(outputChannels(), 0);
    std::vector<const float*> block(static_cast<size_t>(outs));
    HostInstance& in = *m_instance;
    std::vector<const Vst3Event*> changes;  // the block's parameter changes
    size_t next = 0;
    for (int64_t at = 0; at < frames; at += m_options.blockSize) {
        // The last block may be short: 1000 frames in blocks of 512 give 512 and 488. Events at or
        // past `frames` are not sent.
        const int32_t n = int32_t(std::min<int64_t>(m_options.blockSize, frames - at));
        auto offsetOf = [at](const Vst3Event& e) {
            // Frame 600 in the block starting at 512 gets offset 88. The clamp matters only for
            // negative frames, since earlier blocks have taken everything before `at`.
            return int32_t(std::max<int64_t>(e.frame - at, 0));
        };
        changes.clear();
        // The block's events all go in, however many: a host's list holds a
        // few thousand, this one what the file puts in one block (as the
        // engine made directly gets them all, and loses what it loses). The
        // list gets room for every event of the block, parameter changes
        // and tempo too: more than it takes, and it only grows.
        size_t end = next;
        while (end < events.size() && events[end].frame < at + n) ++end;
        in.inputEvents().reserve(int32_t(std::min<size_t>(end - next, INT32_MAX)));
        for (; next < end; ++next) {
            const Vst3Event& e = events[next];
            const int32_t offset = offsetOf(e);
            bool queued = true;
            switch (e.kind) {
                case Vst3Event::kNoteOn:
                    queued = in.inputEvents().addNoteOn(offset, e.pitch, e.velocity, e.channel);
                    break;
                case Vst3Event::kNoteOff:
                    queued = in.inputEvents().addNoteOff(offset, e.pitch, e.velocity, e.channel);
                    break;
                case Vst3Event::kPolyPressure:
                    queued =
                        in.inputEvents().addPolyPressure(offset, e.pitch, e.velocity, e.channel);
                    break;
                case Vst3Event::kParameter:
                    // Held back until the whole block is collected, because thinning needs to know
                    // how many points each parameter has.
                    changes.push_back(&e);
                    break;
                case Vst3Event::kTempo:
                    // Carries no offset: it is set before process(), so it holds for the whole
                    // block, and the last tempo in a block wins.
                    in.setTempo(e.value);
                    break;
            }
            if (!queued) {
                error = "too many events in one block at frame " + std::to_string(e.frame);
                return false;
            }
        }
        // Each parameter's points, thinned to what its queue takes.
        for (size_t i = 0; i < changes.size(); ++i) {
            // Null marks a change already gathered under an earlier entry with the same id, so
            // each parameter is queued once, with its points still in time order.
            if (changes[i] == nullptr) continue;
            const ParamID id = changes[i]->id;
            std::vector<const Vst3Event*> points;
            for (size_t j = i; j < changes.size(); ++j) {
                if (changes[j] == nullptr || changes[j]->id != id) continue;
                points.push_back(changes[j]);
                changes[j] = nullptr;
            }
            const size_t count = points.size(), room = HostInstance::kPointsPerQueue;
            const size_t kept = std::min(count, room);
            for (size_t k = 0; k < kept; ++k) {
                // Spreads the kept points evenly and includes the first and the last, so the
                // parameter ends the block on its final value. With 10 points and room for 4, k *
                // 9 / 3 picks 0, 3, 6 and 9. Thinning needs room for at least 2 points, or the
                // divisor is 0.
                const Vst3Event& e = *points[kept < count ? k * (count - 1) / (kept - 1) : k];
                if (!in.inputChanges().addChange(id, offsetOf(e), e.value)) {
                    error = "too many parameters in one block at frame " + std::to_string(e.frame);
                    return false;
                }
            }
        }
        const tresult r = in.process(n);
        if (r != kResultOk) {
            error = "process answered " + std::to_string(r) + " at frame " + std::to_string(at);
            return false;
        }
        for (int32_t c = 0; c < outs; ++c) block[size_t(c)] = in.output(0, c);
        // An empty sink drops the audio. One that answers false ends the render with the reason it
        // put in `error`.
        if (sink && !sink(block.data(), outs, n, error)) return false;
        in.forwardOutputChanges();
    }
    return true;
}

bool Vst3Renderer::saveState(std::vector<uint8_t>& state, std::string& error) {
    HostState s;
    const tresult r = m_instance->saveState(s);
    if (r != kResultOk) {
        error = "getState answered " + std::to_string(r);
        return false;
    }
    // Only the component's part is handed out, and `state` is replaced only on success.
    state = s.component;
    return true;
}

bool Vst3Renderer::loadState(const std::vector<uint8_t>& state, std::string& error,
                             std::string_view stateType) {
    HostState s;
    s.component = state;
    const tresult r = m_instance->loadState(s, stateType);
    if (r != kResultOk) {
        error = "setState answered " + std::to_string(r);
        return false;
    }
    return true;
}

}  // namespace ZT_RenderHost
