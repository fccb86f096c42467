// Value setting, smoothing and change reporting of the parameter manager.
//
// Every value change of the engine ends in setParam. A smoothed parameter
// does not jump: its change becomes a ramp of 50 steps, each adding 2 % of
// the difference that existed when the change arrived, the last step
// setting the target exactly. The main loop circuit runs the per-block
// function once per chunk of at most 64 frames, so a ramp lasts 3,200
// frames (73 ms at 44.1 kHz): long enough that a jump of a gain or cut-off
// from automation does not click, short enough that a knob still feels
// direct. A new target during a ramp restarts the 50 steps from the current
// point; the same target again changes nothing.
//
// Value setting may run on the main thread while the audio thread advances
// the ramps; nothing is locked. The queue count is atomic (an append
// publishes its entry with release, the per-block function reads with
// acquire), and every field is a single aligned 32-bit word, so no read is
// ever torn; a change that lands exactly while its own ramp is advanced may
// lose that ramp's queue entry, which the next change of the parameter
// repairs (a slot with steps left but no queue entry ends at its target).
//
// The queue holds only running ramps, so the per-block function touches
// nothing else. Until the first block after set-up (and during and right
// after a snapshot load) the queue count is -1 and every change is
// immediate: there is no render yet to ramp in.
//
// The engine's NaN guard: non-finite values are refused in setParam, which
// every change passes (hosts, MIDI, scripts, snapshots, state texts, the
// editor): a NaN compares false with both bounds, so clamping would let it
// through into a module's state. The checks in front of it (the VST 2.4
// layer, ZT_AudioMan::setParameterValue, the VST3 processor) come before
// it on paths of their own.
#include <algorithm>
#include <cmath>

#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_Memory.h"
#include "ZentrixFrame/ZT_Messages.h"
#include "ZentrixFrame/ZT_ParaMan.h"
#include "ZentrixFrame/ZT_ParaManStorage.h"
#include "ZentrixFrame/ZT_ParameterChangeListener.h"
#include "ZentrixFrame/ZT_RenderInfo.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

using namespace ZT_ParamStorage;

void ZT_ParaMan::queueParameterChange(int32_t id, bool immediate, float value, float sampleRate) {
    setParam(id, immediate, value, sampleRate);
}

void ZT_ParaMan::writeStorage(int32_t id, float value) {
    void* storage = m_table->storage[id];
    if (!storage) return;
    if (isIntegerType(m_records[id].type)) {
        storeInt(storage, roundToInt(value));
    } else {
        storeFloat(storage, value);
    }
}

void ZT_ParaMan::setParam(int32_t id, bool immediate, float value, float sampleRate) {
    if (!m_table || id < 0 || id >= m_counts.parameters) {
        ZT_STD::printv("Can't set Parmeter with ID %d\n", id);
        return;
    }
    ZT_parameter& r = m_records[id];
    if (r.isComplex()) return;
    if (r.type == k_meter) {
        ZT_STD::printv("ZT_ParaMan::setParam k_meter %d %s\n", id, r.longName);
        return;
    }
    if (!std::isfinite(value)) {
        ZT_STD::printv("ALERT! ZT_ParaMan::setParam refuses a value that is not a number for %d %s",
                       id, r.longName);
        return;
    }
    ZT_ParamValueTable& t = *m_table;
    bool isImmediate = m_loading || t.queueCount.load(std::memory_order_relaxed) == -1 ||
                       m_stateInfoLevel > 0 || immediate;

    if (value > r.maxValue) {
        ZT_STD::printv("value > params_Info[ id ].maxValue: maxValue %f, id=%d value=%f, %s",
                       r.maxValue, id, value, r.longName);
        value = r.maxValue;
    }
    if (value < r.minValue) {
        if (std::strcmp(r.longName, "Revision") == 0) {
            ZT_STD::printv("Preset for rev %d loaded into rev %d, %s", int32_t(value),
                           int32_t(r.minValue), r.longName);
        } else {
            ZT_STD::printv("value < params_Info[ id ].minValue %s %f < %f", r.longName, value,
                           r.minValue);
        }
        value = r.minValue;
    }

    bool runHook = false;  // straight to the hooks: the ramp takes the value from here
    const int32_t slotNumber = t.slotOf[id];
    if ((r.flags & ZT_ParamFlag_Smoothed) && slotNumber >= 0) {
        ZT_SmoothingSlot& slot = t.slots[slotNumber];
        const int32_t count = t.queueCount.load(std::memory_order_relaxed);
        bool queued = false;
        for (int32_t k = 0; k < count && !queued; ++k) queued = t.queue[k] == slotNumber;
        if (!queued && slot.stepsLeft > 0) {
            // A ramp that lost its queue entry ends where it was headed.
            slot.stepsLeft = 0;
            slot.step = 0.0f;
            slot.target = value;
            t.values[id] = value;
        }
        float factor = kSmoothingFactor;
        int32_t steps = kSmoothingSteps;
        if (isImmediate) {
            t.values[id] = value;
            factor = 1.0f;
            steps = 1;
            for (int32_t k = 0; k < count; ++k) {
                if (t.slots[t.queue[k]].parameterId == id) {
                    ZT_STD::printv("Param %d - %s already queued in slot %d", id, r.longName,
                                   t.queue[k]);
                }
            }
        }
        const float previousTarget = slot.target;
        const int32_t previousSteps = slot.stepsLeft;
        slot.target = value;
        float delta = value - t.values[id];
        if (delta == 0.0f && !queued) isImmediate = true;
        if (r.flags & ZT_ParamFlag_Wrap) {
            const float other = delta < 0.0f ? delta + r.maxValue : delta - r.maxValue;
            if (std::fabs(other) < std::fabs(delta)) delta = other;
        }
        // An immediate change always replaces the running step: with the
        // same target the old 2 % steps would otherwise carry the value
        // (already at the target) past it and out of range.
        if (previousTarget != value || isImmediate) {
            slot.step = factor * delta;
            slot.stepsLeft = steps;
        }
        if (previousSteps > 0) {
            runHook = !isImmediate;
        } else if (isImmediate) {
            slot.stepsLeft = 0;
            slot.step = 0.0f;
            t.values[id] = value;
            writeStorage(id, value);
        } else {
            int32_t n = t.queueCount.load(std::memory_order_relaxed);
            if (n < 0) n = 0;
            t.queue[n] = slotNumber;
            t.queueCount.store(n + 1, std::memory_order_release);
            runHook = true;
        }
    }

    ZT_AudioObject* module = moduleAt(r.moduleIndex);
    if (!runHook) {
        t.values[id] = isIntegerType(r.type) ? std::floor(value + 0.5f) : value;
        void* storage = t.storage[id];
        if (!storage) {
            runHook = true;
        } else {
            if (isIntegerType(r.type)) {
                storeInt(storage, roundToInt(value));
                if ((r.flags & ZT_ParamFlag_ModSource) && module &&
                    (module->isSelfActive() || module->hasTypeBits(ZT_TYPE_ModSourceGated))) {
                    // A patch read sets many sources: the recount walks every
                    // parameter, so the read does it once, at its end.
                    if (m_reading) {
                        m_modSourceRecountPending = true;
                    } else {
                        updateModSourceUsage(false);
                    }
                }
            } else if (r.type == k_float) {
                storeFloat(storage, value);
            }
            runHook = (r.flags & ZT_ParamFlag_Notify) != 0;
        }
    }
    if (runHook && module) {
        int32_t index = int32_t(r.indexInModule);
        float hookValue = value;
        module->parameterChanged(index, hookValue, sampleRate);
        if (r.type == k_target && hookValue != value) t.values[id] = hookValue;
    }
    if ((r.flags & ZT_ParamFlag_ModuleMessage) && module) {
        sendMessage(0, ZT_Message_ProcessFunctionChanged, r.moduleIndex, module->getStateBlock());
    }
}

void ZT_ParaMan::finishRamps() {
    if (!m_table) return;
    ZT_ParamValueTable& t = *m_table;
    const int32_t count = t.queueCount.load(std::memory_order_acquire);
    for (int32_t k = 0; k < count; ++k) {
        ZT_SmoothingSlot& slot = t.slots[t.queue[k]];
        const int32_t id = slot.parameterId;
        if (id < 0 || id >= m_counts.parameters) continue;
        slot.stepsLeft = -1;
        slot.step = 0.0f;
        t.values[id] = slot.target;
        writeStorage(id, slot.target);
    }
    t.queueCount.store(-1, std::memory_order_relaxed);
}

// ---------------------------------------------------------------- per block

void ZT_ParaMan::processFn(int32_t, int32_t, ZT_RoutingRecord* record, ZT_RenderInfo*) {
    static_cast<ZT_ParaMan*>(record->module)->processBlock();
}

void ZT_ParaMan::processBlock() {
    ZT_AssertAudioThread();
    if (!m_table) return;
    trace("in");
    if (m_table->metaTargetChanged) {
        m_table->metaTargetChanged = 0;
        restoreModulatedValues();
    }
    smoothStep();
    if (m_counts.metaEntries > 0) applyMetaOffsets();
    trace("out");
}

void ZT_ParaMan::smoothStep() {
    ZT_ParamValueTable& t = *m_table;
    int32_t count = t.queueCount.load(std::memory_order_acquire);
    if (count == -1) {
        t.queueCount.store(0, std::memory_order_relaxed);
        return;
    }
    int32_t touched = 0;
    for (int32_t k = 0; k < count;) {
        ZT_SmoothingSlot& slot = t.slots[t.queue[k]];
        const int32_t id = slot.parameterId;
        const int32_t left = slot.stepsLeft--;
        if (left <= 1) {
            slot.stepsLeft = -1;
            t.values[id] = slot.target;
            --count;
            t.queue[k] = t.queue[count];
        } else {
            float v = t.values[id] + slot.step;
            const ZT_parameter& r = m_records[id];
            if (r.flags & ZT_ParamFlag_Wrap) {
                const float range = r.maxValue - r.minValue;
                if (v < r.minValue) v += range;
                if (v > r.maxValue) v -= range;
            }
            t.values[id] = v;
            ++k;
        }
        t.touched[touched++] = id;
    }
    t.queueCount.store(count, std::memory_order_relaxed);
    for (int32_t i = touched - 1; i >= 0; --i) writeStorage(t.touched[i], t.values[t.touched[i]]);
}

void ZT_ParaMan::applyMetaOffsets() {
    ZT_ParamValueTable& t = *m_table;
    t.offsetCount = 0;
    for (int32_t a = 0; a < t.axisCount; ++a) {
        const float b = t.values[t.axisIds[a]];
        for (int32_t s = 0; s < m_targetsPerAxis; ++s) {
            ZT_MetaEntry& e = t.meta[a * m_targetsPerAxis + s];
            const int32_t target = e.target;
            if (target < 0 || target >= m_counts.parameters) continue;
            if (t.offsetCount >= ZT_ParamValueTable::kMaxOffsetTargets) break;
            t.offsetList[t.offsetCount++] = target;
            const float offset = b > 0.0f ? e.up * b * 0.01f : e.down * b * -0.01f;
            e.offset = offset;
            void* storage = t.storage[target];
            if (!storage) continue;
            if (t.marks[target] > 0) {
                storeFloat(storage, loadFloat(storage) + offset);
            } else {
                storeFloat(storage, t.values[target] + offset);
                t.marks[target] = 1;
            }
        }
    }
    for (int32_t i = 0; i < t.offsetCount; ++i) {
        const int32_t target = t.offsetList[i];
        if (t.marks[target] < 0) continue;
        t.marks[target] = -1;
        void* storage = t.storage[target];
        if (!storage) continue;
        const ZT_parameter& r = m_records[target];
        const float v = loadFloat(storage);
        // min(max(v, min), max) without branches.
        storeFloat(storage, (std::fabs(v - r.minValue) + r.minValue + r.maxValue -
                             std::fabs(v - r.maxValue)) *
                                0.5f);
    }
}

void ZT_ParaMan::restoreModulatedValues() {
    for (int32_t id = 0; id < m_counts.parameters; ++id) {
        const ZT_parameter& r = m_records[id];
        if (!(r.flags & ZT_ParamFlag_Modulatable)) continue;
        void* storage = m_table->storage[id];
        if (!storage) {
            ZT_STD::printv("ALERT! Metaparam has nullptr %d: %s", id, r.longName);
            continue;
        }
        const float base = m_table->values[id];
        const float current = isIntegerType(r.type) ? float(loadInt(storage)) : loadFloat(storage);
        if (current != base) {
            ZT_STD::printv("Updating %s %f -> %f", r.longName, current, base);
            writeStorage(id, base);
        }
    }
}

// ---------------------------------------------------------------- reporting

void ZT_ParaMan::createMeterList() {
    ZT_AssertNotInRender();
    ZT_TRACKED_FREE_IF_ANY(m_meterIds);
    ZT_TRACKED_FREE_IF_ANY(m_meterValues);
    m_meterIds = nullptr;
    m_meterValues = nullptr;
    m_meterCount = 0;
    for (int32_t id = 0; id < m_counts.parameters; ++id) {
        if (m_records[id].type == k_meter) ++m_meterCount;
    }
    if (m_meterCount > 0) {
        m_meterIds =
            static_cast<int32_t*>(ZT_TRACKED_ALLOC(sizeof(int32_t) * size_t(m_meterCount)));
        m_meterValues = static_cast<float*>(ZT_TRACKED_ALLOC(sizeof(float) * size_t(m_meterCount)));
        int32_t k = 0;
        for (int32_t id = 0; id < m_counts.parameters; ++id) {
            if (m_records[id].type != k_meter) continue;
            m_meterIds[k] = id;
            m_meterValues[k++] = 0.0f;
        }
    }
    if (m_reportInterval == 0) m_reportInterval = kDefaultReportInterval;
    m_reportCounter = 0;
}

void ZT_ParaMan::setReportInterval(int32_t frames) {
    if (frames < 1) {
        ZT_STD::printv("ALERT! ZT_ParaMan::setReportInterval %d ignored, it must be 1 or more",
                       frames);
        return;
    }
    m_reportInterval = frames;
}

void ZT_ParaMan::reportChangedParameters(int32_t frames) {
    ZT_AssertAudioThread();
    if (m_reportInterval <= 0 || !m_table) return;
    m_reportCounter += frames;
    if (m_reportCounter < m_reportInterval) return;
    for (int32_t k = 0; k < m_meterCount; ++k) {
        const float v = meterValue(m_meterIds[k]);
        const float last = m_meterValues[k];
        if (v != last || std::isnan(v) || std::isnan(last)) {
            if (m_listener) m_listener->onParameterChange(m_meterIds[k], v);
            m_meterValues[k] = v;
        }
    }
    m_reportCounter %= m_reportInterval;
}
