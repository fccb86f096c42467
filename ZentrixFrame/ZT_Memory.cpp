// Tracked allocation and the memory record.
//
// A tracked block is one malloc block: the tag text ("Engine.cpp-1234"),
// free space, a 16-byte header (the malloc address and the requested size)
// and the user area at the first 16-byte boundary that leaves room for the
// header. 60 spare bytes cover the tag's '-' and NUL, the header and the
// worst alignment step (2 + 16 + 15).
//
// The record is guarded by a mutex: engines on several host threads and the
// editor's loader threads allocate at the same time. Log lines are written
// after the lock is released. The record itself never allocates (a fixed
// table with static storage), so it cannot leak.

#include "ZentrixFrame/ZT_Memory.h"

#include "ZentrixFrame/ZT_Format.h"
#include "ZentrixFrame/ZT_Log.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

struct Record {
    void* table[ZT_MemoryRecord::kSlots];
    int cursor;
    uint32_t allocations;
    uint32_t frees;
    bool open;
    int32_t balance;  // kept beside the record: lives across close-down
    bool exitHandlerRegistered;
};

constinit Record g_record{};
constinit std::mutex g_mutex;

constexpr size_t kSpare = 60;
constexpr size_t kHeader = 16;

void closeDownAtExit() {
    ZT_MemoryRecord::closeDown();
}

// The part of the path after its last separator; a separator at the first
// or last position does not count, and very short paths are used whole.
const char* baseName(const char* path) {
    const size_t length = std::strlen(path);
    if (length < 3) return path;
    for (size_t i = length - 2; i >= 1; --i)
        if (path[i] == '/' || path[i] == '\\') return path + i + 1;
    return path;
}

// Under the lock: fills the first empty slot after the cursor.
void recordBlock(void* block) {
    int slot = g_record.cursor;
    for (int probe = 0; probe < ZT_MemoryRecord::kSlots; ++probe) {
        slot = slot + 1 == ZT_MemoryRecord::kSlots ? 0 : slot + 1;
        if (!g_record.table[slot]) {
            g_record.table[slot] = block;
            break;
        }
    }
    g_record.cursor = slot;
}

// Under the lock: empties the block's slot, searching outwards from the
// cursor, below it first. The cursor stays on the last slot filled or
// emptied, so the block freed next is usually near it, on either side:
// blocks freed in the order they were made (a registry freeing its entries
// first to last) lie just above it, which a search downwards alone reached
// only after passing the whole table (10,000 probes a free). A block is in
// the table at most once, so the order of the probes changes only their
// number. A block that is not there leaves the cursor where it was.
bool forgetBlock(void* block) {
    constexpr int kSlots = ZT_MemoryRecord::kSlots;
    const int cursor = g_record.cursor;
    for (int step = 0; 2 * step < kSlots; ++step) {
        const int below = (cursor - step + kSlots) % kSlots;
        if (g_record.table[below] == block) {
            g_record.table[below] = nullptr;
            g_record.cursor = below;
            return true;
        }
        const int above = (cursor + 1 + step) % kSlots;
        if (2 * step + 1 < kSlots && g_record.table[above] == block) {
            g_record.table[above] = nullptr;
            g_record.cursor = above;
            return true;
        }
    }
    return false;
}

// A late free is reported at every hundredth, every tenth of the last
// hundred and each of the last five, so a long tail stays short in the log.
bool reportsLateFree(int32_t n) {
    return (n + 1 <= 100 && n % 10 == 0) || n + 1 < 6 || n % 100 == 0;
}

}  // namespace

namespace ZT_STD {

namespace {

void* allocateTracked(size_t size, const char* file, int line, bool zeroed) {
    if (!file) file = "?";
    if (size == 0) {
        printv("Allocating 0 bytes in %s - %d", file, line);
        return nullptr;
    }
    const char* base = baseName(file);
    char lineText[16];
    sprintv(lineText, "%d", line);
    const size_t extra = std::strlen(base) + std::strlen(lineText) + kSpare;
    char* raw = size > SIZE_MAX - extra ? nullptr
                : zeroed                ? static_cast<char*>(std::calloc(1, size + extra))
                                        : static_cast<char*>(std::malloc(size + extra));
    if (!raw) assertFailed(__FILE__, __LINE__, "Out of Memory?");

    const size_t tagBytes = size_t(sprintv(raw, "%s-%s", base, lineText)) + 1;
    const uintptr_t first = reinterpret_cast<uintptr_t>(raw) + tagBytes + kHeader;
    char* user = raw + ((first + 15) & ~uintptr_t(15)) - reinterpret_cast<uintptr_t>(raw);
    void* const header[2] = {raw, reinterpret_cast<void*>(uintptr_t(size))};
    std::memcpy(user - kHeader, header, sizeof header);

    bool registerExit = false;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        ++g_record.balance;
        if (!g_record.open) {
            std::memset(g_record.table, 0, sizeof g_record.table);
            g_record.cursor = 0;
            g_record.allocations = 0;
            g_record.frees = 0;
            g_record.open = true;
            registerExit = !g_record.exitHandlerRegistered;
            g_record.exitHandlerRegistered = true;
        }
        ++g_record.allocations;
        recordBlock(user);
    }
    if (registerExit) std::atexit(closeDownAtExit);
    return user;
}

}  // namespace

void* trackedAlloc(size_t size, const char* file, int line) {
    return allocateTracked(size, file, line, false);
}

void* trackedAllocZeroed(size_t size, const char* file, int line) {
    return allocateTracked(size, file, line, true);
}

void trackedFree(void* block, const char* file, int line) {
    if (!file) file = "?";
    if (!block) {
        printv("freeing NULL in %s %d", file, line);
        return;
    }
    char* user = static_cast<char*>(block);
    void* header[2];
    std::memcpy(header, user - kHeader, sizeof header);
    char* raw = static_cast<char*>(header[0]);

    bool open, found = false;
    int32_t left;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        left = --g_record.balance;
        open = g_record.open;
        if (open) {
            ++g_record.frees;
            found = forgetBlock(block);
        }
    }
    if (open && !found) {
        printv("free on non-existant memory block %s", file);
    } else if (!open) {
        if (left == 0)
            printv("0 allocations left, all memory purged.");
        else if (reportsLateFree(left))
            printv("%d late free %X - %s", left, uint32_t(reinterpret_cast<uintptr_t>(block)), raw);
    }
    std::free(raw);
}

void trackedFree(void* block) {
    trackedFree(block, "(unknown source)", 0);
}

namespace detail {

void resetMemoryRecordForTesting() {
    std::lock_guard<std::mutex> lock(g_mutex);
    std::memset(g_record.table, 0, sizeof g_record.table);
    g_record.cursor = 0;
    g_record.allocations = 0;
    g_record.frees = 0;
    g_record.open = false;
    g_record.balance = 0;
}

ScopedFreshMemoryRecordForTesting::ScopedFreshMemoryRecordForTesting()
    : m_saved(std::malloc(sizeof(Record))) {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (m_saved) std::memcpy(m_saved, &g_record, sizeof(Record));
    }
    resetMemoryRecordForTesting();
}

ScopedFreshMemoryRecordForTesting::~ScopedFreshMemoryRecordForTesting() {
    if (!m_saved) return;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        std::memcpy(&g_record, m_saved, sizeof(Record));
    }
    std::free(m_saved);
}

}  // namespace detail

}  // namespace ZT_STD

void ZT_MemoryRecord::closeDown() {
    uint32_t allocations, frees;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        allocations = g_record.allocations;
        frees = g_record.frees;
        g_record.open = false;
    }
#ifndef NDEBUG
    // A developer's line: in a release build a host would show it to its
    // user at every unload.
    ZT_STD::printv("ZT_MemoryRecord closing down with %d allocations vs %d freed", allocations,
                   frees);
#else
    (void)allocations;
    (void)frees;
#endif
}

ZT_MemoryRecord::Stats ZT_MemoryRecord::stats() {
    std::lock_guard<std::mutex> lock(g_mutex);
    int recorded = 0;
    for (void* slot : g_record.table) recorded += slot != nullptr;
    return {g_record.allocations, g_record.frees, g_record.balance, recorded, g_record.open};
}
