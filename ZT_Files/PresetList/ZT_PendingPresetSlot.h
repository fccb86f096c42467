// The hand-over of a preset that the host announces, from whatever thread
// the host announces it on (the VST 2.4 front end: the audio thread, while it
// processes MIDI) to the editor's main thread, which applies it on its next
// frame tick.
//
// A triple buffer of fixed-size entries: the writer fills the entry it owns
// and swaps it with the middle one in one atomic exchange; the reader swaps
// the middle one with its own when the middle one is fresh. Neither side
// ever waits for the other, allocates or takes a lock, and each entry
// belongs to exactly one side at a time, so no byte is read while it is
// written. A newer announcement replaces one the main thread has not taken
// yet: only the latest counts.
//
// Two writers at the same instant: the second one returns without storing
// (its announcement carries the same engine state the first one read).
//
// Thread contract: store on any thread, the audio thread included; take and
// pending on the main thread (pending on any).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

class ZT_PendingPresetSlot {
public:
    static constexpr size_t kNameCapacity = 256;  // 255 bytes and the terminating NUL
    static constexpr size_t kExtensionCapacity = 16;

    // Stores the name (its first `length` bytes, at most 255) and the
    // extension (cut to 15 bytes). False when another store is running.
    bool store(const char* name, size_t length, const char* extension);
    // The latest stored pair, once; false when nothing new was stored.
    bool take(std::string& name, std::string& extension);
    // Something was stored that take has not taken yet.
    bool pending() const;

private:
    struct Entry {
        char name[kNameCapacity];
        char extension[kExtensionCapacity];
    };
    static constexpr uint8_t kIndexMask = 3;
    static constexpr uint8_t kFresh = 4;

    Entry m_entries[3] = {};
    std::atomic<uint8_t> m_middle{0};
    uint8_t m_back = 1;   // the writers' entry (guarded by m_writing)
    uint8_t m_front = 2;  // the reader's entry
    std::atomic_flag m_writing = ATOMIC_FLAG_INIT;
};
