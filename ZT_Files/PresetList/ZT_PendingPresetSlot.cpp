/*
 * Passes the latest name and extension pair from store to take by exchanging entry indices instead
 * of copying between threads. m_back, m_middle and m_front hold 0, 1 and 2 in some order, so no
 * two sides share an entry.
 */
#include "ZT_Files/PresetList/ZT_PendingPresetSlot.h"

#include <cstring>

bool ZT_PendingPresetSlot::store(const char* name, size_t length, const char* extension) {
    if (m_writing.test_and_set(std::memory_order_acquire)) return false;
    Entry& e = m_entries[m_back];
    if (!name) length = 0;
    if (length > kNameCapacity - 1) length = kNameCapacity - 1;
    if (length) std::memcpy(e.name, name, length);
    e.name[length] = 0;
    const size_t extensionLength = extension ? strnlen(extension, kExtensionCapacity - 1) : 0;
    if (extensionLength) std::memcpy(e.extension, extension, extensionLength);
    e.extension[extensionLength] = 0;
    // The first store turns m_middle from 0 into 5 (entry 1 plus kFresh) and m_back becomes 0; the
    // release makes the bytes written above visible to take.
    const uint8_t previous = m_middle.exchange(uint8_t(m_back | kFresh), std::memory_order_acq_rel);
    m_back = uint8_t(previous & kIndexMask);
    m_writing.clear(std::memory_order_release);
    return true;
}

bool ZT_PendingPresetSlot::take(std::string& name, std::string& extension) {
    if (!(m_middle.load(std::memory_order_acquire) & kFresh)) return false;
    // m_front goes in without kFresh, so the same pair is not taken twice.
    const uint8_t previous = m_middle.exchange(m_front, std::memory_order_acq_rel);
    m_front = uint8_t(previous & kIndexMask);
    const Entry& e = m_entries[m_front];
    name.assign(e.name);
    extension.assign(e.extension);
    return true;
}

bool ZT_PendingPresetSlot::pending() const {
    return (m_middle.load(std::memory_order_acquire) & kFresh) != 0;
}
