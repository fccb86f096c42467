#include "Instrument/Velmora_OscPairs.h"

#include "Instrument/Velmora_Osc.h"
#include "Instrument/Velmora_OscSignalPath.h"
#include "ObjectLibrary/ZT_Polyphase.h"
#include "ZentrixFrame/ZT_RenderInfo.h"
#include "ZentrixFrame/ZT_RoutingRecord.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

bool Velmora_OscPairs::readsPreviousVoice(const ZT_RoutingRecord& record) {
    const auto& v = *static_cast<const Velmora_OscVoice*>(record.dataBlock);
    const auto& p = *static_cast<const Velmora_OscParams*>(record.stateBlock);
    if (!v.reset) return false;
    for (int32_t slot = 0; slot < 4; ++slot) {
        if (p.reset[slot] == 2) return true;
    }
    return false;
}

void Velmora_OscPairs::prepareCall(int32_t slot, int32_t firstUnit, int32_t unitCount,
                                   ZT_RoutingRecord& record, ZT_RenderInfo* renderInfo) {
    ZT_AssertAudioThread();
    Slot& s = m_slots[slot & 1];
    s.voice = nullptr;
    if (!Velmora_Osc::plays(firstUnit, unitCount)) return;
    s.params = static_cast<Velmora_OscParams*>(record.stateBlock);
    s.voice = static_cast<Velmora_OscVoice*>(record.dataBlock);
    const bool calibrated =
        record.process == Velmora_Osc::processFunction(true, Velmora_VectorPath::kAvx2Pairs);
    Velmora_OscSetup::setUpCall(m_engine, *s.params, *s.voice, s.call, firstUnit, unitCount,
                                &record, renderInfo, calibrated);
}

void Velmora_OscPairs::renderCalls(int32_t a, int32_t b) {
    ZT_AssertAudioThread();
    Slot& x = m_slots[a & 1];
    Slot* y = b >= 0 && (b & 1) != (a & 1) ? &m_slots[b & 1] : nullptr;
    if (y && !y->voice) y = nullptr;
    if (!x.voice) {
        if (y)
            Velmora_OscSignalPath::renderAvx2Pair(m_engine, *y->params, *y->voice, y->call, nullptr,
                                                  nullptr);
        return;
    }
    const Velmora_OscCall& cx = x.call.call;
    if (y) {
        const Velmora_OscCall& cy = y->call.call;
        if (y->params == x.params && cy.firstSlice == cx.firstSlice && cy.slices == cx.slices &&
            cy.F == cx.F && cy.calibrated == cx.calibrated) {
            Velmora_OscSignalPath::renderAvx2Pair(m_engine, *x.params, *x.voice, x.call, y->voice,
                                                  &y->call);
            // Both voices' 2:1 half-band in one pass (its sections' chains
            // bound it): the finish only splits each voice's output.
            if (cx.F == 2) {
                ZT_Polyphase::stage2xPair(x.voice->oversampled, x.voice->decimator[0],
                                          y->voice->oversampled, y->voice->decimator[0],
                                          ZT_UNIT_FRAMES * cx.slices);
                x.call.call.halfBandStaged = y->call.call.halfBandStaged = true;
            }
            return;
        }
    }
    Velmora_OscSignalPath::renderAvx2Pair(m_engine, *x.params, *x.voice, x.call, nullptr, nullptr);
    if (y) {
        Velmora_OscSignalPath::renderAvx2Pair(m_engine, *y->params, *y->voice, y->call, nullptr,
                                              nullptr);
    }
}

void Velmora_OscPairs::finishCall(int32_t slot, ZT_RoutingRecord& record,
                                  ZT_RenderInfo* renderInfo) {
    ZT_AssertAudioThread();
    Slot& s = m_slots[slot & 1];
    if (!s.voice) return;
    Velmora_OscSignalPath::endCall(m_engine, *s.params, *s.voice, s.call, record.instance,
                                   renderInfo);
    s.voice = nullptr;
}
