// Loads a VST3 module the way a Linux host does: the bundle folder
// "<Name>.vst3" (or the shared library inside it) is opened with dlopen, its
// ModuleEntry is called with the library handle, and GetPluginFactory gives
// the factory, whose vendor information and classes are read once.
// Destruction releases the factory, calls ModuleExit and closes the library;
// instances made from the module keep it alive (they hold a shared_ptr).
//
// Failures (no such bundle, no library for this machine, a missing entry
// point, an entry that refuses, no factory) come back as a null module and a
// message; nothing is logged.
//
// Thread contract: main thread.
#pragma once

#include "Platform/VST3/ZT_Vst3Object.h"

#include <memory>
#include <string>
#include <vector>

namespace ZT_Vst3 {

struct HostClassInfo {
    Uid cid;
    int32 cardinality = 0;
    std::string category;
    std::string name;
    uint32 classFlags = 0;
    std::string subCategories;
    std::string vendor;
    std::string version;
    std::string sdkVersion;
};

class HostModule {
public:
    // `path`: a "<Name>.vst3" bundle folder or the ".so" itself.
    static std::shared_ptr<HostModule> load(const std::string& path, std::string& error);
    // The library a bundle folder holds for this machine.
    static std::string libraryPath(const std::string& bundlePath);
    // A module whose factory is already in this process (plug-in classes
    // linked into a test program): takes over the caller's reference to
    // `factory`; null for a null factory. No library is loaded or closed.
    static std::shared_ptr<HostModule> fromFactory(IPluginFactory* factory);

    ~HostModule();
    HostModule(const HostModule&) = delete;
    HostModule& operator=(const HostModule&) = delete;

    IPluginFactory* factory() const { return m_factory.get(); }
    const std::string& vendor() const { return m_vendor; }
    const std::string& url() const { return m_url; }
    const std::string& email() const { return m_email; }
    int32 factoryFlags() const { return m_factoryFlags; }
    const std::vector<HostClassInfo>& classes() const { return m_classes; }
    // The first class of `category` (kVstAudioEffectClass by default) whose
    // name is `name`, or the first of the category when `name` is empty.
    const HostClassInfo* findClass(const std::string& name = {},
                                   const std::string& category = kVstAudioEffectClass) const;

private:
    HostModule() = default;
    void readClasses();

    void* m_library = nullptr;
    bool (*m_exit)() = nullptr;
    Ptr<IPluginFactory> m_factory;
    std::string m_vendor, m_url, m_email;
    int32 m_factoryFlags = 0;
    std::vector<HostClassInfo> m_classes;
};

}  // namespace ZT_Vst3
