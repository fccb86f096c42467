// One VST 2.4 module (.so) loaded the way a Linux host loads it: dlopen
// with RTLD_NOW | RTLD_LOCAL, then the entry point VSTPluginMain, or
// `main` for modules older than it.
//
// Thread contract: the host's main thread. The module stays loaded while
// the object lives; every effect created from it must be closed first
// (HostedEffect keeps its module alive for that reason).
#pragma once

#include "Platform/VST2/ZT_Vst2Abi.h"

#include <memory>
#include <string>

namespace ZT_VST2 {

class HostModule {
public:
    using Entry = AEffect* (*)(audioMasterCallback host);

    // The loaded module, or null with the reason in *error (when given):
    // a file dlopen refuses, or one without either entry point.
    static std::shared_ptr<HostModule> load(const std::string& path, std::string* error);
    // An effect whose code is in this process already (a test program that
    // links it): `entry` stands for the module's VSTPluginMain, `name` for
    // its path. Nothing is loaded or unloaded.
    static std::shared_ptr<HostModule> inProcess(Entry entry, std::string name);
    ~HostModule();
    HostModule(const HostModule&) = delete;
    HostModule& operator=(const HostModule&) = delete;

    Entry entry() const { return m_entry; }
    // "VSTPluginMain" or "main".
    const std::string& entryName() const { return m_entryName; }
    const std::string& path() const { return m_path; }

private:
    HostModule(void* handle, Entry entry, std::string entryName, std::string path);
    void* m_handle;
    Entry m_entry;
    std::string m_entryName;
    std::string m_path;
};

}  // namespace ZT_VST2
