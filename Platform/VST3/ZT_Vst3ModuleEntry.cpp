#include "Platform/VST3/ZT_Vst3ModuleEntry.h"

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
    if (gEntryCount++ == 0) gHandle = sharedLibraryHandle;
    return true;
}

bool ModuleExit(void) {
    {
        std::lock_guard<std::mutex> lock(gMutex);
        if (gEntryCount == 0) return false;  // exit without entry
        if (--gEntryCount != 0) return true;
        gHandle = nullptr;
    }
    // The host unloads the module next: what the module runs of its own
    // (a thread) must stop first. Called without the lock.
    ZT_Vst3::runModuleExitActions();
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
