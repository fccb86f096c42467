/*
 * Answers parameter queries from two stores in the engine: its parameter block for the settings,
 * its display area for the meters and step values. prepare copies the engine pointer into the
 * state block, where the static processBlock picks it up, so it has to run first. processBlock
 * then blends two neighbouring snapshots into the sixteen displayed values, unless the engine's
 * display counter shows a recent enough drawing.
 */
#include "Instrument/Velmora_Sequencer.h"

#include <cmath>
#include <cstring>

#include "Instrument/Velmora_Osc.h"
#include "ZentrixFrame/ZT_Format.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_RenderInfo.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

namespace {

// A name's position is the parameter value it stands for, so the order, the maximum of 2 in
// settings() and the count 3 in getValueStrings belong together.
const ZT_ValueName kTimeNames[3] = {"1/16", "1/1", "1s"};
const ZT_ValueName kGateNames[3] = {"free", "sync", "gate"};

const ZT_parameter* settings() {
    static ZT_parameter t[11];
    // Initializing this static fills the table once, on the first call. Row numbers must follow
    // the Parameter enum, because getParameterInfo indexes the table with it.
    static const bool built = [] {
        auto rec = [](int i, const char* s, const char* l, int32_t type, float lo, float hi,
                      float d,
                      uint32_t flags) { ZT_declareParameter(t[i], s, l, type, lo, hi, d, flags); };
        rec(0, "Time", "Time", k_integer, 0, 2, 0, 0x4);
        rec(1, "Div", "Divide", k_float, 1, 16, 1, 0x7);
        rec(2, "gate", "Gate/Trigger", k_integer, 0, 2, 2, 0x4);
        rec(3, "Mul1", "Multiply1", k_integer, 1, 16, 1, 0x4);
        rec(4, "Mul2", "Multiply2", k_integer, 1, 16, 1, 0x4);
        rec(5, "Mul3", "Multiply3", k_integer, 1, 16, 1, 0x4);
        rec(6, "Mul4", "Multiply4", k_integer, 1, 16, 1, 0x4);
        rec(7, "SnMo", "Snapshot Morph", k_float, 0, 8, 0, 0x207);
        // The maximum 0 holds only without an engine; getParameterInfo overwrites it in its copy.
        rec(8, "SnMS", "Mod: Snapshot S", k_integer, 0, 0, 0, 0x4);
        rec(9, "SnMD", "Mod: Snapshot D", k_float, -8, 8, 0, 0x7);
        rec(10, "SnpM", "Snapshot Meter", k_meter, 0, 8, 0, 0);
        return true;
    }();
    (void)built;
    return t;
}

}  // namespace

Velmora_Sequencer::Velmora_Sequencer(ZT_AudioMan* audioMan, const char* name, Velmora_Osc* engine,
                                     int32_t index)
    : Velmora_ParamModule(audioMan, name, engine, index, "Sequencer %d") {
    setParamCount(kParameterCount);
}

Velmora_Sequencer::~Velmora_Sequencer() = default;

ZT_parameter* Velmora_Sequencer::getParameterInfo(int32_t index) {
    if (index < 0 || index >= kParameterCount) return nullptr;
    if (index <= kSnpM) {
        m_record = settings()[index];
        if (index == kSnMS && m_engine) m_record.maxValue = float(m_engine->getChoiceCount() - 1);
    } else {
        char name[16];
        m_record = ZT_parameter{};
        if (index < kSRL1) {
            ZT_STD::snprintv(name, sizeof name, "SVM%d", index - 10);
            m_record.set(name, name, k_meter, "", -1, 1, 0);
        } else if (index < kV1_1) {
            ZT_STD::snprintv(name, sizeof name, "SRL%d", index - 26);
            m_record.set(name, name, k_meter, "", 0, 1, 0);
        } else {
            // Index 43 gives V1_1; 59 gives s = 16 / 16 + 1 = 2 and n = 59 - 42 - 16 = 1; the
            // last, 170, gives V8_16.
            const int32_t s = (index - kV1_1) / 16 + 1;
            const int32_t n = index - 42 - 16 * (s - 1);
            ZT_STD::snprintv(name, sizeof name, "V%d_%d", s, n);
            m_record.set(name, name, k_float, "", -100, 100, 0);
        }
    }
    m_record.ParamID = index;
    return &m_record;
}

int32_t Velmora_Sequencer::getValueStrings(int32_t index, const ZT_ValueName*& names) {
    switch (index) {
        case kTime:
            names = kTimeNames;
            return 3;
        case kGate:
            names = kGateNames;
            return 3;
        case kSnMS:
            return m_engine ? m_engine->getValueStrings(Velmora_Osc::kOutSrc1, names) : 0;
        default:
            return 0;
    }
}

void* Velmora_Sequencer::getParameterAddress(int32_t index) {
    if (!m_engine || index < 0 || index >= kParameterCount) return nullptr;
    // The display area is laid out in index order from SVM1, so V1_1 lies at 43 - 11 = 32. It
    // needs no parameter block, hence the place before that check.
    if (index >= kSVM1) return m_engine->display() + (index - kSVM1);
    if (index == kSnpM) return m_engine->displayPosition();
    Velmora_OscParams* p = block();
    if (!p) return nullptr;
    switch (index) {
        case kTime:
            return &p->seqTime;
        case kDiv:
            return &p->seqDivide;
        case kGate:
            return &p->seqGate;
        case kSnMo:
            return &p->seqMorph;
        case kSnMS:
            return &p->morphSource;
        case kSnMD:
            return &p->seqMorphDepth;
        default:
            // Only indices 3 to 6 get here, giving elements 0 to 3.
            return &p->seqMultiply[index - kMul1];
    }
}

ZT_ProcessFunction Velmora_Sequencer::getProcessFunction(ZT_RenderInfo*) {
    return &Velmora_Sequencer::processBlock;
}

void Velmora_Sequencer::prepare() {
    if (m_stateBlock) std::memcpy(m_stateBlock, &m_engine, sizeof m_engine);
}

void Velmora_Sequencer::processBlock(int32_t first, int32_t, ZT_RoutingRecord* record,
                                     ZT_RenderInfo* ri) {
    ZT_AssertAudioThread();
    Velmora_Osc* engine = nullptr;
    if (record->stateBlock) std::memcpy(&engine, record->stateBlock, sizeof engine);
    if (!engine || !engine->params()) {
        ZT_STD::printv("no controller...");
        return;
    }
    // Eight slices behind: a voice that drew the display since then keeps it.
    const int64_t c = ri->unitCounter;
    // With c = 100 and first = 2 the target is 94, and a display counter of 94 or more ends the
    // call.
    const int64_t target = c > 8 ? c + first - 8 : 0;
    if (engine->displayCounter() >= target) return;
    // Storing the target, not the current slice, lets the next later slice draw again if no voice
    // has.
    engine->displayCounter() = target;
    const float v = engine->params()->seqMorph;
    const int32_t w = int32_t(v);
    // The mask closes the circle of eight: 7.25 blends snapshot 7 into 0 with t = 0.25, and 8
    // shows the same as 0.
    const int32_t k = w & 7;
    const int32_t k2 = (w + 1) & 7;
    const float t = v - float(w);
    float* display = engine->display();
    const float* A = display + Velmora_Osc::kDisplaySnapshots + 16 * k;
    const float* B = display + Velmora_Osc::kDisplaySnapshots + 16 * k2;
    for (int32_t i = 0; i < 16; ++i) {
        // Step values of -100 to 100 become the meters' -1 to 1.
        display[Velmora_Osc::kDisplayValues + i] = (A[i] + (B[i] - A[i]) * t) * 0.01f;
    }
    *engine->displayPosition() = float(k) + t;
}
