/*
 * Opens a shared library, finds its entry point and hands both out in a shared_ptr whose last
 * release closes the library; a module made by inProcess has a null handle, so nothing is closed
 * for it.
 */
#include "Platform/VST2/Host/ZT_Vst2HostModule.h"

#include <dlfcn.h>

namespace ZT_VST2 {

HostModule::HostModule(void* handle, Entry entry, std::string entryName, std::string path)
    : m_handle(handle),
      m_entry(entry),
      m_entryName(std::move(entryName)),
      m_path(std::move(path)) {}

HostModule::~HostModule() {
    if (m_handle) dlclose(m_handle);
}

std::shared_ptr<HostModule> HostModule::inProcess(Entry entry, std::string name) {
    if (entry == nullptr) return nullptr;
    return std::shared_ptr<HostModule>(
        new HostModule(nullptr, entry, "VSTPluginMain", std::move(name)));
}

std::shared_ptr<HostModule> HostModule::load(const std::string& path, std::string* error) {
    auto fail = [&](const std::string& reason) {
        if (error) *error = reason;
        return std::shared_ptr<HostModule>();
    };
    // Clears any error left by an earlier call, so that the text read below belongs to this
    // dlopen.
    dlerror();
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = dlerror();
        return fail("cannot load " + path + ": " + (reason ? reason : "unknown reason"));
    }
    // dlsym answers void*; POSIX guarantees it converts to a function
    // pointer.
    for (const char* name : {"VSTPluginMain", "main"}) {
        if (void* symbol = dlsym(handle, name))
            return std::shared_ptr<HostModule>(
                new HostModule(handle, reinterpret_cast<Entry>(symbol), name, path));
    }
    // No HostModule owns the handle yet, so it has to be closed here.
    dlclose(handle);
    return fail(path + " has neither VSTPluginMain nor main");
}

}  // namespace ZT_VST2
