#include <algorithm>
#include <iterator>
#include <mutex>

#include "Platform/VST3/ZT_Vst3ModuleEntry.h"

namespace ZT_Vst3 {

namespace {
constexpr int kMaxExitActions = 8;
std::mutex gActionMutex;
void (*gExitActions[kMaxExitActions])() = {};
}  // namespace

void addModuleExitAction(void (*action)()) {
    std::lock_guard<std::mutex> lock(gActionMutex);
    for (auto& slot : gExitActions) {
        if (slot == action) return;
        if (slot == nullptr) {
            slot = action;
            return;
        }
    }
}

void runModuleExitActions() {
    // Run without the lock: an action may take a while (it joins a thread).
    void (*actions[kMaxExitActions])() = {};
    {
        std::lock_guard<std::mutex> lock(gActionMutex);
        std::copy(std::begin(gExitActions), std::end(gExitActions), actions);
    }
    for (auto action : actions)
        if (action != nullptr) action();
}

}  // namespace ZT_Vst3
