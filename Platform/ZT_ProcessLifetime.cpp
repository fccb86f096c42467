#include "Platform/ZT_ProcessLifetime.h"

#include <atomic>
#include <mutex>

namespace ZT_Platform::ProcessLifetime {

namespace {

// All of it trivially destructible: usable during and after static
// destruction.
struct Call {
    void (*function)(void*);
    void* argument;
};
constexpr int kStops = 16;
// More process objects than one module has; beyond it an object whose
// static destruction found users stays until the process ends.
constexpr int kDeferred = 64;

constinit std::atomic<int> g_users{0};
constinit std::mutex g_mutex;
constinit Call g_stops[kStops] = {};
constinit int g_stopCount = 0;
constinit bool g_exited = false;
constinit Call g_deferred[kDeferred] = {};
constinit int g_deferredCount = 0;

// Under no lock: destroys the objects whose static destruction found users,
// once none is left.
void destroyDeferred() {
    Call due[kDeferred];
    int count = 0;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_users.load(std::memory_order_acquire) != 0) return;
        count = g_deferredCount;
        for (int i = 0; i < count; ++i) due[i] = g_deferred[i];
        g_deferredCount = 0;
    }
    for (int i = 0; i < count; ++i) due[i].function(due[i].argument);
}

// Runs the stops at the module's static destruction when nothing else did
// (a module whose process-wide objects are all of rule 1). Made at load,
// so destroyed after every function-local static of the module.
struct ExitAtStaticDestruction {
    ~ExitAtStaticDestruction() { moduleExit(); }
};
ExitAtStaticDestruction g_exitAtStaticDestruction;

}  // namespace

int users() noexcept {
    return g_users.load(std::memory_order_acquire);
}

void addUser() noexcept {
    g_users.fetch_add(1, std::memory_order_acq_rel);
}

void removeUser() noexcept {
    if (g_users.fetch_sub(1, std::memory_order_acq_rel) == 1) destroyDeferred();
}

bool atModuleExit(void (*stop)(void*), void* argument) noexcept {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_exited || stop == nullptr || g_stopCount == kStops) return false;
    g_stops[g_stopCount++] = {stop, argument};
    return true;
}

void moduleExit() noexcept {
    Call stops[kStops];
    int count = 0;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_exited) return;
        g_exited = true;
        count = g_stopCount;
        for (int i = 0; i < count; ++i) stops[i] = g_stops[i];
    }
    // Outside the lock: a stop may join a thread that registers nothing,
    // but must not wait for one that calls in here.
    for (int i = count - 1; i >= 0; --i) stops[i].function(stops[i].argument);
}

void moduleEntry() noexcept {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_exited = false;
}

bool moduleExited() noexcept {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_exited;
}

void destroyWhenUnused(void (*destroy)(void*), void* object) noexcept {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_users.load(std::memory_order_acquire) != 0) {
            if (g_deferredCount < kDeferred) g_deferred[g_deferredCount++] = {destroy, object};
            return;
        }
    }
    destroy(object);
}

}  // namespace ZT_Platform::ProcessLifetime
