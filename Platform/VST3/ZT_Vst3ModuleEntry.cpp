#include "Platform/VST3/ZT_Vst3ModuleEntry.h"

#include "Platform/ZT_ProcessLifetime.h"

#include <mutex>

namespace {

std::mutex gMutex;
int gEntryCount = 0;
void* gHandle = nullptr;
// The live factory, without a reference of its own: it lives as long as the
// host holds one, and its destructor clears this pointer.
ZT_Vst3::PluginFactory* gFactory = nullptr;

void forgetFactory(ZT_Vst3::PluginFactory* dying) {
    std::lock_guard<std::mutex> lock(gMutex);
    if (gFactory == dying) gFactory = nullptr;
}

}  // namespace

namespace ZT_Vst3 {
void* moduleHandle() {
    std::lock_guard<std::mutex> lock(gMutex);
    return gHandle;
}
}  // namespace ZT_Vst3

extern "C" {

bool ModuleEntry(void* sharedLibraryHandle) {
    std::lock_guard<std::mutex> lock(gMutex);
    if (gEntryCount++ == 0) {
        gHandle = sharedLibraryHandle;
        ZT_Platform::ProcessLifetime::moduleEntry();
    }
    return true;
}

// Stops what must not outlive the module (threads of our own); the
// process-wide objects themselves stay valid, so a host that terminates
// its instances only afterwards still can (Platform/ZT_ProcessLifetime.h).
bool ModuleExit(void) {
    {
        std::lock_guard<std::mutex> lock(gMutex);
        if (gEntryCount == 0) return false;  // exit without entry
        if (--gEntryCount > 0) return true;
        gHandle = nullptr;
    }
    // Outside the lock: a stop may wait for a thread of ours.
    ZT_Platform::ProcessLifetime::moduleExit();
    return true;
}

ZT_Vst3::IPluginFactory* GetPluginFactory() {
    std::lock_guard<std::mutex> lock(gMutex);
    if (gFactory != nullptr && gFactory->tryAddRef()) return gFactory->face();
    ZT_Vst3::PluginFactory* f = ZT_Vst3::createModuleFactory();
    if (f == nullptr) return nullptr;
    f->setDestroyHook(&forgetFactory);
    gFactory = f;
    return f->face();
}
}
