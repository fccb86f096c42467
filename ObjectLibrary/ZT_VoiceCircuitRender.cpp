// The voice circuit's process function: it walks the voices, carries out
// each voice's scheduled event at its slice, sends the gate events, and
// renders each voice in one or two pieces around its event. A voice's
// render fills the voice's own modulation values (gate, velocity,
// pressure, key follow, alternate, random, stack position) and its
// smoothed wheels and controllers into the modulation lanes, applies glide
// and the gate fade, and then runs every child module with that voice's
// data blocks.
//
// Lanes hold one value per 4 frames; a call over slices s .. s + c - 1
// writes entries 4s .. 4(s + c) - 1 of each lane it fills. Ramps (gate,
// pressure, pitch) are linear within a call and constant values are runs
// of equal values: no per-value call, no allocation.
//
// Glide: a glide of normalised distance d runs its phase from 0 to 1 at
// 1 / (sample rate x a^3) per slice (a = Glide / 100, times the voice's
// glide variation when the product gave one), so a full Glide
// takes 16 a^3 seconds at any sample rate and in any block size; in "rate"
// mode the rate is divided by the interval in octaves, so two octaves take
// twice as long as one.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "ObjectLibrary/ZT_VoiceCircuit.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_Messages.h"
#include "ZentrixFrame/ZT_RenderInfo.h"
#include "ZentrixFrame/ZT_SharedRandom.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

namespace {

// A controller within this distance of its target takes the target (the
// smallest step of a 14-bit controller is 1.2e-4).
constexpr float kControllerSnap = 6.103888e-05f;
// Largest pressure change per lane value, by the controller smoothing
// setting 0, 1, 2.
constexpr float kPressureStep[3] = {0.01f, 0.0015f, 0.0004f};
// One octave of normalised pitch (12 / 64) is 1 / 5.3333335.
constexpr float kOctavesPerUnit = 5.3333335f;

bool isReal(int32_t slice) {
    return slice < ZT_REAL_SLICE_LIMIT;
}

bool sourceInUse(const ZT_RenderInfo* info, int32_t k) {
    if (k <= 23) return (info->usedSourceWords[0] >> (k - 1)) & 1u;
    return (info->usedSourceWords[1] >> (k - 24)) & 1u;
}

void fill(float* lane, int32_t from, int32_t count, float value) {
    std::fill(lane + from, lane + from + count, value);
}

}  // namespace

void ZT_VoiceCircuit::renderVoices(int32_t firstUnit, int32_t unitCount,
                                   ZT_RoutingRecord* ownRecord, ZT_RenderInfo* renderInfo) {
    static_cast<ZT_VoiceCircuit*>(ownRecord->module)
        ->renderAll(firstUnit, unitCount, ownRecord, renderInfo);
}

void ZT_VoiceCircuit::startFade(voiceData& vd, float step, int32_t slices) {
    vd.gateFadeStep = step;
    vd.fadeCountdown = slices;
}

void ZT_VoiceCircuit::advanceState(voiceData& vd) {
    switch (vd.state) {
        case voiceData::scheduleStart:
            vd.state = voiceData::running;
            vd.channel = vd.pending.channel;
            vd.stackIndex = vd.pending.stackIndex;
            break;
        case voiceData::scheduleRelease:
            vd.state = voiceData::releasing;
            break;
        case voiceData::releasing:
        case voiceData::fastReleasing:
            vd.state = voiceData::idle;
            break;
        case voiceData::scheduleFastRelease:
            vd.state = voiceData::fastReleasing;
            break;
        default:
            break;
    }
    if (vd.state == voiceData::idle) {
        vd.playing = voiceData::silent;
        vd.pending.velocity = 0;
    }
}

void ZT_VoiceCircuit::renderAll(int32_t s, int32_t n, ZT_RoutingRecord* ownRecord,
                                ZT_RenderInfo* info) {
    ZT_AssertAudioThread();
    applyVoiceSetup();
    ZT_VoiceCircuitData* d = data();
    if (!d || n <= 0) return;
    auto* circuitData = static_cast<ZT_CircuitData*>(ownRecord->dataBlock);
    circuitData->firstUnit = s;
    circuitData->unitCount = n;
    const int32_t c = std::clamp(info->currentVoice, 0, ZT_VOICES - 1);
    d->startedVoice = -1;

    // The order: sounding voices, the current voice, voices whose note
    // starts in this call, and last the one whose note starts latest (so
    // that it becomes the current voice).
    int32_t order[ZT_VOICES];
    int32_t count = 0;
    int32_t late = -1;
    for (int32_t v = 0; v < ZT_VOICES; ++v) {
        voiceData& vd = d->voices[v];
        if (vd.slicesTillNextEvent < 0) vd.slicesTillNextEvent = 0;
        if (v == c || vd.playing != voiceData::silent) continue;
        if (vd.pending.velocity > 0 && vd.slicesTillNextEvent < n &&
            (late < 0 || vd.slicesTillNextEvent >= d->voices[late].slicesTillNextEvent)) {
            late = v;
        }
    }
    for (int32_t v = 0; v < ZT_VOICES; ++v) {
        if (v != c && d->voices[v].playing != voiceData::silent) order[count++] = v;
    }
    order[count++] = c;
    for (int32_t v = 0; v < ZT_VOICES; ++v) {
        const voiceData& vd = d->voices[v];
        if (v == c || v == late || vd.playing != voiceData::silent) continue;
        if (vd.pending.velocity > 0 && vd.slicesTillNextEvent < n) order[count++] = v;
    }
    if (late >= 0) order[count++] = late;

    for (int32_t i = 0; i < count; ++i) {
        const int32_t v = order[i];
        voiceData& vd = d->voices[v];
        const bool current = v == c;
        // Voices in pairs: a voice that only renders (no event, no state
        // change, not released) may wait for the next such voices at the
        // engine; anything else sees the voices before it complete, as
        // they would have been one after the other.
        const int32_t e0 = vd.slicesTillNextEvent;
        const bool plain = vd.state != voiceData::scheduleFastRelease &&
                           vd.state != voiceData::idle && !(isReal(e0) && e0 < n) &&
                           vd.playing != voiceData::silent && !stuckVoice(v);
        if (!plain) flushPass(ownRecord, info);
        m_pairsOpen = plain;
        if (vd.state == voiceData::fastReleasing && vd.playing == voiceData::silent) {
            vd.state = voiceData::idle;
            vd.serial = ++d->serialCounter;
        }
        if (vd.state == voiceData::scheduleFastRelease) {
            if (vd.playing == voiceData::fadingOut) {
                ZT_STD::printv(
                    "ALERT:  myVoiceData[ voice ].state == voiceData::scheduleFastRelease while "
                    "myVoiceData[ voice ].playing == 2");
            } else if (vd.playing == voiceData::silent) {
                ZT_STD::printv(
                    "ALERT:  myVoiceData[ voice ].state == voiceData::scheduleFastRelease while "
                    "myVoiceData[ voice ].playing == 0");
            }
            vd.playing = voiceData::fadingOut;
            startFade(vd, kStopStep, kStopSlices);
            sendGate(v, kGateStop, 0.0f, 0.0f);
            vd.slicesTillNextEvent = ZT_NO_EVENT;
            vd.gate = 0;
            vd.serial = ++d->serialCounter;
            vd.state = voiceData::fastReleasing;
        }

        const int32_t e = vd.slicesTillNextEvent;
        int32_t pos = s, rem = n, next = ZT_NO_EVENT;
        if (isReal(e) && e < rem) {
            if (e >= 1) {
                if (vd.playing == voiceData::gateOn) {
                    renderVoice(v, pos, e, false, current, ownRecord, info);
                } else if (current) {
                    renderVoice(v, pos, e, true, true, ownRecord, info);
                }
                rem -= e;
                pos += e;
            }
            vd.serial = ++d->serialCounter;
            advanceState(vd);
            if (vd.pending.velocity < 1) {
                if (vd.playing == voiceData::gateOn) {
                    startFade(vd, kReleaseStep, kReleaseSlices);
                    sendGate(v, kGateRelease, 0.0f, 0.0f);
                }
                vd.gate = 0;
                vd.slicesSinceGateOff = 1;
            } else {
                next = startNote(v, e, s, info);
            }
            if (rem != 0) {
                renderVoice(v, pos, rem, vd.state == voiceData::idle, current, ownRecord, info);
            }
            vd.follower = 0;
        } else if (vd.playing == voiceData::silent) {
            if (current) renderVoice(v, pos, rem, true, true, ownRecord, info);
            next = vd.slicesTillNextEvent;
        } else {
            checkStuckVoice(v);
            if (vd.state == voiceData::idle) {
                ZT_STD::printv("ALERT! Playing is 1 but voice %d is idle", v);
            }
            next = vd.slicesTillNextEvent;
            renderVoice(v, pos, rem, vd.state == voiceData::idle, current, ownRecord, info);
        }
        if (isReal(next)) {
            vd.slicesTillNextEvent = next - n;
        } else if (isReal(vd.slicesTillNextEvent)) {
            vd.slicesTillNextEvent = ZT_NO_EVENT;
        }
    }

    m_pairsOpen = false;
    flushPass(ownRecord, info);

    // A silent voice whose event lies beyond this call was not rendered:
    // its count of slices goes on all the same. (A voice in its release
    // that a new note took stops quickly from the release's lower level,
    // and its modules finished before the note's slice: it waited for good,
    // and the note never started, in calls shorter than the stop.)
    bool rendered[ZT_VOICES] = {};
    for (int32_t i = 0; i < count; ++i) rendered[order[i]] = true;
    for (int32_t v = 0; v < ZT_VOICES; ++v) {
        voiceData& vd = d->voices[v];
        if (!rendered[v] && isReal(vd.slicesTillNextEvent))
            vd.slicesTillNextEvent = std::max(vd.slicesTillNextEvent - n, 0);
    }

    int32_t sounding = 0;
    for (voiceData& vd : d->voices) {
        vd.slicesSinceGateOff = vd.gate == 0 ? vd.slicesSinceGateOff + n : 0;
        sounding += vd.playing != voiceData::silent;
    }
    if (d->startedVoice >= 0) info->currentVoice = d->startedVoice;
    std::fill(std::begin(d->monoVoice), std::end(d->monoVoice), -1);
    if (sounding != d->soundingVoices) {
        if (sounding == 0) sendMessage(0, ZT_Message_VoicesIdle, 0, nullptr);
        d->soundingVoices = sounding;
    }
}

// ---------------------------------------------------------------- note start

int32_t ZT_VoiceCircuit::startNote(int32_t v, int32_t e, int32_t firstUnit, ZT_RenderInfo* info) {
    ZT_VoiceCircuitData* d = data();
    const ZT_VoiceCircuitParams* p = params();
    voiceData& vd = d->voices[v];
    const ZT_PendingNote& note = vd.pending;
    const float pitchA = tunedPitch(note.keyAf, v, note.channel);
    const float pitchB = tunedPitch(note.keyBf, v, note.channel);
    const float velocity = float(note.velocity) / 127.0f;
    const bool continuous = p->continuousEnv != 0;

    // A sounding voice first fades out quickly; the note starts when the
    // fade is over (the pending note stays and the event comes back).
    if (vd.playing == voiceData::gateOn && !vd.follower && !continuous) {
        vd.restartSlice = int64_t(firstUnit) + info->unitCounter + e;
        vd.playing = voiceData::fadingOut;
        startFade(vd, kStopStep, kStopSlices);
        sendGate(v, kGateStop, velocity, pitchA);
        vd.gate = 0;
        return e + kStopSlices;
    }
    if (vd.playing == voiceData::fadingOut && !vd.follower && vd.fadeCountdown > 2)
        return e + vd.fadeCountdown;

    vd.restartSlice = 0;
    const int32_t ch = std::clamp(note.channel, 0, ZT_MIDI_CHANNELS - 1);
    vd.channel = ch;
    const float lastA = d->lastPitchA[ch], lastB = d->lastPitchB[ch];
    const int32_t type =
        continuous && vd.playing == voiceData::gateOn && !vd.restart ? kGateContinue : kGateStart;
    vd.restart = 0;
    vd.keyA = note.keyA;
    vd.keyB = note.keyB;
    vd.pitchA = pitchA;
    vd.pitchB = pitchB;
    if (!vd.follower) {
        vd.velocity = velocity;
        std::fill(std::begin(vd.controllerSteps), std::end(vd.controllerSteps), 0.0f);
        std::copy(std::begin(d->controllers[ch]), std::end(d->controllers[ch]),
                  std::begin(vd.controllers));
        if (type == kGateStart) {
            // A new note does not inherit the last note's module values.
            for (int32_t k = m_firstBlockRecord + kOwnSources; k < ZT_VOICE_SOURCE_SLOTS; ++k) {
                vd.modValues[k] = 0.0f;
            }
            vd.firstSlice = 1;
        }
    }
    const int32_t pressureKey = d->cachedPrior == kHighest ? note.keyB : note.keyA;
    vd.pressure = d->channelPressure[ch][std::clamp(pressureKey, 0, ZT_KEYS - 1)];
    vd.gateLevel = 1.0f;
    vd.gateFadeStep = 0.0f;
    vd.fadeCountdown = kNoFade;
    vd.playing = voiceData::gateOn;
    if (vd.stackIndex == 0 || isMonoFamily()) d->alternate = -d->alternate;
    vd.alternate = d->alternate;
    vd.random = 2.0f * ZT_SharedRandom::next() - 1.0f;
    const int32_t voicing = std::max(d->cachedVoicing, 1);
    vd.stackSpread = voicing > 1 ? 1.0f - 2.0f * float(vd.stackIndex) / float(voicing - 1) : 1.0f;
    if (!vd.follower && d->internalMode == kLegato) {
        vd.glideStartA = pitchA;
        vd.glideStartB = pitchB;
        vd.glidePhaseA = vd.glidePhaseB = 1.0f;
        d->lastPitchA[ch] = pitchA;
        d->lastPitchB[ch] = pitchB;
    } else {
        const float f = 1.0f - p->portaRange * 0.01f;
        vd.glideStartA = (pitchA - lastA) * f + lastA;
        vd.glideStartB = (pitchB - lastB) * f + lastB;
        vd.glidePhaseA = vd.glidePhaseB = 0.0f;
    }
    if (d->internalMode == kDuo) {
        // The note's keys are the newest (or the priority) key for both
        // pitches; the first render of the voice sets pitch A to the lowest
        // and pitch B to the highest held key, also when it continues.
        vd.duoKeyA = vd.duoKeyB = -1;
    } else if (!vd.follower) {
        vd.duoKeyA = int32_t(vd.glideStartA);
        vd.duoKeyB = int32_t(vd.glideStartB);
    }
    if (!vd.follower) sendGate(v, type, vd.velocity, pitchA);
    vd.gate = 1;
    vd.slicesSinceGateOff = 0;
    d->lastVoice[ch] = v;
    if (!(isMonoFamily() && vd.stackIndex > 0)) d->startedVoice = v;
    if (vd.releasePending) {
        // Released before it started: the release follows the start.
        vd.releasePending = 0;
        vd.state = voiceData::scheduleRelease;
        vd.serial = 0;
        vd.pending.velocity = 0;
        return e + std::max(4, vd.releaseDelay);
    }
    return ZT_NO_EVENT;
}

// ---------------------------------------------------------------- one voice

void ZT_VoiceCircuit::smoothControllers(voiceData& vd, int32_t first, int32_t n,
                                        ZT_RenderInfo* info) {
    ZT_VoiceCircuitData* d = data();
    const int32_t ch = std::clamp(vd.channel, 0, ZT_MIDI_CHANNELS - 1);
    const int32_t source = params()->controllerSource;
    for (int32_t j = 0; j < 4; ++j) {
        const int32_t k = source + j;
        if (k <= 0 || k >= info->blockRecordCount) continue;
        float* lane = info->lane(k);
        const float t = d->controllers[ch][j];
        float x = vd.controllers[j];
        const float gap = t - x;
        if (std::fabs(gap) < kControllerSnap) {
            vd.controllers[j] = t;
            vd.controllerSteps[j] = 0.0f;
            fill(lane, first, n, t);
            info->currentValues[k] = t;
            continue;
        }
        float step;
        switch (info->controllerSmoothing) {
            case 1:
                step = 0.3f * gap / float(n);
                break;
            case 2: {
                const float q = (1.05f - std::fabs(gap)) * 0.5f;
                step = 12.0f * gap / (info->sampleRate * q * q);
                if (std::fabs(vd.controllerSteps[j]) > std::fabs(step))
                    step = vd.controllerSteps[j];
                const float end = x + step * float(n);
                if (gap > 0.0f ? end > t : end < t) step = gap / float(n);
                break;
            }
            default:
                step = gap / float(n);
                break;
        }
        const float lower = j == 1 ? -1.0f : 0.0f;
        for (int32_t i = 0; i < n; ++i) {
            const float next = x + step;
            if (next <= 1.0f && next >= lower) x = next;
            lane[first + i] = x;
        }
        vd.controllerSteps[j] = step;
        vd.controllers[j] = std::fabs(t - x) < kControllerSnap ? t : x;
        info->currentValues[k] = vd.controllers[j];
    }
}

void ZT_VoiceCircuit::followDuoKeys(voiceData& vd, int32_t v, int32_t ch) {
    const ZT_VoiceCircuitParams* p = params();
    ZT_VoiceCircuitData* d = data();
    int32_t lowest, highest;
    findHeldKeyRange(ch, &lowest, &highest);
    if (lowest < ZT_KEYS) {
        const float f = 1.0f - p->portaRange * 0.01f;
        if (lowest != vd.duoKeyA) {
            vd.duoKeyA = lowest;
            vd.pitchA = tunedPitch(float(lowest), v, vd.pending.channel);
            vd.glideStartA = d->lastPitchA[ch] + (vd.pitchA - d->lastPitchA[ch]) * f;
            vd.glidePhaseA = 0.0f;
        }
        if (highest != vd.duoKeyB) {
            vd.duoKeyB = highest;
            vd.pitchB = tunedPitch(float(highest), v, vd.pending.channel);
            vd.glideStartB = d->lastPitchB[ch] + (vd.pitchB - d->lastPitchB[ch]) * f;
            vd.glidePhaseB = 0.0f;
        }
    }
}

void ZT_VoiceCircuit::holdModuleSources(voiceData& vd, int32_t first, int32_t n,
                                        ZT_RenderInfo* info) {
    ZT_VoiceCircuitData* d = data();
    const int32_t own = m_firstBlockRecord;
    for (int32_t k = own + kOwnSources; k < info->blockRecordCount; ++k) {
        if (k > ZT_MAX_MOD_SOURCES || k >= ZT_VOICE_SOURCE_SLOTS) {
            if (!d->sourceBeyondLogged) {
                ZT_STD::printv("Oi, no activity status for ModBuffer %d\n", k);
                d->sourceBeyondLogged = 1;
            }
            continue;
        }
        if (!sourceInUse(info, k)) continue;
        fill(info->lane(k), first, n, vd.modValues[k]);
        info->currentValues[k] = vd.modValues[k];
    }
}

// Answers the gate level to carry over.
float ZT_VoiceCircuit::endGateFade(voiceData& vd, int32_t c, float level, ZT_RenderInfo* info) {
    const int32_t own = m_firstBlockRecord;
    info->setSourceActive(own + kGateSource, true);
    if (vd.fadeCountdown < kNoFade) {
        if (vd.fadeCountdown <= c) {
            vd.gateFadeStep = 0.0f;
            vd.fadeCountdown = 0;
            level = 0.0f;
            info->setSourceActive(own + kGateSource, false);
            if (vd.playing == voiceData::fadingOut) vd.playing = voiceData::silent;
        } else {
            vd.fadeCountdown -= c;
        }
    }
    return level;
}

void ZT_VoiceCircuit::renderVoice(int32_t v, int32_t s, int32_t c, bool released, bool current,
                                  ZT_RoutingRecord* ownRecord, ZT_RenderInfo* info) {
    ZT_VoiceCircuitData* d = data();
    const ZT_VoiceCircuitParams* p = params();
    voiceData& vd = d->voices[v];
    const int32_t n = 4 * c, first = 4 * s, last = 4 * (s + c) - 1;
    const int32_t ch = std::clamp(vd.channel, 0, ZT_MIDI_CHANNELS - 1);
    const int32_t own = m_firstBlockRecord;

    // 1. Duo: pitch A follows the lowest held key, pitch B the highest.
    if (d->internalMode == kDuo && !released) followDuoKeys(vd, v, ch);

    // 2. The channel's wheels and controllers, smoothed for this voice.
    smoothControllers(vd, first, n, info);

    // 3. Pitch terms: one semitone is 1/64.
    const float fine = p->fineTune * 0.01f / 64.0f;
    const float offset = p->stackOffsets[std::clamp(vd.stackIndex, 0, 7)];
    const float targetA = (vd.pitchA + offset - 64.0f) / 64.0f;
    const float targetB = (vd.pitchB + offset - 64.0f) / 64.0f;
    float bend = 0.0f;
    const int32_t bendSource = p->controllerSource + 1;
    if (bendSource > 0 && bendSource < info->blockRecordCount) {
        const float* lane = info->lane(bendSource);
        const int32_t range = ZT_KeyTuning::bendRange(lane[last] >= 0.0f ? p->bendUp : p->bendDown);
        bend = lane[first] * float(range) / 64.0f;
    }

    // 4. The voice's key and velocity for the modules.
    info->voiceKey = vd.pending.keyA;
    info->voiceVelocity = int32_t(vd.velocity * 127.0f);

    // 5. Sources of other modules hold this voice's values until their
    // producers run for it.
    holdModuleSources(vd, first, n, info);

    // 6. Child circuits hear of the voice before its modules run.
    const bool afterCall = m_hasChildCircuits && beforeVoiceRender(ownRecord, last, info);

    // 7. The matrix routes that target the circuit, with this voice's values.
    ZT_CircuitState* state = getState();
    applyRoutes(state, s, c, info);

    // 8. Glide.
    auto glide = [&](float& phase, float start, float pitch, float a, float& lastPitch,
                     float target, float& current, float& increment) {
        increment = 0.0f;
        if (phase >= 1.0f) {
            current = target;
            return;
        }
        if (!released && a <= 0.0f) {
            phase = 1.0f;
            lastPitch = pitch;
            current = target;
            return;
        }
        const float from = (offset + start - 64.0f) / 64.0f;
        const float distance = target - from;
        current = from + phase * distance;
        if (released) return;
        float rate = 1.0f / (info->sampleRate * a * a * a);
        if (p->portaMode == 1 && distance != 0.0f) {
            rate /= std::fabs(distance) * kOctavesPerUnit;
        }
        phase = std::min(1.0f, phase + float(c) * rate);
        increment = (from + phase * distance - current) / float(n);
        if (d->lastVoice[ch] == v) lastPitch = start + phase * (pitch - start);
    };
    float currentA, incrementA, currentB, incrementB;
    const float variation =
        p->glideVariation && v < p->glideVariationCount ? p->glideVariation[v] : 1.0f;
    const float a = p->porta * 0.01f * variation;
    const float a2 = std::max(0.0f, (p->porta + p->porta2) * 0.01f * variation);
    glide(vd.glidePhaseA, vd.glideStartA, vd.pitchA, a, d->lastPitchA[ch], targetA, currentA,
          incrementA);
    glide(vd.glidePhaseB, vd.glideStartB, vd.pitchB, a2, d->lastPitchB[ch], targetB, currentB,
          incrementB);

    // 9. Pressure, limited per value by the smoothing setting.
    const float limit = kPressureStep[std::clamp(info->controllerSmoothing, 0, 2)];
    const float pressureTarget =
        d->channelPressure[ch][std::clamp(vd.pending.keyA, 0, ZT_KEYS - 1)];
    const float pressureStep = std::clamp((pressureTarget - vd.pressure) / float(n), -limit, limit);

    // 4 (the values at the start of the call) and 10: the own lanes.
    const float startValues[kOwnSources] = {
        vd.gateLevel * vd.gateLevel, vd.velocity,  vd.pressure, bend + currentA + fine,
        bend + currentB + fine,      vd.alternate, vd.random,   vd.stackSpread};
    for (int32_t i = 0; i < kOwnSources; ++i) {
        if (own + i < ZT_VOICE_SOURCE_SLOTS) vd.modValues[own + i] = startValues[i];
        info->currentValues[own + i] = startValues[i];
    }
    float* gate = info->lane(own + kGateSource);
    float level = vd.gateLevel, step = vd.gateFadeStep;
    for (int32_t i = 0; i < n; ++i) {
        gate[first + i] = level * level;
        level -= step;
        if (level < 0.0f) {
            level = 0.0f;
            step = 0.0f;
        }
    }
    vd.gateFadeStep = step;
    fill(info->lane(own + kVelocitySource), first, n, vd.velocity);
    float* pressureLane = info->lane(own + kPressureSource);
    float pressureValue = vd.pressure;
    for (int32_t i = 0; i < n; ++i) pressureLane[first + i] = (pressureValue += pressureStep);
    float* keyA = info->lane(own + kKeyFollowSource);
    float* keyB = info->lane(own + kKeyFollow2Source);
    for (int32_t i = 0; i < n; ++i) {
        keyA[first + i] = bend + currentA + fine;
        keyB[first + i] = bend + currentB + fine;
        currentA += incrementA;
        currentB += incrementB;
    }
    fill(info->lane(own + kAlternateSource), first, n, vd.alternate);
    fill(info->lane(own + kRandomSource), first, n, vd.random);
    fill(info->lane(own + kStackVoiceSource), first, n, vd.stackSpread);

    // 11. Pressure and gate level carry over; the fade's end silences the
    // gate and ends a quick stop.
    vd.pressure = pressureValue;
    level = endGateFade(vd, c, level, info);
    vd.gateLevel = level;

    // 12. The children (the voice may wait for a partner at the engine:
    // ZT_VoiceCircuitPairs.cpp; its render then goes on from there).
    VoiceRun run{v, s, c, released, current, afterCall, 0, 0};
    if (runChildren(run, ownRecord, info)) finishVoice(run, ownRecord, info);
}

void ZT_VoiceCircuit::finishVoice(const VoiceRun& run, ZT_RoutingRecord* ownRecord,
                                  ZT_RenderInfo* info) {
    ZT_VoiceCircuitData* d = data();
    voiceData& vd = d->voices[run.voice];
    const int32_t last = 4 * (run.firstUnit + run.unitCount) - 1;

    // 13. A voice whose modules report it finished is free. A voice that
    // is free already keeps its serial: the current voice runs its modules
    // while silent, and a report every call would make it the newest idle
    // voice for good.
    if (run.finished && (vd.playing != voiceData::silent || vd.state != voiceData::idle)) {
        vd.playing = voiceData::silent;
        vd.serial = ++d->serialCounter;
        advanceState(vd);
    }

    // 14. The routes' targets get their values back.
    restoreRoutes(getState(), info);

    // 15. Child circuits that asked for it hear the voice is done.
    if (run.afterCall && ownRecord->module == this) afterVoiceRender(ownRecord, info);

    // 16. This voice's last value of every source.
    const int32_t sources = std::min(info->blockRecordCount, ZT_VOICE_SOURCE_SLOTS);
    for (int32_t k = 1; k < sources; ++k) vd.modValues[k] = info->lane(k)[last];
    vd.firstSlice = 0;
    vd.previousState = vd.state;
}

bool ZT_VoiceCircuit::runChildren(VoiceRun& run, ZT_RoutingRecord* ownRecord, ZT_RenderInfo* info) {
    ZT_CircuitState* state = getState();
    const int32_t stride = params()->childDataSize;
    const int32_t last = 4 * (run.firstUnit + run.unitCount) - 1;
    const int32_t v = run.voice, s = run.firstUnit, c = run.unitCount;
    for (int32_t i = run.child; i < 64 && state->activeList[i] != 0xFF; ++i) {
        ZT_RoutingRecord* record = &state->records[state->activeList[i]];
        if (run.released && !record->module->runsInModulationPass()) continue;
        // This voice's copy of the record: its data blocks, its number, and
        // the finished report of the module before.
        ZT_RoutingRecord r = *record;
        r.dataBlock = static_cast<uint8_t*>(record->dataBlock) + int64_t(v) * stride;
        r.instance = uint8_t(v);
        r.sliceTag = ownRecord->sliceTag;
        r.flags = (record->flags & ~ZT_ROUTE_VoiceFinished) | run.finished;
        if (state->busyList[i]) {
            runModule(this, s, c, &r, info);
        } else {
            if (r.fadeRunning) {
                bypassFade(s, c, &r, info);
            } else if (r.isActive() && r.process) {
                ZT_VoicePairing* pairing =
                    m_pairsOpen && !run.released ? r.module->pairingFor(r) : nullptr;
                if (pairing && waitForPartner(run, i, r, *pairing, ownRecord, info)) return false;
                r.process(s, c, &r, info);
            }
            gatherSources(this, r.module, last, info);
        }
        run.finished = r.flags & ZT_ROUTE_VoiceFinished;
        if (run.current) {
            record->flags = r.flags & ~ZT_ROUTE_VoiceFinished;
            record->fadeRunning = r.fadeRunning;
            record->fadeValue = r.fadeValue;
        }
    }
    return true;
}
