#include "ZT_View/Interface/ZT_ParameterChangeQueue.h"

static_assert(std::atomic<float>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "posting from the audio thread must not take a lock");

void ZT_ParameterChangeQueue::resize(int32_t count) {
    count = count > 0 ? count : 0;
    // The same size keeps the slots: a door that lives across editor
    // openings (VST3) is posted to by the audio thread while the next
    // opening initializes it again.
    if (count == m_count && m_slots != nullptr) return;
    m_count = count;
    m_slots = m_count > 0 ? std::make_unique<Slot[]>(static_cast<size_t>(m_count)) : nullptr;
    m_anyPending.store(false, std::memory_order_release);
}

void ZT_ParameterChangeQueue::setKeepsValue(int32_t index, bool keepsValue) {
    if (index >= 0 && index < m_count) m_slots[index].keepsValue = keepsValue;
}

bool ZT_ParameterChangeQueue::post(int32_t index, float value) {
    if (index < 0 || index >= m_count) return false;
    Slot& slot = m_slots[index];
    slot.value.store(value, std::memory_order_relaxed);
    slot.pending.store(true, std::memory_order_release);
    m_anyPending.store(true, std::memory_order_release);
    return true;
}
