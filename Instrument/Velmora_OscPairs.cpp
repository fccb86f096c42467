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
    Slot& s = this->slot(slot);
    s.voice = nullptr;
    if (!Velmora_Osc::plays(firstUnit, unitCount)) return;
    s.params = static_cast<Velmora_OscParams*>(record.stateBlock);
    s.voice = static_cast<Velmora_OscVoice*>(record.dataBlock);
    const bool calibrated =
        record.process == Velmora_Osc::processFunction(true, Velmora_VectorPath::kAvx2Pairs);
    Velmora_OscSetup::setUpCall(m_engine, *s.params, *s.voice, s.call, firstUnit, unitCount,
                                &record, renderInfo, calibrated);
}

bool Velmora_OscPairs::match(const Slot& x, const Slot& y) {
    const Velmora_OscCall& cx = x.call.call;
    const Velmora_OscCall& cy = y.call.call;
    return x.voice && y.voice && y.params == x.params && cy.firstSlice == cx.firstSlice &&
           cy.slices == cx.slices && cy.F == cx.F && cy.calibrated == cx.calibrated;
}

void Velmora_OscPairs::renderCalls(const int32_t slots[], int32_t count) {
    ZT_AssertAudioThread();
    if (count == 4) {
        Slot* s[4];
        for (int32_t i = 0; i < 4; ++i) s[i] = &slot(slots[i]);
        const bool apart = s[0] != s[1] && s[0] != s[2] && s[0] != s[3] && s[1] != s[2] &&
                           s[1] != s[3] && s[2] != s[3];
        if (apart && match(*s[0], *s[1]) && match(*s[0], *s[2]) && match(*s[0], *s[3])) {
            Velmora_OscVoice* const a[2] = {s[0]->voice, s[1]->voice};
            Velmora_OscVoice* const b[2] = {s[2]->voice, s[3]->voice};
            Velmora_OscSetup::CallState* const ca[2] = {&s[0]->call, &s[1]->call};
            Velmora_OscSetup::CallState* const cb[2] = {&s[2]->call, &s[3]->call};
            Velmora_OscSignalPath::renderAvx2TwoPairs(m_engine, *s[0]->params, a, ca, b, cb);
            if (s[0]->call.call.F == 2) {
                for (int32_t i = 0; i < 4; i += 2) {
                    ZT_Polyphase::stage2xPair(s[i]->voice->oversampled, s[i]->voice->decimator[0],
                                              s[i + 1]->voice->oversampled,
                                              s[i + 1]->voice->decimator[0],
                                              ZT_UNIT_FRAMES * s[i]->call.call.slices);
                }
                for (Slot* x : s) x->call.call.halfBandStaged = true;
            }
            return;
        }
    }
    for (int32_t i = 0; i < count; i += 2) renderPair(slots[i], i + 1 < count ? slots[i + 1] : -1);
}

void Velmora_OscPairs::renderPair(int32_t a, int32_t b) {
    Slot& x = slot(a);
    Slot* y = b >= 0 && (b & (kSlots - 1)) != (a & (kSlots - 1)) ? &slot(b) : nullptr;
    if (y && !y->voice) y = nullptr;
    if (!x.voice) {
        if (y)
            Velmora_OscSignalPath::renderAvx2Pair(m_engine, *y->params, *y->voice, y->call, nullptr,
                                                  nullptr);
        return;
    }
    if (y && match(x, *y)) {
        Velmora_OscSignalPath::renderAvx2Pair(m_engine, *x.params, *x.voice, x.call, y->voice,
                                              &y->call);
        // Both voices' 2:1 half-band in one pass (its sections' chains
        // bound it): the finish only splits each voice's output.
        if (x.call.call.F == 2) {
            ZT_Polyphase::stage2xPair(x.voice->oversampled, x.voice->decimator[0],
                                      y->voice->oversampled, y->voice->decimator[0],
                                      ZT_UNIT_FRAMES * x.call.call.slices);
            x.call.call.halfBandStaged = y->call.call.halfBandStaged = true;
        }
        return;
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
    Slot& s = this->slot(slot);
    if (!s.voice) return;
    Velmora_OscSignalPath::endCall(m_engine, *s.params, *s.voice, s.call, record.instance,
                                   renderInfo);
    s.voice = nullptr;
}
