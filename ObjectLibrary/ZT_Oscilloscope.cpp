// The oscilloscope's capture.
//
// Each display point covers S = max(1, truncate(2^Frequency x sample rate /
// 512)) input values, so the 512 points span about 2^Frequency seconds;
// the input is scaled by 2^Scale. A capture after a restart begins at
// once; later captures wait for the trigger once the 512 points are full:
// the trigger arms when the input falls from above Crossing1 to it or
// below, and fires when it then rises from below Crossing2 to it or above
// (levels in percent). A firing starts a new capture only when the value
// before it was at or below 0.
#include "ObjectLibrary/ZT_Oscilloscope.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_Messages.h"
#include "ZentrixFrame/ZT_RenderInfo.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

namespace {

// The position in this table is the value stored in State::mode. getValueStrings returns the
// length as a literal 2, so a new name needs both places changed.
const ZT_ValueName kScopeModeNames[2] = {"Continuous", "Buffered"};

// One table serves every instance of the module, and getParameterInfo hands out pointers into it.
ZT_parameter* scopeRecords() {
    static ZT_parameter r[ZT_Oscilloscope::kParameters];
    // The initialiser of a static local runs once, even when several threads arrive together, so
    // the records are filled before the first caller gets them.
    static const bool built = [] {
        using S = ZT_Oscilloscope;
        auto set = [](int32_t i, const char* s, const char* l, int32_t type, float minimum,
                      float maximum, float def, uint32_t flags) {
            ZT_declareParameter(r[i], s, l, type, minimum, maximum, def, flags);
        };
        set(S::kMode, "Mode", "Mode", k_integer, 0, 1, 0, 0x20);
        set(S::kFrq, "frq", "Frequency", k_float, -8, 8, -5, 0x1);
        set(S::kScl, "scl", "Scale", k_float, -5, 5, 1, 0x1);
        set(S::kUpd, "upd", "Update", k_meter, 0, 1, 0, 0);
        set(S::kPlot, "Plot", "Mag-Phase Plot", k_complexBinary, 0,
            float(sizeof(ZT_Oscilloscope::Capture)), 1, 0x400);
        set(S::kInp, "Inp", "Input", k_integer, 0, 3, 0, 0x20);
        set(S::kCs1, "cs1", "Crossing1", k_float, -100, 100, 0, 0x1);
        set(S::kCs2, "cs2", "Crossing2", k_float, -100, 100, 0, 0x1);
        set(S::kPc, "pc", "PitchCrossings", k_integer, 0, 15, 0, 0);
        set(S::kMod, "Mod", "ModSource", k_integer, 0, 0, 0, ZT_ParamFlag_ModSource);
        return true;
    }();
    (void)built;
    return r;
}

void clearCaptures(ZT_Oscilloscope::Data* d) {
    // Works as a byte fill because each display point is one byte and 127 is the zero line: a
    // cleared capture draws as a flat line.
    std::memset(&d->a, 127, sizeof d->a);
    std::memset(&d->b, 127, sizeof d->b);
}

}  // namespace

ZT_Oscilloscope::ZT_Oscilloscope(ZT_AudioMan* audioMan, const char* name)
    : ZT_AudioObject(audioMan, name) {
    m_paramCount = kParameters;
    m_numChannels = 2;
    m_typeMask |= ZT_TYPE_GateChain;
}

ZT_Oscilloscope::~ZT_Oscilloscope() = default;

ZT_parameter* ZT_Oscilloscope::getParameterInfo(int32_t index) {
    return index >= 0 && index < kParameters ? &scopeRecords()[index] : nullptr;
}

int32_t ZT_Oscilloscope::getValueStrings(int32_t index, const ZT_ValueName*& names) {
    // Any other index returns 0 and leaves `names` as the caller had it.
    if (index != kMode) return 0;
    names = kScopeModeNames;
    return 2;
}

void* ZT_Oscilloscope::getParameterAddress(int32_t index) {
    // The meter is a member of the object, not part of the state block, so it is answered before
    // the null test and has an address even without a state.
    if (index == kUpd) return &m_update;
    State* s = state();
    if (!s) return nullptr;
    switch (index) {
        case kMode:
            return &s->mode;
        case kFrq:
            return &s->frequency;
        case kScl:
            return &s->scale;
        case kInp:
            return &s->input;
        case kCs1:
            return &s->crossing1;
        case kCs2:
            return &s->crossing2;
        case kPc:
            return &s->pitchCrossings;
        case kMod:
            return &s->modSource;
        // kPlot ends here too: it has no single address and is read through getParameterData.
        default:
            return nullptr;
    }
}

void* ZT_Oscilloscope::getParameterData(int32_t index) {
    if (index != kPlot) {
        ZT_STD::printv("ZT_Oscilloscope::getParameterData ( int id ) wrong id!!!|n");
        return nullptr;
    }
    Data* d = data();
    const State* s = state();
    // Returns before the meter is cleared, so a read that yields no capture does not use up the
    // "upd" signal.
    if (!d || !s) return nullptr;
    // Cleared before the caller gets the pointer: points finished while it is still reading set
    // the meter again and are not lost.
    m_update = 0.0f;
    // Buffered: the buffer that is not being written.
    return s->mode == 1 && d->phase == 0 ? &d->b : &d->a;
}

void ZT_Oscilloscope::parameterChanged(int32_t& index, float& value, float& sampleRate) {
    // Rounds to the nearest integer, halves upwards: 0.49 gives mode 0, 0.5 gives mode 1.
    if (index == kMode && state()) state()->mode = int32_t(std::floor(value + 0.5f));
}

ZT_ProcessFunction ZT_Oscilloscope::getProcessFunction(ZT_RenderInfo*) {
    return &ZT_Oscilloscope::processBlock;
}

void ZT_Oscilloscope::prepare() {
    // Only raises a flag. The counters are reset by processBlock at its next call, so they do not
    // change in the middle of its loop.
    if (Data* d = data()) d->restart = 1;
}

void* ZT_Oscilloscope::getProcessData(ZT_RenderInfo*) {
    if (Data* d = data()) {
        d->restart = 1;
        // Clears at once as well as through the flag, so that a reader sees the zero line even
        // before the next block runs.
        clearCaptures(d);
    }
    return m_stateBlock;
}

void ZT_Oscilloscope::handleEvent(int32_t voice, int32_t type, float value, float pitch,
                                  ZT_RenderInfo* renderInfo) {
    // One data block: the scope runs once per block, whichever voice starts.
    if (type == 1) prepare();
}

uint8_t ZT_Oscilloscope::displayByte(float level) {
    // A signal that is no number draws on the zero line.
    if (!(level >= -1.0f && level <= 1.0f)) return level > 1.0f ? 254 : level < -1.0f ? 0 : 127;
    // Adding 0.5 before truncation maps the ends and the middle exactly: -1 gives 0.5 and so 0, 0
    // gives 127.5 and so 127, +1 gives 254.5 and so 254.
    return uint8_t(int32_t((level + 1.0f) * 127.0f + 0.5f));
}

void ZT_Oscilloscope::processBlock(int32_t firstUnit, int32_t unitCount, ZT_RoutingRecord* record,
                                   ZT_RenderInfo* info) {
    ZT_AssertAudioThread();
    auto* self = static_cast<ZT_Oscilloscope*>(record->module);
    auto* d = static_cast<Data*>(record->dataBlock);
    const auto* s = static_cast<const State*>(record->stateBlock);

    // 1. Set-up.
    const int32_t perPoint = std::max(
        1, int32_t(std::exp2(double(s->frequency)) * double(info->sampleRate) * 0.001953125));
    const float gain = std::exp2(s->scale);
    const float t1 = s->crossing1 * 0.01f, t2 = s->crossing2 * 0.01f;
    const bool buffered = s->mode == 1;
    const bool modulation = s->input == kModulation;
    const int32_t first = firstUnit * ZT_UNIT_FRAMES;
    // A modulation lane holds four values per unit, not one per frame; the lane offset of 4 *
    // firstUnit below follows the same layout.
    const int32_t count = unitCount * (modulation ? 4 : ZT_UNIT_FRAMES);
    const float* left = info->busChannel(record->inputChannel) + first;
    const float* right = info->busChannel(record->inputChannel + 1) + first;
    // Stays null when the source is 0, negative or beyond the block's records; the loop then reads
    // 0 in its place.
    const float* lane = nullptr;
    if (modulation && s->modSource > 0 && s->modSource < info->blockRecordCount) {
        lane = info->lane(s->modSource) + 4 * firstUnit;
    }
    // In Continuous mode this is buffer a whatever the phase, which matches what getParameterData
    // returns.
    Capture* target = buffered && d->phase == 1 ? &d->b : &d->a;

    // 2. Restart.
    if (d->restart) {
        clearCaptures(d);
        d->restart = 0;
        d->position = 0;
        d->samples = 0;
        d->sum = 0.0f;
        d->previous = 0.0f;
        // The extremes start at the opposite ends of the display range, so the first value within
        // it replaces both. The same pair is set again after each point.
        d->maximum = -1.0f;
        d->minimum = 1.0f;
        d->armed = 0;
    }

    // 3. Frequency log on the left input.
    if (s->pitchCrossings > 0) {
        // Shifting a 32-bit value by 32 or more is undefined, hence the limit of 31.
        const int32_t shift = std::min(s->pitchCrossings, 31);
        for (int32_t i = 0; i < unitCount * ZT_UNIT_FRAMES; ++i) {
            const float x = left[i];
            ++d->crossingSamples;
            if (d->lastLeft < 0.0f && x > 1e-8f) ++d->crossings;
            d->lastLeft = x;
            // True once 2^shift crossings are counted. With PitchCrossings 4 that is 16: if they
            // took 1600 samples at 48000 Hz, the period is 100 samples and the log shows 480.
            if ((d->crossings >> shift) != 0) {
                const double period = double(d->crossingSamples) / double(d->crossings);
                ZT_STD::printv("frequency %f", double(info->sampleRate) / period);
                d->crossings = 0;
                d->crossingSamples = 0;
            }
        }
    }

    // 4. The values.
    for (int32_t i = 0; i < count; ++i) {
        float x;
        switch (s->input) {
            case kLeft:
                x = left[i];
                break;
            case kRight:
                x = right[i];
                break;
            case kModulation:
                x = lane ? lane[i] : 0.0f;
                break;
            default:
                x = (left[i] + right[i]) * 0.5f;
                break;
        }
        // Until the 512 points are full, values go straight to the capture below and the trigger
        // is not consulted.
        if (d->position >= kPoints) {
            // The trigger.
            if (!d->armed) {
                if (x <= t1 && d->previous > t1) {
                    d->armed = 1;  // the value before the fall stays
                    continue;
                }
                d->previous = x;
                continue;
            }
            // With both crossings at 0: 0.3 then -0.1 arms and keeps 0.3 as the previous value. A
            // following -0.2 does not fire but becomes the previous value, and 0.1 after it fires.
            if (!(d->previous < t2 && t2 <= x)) {
                d->previous = x;
                continue;
            }
            // Disarmed even if the test below rejects the firing, so another fall through
            // Crossing1 is needed. With Crossing2 at 50, a rise from 0.3 to 0.6 is rejected
            // because 0.3 is above 0.
            d->armed = 0;
            if (d->previous > 0.0f) {
                d->previous = x;
                continue;
            }
            d->phase ^= 1;
            // There is no `continue` after this reset: the value that fired becomes the first one
            // of the new capture.
            d->position = 0;
            d->sum = 0.0f;
            d->samples = 0;
            d->maximum = -1.0f;
            d->minimum = 1.0f;
            // The phase has just changed in mid-block; without choosing again, the new points
            // would overwrite the buffer just completed.
            target = buffered && d->phase == 1 ? &d->b : &d->a;
        }
        // The capture.
        const float y = x * gain;
        d->sum += y;
        // std::max and std::min keep their first argument when y is not a number, so such a value
        // spoils the sum but not the extremes.
        d->maximum = std::max(d->maximum, y);
        d->minimum = std::min(d->minimum, y);
        d->previous = y;
        // A point may span blocks, since its count, sum and extremes live in the data block: at
        // 100 values per point and 64 per block, the first point ends at the 36th value of the
        // second block.
        if (++d->samples < perPoint) continue;
        const int32_t p = d->position;
        target->average[p] = displayByte(std::clamp(d->sum / float(perPoint), -1.0f, 1.0f));
        target->maximum[p] = d->maximum > 1.0f    ? 254
                             : d->maximum < -1.0f ? 0
                                                  : displayByte(d->maximum);
        target->minimum[p] = d->minimum > 1.0f    ? 254
                             : d->minimum < -1.0f ? 0
                                                  : displayByte(d->minimum);
        d->sum = 0.0f;
        d->samples = 0;
        d->maximum = -1.0f;
        d->minimum = 1.0f;
        d->position = p + 1;
        // Continuous mode signals after each finished point, Buffered mode once per capture, when
        // the 512th point is written.
        if (!buffered || d->position == kPoints) self->m_update = 1.0f;
    }
}
