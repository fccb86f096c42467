// Tracked allocation: blocks tagged with the caller's source file and line,
// 16-byte aligned, recorded in the process-wide memory record. When the
// process exits the record logs the balance of allocations and frees; blocks
// freed after that are reported as late frees, so leaks and frees during
// static destruction show in the debug log.
//
// Thread contract: any thread, but not the audio thread (it allocates and
// takes the record's mutex).
#pragma once

#include <cstddef>
#include <cstdint>

namespace ZT_STD {

// A block of `size` bytes (contents not initialised), aligned to 16 bytes,
// tagged "<file base name>-<line>". Size 0 logs and returns null. Out of
// memory is an assertion failure ("Out of Memory?"), never a null result.
void* trackedAlloc(size_t size, const char* file, int line);

// trackedAlloc with every byte of the block 0. Large blocks come zeroed from
// the system (fresh pages), so their pages are not touched until used: an
// editor's pixel surfaces are cleared this way at no cost.
void* trackedAllocZeroed(size_t size, const char* file, int line);

// Releases a block from trackedAlloc or trackedAllocZeroed; `file` and
// `line` name the caller in the log lines of a null or unknown block.
void trackedFree(void* block, const char* file, int line);
void trackedFree(void* block);

}  // namespace ZT_STD

#define ZT_TRACKED_ALLOC(size) ::ZT_STD::trackedAlloc((size), __FILE__, __LINE__)
#define ZT_TRACKED_ALLOC_ZEROED(size) ::ZT_STD::trackedAllocZeroed((size), __FILE__, __LINE__)
#define ZT_TRACKED_FREE(block) ::ZT_STD::trackedFree((block), __FILE__, __LINE__)
// For owners whose block may not exist yet: frees only a block there is.
#define ZT_TRACKED_FREE_IF_ANY(block)      \
    do {                                   \
        if (block) ZT_TRACKED_FREE(block); \
    } while (0)

// The process-wide record of live tracked blocks: 10,000 slots, searched
// from a cursor so that the usual allocate-then-free-recent pattern stays
// short. Blocks beyond 10,000 live ones work but are not recorded.
class ZT_MemoryRecord {
public:
    static constexpr int kSlots = 10000;

    struct Stats {
        uint32_t allocations;  // tracked blocks handed out since the record opened
        uint32_t frees;        // tracked frees while open
        int32_t balance;       // allocations minus frees over the whole process
        int recorded;          // live blocks in the table
        bool open;
    };

    // Logs "ZT_MemoryRecord closing down with %d allocations vs %d freed"
    // and closes the record. Runs once at process exit (registered with the
    // first tracked allocation); later frees report through the balance.
    static void closeDown();

    static Stats stats();
};

namespace ZT_STD::detail {
// Tests only: closes the record, empties it and sets the balance to 0, as
// if the process had just been loaded. Must not race with tracked calls.
void resetMemoryRecordForTesting();

// Tests only: for its lifetime the record is fresh (as after the reset
// above); its destructor puts back the record and the balance of before,
// so that blocks living across it (an engine's shared preferences, say)
// are still known when they are freed and the exit line stays true.
// Blocks it saw allocated must be freed within it. Must not race with
// tracked calls.
class ScopedFreshMemoryRecordForTesting {
public:
    ScopedFreshMemoryRecordForTesting();
    ~ScopedFreshMemoryRecordForTesting();
    ScopedFreshMemoryRecordForTesting(const ScopedFreshMemoryRecordForTesting&) = delete;
    ScopedFreshMemoryRecordForTesting& operator=(const ScopedFreshMemoryRecordForTesting&) = delete;

private:
    void* m_saved;
};
}  // namespace ZT_STD::detail
