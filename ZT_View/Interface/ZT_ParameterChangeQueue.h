// ZT_ParameterChangeQueue: parameter changes that arrive off the editor's
// main thread (host automation on the audio thread, a host's worker
// thread), held until the frame timer delivers them on the main thread.
//
// One slot per parameter, sized once on the main thread: a change only
// stores the newest value into its parameter's slot and raises the slot's
// flag, so a burst of a thousand automation points costs one delivery,
// the newest value wins, and the queue can never overflow. Nothing here
// allocates, locks or waits after resize(): post is safe on the audio
// thread.
//
// Ordering: post stores the value, then the slot's flag (release), then
// the queue's flag; drain clears the queue's flag, then each slot's flag
// (acquire), then reads the value. A value posted while a drain runs is
// either delivered by it or leaves both flags raised for the next drain:
// the newest value is always delivered at the latest one tick later, and
// a value may be delivered twice, never lost.
//
// Thread contract: resize and drain on the main thread (never at the same
// time as each other); post on any thread, several at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

class ZT_ParameterChangeQueue {
public:
    // `count` slots, none pending (the same count keeps the slots and
    // what is pending in them, so posts may go on meanwhile). Values of slots marked by `byValue`
    // false (complex parameters: a byte block cannot be copied without
    // allocation) are not kept: their receiver reads the current value.
    void resize(int32_t count);
    void setKeepsValue(int32_t index, bool keepsValue);
    int32_t size() const { return m_count; }
    bool keepsValue(int32_t index) const {
        return index >= 0 && index < m_count && m_slots[index].keepsValue;
    }

    // Notes the newest value of `index`; false for an index outside the
    // slots.
    bool post(int32_t index, float value);
    // Calls deliver(index, value, hasValue) for every pending slot in
    // index order; answers the number delivered.
    template <typename F>
    int32_t drain(F&& deliver);
    bool isPending() const { return m_anyPending.load(std::memory_order_acquire); }

private:
    struct Slot {
        std::atomic<float> value{0.0f};
        std::atomic<bool> pending{false};
        bool keepsValue = true;
    };
    std::unique_ptr<Slot[]> m_slots;
    int32_t m_count = 0;
    std::atomic<bool> m_anyPending{false};
};

template <typename F>
int32_t ZT_ParameterChangeQueue::drain(F&& deliver) {
    if (!m_anyPending.exchange(false, std::memory_order_acq_rel)) return 0;
    int32_t delivered = 0;
    for (int32_t i = 0; i < m_count; ++i) {
        Slot& slot = m_slots[i];
        if (!slot.pending.load(std::memory_order_relaxed)) continue;
        if (!slot.pending.exchange(false, std::memory_order_acquire)) continue;
        deliver(i, slot.value.load(std::memory_order_relaxed), slot.keepsValue);
        ++delivered;
    }
    return delivered;
}
