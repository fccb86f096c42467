// Voices in pairs. A module under the circuit that renders several
// voices' calls in one pass (ZT_VoicePairing.h: the voice engine on its
// paired AVX2 path, two pairs at a time) gets its call split: the circuit
// has it set up the call of a voice, keeps the voice's context and moves
// on to the next voice; when ZT_VoicePairing::kSlots voices wait at the
// module (or the voice loop needs them complete), their samples are
// rendered together, and each voice's render goes on from the module, with
// its own context given back, in the order the voices came. Voices that
// find no partner render alone (the module plays them with idle lanes).
//
// Why nothing changes audibly, or at all: what each voice's modules see is
// what they saw one voice after the other. The modules before the pairing
// one run for the voice as before; the pairing module takes at its set-up
// what its samples read of the render record and of the parameters (its
// per-sample work needs neither afterwards); the modules after it run with
// the voice's lanes, key, velocity, source activity and matrix routes as
// the voice left them. Only plain renders wait for a partner (the voice
// loop opens pairing for voices without an event, a state change or a
// released pass): every event, gate message, stuck-voice release and
// silent render of the current voice comes after the voices before it
// have completed, so the voice states, serials, gate synchronisation and
// shared generators see the order of old. A voice whose engine would read
// what the voice before it leaves (a start in "catch" mode takes the
// engine's free-running phases) completes the waiting voice first and
// renders alone.
// All of this holds for any number of waiting voices as it does for two:
// each voice's modules before the pairing one run as before, and those
// after it with the voice's context as the voice left it.
//
// What a pass keeps is copied, never allocated: the lanes (at most
// kPassLanes block records; more, and the circuit renders one voice after
// the other) and the routes' written values (at most kPassRoutes).
//
// Thread contract: audio thread, inside renderVoices.
#include <algorithm>
#include <cstring>

#include "ObjectLibrary/ZT_VoiceCircuit.h"
#include "ZentrixFrame/ZT_AudioObject.h"
#include "ZentrixFrame/ZT_RenderInfo.h"

bool ZT_VoiceCircuit::waitForPartner(VoiceRun& run, int32_t child, ZT_RoutingRecord& r,
                                     ZT_VoicePairing& pairing, ZT_RoutingRecord* ownRecord,
                                     ZT_RenderInfo* info) {
    const ZT_CircuitState* state = getState();
    const int32_t ci = state->circuitIndex;
    const int32_t routes =
        info->routes && info->routeCount > 0 && ci >= 0 && ci < info->circuitCount
            ? info->circuitApplyCounts[ci]
            : 0;
    if (m_hasChildCircuits || info->blockRecordCount > kPassLanes || routes > kPassRoutes)
        return false;
    // The waiting voices hold slots 0 to m_waitingCount - 1, in the order
    // they came; one is always free.
    const int32_t slot = m_waitingCount;
    Pass& pass = m_passes[slot];
    if (pairing.readsPreviousVoice(r)) {
        // It needs the waiting voices complete: kept aside meanwhile.
        if (m_waitingCount > 0) {
            saveContext(pass, info);
            flushPass(ownRecord, info);
            loadContext(pass, info);
        }
        return false;
    }
    pass.run = run;
    pass.run.child = child;
    pass.record = r;
    pass.pairing = &pairing;
    pairing.prepareCall(slot, run.firstUnit, run.unitCount, pass.record, info);
    saveContext(pass, info);
    if (++m_waitingCount == ZT_VoicePairing::kSlots) flushPass(ownRecord, info);
    return true;
}

void ZT_VoiceCircuit::flushPass(ZT_RoutingRecord* ownRecord, ZT_RenderInfo* info) {
    const int32_t waiting = m_waitingCount;
    if (waiting <= 0) return;
    m_waitingCount = 0;
    // Each module renders its waiting calls in one request, in the order
    // the voices came.
    bool rendered[ZT_VoicePairing::kSlots] = {};
    for (int32_t i = 0; i < waiting; ++i) {
        if (rendered[i]) continue;
        ZT_VoicePairing* const pairing = m_passes[i].pairing;
        int32_t slots[ZT_VoicePairing::kSlots];
        int32_t count = 0;
        for (int32_t j = i; j < waiting; ++j) {
            if (!rendered[j] && m_passes[j].pairing == pairing) {
                rendered[j] = true;
                slots[count++] = j;
            }
        }
        pairing->renderCalls(slots, count);
    }
    for (int32_t i = 0; i < waiting; ++i) completePass(i, ownRecord, info);
}

void ZT_VoiceCircuit::completePass(int32_t slot, ZT_RoutingRecord* ownRecord, ZT_RenderInfo* info) {
    Pass& pass = m_passes[slot];
    loadContext(pass, info);
    const bool open = m_pairsOpen;
    m_pairsOpen = false;
    pass.pairing->finishCall(slot, pass.record, info);
    VoiceRun run = pass.run;
    ZT_CircuitState* state = getState();
    ZT_RoutingRecord* record = &state->records[state->activeList[run.child]];
    gatherSources(this, pass.record.module, 4 * (run.firstUnit + run.unitCount) - 1, info);
    run.finished = pass.record.flags & ZT_ROUTE_VoiceFinished;
    if (run.current) {
        record->flags = pass.record.flags & ~ZT_ROUTE_VoiceFinished;
        record->fadeRunning = pass.record.fadeRunning;
        record->fadeValue = pass.record.fadeValue;
    }
    ++run.child;
    if (runChildren(run, ownRecord, info)) finishVoice(run, ownRecord, info);
    m_pairsOpen = open;
}

void ZT_VoiceCircuit::saveContext(Pass& pass, ZT_RenderInfo* info) {
    pass.laneCount = std::clamp(info->blockRecordCount, 0, kPassLanes);
    std::memcpy(pass.lanes, info->blockRecords, sizeof(ZT_BlockRecord) * size_t(pass.laneCount));
    pass.voiceKey = info->voiceKey;
    pass.voiceVelocity = info->voiceVelocity;
    std::memcpy(pass.sourceActive, info->sourceActive, sizeof pass.sourceActive);

    // The routes as this voice applied them, then their targets back at
    // their own values for the next voice.
    const ZT_CircuitState* state = getState();
    const int32_t ci = state->circuitIndex;
    pass.routeCount = 0;
    if (!info->routes || info->routeCount <= 0 || ci < 0 || ci >= info->circuitCount) return;
    pass.routeCount = std::min(info->circuitApplyCounts[ci], kPassRoutes);
    const int32_t* entries = info->circuitApplyEntries + ci * info->routeCount;
    for (int32_t e = 0; e < pass.routeCount; ++e) {
        const ZT_ModRoute& route = info->routes[entries[e]];
        pass.routeWritten[e] = route.written;
        pass.routeApplied[e] = route.applied != 0 && route.target;
    }
    restoreRoutes(state, info);
}

void ZT_VoiceCircuit::loadContext(const Pass& pass, ZT_RenderInfo* info) {
    std::memcpy(info->blockRecords, pass.lanes, sizeof(ZT_BlockRecord) * size_t(pass.laneCount));
    info->voiceKey = pass.voiceKey;
    info->voiceVelocity = pass.voiceVelocity;
    std::memcpy(info->sourceActive, pass.sourceActive, sizeof pass.sourceActive);
    if (pass.routeCount == 0) return;
    const int32_t ci = getState()->circuitIndex;
    const int32_t* entries = info->circuitApplyEntries + ci * info->routeCount;
    for (int32_t e = 0; e < pass.routeCount; ++e) {
        ZT_ModRoute& route = info->routes[entries[e]];
        if (!pass.routeApplied[e] || !route.target) continue;
        route.saved = *route.target;
        *route.target = pass.routeWritten[e];
        route.written = pass.routeWritten[e];
        route.applied = 1;
    }
}
